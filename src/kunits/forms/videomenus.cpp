/*
 * Builds the video window's popup menu and provides small helpers for its Qt actions. Each action
 * carries an integer tag in its data, written by SetItemTag and read back by ItemTag. Groups of
 * checkable items are kept exclusive by hand: CheckOnly ticks one item, and NextChecked finds the
 * item that follows the ticked one. ShowCommand keeps a menu item in step with a separate command
 * action in both directions. Build creates the menu and its items in one fixed order, storing the
 * items that code elsewhere reaches in fields and in the RatioItems and ZoomItems arrays.
 */
#include "forms/videomenus.h"

#include <QActionGroup>

namespace kolvarin {

namespace {

// The item is checkable only for radio items. Its tag starts at 0, so ItemTag returns 0 for it,
// not -1, until a real tag is set.
QAction* Item(QMenu* menu, const char* name, const char* caption, bool radio = false)
{
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromUtf8(name));
    a->setCheckable(radio);
    SetItemTag(a, 0);
    return a;
}

// The object name goes on both the submenu and its menu action, so a lookup by name finds either
// one. The tag goes on the menu action: 0 by default, and -1 for the audio, subtitle and jump
// submenus that are filled while playing.
QMenu* Submenu(QMenu* menu, const char* name, const char* caption, int tag = 0)
{
    QMenu* sub = menu->addMenu(QString::fromUtf8(caption));
    sub->setObjectName(QString::fromUtf8(name));
    sub->menuAction()->setObjectName(QString::fromUtf8(name));
    SetItemTag(sub->menuAction(), tag);
    return sub;
}

// Adds ten checkable items, each named after its caption and tagged 0. Separators follow 1/2X and
// 1X, which leaves 1X alone between the slower and the faster speeds.
void SpeedItems(QMenu* menu)
{
    static constexpr const char* captions[] = {"1/8X", "1/4X", "1/2X", "1X", "2X", "3X", "4X", "8X", "16X", "32X"};
    for (int i = 0; i < 10; ++i) {
        Item(menu, captions[i], captions[i], true);
        if (i == 2 || i == 3)
            menu->addSeparator();
    }
}

} // namespace

// Returns -1 for a null item or for data that does not convert to an int, so a stored tag of -1
// reads the same as no tag at all.
int ItemTag(const QAction* item)
{
    bool ok = false;
    const int tag = item ? item->data().toInt(&ok) : -1;
    return ok ? tag : -1;
}

void SetItemTag(QAction* item, int tag) { item->setData(tag); }

// Copies the command's checkability and state onto the item. A click triggers the command and then
// re-reads its checked state, because Qt has already toggled the item on its own. The toggled
// connection carries changes made elsewhere back to the item.
void ShowCommand(QAction* item, QAction* command)
{
    item->setCheckable(command->isCheckable());
    item->setChecked(command->isChecked());
    QObject::connect(item, &QAction::triggered, command, [item, command] {
        command->trigger();
        item->setChecked(command->isChecked());
    });
    QObject::connect(command, &QAction::toggled, item, &QAction::setChecked);
}

// Ticks only the given item and clears every other one. A null item, or one not in the list,
// clears them all.
void CheckOnly(const std::vector<QAction*>& items, const QAction* item)
{
    for (QAction* a : items)
        a->setChecked(a == item);
}

// Skips separators so that indexes count only real items. Submenu actions are included.
std::vector<QAction*> MenuItems(const QMenu& menu)
{
    std::vector<QAction*> items;
    for (QAction* a : menu.actions())
        if (!a->isSeparator())
            items.push_back(a);
    return items;
}

// Returns the item after the first ticked one and wraps at the end. Among the ten speed items, 8X
// at index 7 gives 16X, and 32X at index 9 gives 1/8X. Returns null when nothing is ticked.
QAction* NextChecked(const QMenu& menu)
{
    const std::vector<QAction*> items = MenuItems(menu);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            return items[(i + 1) % items.size()];
    return nullptr;
}

