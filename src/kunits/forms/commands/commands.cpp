#include "forms/commands/commands.h"

#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QPointer>
#include <QWidget>

#include "core/desktop/kshellutils.h"
#include "core/settings/kconfig.h"
#include "core/system/kcmdparameter.h"
#include "core/system/kdebug.h"
#include "core/system/kerrors.h"
#include "core/system/kfiletypes.h"
#include "forms/commands/useractions.h"
#include "forms/main/mainform.h"
#include "playback/ksystem.h"

namespace kolvarin {

namespace {

using C = TKCommand;

constexpr char16_t kHomepage[] = u"https://www.kolvarin.org/";
constexpr char16_t kFAQ[] = u"https://www.kolvarin.org/faq";
constexpr char16_t kFeedback[] = u"https://www.kolvarin.org/feedback";

template <class Act>
void OnSystem(Act act)
{
    if (PlaySystem)
        act(*PlaySystem);
}

std::string ProgramFile()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

using registry::TRegistry;

// The commands no window owns: the play system's, the user actions', the
// settings' and the desktop's. The windows register their own.
struct TKProgramCommand {
    TKCommand Command;
    void (*Handler)(int argument);
};

const TKProgramCommand kProgramCommands[] = {
    {C::Next, [](int) { OnSystem([](TKSystem& s) { s.PlayNext(true); }); }},
    {C::Previous, [](int) { OnSystem([](TKSystem& s) { s.PlayPrevious(true); }); }},
    {C::Stop, [](int) { OnSystem([](TKSystem& s) { s.Stop(true); }); }},
    {C::Pause, [](int) { OnSystem([](TKSystem& s) { s.Pause(); }); }},
    {C::Play, [](int) { OnSystem([](TKSystem& s) { s.StartPlay(); }); }},
    {C::PlayPause, [](int) { PlayPause(); }},
    {C::Resume, [](int) { OnSystem([](TKSystem& s) { s.Pause(); }); }},
    {C::VideoClose, [](int) { OnSystem([](TKSystem& s) { s.Stop(true); }); }},
    {C::StopAfterCurrent, [](int) { OnSystem([](TKSystem& s) { s.SetStopAfterCurrent(!s.StopAfterCurrent()); }); }},
    {C::VolumeUp, [](int) { VolumeUp(); }},
    {C::VolumeDown, [](int) { VolumeDown(); }},
    {C::ToggleMute, [](int) { ToggleMute(); }},
    {C::SeekForward, [](int) { SeekForward(); }},
    {C::SeekBackward, [](int) { SeekBackward(); }},
    {C::SeekTo, [](int ms) { OnSystem([ms](TKSystem& s) { s.SeekTo(ms); }); }},
    {C::Speed, SetSpeedStep},
    {C::BrightnessUp, [](int) { BrightnessUp(); }},
    {C::BrightnessDown, [](int) { BrightnessDown(); }},
    {C::ToggleFullscreen, [](int) { ToggleFullscreen(); }},
    {C::VideoMode, SetVideoMode},
    {C::ToFront, [](int) { BringApplicationToFront(); }},
    {C::Minimize, [](int) { MinimizeApplication(); }},
    {C::Close, [](int) { RequestTerminate(); }},
    {C::TellAFriend, [](int) { OpenURL(TfrmMain::TellAFriendLink()); }},
    {C::Homepage, [](int) { OpenURL(kHomepage); }},
    {C::OnlineFAQ, [](int) { OpenURL(kFAQ); }},
    {C::OnlineFeedback, [](int) { OpenURL(kFeedback); }},
    {C::LiveUpdate, [](int) { TfrmMain::LiveUpdate1Click(false); }},
    {C::AutoLiveUpdate, [](int) { TfrmMain::LiveUpdate1Click(true); }},
    {C::Register,
     [](int) {
         const std::string exe = ProgramFile();
         ChangeUserRegistry([&](TRegistry& reg) { RegisterAllFileTypes(reg, exe); });
         ChangeUserRegistry([&](TRegistry& reg) { RegisterApplicationContextMenu(reg, exe); });
     }},
    {C::Unregister,
     [](int) {
         ChangeUserRegistry(UnregisterAllFileTypes);
         ChangeUserRegistry(UnregisterApplication);
     }},
    {C::SetAsDefault,
     [](int) {
         const std::string exe = ProgramFile();
         ChangeUserRegistry([&](TRegistry& reg) { RegisterMediaClient(reg, exe); });
     }},
    {C::AutoFullscreenOn,
     [](int) {
         if (Config)
             Config->AutoFullscreen = true;
     }},
    {C::FullscreenMonitor,
     [](int monitor) {
         if (Config)
             Config->VideoFSForceDisplay = static_cast<int8_t>(monitor);
     }},
};

// The actions of the commands menus show, and the names windows know them by.
struct TKCommandActions {
    struct Entry {
        TKCommand Command;
        int Argument;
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

} // namespace

void TKCommands::Handle(TKCommand id, const QObject* owner, THandler handler)
{
    std::erase_if(rows_, [id](const TKHandlerRow& row) { return row.Id == id || (row.Owned && !row.Owner); });
    rows_.push_back({id, owner != nullptr, owner, std::move(handler)});
}

const TKCommands::TKHandlerRow* TKCommands::RowOf(TKCommand id) const
{
    for (const TKHandlerRow& row : rows_)
        if (row.Id == id)
            return !row.Owned || row.Owner ? &row : nullptr;
    return nullptr;
}

bool TKCommands::Handled(TKCommand id) const { return RowOf(id) != nullptr; }

void TKCommands::Run(TKCommand id, int argument) const
{
    const TKHandlerRow* row = RowOf(id);
    const TKCommandSpec* spec = CommandSpec(id);
    if (!row || !spec)
        return;
    Log("RunCommand", spec->Name);
    // The handler may register again (a window it creates): it runs from a copy.
    const THandler handler = row->Handler;
    handler(spec->Argument == TKArgumentKind::None ? 0 : argument);
}

TKCommands& Commands()
{
    static TKCommands commands = [] {
        TKCommands program;
        for (const TKProgramCommand& c : kProgramCommands)
            program.Handle(c.Command, nullptr, c.Handler);
        return program;
    }();
    return commands;
}

void RunCommand(TKCommand command, int argument) { Commands().Run(command, argument); }

void RunHotKeyAction(int action)
{
    const TKCommandCall call = HotKeyCommand(action);
    if (call.Command != TKCommand::None)
        RunCommand(call.Command, call.Argument);
}

void RunOptionCommand(uint8_t option, int argument) { RunCommand(OptionCommand(option), argument); }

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
        action->setParent(&window);
    } else {
        action = new QAction(&window);
        action->setObjectName(QString::fromLatin1(name));
        const TKCommandSpec* spec = CommandSpec(command);
        action->setCheckable(spec && spec->Checkable);
        QObject::connect(action, &QAction::triggered, action, [action, command, argument](bool checked) {
            if (action->isCheckable())
                action->setChecked(!checked);
            RunCommand(command, argument);
        });
        std::erase_if(all.Entries, [](const TKCommandActions::Entry& e) { return !e.Action; });
        all.Entries.push_back({command, argument, action});
    }
    std::erase_if(all.Names, [](const TKCommandActions::Name& n) { return !n.Window || !n.Action; });
    all.Names.push_back({&window, QString::fromLatin1(name), action});
    return action;
}

QObject* FindNamed(const QWidget& window, const QString& name)
{
    if (QObject* own = window.findChild<QObject*>(name))
        return own;
    for (const TKCommandActions::Name& n : Actions().Names)
        if (n.Window == &window && n.Text == name && n.Action)
            return n.Action;
    return nullptr;
}

} // namespace kolvarin
