/*
 * Registers the player with the system: registry keys for its file types, context menu verbs, DVD
 * autoplay and the media client, plus desktop entries and mimeapps.list defaults. Before
 * overwriting a default it saves the old one, either in a kBackup value beside it or in an HKCU
 * value per MIME type under kMimeBackup. Unregistering restores a saved default only where the
 * player's value is still there, and deletes the backup in every case. Desktop files go through
 * SaveFileAtomically, and their failures are swallowed, so the registry part stands alone.
 * ChangeUserRegistry opens the registry, applies one change and flushes it.
 */
#include "core/system/kfiletypes.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <QMimeDatabase>
#include <QString>

#include "core/settings/ksystemtypes.h"
#include "core/system/kfilesave.h"
#include "core/system/kpaths.h"
#include "core/system/kprogramicon.h"
#include "core/text/kfunctions.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"

namespace kolvarin {

namespace {

using registry::TRegistry;
constexpr auto HKCR = TRegistry::Root::ClassesRoot;
constexpr auto HKCU = TRegistry::Root::CurrentUser;
constexpr auto HKLM = TRegistry::Root::LocalMachine;

// Name of the value that holds a key's previous default: BackUpDefault writes it at most once, and
// RestoreDefault reads it and then deletes it.
const std::string kBackup = "Kolvarin.Backup";
const std::string kDefault; // the key's default value has no name
const std::string kApplication = "Applications\\Kolvarin.exe";
const std::string kDVDHandler = "Kolvarin.DVDHandler";
const std::string kAutoplayHandler =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\Handlers\\KolvarinPlayDVDMovieOnArrival";
const std::string kAutoplayEvent =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\EventHandlers\\PlayDVDMovieOnArrival";
const std::string kClients = "Software\\Clients\\Media";
const std::string kClient = "Software\\Clients\\Media\\Kolvarin Media Player";
const std::u16string kClientName = u"Kolvarin Media Player";
// Where the desktop's previous default applications are kept, by MIME type.
const std::string kMimeBackup = "Software\\Kolvarin\\DefaultApplications";
// The player's desktop entry file name; mimeapps.list names the player by it, and NamesPlayer
// accepts it with or without a trailing ';'.
const std::string kDesktopId = std::string(kDesktopEntry) + ".desktop";

std::u16string W(const std::string& text) { return Utf8ToUtf16(text); }

// Quotes are added around the path but nothing inside it is escaped, so the argument that Command
// appends stays separate from a path with spaces.
std::u16string Quote(const std::string& exe) { return std::u16string(u"\"").append(W(exe)).append(u"\""); }

// E.g. exe "C:\K\k.exe" and rest u"/play %1" give "\"C:\K\k.exe\" /play %1".
std::u16string Command(const std::string& exe, const char16_t* rest) { return Quote(exe) + u" " + rest; }

// The verb captions below come from the Status section of the current Language, so registration
// writes them in the language active at that moment.
const std::u16string& StatusText(int number) { return Language.Text(TLanguageSection::Status, number); }

void SetDefault(TRegistry& reg, TRegistry::Root root, const std::string& key, const std::u16string& value)
{
    reg.WriteString(root, key, kDefault, value);
}

// Keeps the key's default in the backup value before it is replaced, unless
// a backup exists already or the default is the player's own.
void BackUpDefault(TRegistry& reg, const std::string& key, const std::u16string& ours)
{
    // An existing backup is kept, so registering twice cannot replace the true original with the
    // player's own value.
    if (reg.ValueExists(HKCR, key, kBackup))
        return;
    const std::optional<std::u16string> current = reg.ReadString(HKCR, key, kDefault);
    // Backing up the player's own default would make a later restore put the player back.
    if (current && *current == ours)
        return;
    // A missing key gets no backup, so RestoreDefault later deletes the key as the player's
    // creation; a key without a default gets an empty backup, which later removes the default.
    if (reg.KeyExists(HKCR, key))
        reg.WriteString(HKCR, key, kBackup, current.value_or(u""));
}

// Gives the key back its saved default while it still holds the player's
// (any default when Ours is empty). Without a backup the key was the
// player's own creation and goes; with an empty one the default goes.
void RestoreDefault(TRegistry& reg, const std::string& key, const std::u16string& ours, bool mayDeleteKey)
{
    const std::optional<std::u16string> backup = reg.ReadString(HKCR, key, kBackup);
    const std::optional<std::u16string> current = reg.ReadString(HKCR, key, kDefault);
    // Empty Ours makes any present default count as the player's; an absent default never does.
    const bool stillOurs = current && (ours.empty() || *current == ours);
    // The backup is dropped even when the default has changed hands since, so a later registration
    // takes a fresh backup. E.g. backup "mp3file" and default "Kolvarin.mp3" restore "mp3file".
    reg.DeleteValue(HKCR, key, kBackup);
    if (!stillOurs)
        return;
    if (!backup) {
        if (mayDeleteKey)
            reg.DeleteKey(HKCR, key);
    } else if (backup->empty()) {
        reg.DeleteValue(HKCR, key, kDefault);
    } else {
        SetDefault(reg, HKCR, key, *backup);
    }
}

// An unset or empty variable counts as absent, and Fallback is then appended to HOME; with HOME
// unset the base is empty.
std::string EnvFolder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && *value)
        return IncludeTrailingSlash(value);
    const char* home = std::getenv("HOME");
    return IncludeTrailingSlash(home ? home : "") + fallback;
}