void TKVideoPopupMenu::Build(QWidget* parent)
{
    popmVideo = new TBarPopupMenu(parent);
    popmVideo->setObjectName(QStringLiteral("popmVideo"));
    popmVideo->VerticalText = u"KVideo";
    popmVideo->VerticalFont.pixelSize = 19;
    popmVideo->GradientStart = gdi::RGB(0, 0, 0);
    QMenu* m = popmVideo;

    PreviosChapter1 = Item(m, "PreviosChapter1", "Previos Chapter");
    Previous1 = Item(m, "Previous1", "Previous");
    Pause1 = Item(m, "Pause1", "Pause");
    Play1 = Item(m, "Play1", "Play");
    // Play starts disabled, while Pause is enabled.
    Play1->setEnabled(false);
    Stop1 = Item(m, "Stop1", "Stop");
    Next1 = Item(m, "Next1", "Next");
    NextChapter1 = Item(m, "NextChapter1", "Next Chapter");
    m->addSeparator()->setObjectName(QStringLiteral("N2"));
    Forwardspeed1 = Submenu(m, "Forwardspeed1", "Forward speed");
    SpeedItems(Forwardspeed1);
    Backwardspeed1 = Submenu(m, "Backwardspeed1", "Backward speed");
    SpeedItems(Backwardspeed1);

    Mode1 = Submenu(m, "Mode1", "Mode");
    Fullscreen1 = Item(Mode1, "Fullscreen1", "Fullscreen", true);
    Desktopmode1 = Item(Mode1, "Desktopmode1", "Desktop", true);
    Windowmode1 = Item(Mode1, "Windowmode1", "Window", true);

    Ratio1 = Submenu(m, "Ratio1", "Ratio");
    // Menu order differs from the stored order: stretched comes first.
    static constexpr struct {
        int mode;
        const char* name;
        const char* caption;
    } ratios[] = {
        {1, "RatStretched", "Stretched"},
        {0, "RatLetterbox", "Letter Box"},
        {2, "RatCrop", "Crop"},
        {3, "Rat43", "4:3"},
        {4, "Rat54", "5:4"},
        {5, "Rat169", "16:9"},
        {6, "Rat1610", "16:10"},
        {7, "Rat2351", "2.35:1"},
        {8, "RatUserdef", "Userdefinied"},
    };
    // RatioItems is indexed by the stored mode, not by menu position, so RatioItems[1] is the
    // first item in the menu. Each tag equals its mode.
    for (const auto& r : ratios) {
        RatioItems[r.mode] = Item(Ratio1, r.name, r.caption, true);
        SetItemTag(RatioItems[r.mode], r.mode);
    }

    Zoom1 = Submenu(m, "Zoom1", "Zoom");
    static constexpr const char* zooms[] = {"miZoom25",  "miZoom50",  "miZoom75",  "miZoom100",
                                            "miZoom125", "miZoom150", "miZoom175", "miZoom200"};
    for (int i = 0; i < 8; ++i) {
        // The percent is derived from the position: i = 0 gives 25, and i = 7 gives 200. It is
        // both the caption and the tag.
        const int percent = (i + 1) * 25;
        ZoomItems[i] = Item(Zoom1, zooms[i], (std::to_string(percent) + "%").c_str(), true);
        SetItemTag(ZoomItems[i], percent);
    }

    DigitalZoom1 = Submenu(m, "DigitalZoom1", "Digital-Zoom");
    Off1 = Item(DigitalZoom1, "Off1", "Off", true);
    DigitalZoom1->addSeparator();
    N4X3 = Item(DigitalZoom1, "N4X3", "125%", true);
    N9X1 = Item(DigitalZoom1, "N9X1", "150%", true);
    N1751 = Item(DigitalZoom1, "N1751", "175%", true);
    N2001 = Item(DigitalZoom1, "N2001", "200%", true);
    // The tags come from kDigitalZooms by position, so Off1 takes kDigitalZooms[0], not its
    // caption's number.
    QAction* const digital[] = {Off1, N4X3, N9X1, N1751, N2001};
    for (int i = 0; i < 5; ++i)
        SetItemTag(digital[i], kDigitalZooms[i]);

    screenshot1 = Submenu(m, "screenshot1", "Screenshot");
    Original1 = Item(screenshot1, "Original1", "Original");
    Angepasst1 = Item(screenshot1, "Angepasst1", "Angepasst");
    Filter1 = Submenu(m, "Filter1", "Filter");
    MonitorOutput1 = Submenu(m, "MonitorOutput1", "Monitor output");

    N1 = m->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Showmenu1 = Submenu(m, "Showmenu1", "Show menu");
    Titlemenu1 = Item(Showmenu1, "Titlemenu1", "Title menu");
    Mainmenu1 = Item(Showmenu1, "Mainmenu1", "Root menu");
    Subtitlesmenu1 = Item(Showmenu1, "Subtitlesmenu1", "Subtitles menu");
    Audiomenu1 = Item(Showmenu1, "Audiomenu1", "Languages menu");
    Angelsmenu1 = Item(Showmenu1, "Angelsmenu1", "Angels menu");
    Chaptermenu1 = Item(Showmenu1, "Chaptermenu1", "Chapter menu");

    // These three submenus are tagged -1, unlike the others, which are tagged 0.
    Audio1 = Submenu(m, "Audio1", "Audio tracks", -1);
    Subtitles1 = Submenu(m, "Subtitles1", "Subtitle streams", -1);
    Jumpto1 = Submenu(m, "Jumpto1", "Jump to", -1);
    N8 = m->addSeparator();
    N8->setObjectName(QStringLiteral("N8"));
    Toggledrawsubtitlesinvis1 = Item(m, "Toggledrawsubtitlesinvis1", "Toggle drawsubtitles (invis)");
    // Kept in the menu but hidden.
    Toggledrawsubtitlesinvis1->setVisible(false);
    m->addSeparator()->setObjectName(QStringLiteral("N9"));
    Close1 = Item(m, "Close1", "Close");
    // Alt+F4 is attached only as this item's shortcut.
    Close1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
}

} // namespace kolvarin
