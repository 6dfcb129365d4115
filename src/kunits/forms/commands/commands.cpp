/*
 * Routes program commands to their handlers. A table of handlers that no window owns is registered
 * once in the process-wide TKCommands, and windows add their own with an owner. RunCommand finds
 * the handler, checks and normalizes the argument against the command's spec, logs, and calls a
 * copy of the handler. Menu actions are shared per command and argument: CommandAction reuses or
 * creates one QAction whose trigger runs the command, and it records a name per window so that
 * FindNamed can find the action from each window that asked for it.
 */
#include "forms/commands/commands.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "core/desktop/kshellutils.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kcmdparameter.h"
#include "core/system/kdebug.h"
#include "core/system/kerrors.h"
#include "core/system/kfiles.h"
#include "core/system/kfiletypes.h"
#include "forms/commands/useractions.h"
#include "forms/main/mainform.h"
#include "keyhook/mpriscall.h"
#include "playback/ksystem.h"
#include "shell/names.h"

namespace kolvarin {

namespace {

using C = TKCommand;

constexpr char16_t kHomepage[] = u"https://www.kolvarin.org/";
constexpr char16_t kFAQ[] = u"https://www.kolvarin.org/faq";
constexpr char16_t kFeedback[] = u"https://www.kolvarin.org/feedback";

// Every play-system command passes through here and does nothing while no play system exists.
template <class Act>
void OnSystem(Act act)
{
    if (PlaySystem)
        act(*PlaySystem);
}

// The running program's path comes from the /proc link; a failure sets the error code and yields
// an empty path instead of throwing.
std::string ProgramFile()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

using registry::TRegistry;
using Arg = const TKArgument&;

int Int(Arg argument) { return ArgumentAs<int>(argument); }

// The entry named: added at the end of the playlist and played once it is
// known to play. A file that is not there would only leave a dead entry in
// the list, and one that does not play would stop what plays: either leaves
// the list and the sound as they were, and the status says why.
void OpenEntry(const std::u16string& name)
{
    // Only absolute names are checked for existence; other names go to the play system, and a
    // false return from AddFileToPlaylist also ends the call.
    if ((name.starts_with(u'/') && !KFileExists(name)) || !PlaySystem || !PlaySystem->AddFileToPlaylist(name))
        return;
    PlaylistHooks().RefreshPlaylist.Emit();
    // The added entry is taken to be the last one; if there is none, the call ends.
    TKPlaylistEntry* entry = PlaylistGetItem(PlaylistCount() - 1);
    if (!entry)
        return;
    const std::u16string fileName = entry->FileName;
    // The file name is copied so that the callback can check whether the entry still refers to it
    // when the answer arrives.
    AskMediumPlays(fileName, [entry, fileName](bool plays) {
        // The entry may have gone, changed or been played while its file
        // was read.
        const int index = PlaylistIndexOfUnchanged(entry, fileName);
        // Nothing is done when the entry is gone or changed, or when it is already the one
        // playing.
        if (index < 0 || !PlaySystem || PlaySystem->CurrentItem() == entry)
            return;
        if (plays) {
            // Plays by the index found now, because entries may have moved since the entry was
            // added.
            RunCommand(TKCommand::PlayEntry, int64_t{index});
            return;
        }
        // A medium that will not play is removed, the view is refreshed, and the reason is logged
        // and shown in the status.
        Playlist->Delete(index);
        PlaylistHooks().RefreshPlaylist.Emit();
        const std::u16string why = GetErrorText(TKErrorCode::MediaNotPlayed, fileName);
        Log("OpenEntry", u"Not opened: " + why);
        PlaylistHooks().ShowStatus.Emit(why);
    });
}

// The commands no window owns: the play system's, the user actions', the
// settings' and the desktop's. The windows register their own.
struct TKProgramCommand {
    TKCommand Command;
    void (*Handler)(Arg argument);
};

// Pause and Resume both call Pause, and Stop and VideoClose both call Stop; StopAfterCurrent flips
// the current flag. PlayEntry sets the current playlist index before StartPlay, so that entry is
// the one played.
const TKProgramCommand kProgramCommands[] = {
    {C::Next, [](Arg) { OnSystem([](TKSystem& s) { s.PlayNext(true); }); }},
    {C::Previous, [](Arg) { OnSystem([](TKSystem& s) { s.PlayPrevious(true); }); }},
    {C::Stop, [](Arg) { OnSystem([](TKSystem& s) { s.Stop(true); }); }},
    {C::Pause, [](Arg) { OnSystem([](TKSystem& s) { s.Pause(); }); }},
    {C::Play, [](Arg) { OnSystem([](TKSystem& s) { s.StartPlay(); }); }},
    {C::PlayPause, [](Arg) { PlayPause(); }},
    {C::Resume, [](Arg) { OnSystem([](TKSystem& s) { s.Pause(); }); }},
    {C::VideoClose, [](Arg) { OnSystem([](TKSystem& s) { s.Stop(true); }); }},
    {C::StopAfterCurrent, [](Arg) { OnSystem([](TKSystem& s) { s.SetStopAfterCurrent(!s.StopAfterCurrent()); }); }},
    {C::VolumeUp, [](Arg) { VolumeUp(); }},
    {C::VolumeDown, [](Arg) { VolumeDown(); }},
    {C::ToggleMute, [](Arg) { ToggleMute(); }},
    {C::SeekForward, [](Arg) { SeekForward(); }},
    {C::SeekBackward, [](Arg) { SeekBackward(); }},
    {C::SeekTo, [](Arg ms) { OnSystem([&ms](TKSystem& s) { s.SeekTo(ArgumentAs<int64_t>(ms)); }); }},
    {C::SetPosition,
     [](Arg at) {
         OnSystem([&at](TKSystem& s) {
             // The new position is paired with the current progress maximum, the same bound
             // CheckedArgument used.
             s.SetPosition(TKBar{s.Properties().Progress.Value().Max, ArgumentAs<int64_t>(at)});
         });
     }},
    {C::SetVolume, [](Arg share) { SetVolumeShare(ArgumentAs<double>(share)); }},
    {C::BrightnessUp, [](Arg) { BrightnessUp(); }},
    {C::BrightnessDown, [](Arg) { BrightnessDown(); }},
    {C::ToggleFullscreen, [](Arg) { ToggleFullscreen(); }},
    {C::VideoMode, [](Arg mode) { SetVideoMode(Int(mode)); }},
    {C::OpenUri, [](Arg name) { OpenEntry(ArgumentAs<std::u16string>(name)); }},
    {C::PlayEntry,
     [](Arg index) {
         PlaylistItemIndex = Int(index);
         OnSystem([](TKSystem& s) { s.StartPlay(); });
     }},
    {C::ToFront, [](Arg) { BringApplicationToFront(); }},
    {C::Minimize, [](Arg) { MinimizeApplication(); }},
    {C::Close, [](Arg) { RequestTerminate(); }},
    {C::TellAFriend, [](Arg) { OpenURL(TfrmMain::TellAFriendLink()); }},
    {C::Homepage, [](Arg) { OpenURL(kHomepage); }},
    {C::OnlineFAQ, [](Arg) { OpenURL(kFAQ); }},
    {C::OnlineFeedback, [](Arg) { OpenURL(kFeedback); }},
    {C::LiveUpdate, [](Arg) { TfrmMain::LiveUpdate1Click(false); }},
    {C::AutoLiveUpdate, [](Arg) { TfrmMain::LiveUpdate1Click(true); }},
    {C::Register,
     [](Arg) {
         // Register and SetAsDefault need the program's own path; Unregister needs none.
         const std::string exe = ProgramFile();
         ChangeUserRegistry([&](TRegistry& reg) { RegisterAllFileTypes(reg, exe); });
         ChangeUserRegistry([&](TRegistry& reg) { RegisterApplicationContextMenu(reg, exe); });
     }},
    {C::Unregister,
     [](Arg) {
         ChangeUserRegistry(UnregisterAllFileTypes);
         ChangeUserRegistry(UnregisterApplication);
     }},
    {C::SetAsDefault,
     [](Arg) {
         const std::string exe = ProgramFile();
         ChangeUserRegistry([&](TRegistry& reg) { RegisterMediaClient(reg, exe); });
     }},
    {C::AutoFullscreenOn,
     [](Arg) {
         if (Config)
             Config->AutoFullscreen = true;
     }},
    {C::FullscreenMonitor,
     [](Arg monitor) {
         if (Config)
             Config->VideoFSForceDisplay = static_cast<int8_t>(Int(monitor));
     }},
};

// The actions of the commands menus show, and the names windows know them by.
struct TKCommandActions {
    // Entries hold one shared action per command and argument; Names let a window find an action
    // by the object name it asked for, even after another window has taken over as its parent.
    struct Entry {
        TKCommand Command;
        int Argument;
        // QPointer becomes null when the action is deleted, which is how stale rows are recognised
        // and purged.
        QPointer<QAction> Action;
    };
    struct Name {
        QPointer<const QWidget> Window;
        QString Text;
        QPointer<QAction> Action;
    };
    std::vector<Entry> Entries;
    std::vector<Name> Names;
};

TKCommandActions& Actions()
{
    static TKCommandActions actions;
    return actions;
}

// The entry an address names: a file on this machine (no host, or
// localhost), by the bytes its path encodes, or an http or https address
// as it stands.
std::optional<std::u16string> EntryOfUri(const std::u16string& text)
{
    // Over-long text is refused before any parsing.
    if (text.size() > static_cast<size_t>(keyhook::kMaxMprisUriLength))
        return std::nullopt;
    const QString uri = QString::fromStdU16String(text);
    QUrl url(uri);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // An http or https address needs a host and is returned as written, not re-encoded.
        if (url.host().isEmpty())
            return std::nullopt;
        return text;
    }
    if (scheme != QLatin1String("file"))
        return std::nullopt;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        url.setHost(QString());
    // Another host's file is not this machine's file of that path.
    std::optional<std::u16string> name = shell::LocalFileOfUrl(url);
    // Only absolute paths are accepted.
    if (!name || !name->starts_with(u'/'))
        return std::nullopt;
    return name;
}

} // namespace