// Quoted for an Exec line: inside the quotes '"', '`', '$' and '\' take a
// backslash, and the value's own escaping doubles every backslash.
std::string DesktopExec(const std::string& exe)
{
    std::string quoted = "\"";
    for (char c : exe) {
        // E.g. the path /opt/a$b becomes "/opt/a\\$b" in the file: the quoting backslash itself is
        // doubled by the value's escaping, and a plain backslash becomes four.
        if (c == '"' || c == '`' || c == '$')
            quoted += std::string("\\\\") + c;
        else if (c == '\\')
            quoted += "\\\\\\\\";
        else
            quoted += c;
    }
    return quoted + "\"";
}

std::vector<std::string> ExtensionsOf(const std::vector<TFormatRecord>& records)
{
    std::vector<std::string> extensions;
    for (const TFormatRecord& type : records)
        extensions.emplace_back(type.Extension);
    return extensions;
}

// The desktop file installed beside an installed program, when there is one:
// registration then points at it and writes no copy.
bool HasInstalledDesktopFile(const std::string& exe)
{
    // Looks for applications/<id>.desktop one level above Installed, taken relative to the
    // executable's folder. An empty Installed or any filesystem error counts as no installed file.
    const std::string& installed = BuiltDataLocations().Installed;
    std::error_code ec;
    return !installed.empty() &&
           std::filesystem::is_regular_file(
               std::filesystem::path(exe).parent_path() / installed / ".." / "applications" / kDesktopId, ec);
}

