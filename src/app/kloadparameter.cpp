#include <filesystem>
#include <memory>

#include "core/playlist/kplaylistfiles.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/settings/ksystemtypes.h"
#include "core/system/kcmdparameter.h"
#include "core/system/kdebug.h"
#include "core/system/kerrors.h"
#include "core/system/kfiles.h"
#include "core/system/kpaths.h"
#include "core/text/kfunctions.h"
#include "core/text/kstrings.h"
#include "forms/allwindows/appstates.h"
#include "forms/main/mainform.h"
#include "kaddmedia.h"
#include "kapp.h"
#include "kforms.h"
#include "playback/ksystem.h"
#include "skin/kskinchange.h"

namespace kolvarin {

namespace {

namespace fs = std::filesystem;

std::u16string QuotedW(const std::u16string& text) { return u"\"" + text + u"\""; }

// Adds one medium through the play system, with its log lines.
void AddMedium(const std::u16string& name)
{
    const char* proc = "KLoadParameter.HandleFilename";
    const std::u16string adding = u"Add file " + QuotedW(name) + u"...";
    Log(proc, adding);
    const bool added = MediaAdder.AddFile && MediaAdder.AddFile(name);
    Log(proc, adding + (added ? u" ok" : u" failed!"));
}

void HandleFilename(TKForms& forms, const std::u16string& name)
{
    const char* proc = "KLoadParameter.HandleFilename";
    const std::string file = Utf16ToFileName(name);
    const std::u16string ext = WideLowerCase(ExtractFileExtW(name));
    if (ext == u".kpl") {
        Log(proc, "Kolvarin Playlist detected.");
        Log(proc, "Loading kolvarin playlist");
        LoadPlaylistFile(file, false, false);
    } else if (ext == u".pls") {
        Log(proc, "Shoutcast Playlist detected.");
        Log(proc, "Loading shoutcast playlist");
        LoadPlsFile(file, false, false);
    } else if (ext == u".m3u") {
        Log(proc, "Winamp Playlist detected.");
        Log(proc, "Loading m3u playlist");
        LoadM3uFile(file, false, false);
    } else if (ext == u".cue") {
        Log(proc, "Cue sheet detected.");
        LoadCueFile(file, false, false);
    } else if (ext == u".kskz") {
        Log(proc, "Skin file detected.");
        Log(proc, "Force skin path");
        const std::string skins = UserPath + "data/skins/";
        std::error_code ec;
        fs::create_directories(skins, ec);
        const fs::path target = fs::path(skins) / fs::path(file).filename();
        if (!fs::exists(target, ec)) {
            Log(proc, "Copy skin " + Quoted(file) + " to path " + Quoted(skins));
            fs::copy_file(file, target, fs::copy_options::skip_existing, ec);
        }
        if (fs::exists(target, ec)) {
            Log(proc, "Changing skin " + Quoted(target.stem().string()));
            // The settings keep skin names in Windows-1252.
            Config->Skin = Utf16ToAnsi(Utf8ToUtf16(target.stem().string()));
            const std::string shown = forms.ChangeSkin(Config->Skin);
            if (!shown.empty())
                Config->Skin = shown;
        }
    } else {
        Log(proc, "Media file detected.");
        AddMedium(name);
    }
}

void HandleEntry(TKForms& forms, const std::u16string& name, uint8_t command)
{
    const char* proc = "KLoadParameter";
    Log(proc, u"Check parameter " + QuotedW(name) + u" for existing");
    const fs::path path(Utf16ToFileName(name));
    std::error_code ec;
    if (IsURL(name)) {
        Log(proc, "Stream detected");
        AddMedium(name);
    } else if (!name.empty() && fs::is_regular_file(path, ec)) {
        Log(proc, "File detected");
        HandleFilename(forms, name);
    } else if (!name.empty() && fs::is_directory(path, ec)) {
        Log(proc, "Directory detected");
        if (command == optDVD && fs::is_regular_file(path / "VIDEO_TS" / "VIDEO_TS.IFO", ec)) {
            HandleFilename(forms, FileNameToUtf16((path / "VIDEO_TS" / "VIDEO_TS.IFO").string()));
        } else if (command == optDVD && fs::is_regular_file(path / "VIDEO_TS.IFO", ec)) {
            HandleFilename(forms, FileNameToUtf16((path / "VIDEO_TS.IFO").string()));
        } else {
            Log(proc, u"Add directory " + QuotedW(name) + u"...");
            AddDirectory(name);
            Log(proc, u"Add directory " + QuotedW(name) + u"... ok");
        }
    } else {
        Log(proc, u"Parameter " + QuotedW(name) + u" is either a directory or a file!");
    }
}

// Why a name of a play entry added nothing, for the status line.
std::u16string NothingAddedFrom(const std::u16string& name)
{
    if (IsURL(name))
        return NothingAddedText(name, false);
    switch (FileKindOf(name)) {
    case TFileKind::Folder: return NothingAddedText(name, true);
    case TFileKind::Regular: return NothingAddedText(name, false);
    default: return GetErrorText(TKErrorCode::FileNotFound, name);
    }
}

} // namespace

bool KLoadParameter(TKForms& forms)
{
    const char* proc = "KLoadParameter";
    Log(proc, "Enter");
    int playCount = 0;
    // The first play entry replaces the list, but only with what it adds,
    // and only when something of it plays: a name that adds nothing (a
    // type the player does not accept, a typing error) or only what cannot
    // be played leaves the user's list as it was. Whatever the later
    // entries add replaces it as well.
    std::shared_ptr<TKPlaylistReplacement> replacement;
    std::u16string notAdded;
    // Handling an entry may not queue more, but take the queue first all the same.
    const std::vector<TKCmdParameter> queue = std::move(ParameterQueue);
    ParameterQueue.clear();
    for (const auto& record : queue) {
        if (record.Option == optPlay || record.Option == optDVD) {
            Log(proc, "Handle play command: " + TKCmdParameterHandler::OptionText(record.Option));
            const bool found = IsURL(record.Argument) || FileKindOf(record.Argument) != TFileKind::Missing;
            if (found && !replacement) {
                Log(proc, "First play entry, Clear playlist");
                replacement = TKPlaylistReplacement::Start(AskMediumPlays);
            }
            const int before = PlaylistCount();
            HandleEntry(forms, record.Argument, record.Option);
            if (PlaylistCount() == before) {
                // A cue sheet has said in the status what it could not give.
                const bool sheet = WideLowerCase(ExtractFileExtW(record.Argument)) == u".cue" &&
                                   FileKindOf(record.Argument) == TFileKind::Regular;
                notAdded = sheet ? forms.Main().StatusText() : NothingAddedFrom(record.Argument);
                continue;
            }
            ++playCount;
        } else if (record.Option == optAdd) {
            Log(proc, "Handle add command");
            HandleEntry(forms, record.Argument, record.Option);
        }
    }
    // What the entries added come to: the list drawn, their play started,
    // or else the word why nothing was added.
    auto settled = [&forms, proc, playCount, notAdded,
                    replacing = replacement != nullptr](bool replaced, const std::u16string& unplayable) {
        if (!replaced || (!replacing && !notAdded.empty())) {
            const std::u16string why =
                unplayable.empty() ? notAdded : GetErrorText(TKErrorCode::MediaNotPlayed, unplayable);
            Log(proc, u"Nothing to play was added, the playlist stays: " + why);
            forms.Main().SetStatusText(why);
        }
        Log(proc, "Draw playlist");
        PlaylistHooks().RefreshPlaylist.Emit();
        if (replaced && playCount > 0) {
            Log(proc, "Start commandline play timer");
            forms.Main().StartCommandPlay();
        }
    };
    Log(proc, "Clear parameter queue");
    if (replacement) {
        // Whether an entry plays is read off the window's thread: the end
        // waits for the answer.
        replacement->LookForPlayable();
        replacement->Finish(std::move(settled));
    } else {
        settled(true, {});
    }
    Log(proc, "Leave with result: false");
    return false;
}

} // namespace kolvarin