// Returns the argument to hand to the handler, or nothing to refuse the call. Numeric kinds need
// an int64 inside inclusive bounds: Entry allows 0 to count − 1, so an empty playlist refuses
// every index, and Position needs a play system and uses its progress maximum. None always yields
// 0, whatever was passed.
std::optional<TKArgument> CheckedArgument(const TKCommandSpec& spec, const TKArgument& argument)
{
    const auto* number = std::get_if<int64_t>(&argument);
    const auto within = [number](int64_t min, int64_t max) -> std::optional<TKArgument> {
        if (!number || *number < min || *number > max)
            return std::nullopt;
        return *number;
    };
    switch (spec.Argument) {
    case TKArgumentKind::None: return int64_t{0};
    case TKArgumentKind::Value: return within(INT32_MIN, INT32_MAX);
    case TKArgumentKind::Range: return within(spec.Min, spec.Max);
    case TKArgumentKind::Time: return within(0, INT64_MAX);
    case TKArgumentKind::Position:
        if (!PlaySystem)
            return std::nullopt;
        return within(0, PlaySystem->Properties().Progress.Value().Max);
    case TKArgumentKind::Entry: return within(0, PlaylistCount() - 1);
    case TKArgumentKind::Share: {
        // NaN passes any clamp.
        const auto* share = std::get_if<double>(&argument);
        if (!share || !std::isfinite(*share))
            return std::nullopt;
        // Shares are clamped rather than refused: 1.5 becomes 1.0 and -0.2 becomes 0.0.
        return std::clamp(*share, 0.0, 1.0);
    }
    case TKArgumentKind::Uri: {
        const auto* text = std::get_if<std::u16string>(&argument);
        std::optional<std::u16string> entry = text ? EntryOfUri(*text) : std::nullopt;
        if (!entry)
            return std::nullopt;
        return std::move(*entry);
    }
    }
    // Reached only for a kind outside the listed ones.
    return std::nullopt;
}

