#pragma once

// Menus built from a table: each row an item (a user command, see
// commands.h), a submenu or a separator, by the design's name, in the menu
// it sits in, with its design caption (the language texts replace it) and
// picture; a command's item has its check box when the command is
// checkable, and a row without a caption shows the command's own text.
// Main thread only.

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <QIcon>

#include "forms/commands/commands.h"

class QAction;
class QMenu;
class QWidget;

namespace kolvarin {

enum class TKMenuKind : uint8_t { Item, Submenu, Separator };

struct TKMenuItem {
    TKMenuKind Kind = TKMenuKind::Item;
    const char* Name = nullptr; // the design's name; separators may have none
    const char* Parent = nullptr; // the submenu it sits in; null: the menu itself
    const char16_t* Text = u"";
    TKCommand Command = TKCommand::None;
    int Argument = 0; // the command's argument, and the item's tag
    int Image = -1; // index into the window's menu pictures; -1 none
};

constexpr TKMenuItem MenuItem(const char* name, const char* parent, const char16_t* text, TKCommand command,
                              int argument = 0, int image = -1)
{
    return {TKMenuKind::Item, name, parent, text, command, argument, image};
}
constexpr TKMenuItem Submenu(const char* name, const char* parent, const char16_t* text, int tag = 0, int image = -1)
{
    return {TKMenuKind::Submenu, name, parent, text, TKCommand::None, tag, image};
}
constexpr TKMenuItem Separator(const char* parent, const char* name = nullptr)
{
    return {TKMenuKind::Separator, name, parent};
}

// What a table made: its submenus and items by name.
class TKMenu {
public:
    // Null when the table has none of that name.
    QMenu* Submenu(std::string_view name) const;
    // An item, a separator or a submenu's own item.
    QAction* Item(std::string_view name) const;

private:
    friend TKMenu BuildMenu(QMenu&, QWidget&, std::span<const TKMenuItem>, std::span<const QIcon>);
    std::vector<std::pair<std::string_view, QMenu*>> menus_;
    std::vector<std::pair<std::string_view, QAction*>> items_;
};

// Adds the rows to menu in table order: a row's parent is a submenu of an
// earlier row. Items are their commands' actions (CommandAction), known to
// window by their names.
TKMenu BuildMenu(QMenu& menu, QWidget& window, std::span<const TKMenuItem> items, std::span<const QIcon> images = {});

} // namespace kolvarin