// Returns whether the desktop entry ends up right: either the stale user copy was removed without
// error, or the new copy was saved.
bool WriteDesktopFile(const std::string& exe, const std::vector<std::string>& types)
{
    std::error_code ec;
    if (HasInstalledDesktopFile(exe)) {
        // A user's copy would hide the installed file from the desktop.
        std::filesystem::remove(DesktopFileName(), ec);
        RemoveProgramIcons(IconThemeFolder());
        return !ec;
    }
    // Folder errors land in ec and are not checked; only the save decides the result.
    std::filesystem::create_directories(std::filesystem::path(DesktopFileName()).parent_path(), ec);
    InstallProgramIcons(IconThemeFolder());
    try {
        SaveFileAtomically(DesktopFileName(), DesktopFileText(exe, types));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The lines of mimeapps.list with its [Default Applications] group.
class MimeAppsList {
public:
    // At most 16 MiB is read. A missing, unreadable or larger file gives no lines, so the first
    // Set creates the group.
    MimeAppsList()
    {
        std::string bytes;
        ReadWholeFile(MimeAppsFileName(), bytes, size_t(16) << 20);
        size_t start = 0;
        // A final newline adds no empty last line; '\r' stays in the line, and Trim ignores it in
        // comparisons.
        while (start < bytes.size()) {
            size_t end = bytes.find('\n', start);
            if (end == std::string::npos)
                end = bytes.size();
            lines_.push_back(bytes.substr(start, end - start));
            start = end + 1;
        }
    }

    // Returns the text after the first '=' untrimmed: "video/mp4 = x.desktop;" gives "
    // x.desktop;", which NamesPlayer then does not match.
    std::optional<std::string> Get(const std::string& type) const
    {
        const auto [first, last] = Group();
        for (size_t i = first; i < last; ++i)
            if (KeyOf(lines_[i]) == type)
                return lines_[i].substr(lines_[i].find('=') + 1);
        return std::nullopt;
    }

    // The first entry for Type is replaced where it stands; otherwise the entry is added to the
    // group, which is created when missing.
    void Set(const std::string& type, const std::string& value)
    {
        auto [first, last] = Group();
        for (size_t i = first; i < last; ++i)
            if (KeyOf(lines_[i]) == type) {
                lines_[i] = type + "=" + value;
                return;
            }
        // Group never returns 0, 0 for a group that exists, because its first line is at least 1.
        // With no group, the header goes at the end and the entry right after it.
        if (first == 0 && last == 0) {
            lines_.push_back("[Default Applications]");
            first = last = lines_.size();
        }
        // After the group's last entry, before the blank lines that part it from the next group.
        while (last > first && lines_[last - 1].empty())
            --last;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last), type + "=" + value);
    }

    // Only the first matching entry goes; a duplicate key further down stays.
    void Remove(const std::string& type)
    {
        const auto [first, last] = Group();
        for (size_t i = first; i < last; ++i)
            if (KeyOf(lines_[i]) == type) {
                lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }

    // Every line gets a newline, so a file that lacked a final one gains it. Save failures are
    // swallowed.
    void Save() const
    {
        std::string text;
        for (const std::string& line : lines_)
            text += line + "\n";
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(MimeAppsFileName()).parent_path(), ec);
        try {
            SaveFileAtomically(MimeAppsFileName(), text);
        } catch (const std::exception&) {
        }
    }

private:
    static std::string Trim(std::string_view text)
    {
        // Only spaces, tabs and carriage returns are stripped.
        const size_t first = text.find_first_not_of(" \t\r");
        const size_t last = text.find_last_not_of(" \t\r");
        return first == std::string_view::npos ? std::string() : std::string(text.substr(first, last - first + 1));
    }
    static std::string KeyOf(const std::string& line)
    {
        const size_t eq = line.find('=');
        // Comment lines and lines without '=' give an empty key, so they never match a MIME type.
        return eq == std::string::npos || Trim(line).starts_with('#') ? std::string() : Trim(line.substr(0, eq));
    }
    // The lines after the group header up to the next header; 0, 0 when absent.
    std::pair<size_t, size_t> Group() const
    {
        for (size_t i = 0; i < lines_.size(); ++i) {
            if (Trim(lines_[i]) != "[Default Applications]")
                continue;
            size_t end = i + 1;
            // Only the first header counts; a second [Default Applications] group is left
            // untouched.
            while (end < lines_.size() && !Trim(lines_[end]).starts_with('['))
                ++end;
            return {i + 1, end};
        }
        return {0, 0};
    }

    std::vector<std::string> lines_;
};

// Only the exact values that Set writes match, so "<id>;other.desktop;" counts as someone else's
// choice.
bool NamesPlayer(const std::string& value) { return value == kDesktopId || value == kDesktopId + ";"; }

void SetDefaultApplications(TRegistry& reg)
{
    MimeAppsList list;
    for (const std::string& type : RegisteredMimeTypes()) {
        const std::optional<std::string> current = list.Get(type);
        // A type the player already owns is skipped, so the backup taken when it first claimed the
        // type stays the original.
        if (current && NamesPlayer(*current))
            continue;
        // The first backup wins. A type that had no entry is saved as empty, and
        // RestoreDefaultApplications turns that into removing the entry.
        if (!reg.ValueExists(HKCU, kMimeBackup, type))
            reg.WriteString(HKCU, kMimeBackup, type, W(current.value_or("")));
        list.Set(type, kDesktopId + ";");
    }
    list.Save();
}

} // namespace

TRegistry OpenUserRegistry() { return TRegistry(UserPath + "registry"); }