void TKCommands::Handle(TKCommand id, const QObject* owner, THandler handler)
{
    // Registering replaces any earlier row for the id and purges owned rows whose owner is now
    // null; a null owner marks a row that never expires.
    std::erase_if(rows_, [id](const TKHandlerRow& row) { return row.Id == id || (row.Owned && !row.Owner); });
    rows_.push_back({id, owner != nullptr, owner, std::move(handler)});
}

const TKCommands::TKHandlerRow* TKCommands::RowOf(TKCommand id) const
{
    // Handle keeps at most one row per id, so the first match is the only one; a row whose owner
    // has gone counts as unhandled.
    for (const TKHandlerRow& row : rows_)
        if (row.Id == id)
            return !row.Owned || row.Owner ? &row : nullptr;
    return nullptr;
}

bool TKCommands::Handled(TKCommand id) const { return RowOf(id) != nullptr; }

// Fails without running when there is no handler or spec, or when the argument is refused;
// refusals are logged with the command's name.
bool TKCommands::Run(TKCommand id, const TKArgument& argument) const
{
    const TKHandlerRow* row = RowOf(id);
    const TKCommandSpec* spec = CommandSpec(id);
    if (!row || !spec)
        return false;
    const std::optional<TKArgument> checked = CheckedArgument(*spec, argument);
    if (!checked) {
        Log("RunCommand: argument refused", spec->Name);
        return false;
    }
    Log("RunCommand", spec->Name);
    // The handler may register again (a window it creates): it runs from a copy.
    const THandler handler = row->Handler;
    handler(*checked);
    return true;
}

