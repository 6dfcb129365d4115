/*
 * Builds a Qt menu from a table in one pass and keeps, by name, the submenus and actions it made
 * in a TKMenu, whose lookups scan those lists. A row's parent is found among the submenus made so
 * far, so a submenu's row must come before its children's.
 */
#include "forms/commands/menutable.h"

#include <QAction>
#include <QMenu>

namespace kolvarin {

QMenu* TKMenu::Submenu(std::string_view name) const
{
    // The first match wins, so a repeated name always finds the earlier entry.
    for (const auto& [n, menu] : menus_)
        if (n == name)
            return menu;
    return nullptr;
}

QAction* TKMenu::Item(std::string_view name) const
{
    for (const auto& [n, item] : items_)
        if (n == name)
            return item;
    return nullptr;
}

TKMenu BuildMenu(QMenu& menu, QWidget& window, std::span<const TKMenuItem> items, std::span<const QIcon> images)
{
    TKMenu built;
    for (const TKMenuItem& row : items) {
        QMenu* parent = row.Parent ? built.Submenu(row.Parent) : &menu;
        // A parent no earlier Submenu row made drops the row; it does not fall back to the top
        // menu.
        if (!parent)
            continue;
        QAction* action = nullptr;
        switch (row.Kind) {
        case TKMenuKind::Separator: action = parent->addSeparator(); break;
        case TKMenuKind::Submenu: {
            QMenu* sub = parent->addMenu(QString::fromStdU16String(row.Text));
            sub->setObjectName(QString::fromLatin1(row.Name));
            built.menus_.emplace_back(row.Name, sub);
            action = sub->menuAction();
            break;
        }
        case TKMenuKind::Item:
            action = CommandAction(row.Command, row.Argument, window, row.Name);
            // An empty caption takes the command's own text; the action is shared, so it shows the
            // caption of the table built last.
            action->setText(QString::fromStdU16String(*row.Text ? std::u16string(row.Text) : CommandText(row.Command)));
            parent->addAction(action);
            break;
        }
        if (row.Name) {
            // A command's action keeps the name it was made with (see CommandAction).
            if (row.Kind != TKMenuKind::Item)
                action->setObjectName(QString::fromLatin1(row.Name));
            built.items_.emplace_back(row.Name, action);
        }
        // For an item the argument is also its tag; for a submenu it is the tag given to
        // Submenu().
        if (row.Kind != TKMenuKind::Separator)
            action->setData(row.Argument);
        if (row.Image >= 0 && static_cast<size_t>(row.Image) < images.size())
            action->setIcon(images[static_cast<size_t>(row.Image)]);
    }
    return built;
}

} // namespace kolvarin
