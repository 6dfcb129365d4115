/*
 * Turns error codes into the texts of error boxes, tray balloons and the status line, and shows
 * the boxes. One table maps codes to messages: GetErrorMessage looks a code up and fills in "%s",
 * and GetErrorBoxText wraps the result in the box layout. ShowError hands that text to the
 * installed dialog and, for fatal errors, then calls the installed terminate request. The dialog
 * pointer and the terminate function are process-wide and are not locked.
 */
#include "core/system/kerrors.h"

#include <utility>

namespace kolvarin {

namespace {

struct ErrorEntry {
    TKErrorCode code;
    const char16_t* message; // null: the parameter is the message
};

// Searched front to back, and the first entry with a matching code wins; a code that is not listed
// gets an empty message.
constexpr ErrorEntry kErrors[] = {
    {TKErrorCode::None, u"No error."},
    {TKErrorCode::InvalidConfigFile, u"Invalid configfile."},
    {TKErrorCode::HookActivationFailed, u"Hook activation failed, no hotkeys available!"},
    {TKErrorCode::SkinFilesNotFound, u"Skinfiles '%s' not found."},
    {TKErrorCode::SkinEngineInit, u"SkinEngine cannot initialize."},
    {TKErrorCode::SkinEngineException, u"SkinEngine exception."},
    {TKErrorCode::SkinResourceLoad, u"SkinEngine cannot load from resource."},
    {TKErrorCode::LanguageFileCorrupted, u"Language file corrupted."},
    {TKErrorCode::AudioLibraryVersion, u"Wrong version of the audio library, version 2.4 is required."},
    {TKErrorCode::AudioInit, u"Can't initialize digital sound system"},
    {TKErrorCode::CDInit, u"Can't initialize CD system"},
    {TKErrorCode::StreamCreate, u"Can't create '%s' stream"},
    {TKErrorCode::StreamPlay, u"Can't play stream"},
    {TKErrorCode::ModCreate, u"Can't create '%s' mod"},
    {TKErrorCode::ModPlay, u"Can't play mod"},
    {TKErrorCode::PlaylistFileCorrupted, u"Invalid or corrupted playlistfile."},
    {TKErrorCode::FileNotFound, u"Can't find file '%s'"},
    {TKErrorCode::MediaNotPlayed, nullptr},
    {TKErrorCode::DirectShowInit, u"DirectShow cannot initialize."},
    {TKErrorCode::CannotPlay, u"Can\u00B4t play '%s'"},
    {TKErrorCode::NoUnicode, u"No Unicode Support Yet :("},
    {TKErrorCode::ExtensionFiltered, u"File extension '%s' is filtered !"},
    {TKErrorCode::PlaylistNotSupported, u"Playlist file '%s' is not supported!"},
    {TKErrorCode::InvalidShoutcastPlaylist, u"Invalid ShoutCast Playlist."},
    {TKErrorCode::DVDMessage, u"DVD Error: '%s'"},
    {TKErrorCode::DVDError, u"DVD Error: '%s'"},
    {TKErrorCode::DVDVolumeMissing, u"The specified DVD volume to be played does not exist."},
    {TKErrorCode::DVDNoVolume, u"No DVD volume is specified or isn't found."},
    {TKErrorCode::DVDNoLine21, u"The video decoder doesn't produce line 21 (closed captioning) data."},
    {TKErrorCode::DVDClosedCaptions,
     u"The video decoder can't be shown as closed captioning on video due to a problem with graph building."},
    {TKErrorCode::DVDStreamsNotRendered, u"Can't render one or more stream."},
    {TKErrorCode::DVDNotEnoughDecoders, u"There isn't enough hardware or software decoders to decode all streams."},
    {TKErrorCode::DVDGraphBuild,
     u"Some basic error occurred in building the graph.\r"
     u"Possibilities include the DVD Navigator filter or the video or audio renderer not instantiating,\r"
     u"a trivial connection or pin enumeration failing, or none of the streams rendering."},
    {TKErrorCode::InvalidURL, u"URL '%s' is not a valid link."},
    {TKErrorCode::InvalidDateTime, u"DateTime '%s' is invalid\r\nPlease send us your error.log !!!"},
    {TKErrorCode::DirectXMissing, u"DirectX can\u00B4t found or not installed"},
    {TKErrorCode::ImageCapture, u"Failed to crap image"},
    {TKErrorCode::GraphScriptSyntax, u"Syntax error in directshow graph script:\r\n%s"},
    {TKErrorCode::CDTrackNotPlayed, u"Music CD Track %s cannot play or isn\u00B4t found."},
    {TKErrorCode::TagNotSaved, u"ID3 Tag can\u00B4t saved, because file is running or corrupted !"},
    {TKErrorCode::LiveUpdateMissing, u"LiveUpdate program is not installed !"},
    {TKErrorCode::UnexpectedException, nullptr},
};

constexpr char16_t kStars[] = u"****************************************";

// Not owned: SetErrorDialog only stores the pointer and nothing here deletes it, so the dialog
// must outlive its installation.
TErrorDialog* g_dialog = nullptr;
std::function<void()> g_terminate;

std::u16string ReplacePercentS(std::u16string format, const std::u16string& param)
{
    // The search resumes after the inserted text, so a parameter that itself contains "%s" is not
    // expanded again; e.g. "Can't find file '%s'" with "a.mp3" gives "Can't find file 'a.mp3'".
    for (size_t at = format.find(u"%s"); at != std::u16string::npos; at = format.find(u"%s", at + param.size()))
        format.replace(at, 2, param);
    return format;
}

std::u16string BaseName(const std::u16string& path)
{
    // Splits at either "/" or "\", so "C:\x\a.mp3" and "/x/a.mp3" both give "a.mp3"; a trailing
    // separator gives an empty name.
    size_t cut = path.find_last_of(u"/\\");
    return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

} // namespace

std::u16string GetErrorMessage(TKErrorCode code, const std::u16string& param)
{
    for (const ErrorEntry& e : kErrors) {
        if (e.code == code)
            return e.message ? ReplacePercentS(e.message, param) : param;
    }
    return {};
}

std::u16string GetErrorBoxText(TKErrorCode code, const std::u16string& classText, const std::u16string& param,
                               bool fatal)
{
    // The lines are joined with "\r\n"; the message comes last with no line break after it unless
    // the fatal line follows.
    std::u16string text = std::u16string(kStars) + u"\r\n" +
                          (fatal ? u"Kolvarin runtime exception:" : u"Kolvarin runtime warning:") + u"\r\n" + kStars +
                          u"\r\n";
    // The ID line shows the code's number, e.g. FileNotFound as "ID: 1000"; copying the ASCII
    // digits one by one into UTF-16 leaves them unchanged.
    std::string id = std::to_string(static_cast<int>(code));
    text += u"ID: " + std::u16string(id.begin(), id.end()) + u"\r\n";
    text += u"Class: " + classText + u"\r\n";
    text += u"Message: " + GetErrorMessage(code, param);
    if (fatal)
        text += u"\r\nProgram terminated.";
    return text;
}

std::u16string GetErrorText(TKErrorCode code, const std::u16string& fileName)
{
    const char16_t* word;
    const char16_t* ending;
    // Only the codes below have a short text, and every other code gives an empty string; e.g.
    // FileNotFound with "/music/a.mp3" gives File "a.mp3" not found!.
    switch (code) {
    case TKErrorCode::FileNotFound:
        word = u"File";
        ending = u"not found!";
        break;
    // A file whose stream cannot be made or started cannot be played either;
    // without a text it was passed over without a word.
    case TKErrorCode::StreamCreate:
    case TKErrorCode::StreamPlay:
    case TKErrorCode::MediaNotPlayed:
        word = u"File";
        ending = u"could not be played!";
        break;
    case TKErrorCode::DirectShowInit:
        word = u"DVD";
        ending = u"could not be played!";
        break;
    case TKErrorCode::ExtensionFiltered:
        word = u"File";
        ending = u"is not supported!";
        break;
    case TKErrorCode::PlaylistNotSupported:
        word = u"Playlist";
        ending = u"is not supported!";
        break;
    default: return {};
    }
    return std::u16string(word) + u" \"" + BaseName(fileName) + u"\" " + ending;
}

std::u16string NothingAddedText(const std::u16string& name, bool folder)
{
    if (!folder)
        return GetErrorText(TKErrorCode::ExtensionFiltered, name);
    std::u16string folderName = name;
    // Trailing slashes are cut so that "/music/rock/" names "rock"; otherwise BaseName would
    // return an empty name. A lone "/" stays and still gives an empty name.
    while (folderName.size() > 1 && folderName.back() == u'/')
        folderName.pop_back();
    return u"Folder \"" + BaseName(folderName) + u"\" holds no file to play!";
}

void SetErrorDialog(TErrorDialog* dialog) { g_dialog = dialog; }
void SetTerminateRequest(std::function<void()> terminate) { g_terminate = std::move(terminate); }

void RequestTerminate()
{
    if (g_terminate)
        g_terminate();
}

void ShowError(TKErrorCode code, const std::u16string& classText, const std::u16string& param, bool fatal)
{
    if (!fatal && code == TKErrorCode::UnexpectedException)
        return;
    if (g_dialog) {
        g_dialog->Show(fatal ? u"Kolvarin runtime exception" : u"Kolvarin runtime warning",
                       GetErrorBoxText(code, classText, param, fatal),
                       fatal ? TErrorDialog::Icon::Error : TErrorDialog::Icon::Warning);
    }
    // Termination is requested after Show returns, and also when no dialog is installed, so a
    // fatal error ends the program even without a box.
    if (fatal)
        RequestTerminate();
}

} // namespace kolvarin