TKCommands& Commands()
{
    // The program table is registered once, on first use, with no owner, so these rows never
    // expire.
    static TKCommands commands = [] {
        TKCommands program;
        for (const TKProgramCommand& c : kProgramCommands)
            program.Handle(c.Command, nullptr, c.Handler);
        return program;
    }();
    return commands;
}

bool RunCommand(TKCommand command, const TKArgument& argument) { return Commands().Run(command, argument); }

void RunHotKeyAction(int action)
{
    // Hot keys that map to None are ignored.
    const TKCommandCall call = HotKeyCommand(action);
    if (call.Command != TKCommand::None)
        RunCommand(call.Command, call.Argument);
}

void RunOptionCommand(uint8_t option, int argument) { RunCommand(OptionCommand(option), argument); }

// Matches on both command and argument and skips rows whose action was deleted.
QAction* Action(TKCommand command, int argument)
{
    for (const TKCommandActions::Entry& e : Actions().Entries)
        if (e.Command == command && e.Argument == argument && e.Action)
            return e.Action;
    return nullptr;
}

QAction* CommandAction(TKCommand command, int argument, QWidget& window, const char* name)
{
    TKCommandActions& all = Actions();
    QAction* action = Action(command, argument);
    if (action) {
        // An existing action is reparented to the newest window that asks for it, so it lives as
        // long as that window.
        action->setParent(&window);
    } else {
        action = new QAction(&window);
        action->setObjectName(QString::fromLatin1(name));
        const TKCommandSpec* spec = CommandSpec(command);
        action->setCheckable(spec && spec->Checkable);
        // A checkable action has already toggled when triggered fires; undoing that toggle leaves
        // the checked state to follow the command rather than the click.
        QObject::connect(action, &QAction::triggered, action, [action, command, argument](bool checked) {
            if (action->isCheckable())
                action->setChecked(!checked);
            RunCommand(command, argument);
        });
        // Dead rows are purged before adding, so the list does not grow with deleted actions.
        std::erase_if(all.Entries, [](const TKCommandActions::Entry& e) { return !e.Action; });
        all.Entries.push_back({command, argument, action});
    }
    std::erase_if(all.Names, [](const TKCommandActions::Name& n) { return !n.Window || !n.Action; });
    // A name row is added on every call, even for a reused action, so each window can find the
    // action under its own name.
    all.Names.push_back({&window, QString::fromLatin1(name), action});
    return action;
}

QObject* FindNamed(const QWidget& window, const QString& name)
{
    // A window's own child object wins over a shared action registered under the same name.
    if (QObject* own = window.findChild<QObject*>(name))
        return own;
    for (const TKCommandActions::Name& n : Actions().Names)
        if (n.Window == &window && n.Text == name && n.Action)
            return n.Action;
    return nullptr;
}

} // namespace kolvarin