// Flush runs only after Change returns; if Change throws, the changes are not flushed.
void ChangeUserRegistry(const std::function<void(TRegistry&)>& change)
{
    TRegistry reg = OpenUserRegistry();
    change(reg);
    reg.Flush();
}

void RegisterExtension(TRegistry& reg, const std::string& ext, const std::string& exe, const std::string& icon)
{
    // E.g. ".mp3" gets the progId "Kolvarin.mp3".
    const std::string progId = "Kolvarin" + ext;
    // Must run before SetDefault, or the backup would record the player's own progId.
    BackUpDefault(reg, ext, W(progId));
    SetDefault(reg, HKCR, ext, W(progId));
    SetDefault(reg, HKCR, progId + "\\DefaultIcon", W(icon + ",0"));
    SetDefault(reg, HKCR, progId + "\\shell\\open\\command", Command(exe, u"%1"));
    SetDefault(reg, HKCR, progId + "\\shell\\Play", StatusText(38));
    SetDefault(reg, HKCR, progId + "\\shell\\Play\\command", Command(exe, u"/play %1"));
    SetDefault(reg, HKCR, progId + "\\shell\\Add", StatusText(37));
    SetDefault(reg, HKCR, progId + "\\shell\\Add\\command", Command(exe, u"/add %1"));
}

void UnregisterExtension(TRegistry& reg, const std::string& ext)
{
    const std::string progId = "Kolvarin" + ext;
    // With no backup the extension key is deleted too, since BackUpDefault takes no backup when
    // the key was missing at registration.
    RestoreDefault(reg, ext, W(progId), true);
    reg.DeleteKey(HKCR, progId);
}

std::vector<TFormatRecord> RegisteredFileTypes()
{
    std::vector<TFormatRecord> types;
    // All rows of every format table plus the skin package type; rows shared between tables are
    // kept twice.
    for (const TFormatTable& table : FormatTables())
        types.insert(types.end(), table.Rows().begin(), table.Rows().end());
    types.push_back(kSkinPackageType);
    return types;
}

std::vector<std::string> MimeTypesOfExtensions(const std::vector<std::string>& extensions)
{
    QMimeDatabase db;
    std::vector<std::string> types;
    for (const std::string& extension : extensions) {
        // The lowercased extension is appended to "file" and matched by file name, e.g. ".MP3"
        // becomes "file.mp3".
        const QString name = QStringLiteral("file") + QString::fromStdString(LowerAscii(extension));
        for (const QMimeType& mime : db.mimeTypesForFileName(name)) {
            const std::string text = mime.name().toStdString();
            // Some extensions are shared with other kinds of file (".ts" is
            // also a translation file): the player claims only media.
            if (!text.starts_with("audio/") && !text.starts_with("video/"))
                continue;
            // Duplicates are dropped while the first-seen order is kept.
            if (std::find(types.begin(), types.end(), text) == types.end())
                types.push_back(text);
        }
    }
    return types;
}

std::vector<std::string> RegisteredMimeTypes() { return MimeTypesOfExtensions(ExtensionsOf(RegisteredFileTypes())); }

bool IsExtensionRegistered(const TRegistry& reg, const std::string& ext)
{
    // True only while the extension's default still names the player's progId.
    const std::optional<std::u16string> value = reg.ReadString(HKCR, ext, "");
    return value && *value == W("Kolvarin" + ext);
}

// The desktop entry lists only the MIME types of extensions that are still registered; with none
// left, the entry is removed, and only a removal error returns false.
bool UpdateDesktopFile(const TRegistry& reg, const std::string& exe)
{
    std::vector<TFormatRecord> registered;
    for (const TFormatRecord& type : RegisteredFileTypes())
        if (IsExtensionRegistered(reg, std::string(type.Extension)))
            registered.push_back(type);
    if (!registered.empty())
        return WriteDesktopFile(exe, MimeTypesOfExtensions(ExtensionsOf(registered)));
    std::error_code ec;
    std::filesystem::remove(DesktopFileName(), ec);
    return !ec;
}

