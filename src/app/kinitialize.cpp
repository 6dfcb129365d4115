/*
 * Runs the player's start in a fixed order and shares its results through globals such as Config,
 * GUI, PlaySystem, HotKeys and Playlist. KLoadConfiguration creates Config, which KInitialize then
 * reads throughout. KInitialize creates private folders, detects the system and DirectX, and loads
 * the extension whitelist, media graphs, first-start language and language texts. It then loads
 * the skin, shows the windows, and creates the play system, hotkeys, audio output and analyzer.
 * Last come the playlist, scrobbler, history, templates and format databases. Missing DirectX,
 * skin or audio shows an error and returns false with AppInitialized still false; other failures
 * fall back to defaults and keep an unreadable user file as .damaged.
 */
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include <QCoreApplication>
#include <QWidget>

#include "audio/cd_drives.h"
#include "core/desktop/kshellutils.h"
#include "core/playlist/kplaylistfiles.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kcodecnames.h"
#include "core/settings/kconfig.h"
#include "core/settings/kformatdb.h"
#include "core/settings/khotkeys.h"
#include "core/stream/lumoutils.h"
#include "core/system/kdebug.h"
#include "core/system/kdrives.h"
#include "core/system/kerrors.h"
#include "core/system/kfiletypes.h"
#include "core/system/kglobals.h"
#include "core/system/kpaths.h"
#include "core/system/ksysinfo.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "core/text/ktemplates.h"
#include "forms/allwindows/applylanguage.h"
#include "forms/allwindows/appstates.h"
#include "forms/commands/commands.h"
#include "forms/commands/useractions.h"
#include "forms/main/mainform.h"
#include "forms/video/videoform.h"
#include "kaddmedia.h"
#include "kapp.h"
#include "keyhook/keyhook.h"
#include "kforms.h"
#include "kloadedfiles.h"
#include "kstep.h"
#include "playback/kbass.h"
#include "playback/ksystem.h"
#include "registry/registry.h"
#include "scrobble/kscrobbler.h"
#include "skin/kgui.h"
#include "skin/kskinapply.h"
#include "skin/kskinload.h"
#include "skin/kskinnedmain.h"
#include "skin/kskinnedvideo.h"
#include "skin/spectrum_vis.h"
#include "video/kdirectshowside.h"

