#pragma once

// The player's user commands: what a hot key, a menu item of any window
// (the tray's is the main menu), a button, a media key, the desktop's
// media-player interface and the command line run. Each command is one row
// of core/commands/kcommandspec.h (its id, texts, hot key, check mark);
// what runs it is a handler that a window registers for it in its
// constructor, or that the program keeps for the commands no window owns
// (commands.cpp). RunCommand is the one way to run one, and the one place
// an argument is checked against its row's kind: a refused argument runs
// nothing.
//
// Each command that shows in menus has one QAction per argument
// (CommandAction), shared by every menu that shows it, so its check mark
// and state are the same wherever it shows. A checkable command's action
// never ticks itself when clicked: the command ticks what it changed, so a
// refused command ticks nothing. Main thread only.

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <QPointer>

#include "core/commands/kcommandspec.h"

class QAction;
class QObject;
class QString;
class QWidget;

namespace kolvarin {

// A checked argument as a handler takes it: a number (0 for another kind),
// a share or a text.
template <class T>
T ArgumentAs(const TKArgument& argument)
{
    if constexpr (std::same_as<T, std::u16string>) {
        const auto* text = std::get_if<std::u16string>(&argument);
        return text ? *text : T();
    } else if constexpr (std::floating_point<T>) {
        const auto* share = std::get_if<double>(&argument);
        return share ? static_cast<T>(*share) : T();
    } else {
        const auto* number = std::get_if<int64_t>(&argument);
        return number ? static_cast<T>(*number) : T();
    }
}

// The argument a command runs with: its row's kind's check of what it is
// given; none when it is refused (another type, NaN, infinity, a number out
// of range, an address too long, of another host or scheme).
std::optional<TKArgument> CheckedArgument(const TKCommandSpec& spec, const TKArgument& argument);

// The handlers of the commands. A handler registered with an owner runs
// while the owner lives: once it is destroyed the command does nothing
// (until another registers). A later registration replaces the earlier one.
class TKCommands {
public:
    using THandler = std::function<void(const TKArgument& argument)>;

    void Handle(TKCommand id, const QObject* owner, THandler handler);
    // A handler of a whole-number argument.
    template <class Act>
    requires(std::invocable<Act, int> &&
             !std::invocable<Act, const TKArgument&>) void Handle(TKCommand id, const QObject* owner, Act act)
    {
        Handle(id, owner, THandler([act](const TKArgument& argument) { act(ArgumentAs<int>(argument)); }));
    }
    // A method of the owner, without the argument or with it.
    template <class Owner, class Result>
    void Handle(TKCommand id, Owner* owner, Result (Owner::*method)())
    {
        Handle(id, owner, THandler([owner, method](const TKArgument&) { (owner->*method)(); }));
    }
    template <class Owner, class Result, class Argument>
    void Handle(TKCommand id, Owner* owner, Result (Owner::*method)(Argument))
    {
        Handle(id, owner, THandler([owner, method](const TKArgument& argument) {
                   (owner->*method)(ArgumentAs<std::remove_cvref_t<Argument>>(argument));
               }));
    }
    // Whether a living handler runs the command.
    bool Handled(TKCommand id) const;
    // Runs it with the argument its kind makes of argument; false when no
    // living handler runs it or the argument is refused.
    bool Run(TKCommand id, const TKArgument& argument) const;

private:
    struct TKHandlerRow {
        TKCommand Id;
        bool Owned;
        QPointer<const QObject> Owner;
        THandler Handler;
    };
    const TKHandlerRow* RowOf(TKCommand id) const;
    std::vector<TKHandlerRow> rows_;
};

// The process-wide handlers; the program's own (the commands no window
// owns) are there from the first call.
TKCommands& Commands();

// Runs the command; a command whose window, medium or setting is missing
// does nothing. False when nothing ran (no handler, a refused argument).
bool RunCommand(TKCommand command, const TKArgument& argument = int64_t{0});
// The command of a hot-key action run; numbers without one do nothing.
void RunHotKeyAction(int action);
// The command of a command-line option (core/system/kcmdparameter.h) run.
void RunOptionCommand(uint8_t option, int argument);

// The command's action for a menu of window: made (with the name, owned by
// window; checkable as its command is) the first time; afterwards the same action, which then belongs to
// the window that asked last, so it outlives every menu showing it (windows
// go in the order they came). The window also knows it by this name.
QAction* CommandAction(TKCommand command, int argument, QWidget& window, const char* name);
// The command's action; null when no menu shows it.
QAction* Action(TKCommand command, int argument = 0);
// What a window calls `name`: one of its own objects, or a command action
// a menu of the window shows under that name; null when neither.
QObject* FindNamed(const QWidget& window, const QString& name);

} // namespace kolvarin