void RegisterAllFileTypes(TRegistry& reg, const std::string& exe)
{
    // Each type's icon path is ApplicationPath + "data/icons/" + its IconFile.
    const std::string icons = ApplicationPath + "data/icons/";
    for (const TFormatRecord& type : RegisteredFileTypes())
        RegisterExtension(reg, std::string(type.Extension), exe, icons + std::string(type.IconFile));
    // Registration reports nothing; the registry part still stands.
    WriteDesktopFile(exe, RegisteredMimeTypes());
}

void UnregisterAllFileTypes(TRegistry& reg)
{
    for (const TFormatRecord& type : RegisteredFileTypes())
        UnregisterExtension(reg, std::string(type.Extension));
    RestoreDefaultApplications(reg);
    std::error_code ec;
    std::filesystem::remove(DesktopFileName(), ec);
    RemoveProgramIcons(IconThemeFolder());
}

namespace {

// The context menu's verbs on the desktop: one hidden application each,
// named by the verb's text, which file managers list under "Open with" for
// the media types and folders.
struct TVerbEntry {
    const char* File;
    // Index of the caption's text in the Status section of the language.
    int Text; // of the status section
    const char* Option;
};
// Each entry is one hidden desktop application passing its Option before the file.
constexpr TVerbEntry kVerbEntries[] = {{"kolvarin-play.desktop", 38, "/play"}, {"kolvarin-add.desktop", 37, "/add"}};

std::string VerbEntryFileName(const TVerbEntry& verb)
{
    return EnvFolder("XDG_DATA_HOME", ".local/share/") + "applications/" + verb.File;
}

// A text as a desktop entry's value: one line, its backslashes escaped.
std::string DesktopValue(const std::u16string& text)
{
    std::string value;
    for (const char c : Utf16ToUtf8(text)) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '\n' || c == '\r' || c == '\t')
            value += ' ';
        else if (c != '\0')
            value += c;
    }
    return value;
}

void WriteVerbEntries(const std::string& exe)
{
    std::string types;
    for (const std::string& type : RegisteredMimeTypes())
        types += type + ";";
    // Folders are claimed as well, so "Open with" offers the verbs on directories.
    types += "inode/directory;";
    for (const TVerbEntry& verb : kVerbEntries) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(VerbEntryFileName(verb)).parent_path(), ec);
        try {
            SaveFileAtomically(VerbEntryFileName(verb), "[Desktop Entry]\n"
                                                        "Type=Application\n"
                                                        "Name=" +
                                                            DesktopValue(StatusText(verb.Text)) +
                                                            "\n"
                                                            "Exec=" +
                                                            DesktopExec(exe) + " " + verb.Option +
                                                            " %f\n"
                                                            "Icon=" +
                                                            kProgramIconName +
                                                            "\n"
                                                            "NoDisplay=true\n"
                                                            "Terminal=false\n"
                                                            "MimeType=" +
                                                            types + "\n");
        } catch (const std::exception&) {
            // Nothing is reported: the registry part still stands.
        }
    }
}

void RemoveVerbEntries()
{
    for (const TVerbEntry& verb : kVerbEntries) {
        std::error_code ec;
        // Errors are ignored; a missing file is no failure.
        std::filesystem::remove(VerbEntryFileName(verb), ec);
    }
}

} // namespace

// The same paths that WriteVerbEntries writes and RemoveVerbEntries removes.
std::vector<std::string> ContextMenuEntryFileNames()
{
    std::vector<std::string> names;
    for (const TVerbEntry& verb : kVerbEntries)
        names.push_back(VerbEntryFileName(verb));
    return names;
}

