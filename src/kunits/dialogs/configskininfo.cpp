/*
 * Lists the skin names and language names found in the user and application data folders, and
 * reads a skin's description as a list of text lines. A skin is either a .kskz package or a
 * folder. A package has only its chosen description entry extracted into a temporary folder, which
 * is removed afterwards. A description is an XML file with a KolvarinSkin root, or a line-oriented
 * .kskn file. Unreadable or broken descriptions become a single line such as "Skin corrupted."
 * rather than an error. Names cross between ANSI (for lists and settings) and UTF-8 (for files) on
 * every lookup.
 */
#include "dialogs/configskininfo.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/system/kpaths.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "core/xml/kxmlaccess.h"
#include "core/xml/lumoxml.h"
#include "skin/kskinload.h"
#include "zip/ziphandler.h"

namespace kolvarin {

namespace fs = std::filesystem;

namespace {

// A description larger than this is no skin description.
constexpr uintmax_t kMaxDescriptionBytes = 16u << 20;

// Returns the extension with its dot, lowercasing only ASCII letters, e.g. "Blue.KSKZ" gives
// ".kskz". A name with no dot gives an empty string.
std::string lowerExtension(const std::string& name)
{
    std::string ext = fs::path(name).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    return ext;
}

// Sorted names of the entries of a folder that are regular files (Files) or folders.
std::vector<std::string> entries(const std::string& folder, bool files)
{
    std::vector<std::string> names;
    std::error_code ec;
    // If the folder is missing or unreadable, the error code stops the loop and the list comes
    // back empty. Names are sorted byte-wise.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (files ? entry.is_regular_file(ec) : entry.is_directory(ec))
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the position of the first occurrence, so a name found in both base folders is listed once,
// at the user folder's place.
void addOnce(std::vector<std::string>& list, const std::string& name)
{
    if (std::find(list.begin(), list.end(), name) == list.end())
        list.push_back(name);
}

// The size is checked before anything is read. A missing file fails through the error code, and
// anything over 16 MiB (16 << 20 = 16,777,216 bytes) is refused.
bool readFile(const std::string& fileName, std::string& bytes)
{
    std::error_code ec;
    const uintmax_t size = fs::file_size(fileName, ec);
    if (ec || size > kMaxDescriptionBytes)
        return false;
    std::ifstream in(fileName, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    // Reading to the end of the file sets eof, which still counts as success.
    return static_cast<bool>(in) || in.eof();
}

std::vector<std::u16string> xmlInfo(const std::string& fileName)
{
    std::string bytes;
    TLumoXML doc;
    if (!readFile(fileName, bytes) || !doc.Parse(bytes))
        return {u"Skin corrupted."};
    // The four returned lines are full skin name, author name, web address and mail address; each
    // absent tag or attribute gives an empty line.
    const TLumoXMLTag* root = FindXmlTag(&doc.Root, "KolvarinSkin");
    if (!root)
        return {u"Skin corrupted."};
    return {GetXmlPathAttribute(root, "Author/FullSkinName", "Value", u""),
            GetXmlPathAttribute(root, "Author/Name", "Name", u""), GetXmlPathAttribute(root, "Author/Web", "URL", u""),
            GetXmlPathAttribute(root, "Author/Email", "Address", u"")};
}

// Lines 6, 8, 10 and 12 hold name, author, web and mail from their 6th character on.
std::vector<std::u16string> ksknInfo(const std::string& fileName)
{
    std::string bytes;
    if (!readFile(fileName, bytes))
        return {u"Skin corrupted."};
    std::vector<std::string> lines;
    size_t at = 0;
    // Splits at CR, LF or CRLF and keeps no more than 12 lines. For "a\r\nb", the first line "a"
    // ends at 1; the CRLF moves the start to 3, and "b" runs to the end.
    while (at <= bytes.size() && lines.size() < 12) {
        size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = bytes.size();
        lines.push_back(bytes.substr(at, end - at));
        at = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    // Line numbers start at 1. A missing line, or one of five characters or fewer, gives an empty
    // value; otherwise the first five characters are dropped.
    auto value = [&lines](size_t line) {
        return line <= lines.size() && lines[line - 1].size() > 5 ? AnsiToUtf16(lines[line - 1].substr(5))
                                                                  : std::u16string();
    };
    std::vector<std::u16string> info = {value(6), u"by " + value(8), value(10), value(12)};
    // All four values must be present. The author is checked without the "by " that the result
    // adds.
    if (value(6).empty() || value(8).empty() || value(10).empty() || value(12).empty())
        return {u"No skin information found."};
    return info;
}

std::vector<std::u16string> describe(const std::string& fileName)
{
    // Any extension other than .xml is read as the line-oriented format.
    return lowerExtension(fileName) == ".xml" ? xmlInfo(fileName) : ksknInfo(fileName);
}

// The description among names: XML before line-oriented, the last of each kind.
template <typename Name, typename Part>
const Name* chooseDescription(const std::vector<Name>& names, Part filePart)
{
    // Only .xml and .kskn count. The pointer returned refers into Names and stays valid only while
    // that vector does.
    const Name *xml = nullptr, *kskn = nullptr;
    for (const Name& name : names) {
        const std::string ext = lowerExtension(filePart(name));
        if (ext == ".xml")
            xml = &name;
        else if (ext == ".kskn")
            kskn = &name;
    }
    return xml ? xml : kskn;
}

std::vector<std::u16string> packageInfo(const std::string& package, TZipHandler& zip)
{
    const std::string folder = MakeSkinTempFolder();
    // Without a temporary folder the skin has no description at all.
    if (folder.empty())
        return {};
    std::vector<std::u16string> info;
    try {
        zip.SetZipFileName(FileNameToUtf16(package));
        std::vector<std::u16string> names;
        for (int i = 0; i < zip.Count(); ++i)
            names.push_back(zip.DirEntry(i).FileName);
        auto part = [](const std::u16string& name) { return Utf16ToFileName(SkinMemberFilePart(name)); };
        // A package with no .xml or .kskn member gives an empty result, not an error text.
        if (const std::u16string* description = chooseDescription(names, part)) {
            // Only the chosen entry is extracted, overwriting any file already there. The
            // selection is cleared afterwards because the handler comes from the caller.
            zip.FSpecArgs = {*description};
            zip.ExtrBaseDir = FileNameToUtf16(folder);
            zip.ExtrOptions = ExtrOverWrite;
            const int extracted = zip.Extract();
            zip.FSpecArgs.clear();
            // Exactly one extracted entry is expected; the file is then read by its own file part
            // inside the temporary folder.
            info = extracted == 1 ? describe(folder + part(*description))
                                  : std::vector<std::u16string>{u"Skin corrupted."};
        }
    } catch (const std::exception&) {
        info = {u"Skin corrupted."};
    }
    std::error_code ec;
    // The folder is removed whatever happened above, and errors from the removal are ignored.
    fs::remove_all(folder, ec);
    return info;
}

} // namespace

std::vector<std::string> ListSkinNames()
{
    // The default skin always comes first, then packages (user folder before application folder),
    // then folders. "Blue.kskz" is listed as "Blue".
    std::vector<std::string> names = {kDefaultSkinName};
    for (const std::string& base : {UserPath, ApplicationPath})
        for (const std::string& file : entries(base + "data/skins/", true))
            if (lowerExtension(file) == ".kskz")
                addOnce(names, Utf16ToAnsi(Utf8ToUtf16(file.substr(0, file.size() - 5))));
    for (const std::string& base : {UserPath, ApplicationPath})
        for (const std::string& folder : entries(base + "data/skins/", false))
            addOnce(names, Utf16ToAnsi(Utf8ToUtf16(folder)));
    return names;
}

std::vector<std::u16string> ReadSkinInfo(const std::string& name, TZipHandler& zip)
{
    const std::string utf8 = Utf16ToUtf8(AnsiToUtf16(name));
    // Rejects names that could step outside data/skins/, so the name is always one entry directly
    // under it.
    if (utf8.empty() || utf8 == "." || utf8 == ".." || utf8.find('/') != std::string::npos)
        return {};
    std::error_code ec;
    // The user folder is tried first, and a package before a folder of the same name. The first
    // match returns, even if it holds no description.
    for (const std::string& base : {UserPath, ApplicationPath}) {
        const std::string skin = base + "data/skins/" + utf8;
        if (fs::is_regular_file(skin + ".kskz", ec))
            return packageInfo(skin + ".kskz", zip);
        if (fs::is_directory(skin, ec)) {
            const std::vector<std::string> files = entries(skin, true);
            // Directory entries are already plain file names, so the file part is the name itself.
            const std::string* description = chooseDescription(files, [](const std::string& n) { return n; });
            return description ? describe(skin + "/" + *description) : std::vector<std::u16string>{};
        }
    }
    return {};
}

std::string LanguageFileOf(const std::string& name)
{
    return LanguageFolder() + Utf16ToUtf8(AnsiToUtf16(name)) + ".klang";
}

// A file counts as readable only if it parses and contains a KolvarinLanguageFile tag.
bool IsLanguageFileReadable(const std::string& fileName)
{
    std::string bytes;
    TLumoXML doc;
    return readFile(fileName, bytes) && doc.Parse(bytes) && FindXmlTag(&doc.Root, "KolvarinLanguageFile");
}

std::vector<std::string> ListLanguageNames()
{
    // The built-in language comes first; "german.klang" is listed as "german".
    std::vector<std::string> names = {"english[default]"};
    for (const std::string& file : entries(LanguageFolder(), true))
        if (lowerExtension(file) == ".klang")
            addOnce(names, Utf16ToAnsi(Utf8ToUtf16(file.substr(0, file.size() - 6))));
    return names;
}

} // namespace kolvarin