namespace kolvarin {

// Each flag is set once its user file step has run: AcceptedExtensions, FilterManager and HotKeys
// whether or not a file was read, and Playlist only when loading threw nothing.
TKLoadedFiles LoadedFiles;

namespace {

// The procedure name carried by the start's log lines.
constexpr const char* kInit = "KInitialize";
using registry::TRegistry;

// A user file that could not be read is replaced at the end by what this run
// holds (the defaults, or what the user does now): what the user had stays
// beside it as <name>.damaged.
void KeepDamagedFile(const std::string& procName, const std::string& path)
{
    // A second damaged file replaces an earlier copy, because of overwrite_existing.
    const std::string kept = path + ".damaged";
    std::error_code ec;
    // The error_code overload does not throw, so a failed copy is only logged and the start goes
    // on.
    std::filesystem::copy_file(path, kept, std::filesystem::copy_options::overwrite_existing, ec);
    Log(procName, ec ? "Keeping the damaged file " + Quoted(path) + " as " + Quoted(kept) + " failed: " + ec.message()
                     : "Damaged file " + Quoted(path) + " kept as " + Quoted(kept));
}

// Creates the user's data folders, parents included. A folder that already exists is no error, and
// the error codes are not looked at.
void ForcePrivatePaths()
{
    Log(kInit, "Force private paths...");
    // UserPath is joined directly to each name, so it has to end with a separator.
    for (const char* folder : {"data/output/", "data/temp/", "data/images/", "data/skins/", "data/templates/"}) {
        std::error_code ec;
        std::filesystem::create_directories(UserPath + folder, ec);
    }
    Log(kInit, "Force private paths ok");
}

// Fills the globals UserIsAdmin, CPUName and CPUCores, showing progress on the splash.
void DetectSystem()
{
    Log(kInit, "Detecting user administrative rights");
    UserIsAdmin = IsAdmin();
    Log(kInit, std::string("Detected user administrative rights: ") + (UserIsAdmin ? "true" : "false"));
    SetSplashText("Detecting cpu");
    Log(kInit, "Detecting cpu");
    CPUName = GetCPUName();
    CPUCores = GetCPUCores();
    // A reported count of 0 becomes 1, so CPUCores is at least 1 from here on.
    if (CPUCores == 0)
        CPUCores = 1;
    Log(kInit, "Detected cpu: " + CPUName + " " + std::to_string(CPUCores) + " Cores");
}

// The video side needs what DirectX 7 gave; on this system it is always there.
bool CheckDirectX()
{
    uint32_t number = 0;
    std::string name;
    SetSplashText("Detecting directx");
    Log(kInit, "Vista/Win7 detected, forcing directx version");
    GetDirectXVersion(number, name);
    Log(kInit, "Detected directx: " + name);
    Log(kInit, "Checking directx version " + Quoted(name) + "...");
    // A number below 0x00070000 fails the check, and KInitialize then stops with DirectXMissing.
    if (number < 0x00070000) {
        Log(kInit, "No or invalid directx installed!");
        return false;
    }
    Log(kInit, "DirectX 7 or higher detected.");
    return true;
}

// Reads the user registry key, and only when FirstStart is set and non-zero does it take the
// installer's language into Config.
void CheckFirstStart()
{
    Log(kInit, "Detecting first start of kolvarin");
    TRegistry registry = OpenUserRegistry();
    const auto root = TRegistry::Root::CurrentUser;
    const std::string key = "Software\\Kolvarin";
    // A missing value counts as no first start.
    if (!registry.KeyExists(root, key) || registry.ReadInteger(root, key, "FirstStart").value_or(0) == 0)
        return;
    Log(kInit, "Detected first start of kolvarin");
    // The flag is cleared first, so only one start takes the installer's language.
    registry.WriteInteger(root, key, "FirstStart", 0);
    Log(kInit, "Get installation language");
    const std::string language = Utf16ToAnsi(registry.ReadString(root, key, "InstallerLanguage").value_or(u""));
    Log(kInit, "Got installation language: " + language);
    // "english" becomes "english[default]". Any other name keeps at most its first 60 characters,
    // so a 75-character value is cut to 60.
    Config->Language = language == "english" ? "english[default]" : language.substr(0, 60);
    Log(kInit, "Using language: " + Config->Language);
    registry.Flush();
}

// The built-in whitelist is filled first, so it stays when no file exists. A file that fails to
// load is logged and copied aside as .damaged.
void LoadAcceptedExtensions()
{
    SetSplashText("Loading accepted file extensions");
    Log(kInit, "Set default extension whitelist");
    TKConfig::FillKnownExtensions(Config->AcceptedExtensions);
    const std::string path = UserPath + "acceptedextensions.xml";
    if (LumoFileExists(path)) {
        Log(kInit, "Load extension whitelist from file " + Quoted(path));
        if (!Config->LoadAcceptedExtensions(path)) {
            Log(kInit, "Load extension whitelist from file " + Quoted(path) + " failed: not an extension list");
            KeepDamagedFile(kInit, path);
        }
    }
    // Set whether or not a file was found or loaded.
    LoadedFiles.AcceptedExtensions = true;
}

// Same pattern as the whitelist: default graphs first, then the user's file over them, with a
// refused file kept as .damaged.
void LoadFilterManager()
{
    SetSplashText("Initialize filter manager");
    Log(kInit, "Set default media graphs");
    Config->SetDefaultFilters();
    const std::string path = UserPath + "filtermanager.xml";
    if (LumoFileExists(path)) {
        Log(kInit, "Load media graphs from file " + Quoted(path));
        if (!Config->LoadFilterManager(path)) {
            Log(kInit, "Load media graphs from file " + Quoted(path) + " failed: not a media graph table");
            KeepDamagedFile(kInit, path);
        }
    }
    LoadedFiles.FilterManager = true;
}

// Default texts come first and the chosen file is laid over them. ApplyLanguage then puts the
// texts on the objects.
void LoadLanguage()
{
    SetSplashText("Loading languages");
    const bool loaded = Guarded(kInit, "Exception while loading language: ", [] {
        Log(kInit, "Set default language");
        SetDefaultLanguage(Language);
        // The configured name goes from ANSI through UTF-16 to UTF-8, so "english[default]" looks
        // for "english[default].klang" in the language folder.
        const std::string path = LanguageFolder() + Utf16ToUtf8(AnsiToUtf16(Config->Language)) + ".klang";
        if (LumoFileExists(path)) {
            Log(kInit, "Load language from file " + Quoted(path));
            LoadLanguageFile(Language, path);
        }
        Log(kInit, "Apply language to objects");
        ApplyLanguage(Language);
    });
    // A throw anywhere in the block may leave a partly loaded language. The defaults are set again
    // and a non-fatal error is shown, because the last argument is false.
    if (!loaded) {
        Log(kInit, "Set default language");
        SetDefaultLanguage(Language);
        ShowError(TKErrorCode::LanguageFileCorrupted, u"TKLanguage", u"", false);
    }
}

// The global bindings are the keys the hook grabs system-wide.
std::vector<keyhook::TGlobalKey> GlobalHotKeys()
{
    // Only entries marked Global are kept, each as a key and shift pair.
    std::vector<keyhook::TGlobalKey> keys;
    for (const THotKeyEntry& e : HotKeys->Items())
        if (e.Global)
            keys.push_back({e.Key, e.Shift});
    return keys;
}

bool LoadDefaultSkin(TZipHandler& zip, const std::string& step)
{
    Log(kInit, step + "...");
    // The built-in skin is loaded with the third argument true, where the configured skin passes
    // false. Any result other than kSkinLoaded is logged as its number.
    const uint8_t result = LoadSkinByName(GUI, kDefaultSkinName, true, zip);
    if (result != kSkinLoaded) {
        Log(kInit, step + " failed: " + std::to_string(result));
        Log(kInit, "Skin error: " + LastSkinError());
        return false;
    }
    Log(kInit, step + " ok");
    return true;
}

// The built-in skin in place of one that failed; nothing of the failed skin
// may survive into it.
bool FallBackToDefaultSkin(TZipHandler& zip)
{
    FreeGUI(GUI);
    InitGUI(GUI);
    if (!LoadDefaultSkin(zip, "Load default skin (Fallback)"))
        return false;
    // Config->Skin is changed only after the built-in skin loaded, so it names the skin actually
    // in use. A failed fallback leaves the old name.
    Config->Skin = kDefaultSkinName;
    return true;
}

// Step 11: the configured skin, falling back to the built-in one. False
// when not even the built-in skin loads.
bool LoadConfiguredSkin(TZipHandler& zip)
{
    const std::string name = Config->Skin;
    // The built-in skin has no fallback of its own, so a failure here returns false directly.
    if (name == kDefaultSkinName)
        return LoadDefaultSkin(zip, "Load default skin");
    const std::string loading = "Loading skin " + Quoted(name) + " from file";
    Log(kInit, loading + "...");
    const uint8_t result = LoadSkinByName(GUI, name, false, zip);
    if (result == kSkinLoaded) {
        Log(kInit, loading + " ok");
        return true;
    }
    Log(kInit,
        loading + " failed: " + (result == kSkinFilesMissing ? "Files not found!" : "Error while loading files!"));
    Log(kInit, "Skin error: " + LastSkinError());
    return FallBackToDefaultSkin(zip);
}

// Step 12: the loaded skin on the windows. False when the skin gives a
// window no size or applying it fails.
bool ApplySurfaces(const TKForms& forms)
{
    // Guarded turns any throw in the block, including the size check's, into a false result.
    return Guarded(kInit, "Exception while apply surfaces: ", [&forms] {
        const TKSkinWindows windows = forms.SkinWindows();
        Log(kInit, "Apply surfaces");
        // The size check runs before ApplySkin, so a skin that leaves a window unsized is never
        // applied.
        if (!SkinSizesEveryWindow(GUI))
            throw std::runtime_error("the skin gives a window no size");
        ApplySkin(windows);
        Log(kInit, "Apply video fullscreen control");
        // The fullscreen control may be absent, and then it is skipped.
        if (windows.FullscreenControl)
            windows.FullscreenControl->ApplySkin();
    });
}

// Step 20: the analyzer painter, on the main window's analyzer, drawing the
// play system's frames.
void CreateSpectrumAnalyzer(const TKForms& forms)
{
    Log(kInit, "Create spectrum analyzer...");
    TKSkinnedMain& main = *forms.SkinWindows().Main;
    const QSize size = main.AnalyzerSize();
    // The painter takes the analyzer's size from the loaded skin, so it must be created after
    // InitializeSkin.
    Spectrum = new TSpectrum(size.width(), size.height());
    main.SetSpectrum(Spectrum,
                     [](std::span<float> values) { return PlaySystem && PlaySystem->GetSpectrumData(values); });
    main.SetFullscreenControl(forms.SkinWindows().FullscreenControl);
    // Takes the type, fall-offs, peaks and blur from Config->Spectrum.
    ApplySpectrumSettings(main);
    Log(kInit, "Create spectrum analyzer ok");
}

// Steps 10 to 12: the skin record, the skin, and the skin on the windows.
bool InitializeSkin(TKForms& forms)
{
    SetSplashText("Loading user interface");
    const bool initialized = Guarded(kInit, "Initialize GUI failed: ", [] {
        Log(kInit, "Initialize GUI...");
        InitGUI(GUI);
        Log(kInit, "Initialize GUI ok");
    });
    // Without a GUI record, no skin can load. The error is shown with the stopping flag true and
    // the start ends.
    if (!initialized) {
        ShowError(TKErrorCode::SkinEngineInit, u"TKGUI", u"", true);
        return false;
    }
    bool loaded = LoadConfiguredSkin(forms.ZipHandler);
    // If a non-default skin loads but will not apply, the built-in skin replaces it and is
    // applied. If the built-in skin itself fails to apply, loaded stays true and the start
    // continues.
    if (loaded && !ApplySurfaces(forms) && Config->Skin != kDefaultSkinName) {
        loaded = FallBackToDefaultSkin(forms.ZipHandler);
        if (loaded)
            ApplySurfaces(forms);
    }
    if (!loaded) {
        ShowError(TKErrorCode::SkinResourceLoad, u"TKGUI", u"", true);
        return false;
    }
    return true;
}

void LoadHotKeysAndHook(const TKForms& forms)
{
    SetSplashText("Loading shortcuts");
    Guarded(kInit, "Exception while creating hotkeys class: ", [] {
        Log(kInit, "Create hotkeys class");
        HotKeys = new TKHotKeys();
    });
    // HotKeys is tested because its construction may have thrown. Without it there are no
    // bindings, but the media-key choice and the hook are still set up.
    if (HotKeys) {
        const std::string path = UserPath + "hotkeys.kkeys";
        const bool loaded = Guarded(kInit, "Exception while loading hotkeys class: ", [&] {
            if (LumoFileExists(path)) {
                Log(kInit, "Load hotkeys from file " + Quoted(path));
                HotKeys->LoadFromFile(path);
            } else {
                Log(kInit, "Set default hotkeys");
                HotKeys->SetDefaults();
            }
        });
        // A file that could not be read leaves the defaults, which the end
        // saves over it.
        if (!loaded)
            KeepDamagedFile(kInit, path);
        LoadedFiles.HotKeys = true;
        // Key actions run RunHotKeyAction, and CurrentKeyFocus tells the hotkeys where keys go.
        HotKeys->OnAction = RunHotKeyAction;
        HotKeys->KeyFocus = CurrentKeyFocus;
        // Hands the global bindings to the hook, so it grabs them system-wide.
        keyhook::KSetGlobalKeys(GlobalHotKeys());
    }
    // Media keys are grabbed only when Config exists and EnableMediaKeys is set.
    keyhook::KGrabMediaKeys(Config && Config->EnableMediaKeys);
    Log(kInit, "Activate hook...");
    // The main form receives what the hook catches, and it must be set before the hook is enabled.
    keyhook::KSetKolvHandler(forms.Get(TKForms::frmMain));
    // A hook that cannot be enabled is reported but does not stop the start.
    if (keyhook::KEnableHook()) {
        Log(kInit, "Activate hook ok");
    } else {
        Log(kInit, "Activate hook failed!");
        ShowError(TKErrorCode::HookActivationFailed, u"TKHook", u"", false);
    }
}

// Reads a file, logging text + " ok"; when it cannot be read, logs
// text + " failed!" and the default's line, and sets the default.
template <typename Load, typename SetDefault>
void LoadOrDefault(const std::string& text, Load&& load, const std::string& defaultLine, SetDefault&& setDefault)
{
    // load returns true on success. Otherwise the failure and the default line are logged and
    // setDefault supplies the content.
    if (load()) {
        Log(kInit, text + " ok");
        return;
    }
    Log(kInit, text + " failed!");
    Log(kInit, defaultLine);
    setDefault();
}

// A template from the user's templates folder, else its default text.
void LoadTemplate(TKTemplateLoader* loader, const std::string& name, const std::string& what,
                  const char16_t* defaultText)
{
    // The loader is null when its creation threw, and then nothing is loaded.
    if (!loader)
        return;
    // The templates folder is one ForcePrivatePaths creates.
    const std::string path = UserPath + "data/templates/" + name;
    const std::string text = "Load media info " + what + " template from file " + Quoted(path);
    Log(kInit, text + "...");
    LoadOrDefault(
        text, [&] { return loader->LoadFromFile(path); }, "Set default media info " + what + " template.",
        [&] { loader->Text = defaultText; });
}

void LoadTemplates()
{
    SetSplashText("Loading templates");
    Guarded(kInit, "Exception while creating template classes: ", [] {
        Log(kInit, "Create template loader classes");
        BalloonTemplate = new TKTemplateLoader();
        OSDTemplate = new TKTemplateLoader();
    });
    LoadTemplate(BalloonTemplate, "mediainfo_balloon.txt", "balloon", DefaultBalloonTemplate);
    LoadTemplate(OSDTemplate, "mediainfo_osd.txt", "osd", DefaultOSDTemplate);
}

// A format database from the shared db folder, else the built-in names.
void LoadFormatDatabase(TKFormatDatabase* db, const std::string& what, void (*setDefaults)(TKFormatDatabase&))
{
    // Skipped when the database object could not be created.
    if (!db)
        return;
    // Read from ApplicationPath, not UserPath. For example, "audio" gives data/db/audioformats.xml
    // under the program folder.
    const std::string path = ApplicationPath + "data/db/" + what + "formats.xml";
    const std::string text = "Load " + what + " format database from file " + Quoted(path);
    Log(kInit, text);
    LoadOrDefault(
        text, [&] { return db->LoadFromFile(path); }, "Set default " + what + " format database",
        [&] { setDefaults(*db); });
}

void LoadFormatDatabases()
{
    SetSplashText("Loading format databases");
    Guarded(kInit, "Exception while creating format database classes: ", [] {
        Log(kInit, "Create format database classes");
        AudioFormatDB = new TKFormatDatabase();
        VideoFormatDB = new TKFormatDatabase();
    });
    LoadFormatDatabase(AudioFormatDB, "audio", SetDefaultAudioFormats);
    LoadFormatDatabase(VideoFormatDB, "video", SetDefaultVideoFormats);
}

void LoadDefaultPlaylist()
{
    SetSplashText("Loading playlist");
    Guarded(kInit, "Exception while creating playlist class: ", [] {
        Log(kInit, "Create playlist class");
        Playlist = new TKPlaylist();
        // Files the playlist recycles go to DeleteToRecycleBin.
        TKPlaylist::Hooks().RecycleFile = DeleteToRecycleBin;
    });
    if (!Playlist)
        return;
    const std::string path = UserPath + "default.kpl";
    // Starts true, so a missing file counts as read and is not copied aside.
    bool read = true;
    const bool loaded = Guarded(kInit, "Error while loading playlist: ", [&] {
        if (LumoFileExists(path)) {
            Log(kInit, "Loading playlist from file " + Quoted(path));
            read = LoadPlaylistFile(path, false, true);
        }
    });
    // A throw while loading shows a non-fatal error and empties the list, so no half-read list
    // stays.
    if (!loaded) {
        ShowError(TKErrorCode::PlaylistFileCorrupted, u"TKPlaylist", u"", false);
        Log(kInit, "Clear playlist");
        PlaylistClear();
    }
    // The list this run ends with is saved over a refused file.
    if (!loaded || !read)
        KeepDamagedFile(kInit, path);
    // False only after a throw. A file that LoadPlaylistFile refused still sets true here.
    LoadedFiles.Playlist = loaded;
}

// The play system and what reaches it from the windows, the timers and the
// playlist procedures.
void CreatePlaySystem(TKForms& forms)
{
    // The device list is emptied here and filled again by InitializeAudioSystem.
    AudioDevices.clear();
    PlaySystem = new TKSystem();
    // The video window shows the picture and runs the equalizer and
    // spectrum on the side's DSP filter.
    TfrmVideo& videoWindow = forms.Video();
    video::VideoSide = new video::TKDirectShowSide(&videoWindow);
    // The equalizer and spectrum work on the video side's DSP filter through the video window's
    // controller.
    videoWindow.Controller().AttachDSP(&video::VideoSide->DSPFilter());
    PlaySystem->SetVideoSide(video::VideoSide);
    forms.ConnectPlaySystem(*PlaySystem);
    ApplyPlayTexts(Language);
    // The request is queued on qApp's event loop, so RequestTerminate runs later on the main
    // thread, never inside the play system's call.
    PlaySystem->SetTerminateRequest([] { QMetaObject::invokeMethod(qApp, &RequestTerminate, Qt::QueuedConnection); });
    // These hooks let the playlist procedures start play, report media problems and ask for
    // lengths through the global PlaySystem.
    PlaylistHooks().StartPlay = [] { PlaySystem->StartPlay(); };
    PlaylistHooks().ShowMediaProblem = [](TKErrorCode code, const std::u16string& fileName) {
        PlaySystem->ShowMediaProblem(code, fileName, 0);
    };
    PlaylistHooks().MediaLengthMs = &GetMediaLengthMs;
}

// Scrobbling follows the play system from the start; nothing is sent unless
// the settings switch a service on.
void StartScrobbler()
{
    Guarded(kInit, "Exception while creating the scrobbler: ", [] {
        Log(kInit, "Create scrobbler");
        Scrobbler = new TKScrobbler(UserPath + "scrobbles.json");
        // Needs a PlaySystem. KInitialize reaches this only after checking that one exists.
        Scrobbler->Listen(*PlaySystem);
        Scrobbler->Apply(*Config);
    });
}

bool InitBass(DWORD flags, const std::string& name)
{
    Log(kInit, "Initialize bass audio system (" + name + ")...");
    // Opens the configured device at 44100 Hz with the given flags.
    bool opened = BASS_Init(Config->BassDevice, 44100, flags, nullptr, nullptr);
    // A chosen device that is gone (a headset unplugged) leaves the
    // default one to play; the choice is kept for when it is back.
    if (!opened && Config->BassDevice != 1 && BASS_ErrorGetCode() == bass::kErrorDevice) {
        Log(kInit, "Audio device " + std::to_string(Config->BassDevice) + " is not there, the default device plays");
        opened = BASS_Init(1, 44100, flags, nullptr, nullptr);
    }
    if (!opened) {
        Log(kInit, "Initialize bass audio system (" + name + ") failed!");
        return false;
    }
    Log(kInit, "Initialize bass audio system (" + name + ") ok" + (flags ? "." : ""));
    // The opened output's speaker count is passed on to the play system.
    BASS_GetInfo(&BassInfoRecord);
    PlaySystem->SetDeviceSpeakers(static_cast<int>(BassInfoRecord.speakers));
    return true;
}

// The audio library: version, devices, then the output with every speaker,
// else a plain stereo one. False (the start aborts) when neither opens.
bool InitializeAudioSystem()
{
    SetSplashText("Initialize audio system");
    Log(kInit, "Checking bass library version...");
    // Only the upper 16 bits are compared. A version of 0x02040F00, for example, shifts to 0x0204
    // and passes.
    const DWORD version = BASS_GetVersion() >> 16;
    if (version != 0x0204) {
        Log(kInit, "Checking bass library version failed: Unknown version: " + std::to_string(version));
        ShowError(TKErrorCode::AudioLibraryVersion, u"TKBass", u"", true);
        return false;
    }
    Log(kInit, "Checking bass library version ok");
    Log(kInit, "Detecting audio devices...");
    AudioDevices.clear();
    BassDeviceInfo info;
    // Devices are numbered from 1 until BASS_GetDeviceInfo fails. A null name still adds an empty
    // entry, so device n stays at index n - 1.
    for (DWORD device = 1; BASS_GetDeviceInfo(device, &info); ++device)
        AudioDevices.push_back(info.name ? info.name : "");
    Log(kInit, "Detecting audio devices ok");
    audio::setCdDrives(GetCDDrives());
    PlaySystem->SetBassBuffer();
    // The stereo output is tried only when the surround one failed. If both fail, the start stops.
    if (!InitBass(bass::kDeviceSpeakers, "Surround") && !InitBass(0, "Normal")) {
        ShowError(TKErrorCode::AudioInit, u"TKBass", u"", true);
        return false;
    }
    return true;
}

} // namespace

// Creates Config and fills it with defaults, then overlays config.xml when it exists. A refused or
// throwing file is kept as .damaged.
void KLoadConfiguration()
{
    const char* proc = "KLoadConfiguration";
    Log(proc, "Enter");
    SetSplashText("Loading configuration");
    Log(proc, "Create config class");
    Config = new TKConfig();
    const std::string path = UserPath + "config.xml";
    bool read = true;
    const bool loaded = Guarded(proc, "Exception while loading config: ", [&] {
        Log(proc, "Set default config");
        Config->SetDefaults();
        if (LumoFileExists(path)) {
            Log(proc, "Load from config file " + Quoted(path) + "...");
            const TKConfigLoadResult result = Config->LoadFromFile(path);
            // The result converts to false when the file was refused, and its Text says why in the
            // log.
            read = bool(result);
            Log(proc, "Load from config file " + Quoted(path) + (read ? " ok" : " failed: " + result.Text));
        }
    });
    if (!loaded) {
        // A damaged file yields the complete defaults, never a mixture.
        Log(proc, "Set default config");
        Config->SetDefaults();
    }
    // The file is copied aside both after a throw and after a refusal without a throw.
    if (!loaded || !read)
        KeepDamagedFile(proc, path);
    Log(proc, "Leave");
}

// Does nothing until both Spectrum and Config exist. It pushes the Config->Spectrum settings and
// the skin's analyzer onto the painter and the main window.
void ApplySpectrumSettings(TKSkinnedMain& main)
{
    if (!Spectrum || !Config)
        return;
    const auto& settings = Config->Spectrum;
    ConfigureSpectrum(*Spectrum, GUI.Main.Analyzer, settings.Type, settings.PeaksFallOff, settings.LinesFallOff,
                      settings.ShowPeaks, settings.Blur);
    main.SetSpectrumStyle(settings.Show, settings.Type);
}

bool KInitialize(TKForms& forms)
{
    Log(kInit, "Enter");
    // Stays false for the whole start, so any early return leaves it false. It becomes true only
    // at the end.
    AppInitialized = false;

    SetSplashText("Checking directories");
    ForcePrivatePaths();
    DetectSystem();
    if (!CheckDirectX()) {
        ShowError(TKErrorCode::DirectXMissing, u"TKDirectX", u"", true);
        return false;
    }
    Log(kInit, "Initialize random generator");
    // Seeds std::rand with the current time, so each start gets a different sequence.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    LoadAcceptedExtensions();
    LoadFilterManager();

    SetSplashText("Checking registry");
    // Runs before LoadLanguage because it may change Config->Language, which LoadLanguage reads.
    Guarded(kInit, "Exception while checking registry: ", CheckFirstStart);
    LoadLanguage();

    // The skin must be on the windows before they are shown.
    if (!InitializeSkin(forms))
        return false;
    // What the windows show (element states, the playlist) follows in the
    // rest of the start.
    Log(kInit, "Show windows");
    forms.ShowAtStart();
    // The dialogs nobody has seen yet follow the main window, with their
    // texts.
    if (forms.CreateDialogs())
        ApplyLanguage(Language);

    SetSplashText("Initialize variables");
    // The play system and the unzip library share one guard. A throw is logged and the start goes
    // on to the checks below.
    Guarded(kInit, "Error while initialize variables: ", [&forms] {
        CreatePlaySystem(forms);
        Log(kInit, "Load unzip library...");
        forms.ZipHandler.SetDll_Load(false);
        forms.ZipHandler.SetDllDirectory(FileNameToUtf16(InstallPath));
        forms.ZipHandler.SetDll_Load(true);
        Log(kInit, "Load unzip library ok");
    });
    LoadHotKeysAndHook(forms);

    // A missing play system ends the start here, before InitializeAudioSystem and the analyzer use
    // it.
    if (!PlaySystem || !InitializeAudioSystem())
        return false;
    // Created after the audio output, with the skin's analyzer size.
    CreateSpectrumAnalyzer(forms);

    LoadDefaultPlaylist();
    StartScrobbler();

    SetSplashText("Loading history");
    Guarded(kInit, "Exception while creating history class: ", [] {
        Log(kInit, "Create history class");
        History = new TKHistory(UserPath + "history.log");
        // The history records only when Config->Logging.EnableHistory is set, and it starts with a
        // dated line.
        History->Enabled = Config->Logging.EnableHistory;
        History->Add(Utf8ToUtf16("History start (" + DateTimeToStr() + ")"));
    });
    LoadTemplates();
    LoadFormatDatabases();

    SetSplashText("Preparing application");
    Log(kInit, "Prepare application...");
    // Puts the windows into the program-start state before the parameters are loaded.
    forms.SetApplicationState("PROGRAMMSTART");
    Log(kInit, "Prepare application ok");
    Log(kInit, "Load parameter...");
    KLoadParameter(forms);
    Log(kInit, "Load parameter ok");

    // Reached only when every fatal check has passed.
    AppInitialized = true;
    Log(kInit, "Leave with result: true");
    return true;
}

} // namespace kolvarin