void RegisterApplicationContextMenu(TRegistry& reg, const std::string& exe)
{
    WriteVerbEntries(exe);
    // Every key is created up front, including "" and "\shell", which receive no value here.
    for (const char* key : {"", "\\shell", "\\DefaultIcon", "\\shell\\Add", "\\shell\\Add\\command", "\\shell\\Play",
                            "\\shell\\Play\\command"})
        reg.CreateKey(HKCR, kApplication + key);
    for (const char* key : {"Directory\\shell\\Kolvarin.Play", "Directory\\shell\\Kolvarin.Play\\command",
                            "Directory\\shell\\Kolvarin.Add", "Directory\\shell\\Kolvarin.Add\\command"})
        reg.CreateKey(HKCR, key);
    SetDefault(reg, HKCR, kApplication + "\\DefaultIcon", W(exe + ",0"));
    SetDefault(reg, HKCR, kApplication + "\\shell\\Add", StatusText(37));
    SetDefault(reg, HKCR, kApplication + "\\shell\\Add\\command", Command(exe, u"/add %1"));
    SetDefault(reg, HKCR, kApplication + "\\shell\\Play", StatusText(38));
    SetDefault(reg, HKCR, kApplication + "\\shell\\Play\\command", Command(exe, u"/play %1"));
    SetDefault(reg, HKCR, "Directory\\shell\\Kolvarin.Play", StatusText(38));
    SetDefault(reg, HKCR, "Directory\\shell\\Kolvarin.Play\\command", Command(exe, u"/play %1"));
    SetDefault(reg, HKCR, "Directory\\shell\\Kolvarin.Add", StatusText(37));
    SetDefault(reg, HKCR, "Directory\\shell\\Kolvarin.Add\\command", Command(exe, u"/add %1"));
}

void UnregisterApplication(TRegistry& reg)
{
    reg.DeleteKey(HKCR, kApplication);
    RemoveVerbEntries();
}

bool IsContextMenuRegistered(const TRegistry& reg)
{
    // True only when all four verb keys exist; a partial registration counts as none.
    return reg.KeyExists(HKCR, kApplication + "\\shell\\Add") && reg.KeyExists(HKCR, kApplication + "\\shell\\Play") &&
           reg.KeyExists(HKCR, "Directory\\shell\\Kolvarin.Play") &&
           reg.KeyExists(HKCR, "Directory\\shell\\Kolvarin.Add");
}

void RegisterDVD(TRegistry& reg, const std::string& exe, const std::string& icon)
{
    // Each backup is taken before its default is overwritten, as in RegisterExtension.
    BackUpDefault(reg, "DVD", u"Kolvarin");
    SetDefault(reg, HKCR, "DVD", u"Kolvarin");
    BackUpDefault(reg, "DVD\\DefaultIcon", W(icon + ",0"));
    SetDefault(reg, HKCR, "DVD\\DefaultIcon", W(icon + ",0"));
    SetDefault(reg, HKCR, "DVD\\shell\\Kolvarin.Play", StatusText(42));
    SetDefault(reg, HKCR, "DVD\\shell\\Kolvarin.Play\\command", Command(exe, u"/dvd %1"));
    // The autoplay handler and its event entry live under LocalMachine, unlike the class keys.
    reg.WriteString(HKLM, kAutoplayHandler, "Action", StatusText(43));
    reg.WriteString(HKLM, kAutoplayHandler, "DefaultIcon", W(icon + ",0"));
    reg.WriteString(HKLM, kAutoplayHandler, "InvokeProgID", W(kDVDHandler));
    reg.WriteString(HKLM, kAutoplayHandler, "InvokeVerb", u"Play");
    reg.WriteString(HKLM, kAutoplayHandler, "Provider", kClientName);
    reg.WriteString(HKLM, kAutoplayEvent, "KolvarinPlayDVDMovieOnArrival", u"");
    SetDefault(reg, HKCR, kDVDHandler, u"Kolvarin DVD Movie");
    reg.WriteBinary(HKCR, kDVDHandler, "EditFlags", std::string("\x02\x00\x00\x00", 4));
    SetDefault(reg, HKCR, kDVDHandler + "\\DefaultIcon", W(icon + ",0"));
    SetDefault(reg, HKCR, kDVDHandler + "\\shell", u"Play");
    SetDefault(reg, HKCR, kDVDHandler + "\\shell\\Play", u"Play with Kolvarin");
    SetDefault(reg, HKCR, kDVDHandler + "\\shell\\Play\\command", Command(exe, u"/dvd %1"));
    SetDefault(reg, HKCR, kDVDHandler + "\\shell\\open\\command", Command(exe, u"/dvd %1"));
}

