/*
 * Builds the video window's popup menu from constexpr item tables and binds every named item and
 * submenu to a field of TKVideoPopupMenu. The speed submenus are filled from SpeedItems after the
 * main table has created them empty. The free helpers read an item's Tag (its QAction data), list
 * a menu's non-separator items, step to the item after the checked one and strip a leading
 * ampersand from a caption. The window's handlers use these helpers to keep the menu's checks in
 * step with playback.
 */
#include "forms/video/videomenus.h"

#include <array>

#include "forms/commands/menutable.h"

namespace kolvarin {

namespace {

using C = TKCommand;

// The video window's popup menu (popmVideo). The display-mode and ratio
// items are the same commands as the main menu's Video items: one action
// each, shown in both menus. Ratio items carry the stored mode (the menu
// lists stretched before letter box), zoom items the percent, digital-zoom
// items the display's value, the disc's menu items their DVD_MENU_ID (2
// title .. 7 chapter); the stream submenus are marked -1 until filled.
constexpr TKMenuItem kVideoMenu[] = {
    MenuItem("PreviosChapter1", nullptr, u"Previos Chapter", C::PreviousChapter),
    MenuItem("Previous1", nullptr, u"Previous", C::Previous),
    MenuItem("Pause1", nullptr, u"Pause", C::Pause),
    MenuItem("Play1", nullptr, u"Play", C::Resume),
    MenuItem("Stop1", nullptr, u"Stop", C::Stop),
    MenuItem("StopAfterCurrent1", nullptr, u"", C::StopAfterCurrent),
    MenuItem("Next1", nullptr, u"Next", C::Next),
    MenuItem("NextChapter1", nullptr, u"Next Chapter", C::NextChapter),
    Separator(nullptr, "N2"),
    Submenu("Forwardspeed1", nullptr, u"Forward speed"),
    Submenu("Backwardspeed1", nullptr, u"Backward speed"),
    Submenu("Mode1", nullptr, u"Mode"),
    MenuItem("Fullscreen1", "Mode1", u"Fullscreen", C::VideoMode, 2),
    MenuItem("Desktopmode1", "Mode1", u"Desktop", C::VideoMode, 3),
    MenuItem("Windowmode1", "Mode1", u"Window", C::VideoMode, 1),
    Submenu("Ratio1", nullptr, u"Ratio"),
    MenuItem("RatStretched", "Ratio1", u"Stretched", C::Ratio, 1),
    MenuItem("RatLetterbox", "Ratio1", u"Letter Box", C::Ratio, 0),
    MenuItem("RatCrop", "Ratio1", u"Crop", C::Ratio, 2),
    MenuItem("Rat43", "Ratio1", u"4:3", C::Ratio, 3),
    MenuItem("Rat54", "Ratio1", u"5:4", C::Ratio, 4),
    MenuItem("Rat169", "Ratio1", u"16:9", C::Ratio, 5),
    MenuItem("Rat1610", "Ratio1", u"16:10", C::Ratio, 6),
    MenuItem("Rat2351", "Ratio1", u"2.35:1", C::Ratio, 7),
    MenuItem("RatUserdef", "Ratio1", u"Userdefinied", C::Ratio, 8),
    Submenu("Zoom1", nullptr, u"Zoom"),
    MenuItem("miZoom25", "Zoom1", u"25%", C::WindowZoom, 25),
    MenuItem("miZoom50", "Zoom1", u"50%", C::WindowZoom, 50),
    MenuItem("miZoom75", "Zoom1", u"75%", C::WindowZoom, 75),
    MenuItem("miZoom100", "Zoom1", u"100%", C::WindowZoom, 100),
    MenuItem("miZoom125", "Zoom1", u"125%", C::WindowZoom, 125),
    MenuItem("miZoom150", "Zoom1", u"150%", C::WindowZoom, 150),
    MenuItem("miZoom175", "Zoom1", u"175%", C::WindowZoom, 175),
    MenuItem("miZoom200", "Zoom1", u"200%", C::WindowZoom, 200),
    Submenu("DigitalZoom1", nullptr, u"Digital-Zoom"),
    MenuItem("Off1", "DigitalZoom1", u"Off", C::DigitalZoom, kDigitalZooms[0]),
    Separator("DigitalZoom1"),
    MenuItem("N4X3", "DigitalZoom1", u"125%", C::DigitalZoom, kDigitalZooms[1]),
    MenuItem("N9X1", "DigitalZoom1", u"150%", C::DigitalZoom, kDigitalZooms[2]),
    MenuItem("N1751", "DigitalZoom1", u"175%", C::DigitalZoom, kDigitalZooms[3]),
    MenuItem("N2001", "DigitalZoom1", u"200%", C::DigitalZoom, kDigitalZooms[4]),
    Submenu("screenshot1", nullptr, u"Screenshot"),
    MenuItem("Original1", "screenshot1", u"Original", C::Screenshot, 0),
    MenuItem("Angepasst1", "screenshot1", u"Angepasst", C::Screenshot, 1),
    Submenu("Filter1", nullptr, u"Filter"),
    Submenu("MonitorOutput1", nullptr, u"Monitor output"),
    Separator(nullptr, "N1"),
    Submenu("Showmenu1", nullptr, u"Show menu"),
    MenuItem("Titlemenu1", "Showmenu1", u"Title menu", C::DvdMenu, 2),
    MenuItem("Mainmenu1", "Showmenu1", u"Root menu", C::DvdMenu, 3),
    MenuItem("Subtitlesmenu1", "Showmenu1", u"Subtitles menu", C::DvdMenu, 4),
    MenuItem("Audiomenu1", "Showmenu1", u"Languages menu", C::DvdMenu, 5),
    MenuItem("Angelsmenu1", "Showmenu1", u"Angels menu", C::DvdMenu, 6),
    MenuItem("Chaptermenu1", "Showmenu1", u"Chapter menu", C::DvdMenu, 7),
    Submenu("Audio1", nullptr, u"Audio tracks", -1),
    Submenu("Subtitles1", nullptr, u"Subtitle streams", -1),
    Submenu("Jumpto1", nullptr, u"Jump to", -1),
    Separator(nullptr, "N8"),
    MenuItem("Toggledrawsubtitlesinvis1", nullptr, u"Toggle drawsubtitles (invis)", C::ToggleSubtitles),
    Separator(nullptr, "N9"),
    MenuItem("Close1", nullptr, u"Close", C::VideoClose),
};

// A speed menu's items: the disc's speeds (video::kVideoSpeeds), by their
// place there, slow ones and 1X set apart.
constexpr std::array<TKMenuItem, 12> SpeedItems(TKCommand command)
{
    // Ten entries. Index i is also the value each item passes, so item i stands for the speed at
    // the same place in the speed table.
    constexpr const char* kNames[] = {"1/8X", "1/4X", "1/2X", "1X", "2X", "3X", "4X", "8X", "16X", "32X"};
    constexpr const char16_t* kCaptions[] = {u"1/8X", u"1/4X", u"1/2X", u"1X",  u"2X",
                                             u"3X",   u"4X",   u"8X",   u"16X", u"32X"};
    // Twelve rows: ten speeds plus two separators. Rows 0..2 hold 1/8X..1/2X, row 3 is a
    // separator, row 4 is 1X, row 5 a separator and rows 6..11 hold 2X..32X.
    std::array<TKMenuItem, 12> items{};
    size_t row = 0;
    // The number of speeds plus the separators added in the loop must equal the array's size of
    // 12, or constant evaluation fails.
    for (int i = 0; i < 10; ++i) {
        items[row++] = MenuItem(kNames[i], nullptr, kCaptions[i], command, i);
        if (i == 2 || i == 3)
            items[row++] = Separator(nullptr);
    }
    return items;
}
// Built at compile time. The two tables differ only in the command their items run.
constexpr auto kForwardSpeeds = SpeedItems(C::DvdForwardSpeed);
constexpr auto kBackwardSpeeds = SpeedItems(C::DvdBackwardSpeed);

} // namespace

// A null item, or data that does not convert to an int, gives -1. A Tag really set to -1 reads the
// same as no Tag at all.
int ItemTag(const QAction* item)
{
    bool ok = false;
    const int tag = item ? item->data().toInt(&ok) : -1;
    return ok ? tag : -1;
}

// The item must not be null.
void SetItemTag(QAction* item, int tag) { item->setData(tag); }

// Submenu entries are kept because they are not separators, so callers that index the result count
// them too.
std::vector<QAction*> MenuItems(const QMenu& menu)
{
    std::vector<QAction*> items;
    for (QAction* a : menu.actions())
        if (!a->isSeparator())
            items.push_back(a);
    return items;
}

// Only the first checked item counts. With three items and the last one checked, (2 + 1) % 3 gives
// the first item. A single checked item returns itself. An empty menu skips the loop, so the
// modulo never divides by zero.
QAction* NextChecked(const QMenu& menu)
{
    const std::vector<QAction*> items = MenuItems(menu);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            return items[(i + 1) % items.size()];
    return nullptr;
}

// Only one leading ampersand is removed, so "&&x" becomes "&x". Mnemonic markers later in the text
// stay.
std::u16string ItemCaption(const QAction* item)
{
    std::u16string name = item ? item->text().toStdU16String() : std::u16string();
    if (!name.empty() && name[0] == u'&')
        name.erase(0, 1);
    return name;
}

void TKVideoPopupMenu::Build(QWidget& window)
{
    // Parented to the window, so Qt deletes the popup with it.
    popmVideo = new TBarPopupMenu(&window);
    popmVideo->setObjectName(QStringLiteral("popmVideo"));
    popmVideo->VerticalText = u"KVideo";
    popmVideo->VerticalFont.pixelSize = 19;
    popmVideo->GradientStart = gdi::RGB(0, 0, 0);
    const TKMenu menu = BuildMenu(*popmVideo, window, kVideoMenu);
    // The display-mode items the main menu shows with pictures show none here.
    popmVideo->SetItemIcons(false);
    // Name lookups into the built menu. Each name must exist in kVideoMenu, because the results
    // are dereferenced below without checks.
    const auto item = [&menu](const char* name) { return menu.Item(name); };
    const auto submenu = [&menu](const char* name) { return menu.Submenu(name); };
    PreviosChapter1 = item("PreviosChapter1");
    Previous1 = item("Previous1");
    Pause1 = item("Pause1");
    Play1 = item("Play1");
    Play1->setEnabled(false);
    Stop1 = item("Stop1");
    Next1 = item("Next1");
    NextChapter1 = item("NextChapter1");
    Forwardspeed1 = submenu("Forwardspeed1");
    Backwardspeed1 = submenu("Backwardspeed1");
    // The main table only creates these submenus. Their items come from the SpeedItems tables,
    // whose Tags are the speed indices.
    BuildMenu(*Forwardspeed1, window, kForwardSpeeds);
    BuildMenu(*Backwardspeed1, window, kBackwardSpeeds);
    Mode1 = submenu("Mode1");
    Fullscreen1 = item("Fullscreen1");
    Desktopmode1 = item("Desktopmode1");
    Windowmode1 = item("Windowmode1");
    Ratio1 = submenu("Ratio1");
    // Slots are indexed by stored mode, not by menu order. Stretched (Tag 1) goes to slot 1
    // although it is listed first, and Letter Box (Tag 0) goes to slot 0. Tags 0..8 fill all nine
    // slots.
    for (QAction* ratio : MenuItems(*Ratio1))
        RatioItems[static_cast<size_t>(ItemTag(ratio))] = ratio;
    Zoom1 = submenu("Zoom1");
    // Slots follow menu order, so slot i is 25 × (i + 1) percent. For example, slot 3 is 100%.
    // This relies on the Zoom submenu holding its eight items in that order.
    for (size_t i = 0; i < ZoomItems.size(); ++i)
        ZoomItems[i] = MenuItems(*Zoom1)[i];
    DigitalZoom1 = submenu("DigitalZoom1");
    Off1 = item("Off1");
    N4X3 = item("N4X3");
    N9X1 = item("N9X1");
    N1751 = item("N1751");
    N2001 = item("N2001");
    screenshot1 = submenu("screenshot1");
    Original1 = item("Original1");
    Angepasst1 = item("Angepasst1");
    Filter1 = submenu("Filter1");
    MonitorOutput1 = submenu("MonitorOutput1");
    // A separator, found by the name its table row gives it.
    N1 = item("N1");
    Showmenu1 = submenu("Showmenu1");
    Titlemenu1 = item("Titlemenu1");
    Mainmenu1 = item("Mainmenu1");
    Subtitlesmenu1 = item("Subtitlesmenu1");
    Audiomenu1 = item("Audiomenu1");
    Angelsmenu1 = item("Angelsmenu1");
    Chaptermenu1 = item("Chaptermenu1");
    Audio1 = submenu("Audio1");
    Subtitles1 = submenu("Subtitles1");
    Jumpto1 = submenu("Jumpto1");
    N8 = item("N8");
    Toggledrawsubtitlesinvis1 = item("Toggledrawsubtitlesinvis1");
    // Built but hidden, so it stays among the menu's actions without being shown.
    Toggledrawsubtitlesinvis1->setVisible(false);
    Close1 = item("Close1");
    // Closing the window is also bound to Alt+F4.
    Close1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
}

} // namespace kolvarin
