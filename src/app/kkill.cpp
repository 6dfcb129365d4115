/*
 * Shuts the program down in a fixed order: it stops playback, frees the audio channels and BASS,
 * marks the program ended, deletes the format, template, scrobbler and history objects and the
 * GUI, saves the user files, then deletes the playlist, play system and video side, and finally
 * saves the hotkeys before the hotkey and config objects go. Each release and save step runs
 * through Guarded, whose result decides whether its " ok" line is logged. The shared globals are
 * deleted and then nulled, so later checks such as Config != nullptr see them gone. AppKilled
 * stays false for the whole sequence and is set true only once it has run to the end.
 */
#include "core/playlist/kplaylistfiles.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/settings/kformatdb.h"
#include "core/settings/khotkeys.h"
#include "core/system/kdebug.h"
#include "core/system/kglobals.h"
#include "core/system/kpaths.h"
#include "core/text/ktemplates.h"
#include "forms/allwindows/appstates.h"
#include "forms/commands/useractions.h"
#include "forms/main/mainform.h"
#include "forms/video/videoform.h"
#include "kapp.h"
#include "keyhook/keyhook.h"
#include "kforms.h"
#include "kloadedfiles.h"
#include "kstep.h"
#include "playback/ksystem.h"
#include "scrobble/kscrobbler.h"
#include "skin/kgui.h"
#include "video/kdirectshowside.h"

namespace kolvarin {

namespace {

constexpr const char* kKill = "KKill";

// Runs a release step with its "...", " ok" and " failed: " lines.
template <typename Step>
void Release(const std::string& what, Step&& step)
{
    Log(kKill, "Release " + what + "...");
    if (Guarded(kKill, "Release " + what + " failed: ", step))
        Log(kKill, "Release " + what + " ok");
}

// One of the user's files: written unless NoSave, or unless its load never
// ran (an aborted start must not overwrite it with an empty table).
template <typename Write>
void SaveUserFile(const std::string& prefix, const std::string& name, bool loaded, Write&& write)
{
    // The "..." line is logged before the skip test, so a skipped save still leaves "..." followed
    // by " skipped!".
    const std::string path = UserPath + name;
    const std::string text = prefix + Quoted(path);
    Log(kKill, text + "...");
    if (NoSave || !loaded) {
        Log(kKill, text + " skipped!");
        return;
    }
    if (Guarded(kKill, text + " failed: ", [&] { write(path); }))
        Log(kKill, text + " ok");
}

} // namespace

// The four saves of the shutdown, each guarded on its own.
void KSaveUserFiles()
{
    // The config file needs only Config. The other files also need the LoadedFiles flag of their
    // own load, and Config or Playlist must still exist.
    SaveUserFile("Save config to file ", "config.xml", Config != nullptr,
                 [](const std::string& path) { Config->SaveToFile(path); });
    SaveUserFile("Save extension whitelist to file ", "acceptedextensions.xml",
                 Config && LoadedFiles.AcceptedExtensions,
                 [](const std::string& path) { Config->SaveAcceptedExtensions(path); });
    SaveUserFile("Save media graphs to file ", "filtermanager.xml", Config && LoadedFiles.FilterManager,
                 [](const std::string& path) { Config->SaveFilterManager(path); });
    SaveUserFile("Save playlist to file ", "default.kpl", Playlist && LoadedFiles.Playlist,
                 [](const std::string& path) { SavePlaylistFile(path); });
}

void KSaveHotKeys()
{
    SaveUserFile("Save hotkeys to file ", "hotkeys.kkeys", HotKeys && LoadedFiles.HotKeys,
                 [](const std::string& path) { HotKeys->SaveToFile(path); });
}

void KKill(TKForms& forms)
{
    Log(kKill, "Enter");
    // Cleared on entry, so AppKilled is true only after every step below has run.
    AppKilled = false;
    Log(kKill, std::string("SysPlayed: ") + (SysPlayed ? "true" : "false"));
    Log(kKill, std::string("SysPaused: ") + (SysPaused ? "true" : "false"));
    // Playback is stopped only when a play system exists and is playing or paused.
    if (PlaySystem && (SysPlayed || SysPaused)) {
        Log(kKill, "System is active");
        Log(kKill, "Stopping system...");
        if (Guarded(kKill, "Stopping system failed: ", [] { PlaySystem->Stop(true); }))
            Log(kKill, "Stopping system ok");
    }
    Log(kKill, "Set status");
    forms.Main().SetStatusText(StatusLanguageText(txtClosing));
    if (PlaySystem) {
        Log(kKill, "Release bass streams...");
        // The channel slots are freed before BASS_Free, which frees everything the BASS library
        // holds.
        PlaySystem->FreeChannelSlots();
        Log(kKill, "Release bass streams ok");
    }
    Log(kKill, "Release bass audio system...");
    BASS_Free();
    Log(kKill, "Release bass audio system ok");

    Log(kKill, "Application ended...");
    forms.SetApplicationState("PROGRAMEND");
    Log(kKill, "Application ended ok");
    Release("format databases", [] {
        delete AudioFormatDB;
        AudioFormatDB = nullptr;
        delete VideoFormatDB;
        VideoFormatDB = nullptr;
    });
    Release("template databases", [] {
        delete BalloonTemplate;
        BalloonTemplate = nullptr;
        delete OSDTemplate;
        OSDTemplate = nullptr;
    });
    // Requests under way are given up: what they carried stays queued.
    Release("scrobbler", [] {
        delete Scrobbler;
        Scrobbler = nullptr;
    });
    Release("history", [] {
        delete History;
        History = nullptr;
    });
    Release("GUI", [] { FreeGUI(GUI); });
    // The saves must run before Playlist is deleted: SavePlaylistFile's entry is skipped once
    // Playlist is null, because the loaded test reads Playlist && LoadedFiles.Playlist.
    KSaveUserFiles();
    Release("playlist", [] {
        delete Playlist;
        Playlist = nullptr;
    });
    Release("vars", [&forms] {
        AudioDevices.clear();
        // After this, PlaySystem is null for everything that runs later.
        delete PlaySystem;
        PlaySystem = nullptr;
        // The video window outlives the side: it lets the side's DSP filter go first.
        forms.Video().Controller().AttachDSP(nullptr);
        delete video::VideoSide;
        video::VideoSide = nullptr;
    });
    Log(kKill, "Deactivate hook...");
    Log(kKill, keyhook::KDisableHook() ? "Deactivate hook ok" : "Deactivate hook failed!");
    // The hotkeys are saved after the hook is turned off and before HotKeys is deleted, since the
    // save test needs HotKeys non-null.
    KSaveHotKeys();
    Release("hotkeys class", [] {
        delete HotKeys;
        HotKeys = nullptr;
    });
    // Config goes last: KSaveUserFiles and the extension and filter saves read it.
    Release("config class", [] {
        delete Config;
        Config = nullptr;
    });

    AppKilled = true;
    Log(kKill, "Leave");
}

} // namespace kolvarin