void UnregisterDVD(TRegistry& reg)
{
    // Only these two keys may hold what was there before; they are the
    // system's, so they stay even without a backup.
    RestoreDefault(reg, "DVD", u"Kolvarin", false);
    // The icon path used at registration is not passed here, so empty Ours treats any present icon
    // default as the player's.
    RestoreDefault(reg, "DVD\\DefaultIcon", u"", false);
    reg.DeleteKey(HKCR, "DVD\\shell\\Kolvarin.Play");
    reg.DeleteKey(HKLM, kAutoplayHandler);
    reg.DeleteValue(HKLM, kAutoplayEvent, "KolvarinPlayDVDMovieOnArrival");
    reg.DeleteKey(HKCR, kDVDHandler);
}

bool IsDVDContextRegistered(const TRegistry& reg) { return reg.KeyExists(HKCR, "DVD\\shell\\Kolvarin.Play"); }

void RegisterMediaClient(TRegistry& reg, const std::string& exe)
{
    for (const char* key : {"", "\\DefaultIcon", "\\InstallInfo", "\\shell", "\\shell\\open", "\\shell\\open\\command"})
        reg.CreateKey(HKLM, kClient + key);
    // The Clients\Media default is set only when that key already exists; it is never created
    // here.
    if (reg.KeyExists(HKLM, kClients))
        SetDefault(reg, HKLM, kClients, kClientName);
    SetDefault(reg, HKLM, kClient, kClientName);
    SetDefault(reg, HKLM, kClient + "\\DefaultIcon", W(exe + ",0"));
    reg.WriteString(HKLM, kClient + "\\InstallInfo", "ReinstallCommand", Command(exe, u"/register"));
    reg.WriteString(HKLM, kClient + "\\InstallInfo", "HideIconsCommand", Quote(exe));
    reg.WriteString(HKLM, kClient + "\\InstallInfo", "ShowIconsCommand", Quote(exe));
    reg.WriteInteger(HKLM, kClient + "\\InstallInfo", "IconsVisible", 1);
    SetDefault(reg, HKLM, kClient + "\\shell\\open\\command", Command(exe, u"%1"));
    // The desktop entry and the mimeapps.list defaults are written too, with failures swallowed by
    // both.
    WriteDesktopFile(exe, RegisteredMimeTypes());
    SetDefaultApplications(reg);
}

std::string DesktopFileText(const std::string& exe, const std::vector<std::string>& mimeTypes)
{
    std::string types;
    for (const std::string& type : mimeTypes)
        types += type + ";";
    // %F passes all selected files in one call. E.g. types {"audio/mpeg", "video/mp4"} give
    // "MimeType=audio/mpeg;video/mp4;".
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kolvarin\n"
           "GenericName=Media Player\n"
           "Exec=" +
           DesktopExec(exe) +
           " %F\n"
           "Icon=" +
           kProgramIconName +
           "\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Audio;Video;Player;\n"
           "MimeType=" +
           types + "\n";
}

// Under XDG_DATA_HOME, or ~/.local/share/ when it is unset or empty.
std::string DesktopFileName() { return EnvFolder("XDG_DATA_HOME", ".local/share/") + "applications/" + kDesktopId; }

// Under XDG_CONFIG_HOME, or ~/.config/ when it is unset or empty.
std::string MimeAppsFileName() { return EnvFolder("XDG_CONFIG_HOME", ".config/") + "mimeapps.list"; }

std::string IconThemeFolder() { return EnvFolder("XDG_DATA_HOME", ".local/share/") + "icons/"; }

void RestoreDefaultApplications(TRegistry& reg)
{
    MimeAppsList list;
    std::vector<std::string> saved;
    for (const std::string& type : RegisteredMimeTypes()) {
        const std::optional<std::u16string> backup = reg.ReadString(HKCU, kMimeBackup, type);
        const std::optional<std::string> current = list.Get(type);
        // The backup goes for every type, even when the current entry is no longer the player's.
        reg.DeleteValue(HKCU, kMimeBackup, type);
        // A type that is absent or now set to another application keeps that choice.
        if (!current || !NamesPlayer(*current))
            continue;
        // A non-empty backup is written back; an empty or missing one removes the entry.
        if (backup && !backup->empty())
            list.Set(type, Utf16ToUtf8(*backup));
        else
            list.Remove(type);
    }
    list.Save();
}

} // namespace kolvarin
