/*
 * Writes the developer's data files from the built-in format tables, codec names, video and audio
 * format databases and the current language, each through SaveFileAtomically, and puts each
 * generator on a menu item. A few helpers build the text or XML: Lines joins rows with CRLF,
 * NewFormatDB starts the shared database layout, and DatabaseFolder makes sure data/db/ exists
 * before either database is written. TKDebugMenu connects each item to one generator through
 * AddItem, which turns any std::exception into a message box, so a generator that fails stops only
 * that item's work.
 */
#include "forms/main/debugmenu.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>

#include "core/settings/kcodecnames.h"
#include "core/settings/kformatdb.h"
#include "core/settings/ksystemtypes.h"
#include "core/stream/lumostream.h"
#include "core/system/kfilesave.h"
#include "core/system/kglobals.h"
#include "core/system/kpaths.h"
#include "core/text/kfunctions.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "core/xml/lumoxml.h"
#include "shell/dialogs.h"

namespace kolvarin {

namespace {

// Every line, the last one too, ends with "\r\n"; an empty list gives an empty text, so SaveLines
// then writes an empty file.
std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

void SaveLines(const std::string& fileName, const std::vector<std::string>& lines)
{
    SaveFileAtomically(fileName, Lines(lines));
}

// The whole document is written to memory first, so when Write fails the exception is thrown
// before anything reaches the disk.
void SaveXml(TLumoXML& doc, const std::string& fileName)
{
    TLumoStream stream;
    if (!doc.Write(stream))
        throw std::runtime_error("the document for \"" + fileName + "\" is too large");
    SaveFileAtomically(fileName,
                       std::string_view(reinterpret_cast<const char*>(stream.Data()), size_t(stream.GetSize())));
}

// The database document with its declaration; returns the Formats tag.
TLumoXMLTag& NewFormatDB(TLumoXML& doc)
{
    // The declaration goes in before the root tag so the document begins with it; the caller fills
    // the returned Formats tag.
    auto* declaration = doc.Root.Add(std::make_unique<TLumoXMLProcessTag>("xml"));
    declaration->AddParameter("version", u"1.0");
    declaration->AddParameter("encoding", u"UTF-8");
    declaration->AddParameter("standalone", u"yes");
    auto* root = doc.Root.Add(std::make_unique<TLumoXMLTag>("KolvarinFormatDB"));
    root->AddParameter("Version", Utf8ToUtf16(VersionText));
    return *root->Add(std::make_unique<TLumoXMLTag>("Formats"));
}

// Returns the folder with its trailing "/", ready for a file name to be appended; an existing
// folder is no error.
std::string DatabaseFolder(const std::string& applicationPath)
{
    const std::string folder = applicationPath + "data/db/";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw std::runtime_error("cannot create \"" + folder + "\": " + ec.message());
    return folder;
}

} // namespace

void CreateFiletypeFile(const std::string& userPath)
{
    std::vector<std::string> builtIn, codecs;
    // A row of any table goes to builtIn or to codecs by its BuiltIn flag; each list is then
    // sorted by its own description.
    for (const TFormatTable& table : FormatTables())
        for (const TFormatRecord& row : table.Rows())
            (row.BuiltIn ? builtIn : codecs).emplace_back(row.Description);
    std::sort(builtIn.begin(), builtIn.end());
    std::sort(codecs.begin(), codecs.end());
    std::vector<std::string> lines{"Out-Of-The-Box:"};
    lines.insert(lines.end(), builtIn.begin(), builtIn.end());
    lines.push_back("Codec based:");
    lines.insert(lines.end(), codecs.begin(), codecs.end());
    SaveLines(userPath + "filetypes.txt", lines);
}

void CreateFiletypeFeatureFiles(const std::string& userPath)
{
    // The third group, Other, is exported under the name "Playlists"; the name becomes part of the
    // file name.
    const std::pair<const char*, TFormatGroup> exports[] = {
        {"Audio", TFormatGroup::Audio},
        {"Video", TFormatGroup::Video},
        {"Playlists", TFormatGroup::Other},
    };
    for (const auto& [name, group] : exports) {
        std::vector<TFormatRecord> items = FormatRows(group);
        // A stable sort by extension keeps rows with the same extension in the order FormatRows
        // returned them.
        std::stable_sort(items.begin(), items.end(),
                         [](const TFormatRecord& a, const TFormatRecord& b) { return a.Extension < b.Extension; });
        std::vector<std::string> lines{"Fileype\tDescription\tBuilt-in"};
        for (const TFormatRecord& item : items)
            lines.push_back(std::string(item.Extension) + "\t" + std::string(item.Description) + "\t" +
                            (item.BuiltIn ? "Yes" : "No"));
        SaveLines(userPath + "format_" + name + "_export.csv", lines);
    }
}

void CheckIcons(const std::string& applicationPath, const std::string& userPath)
{
    std::set<std::string> missing;
    for (const TFormatTable& table : FormatTables())
        for (const TFormatRecord& row : table.Rows()) {
            const std::string icon(row.IconFile);
            // An error while checking the file counts as missing, since is_regular_file answers
            // false then; the set drops duplicates and sorts the names.
            if (std::error_code ec; !std::filesystem::is_regular_file(applicationPath + "data/icons/" + icon, ec))
                missing.insert(icon);
        }
    SaveLines(userPath + "iconswofehlen.txt", std::vector<std::string>(missing.begin(), missing.end()));
}

void GenVideoFormatsDB(const std::string& applicationPath)
{
    const std::string folder = DatabaseFolder(applicationPath);
    TKFormatDatabase table;
    SetDefaultVideoFormats(table);
    // A look-up gives a code its first name in the table; codes from 2^31 on
    // were never asked for.
    std::map<uint32_t, std::string> named;
    // std::map::emplace keeps the first entry for a code, so a later duplicate of that code leaves
    // the earlier description in place; the map also sorts by code.
    for (int i = 0; i < table.GetCount(); ++i)
        if (const TKFormatDBEntry& entry = table.GetItem(i); entry.Code < 0x80000000u)
            named.emplace(entry.Code, entry.Description);
    std::vector<TKFormatDBEntry> items;
    for (const auto& [code, name] : named)
        items.push_back({code, UpperAscii(FourCCToString(code)), name});
    // A stable sort by CharCode keeps codes with equal text in rising numeric order, the order the
    // map gave.
    std::stable_sort(items.begin(), items.end(),
                     [](const TKFormatDBEntry& a, const TKFormatDBEntry& b) { return a.CharCode < b.CharCode; });

    TLumoXML doc;
    TLumoXMLTag& formats = NewFormatDB(doc);
    for (const TKFormatDBEntry& item : items) {
        auto* format = formats.Add(std::make_unique<TLumoXMLTag>("Format"));
        format->AddParameter("CharCode", AnsiToUtf16(item.CharCode));
        format->AddParameter("Description", AnsiToUtf16(item.Description));
    }
    SaveXml(doc, folder + "videoformats.xml");
}

void GenAudioFormatsDB(const std::string& applicationPath)
{
    const std::string folder = DatabaseFolder(applicationPath);
    TLumoXML doc;
    TLumoXMLTag& formats = NewFormatDB(doc);
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Every 16-bit code is tried, and names starting with "Unknown" are skipped. The loop counter
    // is a uint32_t, so the <= 0xFFFF test can end the loop.
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
        const std::string name = BuiltinAudioCodecName(code);
        if (name.compare(0, 7, "Unknown") == 0)
            continue;
        std::u16string hex = u"$";
        // Four hex digits, most significant first: code 0x55 takes the shifts 12, 8, 4 and 0,
        // giving digits 0, 0, 5, 5 and the text "$0055".
        for (int shift = 12; shift >= 0; shift -= 4)
            hex += static_cast<char16_t>(kHex[(code >> shift) & 0xF]);
        auto* format = formats.Add(std::make_unique<TLumoXMLTag>("Format"));
        format->AddParameter("HexCode", hex);
        format->AddParameter("Description", AnsiToUtf16(name));
    }
    SaveXml(doc, folder + "audioformats.xml");
}

void GenDefaultFormatsCode(const TKFormatDatabase& db, const std::string& fileName)
{
    std::vector<std::string> lines;
    for (int i = 0; i < db.GetCount(); ++i) {
        const TKFormatDBEntry& entry = db.GetItem(i);
        // The code is printed as a signed 32-bit number, so 0x80000000 appears as -2147483648. The
        // description goes between the quotes unchanged.
        lines.push_back("  AddEntry(" + std::to_string(static_cast<int32_t>(entry.Code)) + ", '" + entry.Description +
                        "');");
    }
    SaveLines(fileName, lines);
}

// QObject(&menu) makes the menu the parent, so the menu deletes this object. Each item's caption
// also names the item in a failure message.
TKDebugMenu::TKDebugMenu(QMenu& menu) : QObject(&menu), menu_(menu)
{
    CreateFiletypefile1 =
        AddItem(QStringLiteral("Create filetype file for readme (debug)"), [] { CreateFiletypeFile(UserPath); });
    Createfiletypeforfeaturesdebug1 =
        AddItem(QStringLiteral("Create filetype for features (debug)"), [] { CreateFiletypeFeatureFiles(UserPath); });
    Checkicons1 = AddItem(QStringLiteral("Check icons (debug)"), [] { CheckIcons(ApplicationPath, UserPath); });
    Genvideoformatsdb1 = AddItem(QStringLiteral("Gen video formats db"), [this] {
        GenVideoFormatsDB(ApplicationPath);
        Message(QStringLiteral("Video format db is generated successfully."));
    });
    Genaudioformatsdb1 = AddItem(QStringLiteral("Gen audio formats db"), [this] {
        GenAudioFormatsDB(ApplicationPath);
        Message(QStringLiteral("Audio format db is generated successfully."));
    });
    // With no video database loaded the item does nothing and shows no message; the audio item
    // below behaves the same way.
    Gendefaultvideoformatsdb1 = AddItem(QStringLiteral("Gen default video formats db (code)"), [] {
        if (VideoFormatDB)
            GenDefaultFormatsCode(*VideoFormatDB, UserPath + "default_video_formats_definition_code.txt");
    });
    Getdefaultaudioformatsdbcode1 = AddItem(QStringLiteral("Get default audio formats db (code)"), [] {
        if (AudioFormatDB)
            GenDefaultFormatsCode(*AudioFormatDB, UserPath + "default_audio_formats_definition_code.txt");
    });
    Savecurrentlanguagetoxml1 = AddItem(QStringLiteral("Save current language to xml"), [this] {
        SaveLanguageFile(Language, UserPath + "current language.xml");
        Message(QStringLiteral("Language saved in \"%1\"").arg(QString::fromStdString(UserPath)));
    });
}

// The connection is made with this as its context, so it ends when this object is deleted. The
// caption is captured so a failure message can name the item.
QAction* TKDebugMenu::AddItem(const QString& caption, std::function<void()> run)
{
    QAction* item = menu_.addAction(caption);
    // An exception must not cross the event loop: the failure is reported
    // here and the program goes on.
    QObject::connect(item, &QAction::triggered, this, [this, caption, run = std::move(run)] {
        try {
            run();
        } catch (const std::exception& error) {
            // Only std::exception is caught here. A failure message replaces the success message
            // that the item's own code would have shown after run() returned.
            Message(QStringLiteral("%1 failed: %2").arg(caption, QString::fromStdString(error.what())));
        }
    });
    return item;
}

void TKDebugMenu::Message(const QString& text)
{
    // The box is parented to the menu's parent widget, and it is shown through whichever dialog
    // implementation shell::Dialogs() currently holds.
    shell::Dialogs().current().message(menu_.parentWidget(), u"Kolvarin", text.toStdU16String(),
                                       shell::MessageIcon::Information);
}

} // namespace kolvarin
