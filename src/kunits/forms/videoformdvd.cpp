// The video window's DVD side: the navigator's chapter, title and time
// events, the audio, subtitle and "Jump to" menus, the DVD commands and the
// mouse on a DVD menu's buttons.
#include <QMouseEvent>

#include "core/settings/kconfig.h"
#include "core/text/klanguage.h"
#include "forms/videoform.h"
#include "media/core/controlif.h"
#include "playback/ksystem.h"

namespace kolvarin {

namespace {

// Status texts (from 1).
constexpr int kTextDvdLanguage = 15, kTextDvdSubtitle = 16, kTextChapterOfTitle = 17;

} // namespace

// Each call bundles the DVD control and information interfaces found in streams_ with dvdState_.
// The interfaces are null once streams_ is reset or when the graph has none, so the video::Dvd*
// helpers always see the current streams.
video::TDvdPlaySystem TfrmVideo::Dvd() { return {streams_.DvdControl.get(), streams_.DvdInfo.get(), &dvdState_}; }

// The texts are read from Language on every event, so menu captions and on-screen messages follow
// the current language from the next DVD event on.
video::TDvdTexts TfrmVideo::DvdTexts() const
{
    video::TDvdTexts t;
    t.ShowSubtitles = Language.Text(TLanguageSection::VideoPopupMenu_Subtitles, 1);
    t.Title = Language.Text(TLanguageSection::VideoPopupMenu_JumpTo, 1);
    t.Chapter = Language.Text(TLanguageSection::VideoPopupMenu_JumpTo, 2);
    t.ChapterOfTitle = Language.Text(TLanguageSection::Status, kTextChapterOfTitle);
    t.Language = Language.Text(TLanguageSection::Status, kTextDvdLanguage);
    t.Subtitle = Language.Text(TLanguageSection::Status, kTextDvdSubtitle);
    return t;
}

void TfrmVideo::PrepareDvd()
{
    // State and menu trees are cleared before the graph check, so even without a graph no choice
    // of an earlier disc survives.
    dvdState_ = {};
    dvdMenus_ = {};
    video::TFilterGraph* graph = FilterGraph();
    if (!graph)
        return;
    // The handlers replace whatever the graph held before and capture this, so they must not
    // outlive the window. The time handler ignores its second argument.
    graph->OnDVDChapterStart = [this](int chapter) { FilterGraphDVDChapterStart(chapter); };
    graph->OnDVDTitleChange = [this](int title) { FilterGraphDVDTitleChange(title); };
    graph->OnDVDCurrentHMSFTime = [this](media::DVD_HMSF_TIMECODE time, video::TDVDTimeCode) {
        FilterGraphDVDCurrentHMSFTime(time);
    };
}

void TfrmVideo::ResetSpeedItems()
{
    // The 1x item is the fourth of each speed menu.
    const std::vector<QAction*> forward = MenuItems(*Menu.Forwardspeed1);
    // Only the Forwardspeed1 item equal to forward[3] stays ticked; every Backwardspeed1 item is
    // cleared. With three or fewer forward items, nothing is ticked at all.
    for (QMenu* speeds : {Menu.Forwardspeed1, Menu.Backwardspeed1})
        for (QAction* item : MenuItems(*speeds))
            item->setChecked(speeds == Menu.Forwardspeed1 && forward.size() > 3 && item == forward[3]);
}

void TfrmVideo::FilterGraphDVDChapterStart(int chapter)
{
    // The helper updates dvdState_ and rebuilds the three trees in dvdMenus_; ShowDvdMenus then
    // recreates the Qt menus from them.
    video::DvdChapterStart(Dvd(), DvdTexts(), dvdMenus_, chapter);
    ShowDvdMenus();
}

void TfrmVideo::FilterGraphDVDTitleChange(int title)
{
    video::DvdTitleChange(Dvd(), title);
    // The bar takes a drag from the title's start, not from its first time
    // event, which a disc may send seconds later.
    FilterGraphDVDCurrentHMSFTime({});
}

void TfrmVideo::FilterGraphDVDCurrentHMSFTime(media::DVD_HMSF_TIMECODE time)
{
    // Without Config the time mode is 0. The display values are computed even when PlaySystem is
    // missing, in which case nothing is shown.
    const video::TDvdTimeDisplay d = video::DvdCurrentTime(dvdState_, time, Config ? Config->TimeMode : 0);
    if (!PlaySystem)
        return;
    PlaySystem->View().ShowTime(d.Hours, d.Minutes, d.Seconds, d.Remaining);
    // A drag's value is where the disc goes on release: the time must not move it.
    if (!PlaySystem->View().SeekBarDragging())
        PlaySystem->View().SetProgressBar(d.ProgressTag, d.ProgressEnabled, d.ProgressMax, d.ProgressPosition);
    // Seekability follows the progress bar's enabled flag even while a drag suppresses the bar
    // update.
    PlaySystem->SetVideoSeekable(d.ProgressEnabled);
}

// --- menus ---------------------------------------------------------------------------

namespace {

// The tree's items as actions of menu; click(item) handles a click.
template <class Click>
void FillDvdMenu(QMenu& menu, const video::TDvdMenu& tree, Click click)
{
    // clear() leaves the submenus of an earlier tree alive.
    for (QAction* action : menu.actions())
        if (QMenu* sub = action->menu(); sub && sub->parent() == &menu)
            delete sub;
    menu.clear();
    // Separators become separator actions, items with children become submenus filled recursively
    // with the same click, and leaves become checkable actions tagged with item.Tag. This keeps
    // one action per tree item, in order.
    for (const video::TDvdMenuItem& item : tree) {
        if (item.kind == video::TDvdMenuItem::Kind::Separator) {
            menu.addSeparator();
            continue;
        }
        const QString caption = QString::fromStdU16String(item.Caption);
        if (!item.Items.empty()) {
            FillDvdMenu(*menu.addMenu(caption), item.Items, click);
            continue;
        }
        QAction* action = menu.addAction(caption);
        action->setCheckable(true);
        action->setChecked(item.Checked);
        SetItemTag(action, item.Tag);
        // The lambda holds its own copy of item, so a click passes the item as it was when the
        // menu was built. The menu is the context, so the connection ends with the menu.
        QObject::connect(action, &QAction::triggered, &menu, [click, item] { click(item); });
    }
}

// Follows the tree's checks on the menu FillDvdMenu made of it.
void CheckDvdMenu(const QMenu& menu, const video::TDvdMenu& tree)
{
    const QList<QAction*> actions = menu.actions();
    // Actions and tree items are paired by position, which holds only for a menu FillDvdMenu built
    // from this same tree. The loop stops at whichever list is shorter.
    for (qsizetype k = 0; k < actions.size() && size_t(k) < tree.size(); ++k) {
        actions[k]->setChecked(tree[size_t(k)].Checked);
        if (const QMenu* sub = actions[k]->menu())
            CheckDvdMenu(*sub, tree[size_t(k)].Items);
    }
}

} // namespace

void TfrmVideo::ShowDvdMenus()
{
    // Every click goes through a video helper that acts on the disc and updates the tree;
    // DvdMenuClicked then copies the tree's checks back onto the menus.
    FillDvdMenu(*Menu.Audio1, dvdMenus_.Audio, [this](const video::TDvdMenuItem& item) {
        DvdMenuClicked(video::DvdAudioClick(Dvd(), DvdTexts(), dvdMenus_.Audio, item));
    });
    FillDvdMenu(*Menu.Subtitles1, dvdMenus_.Subtitles, [this](const video::TDvdMenuItem& item) {
        // The ShowSubtitles item toggles subtitle display rather than selecting a stream.
        if (item.kind == video::TDvdMenuItem::Kind::ShowSubtitles)
            Toggledrawsubtitlesinvis1Click();
        else
            DvdMenuClicked(video::DvdSubtitleClick(Dvd(), DvdTexts(), dvdMenus_.Subtitles, item));
    });
    FillDvdMenu(*Menu.Jumpto1, dvdMenus_.JumpTo, [this](const video::TDvdMenuItem& item) {
        DvdMenuClicked(video::DvdJumpTo(Dvd(), DvdTexts(), dvdMenus_.JumpTo, item));
    });
}

void TfrmVideo::DvdMenuClicked(const video::TDvdMessage& message)
{
    // All three menus are re-ticked from their trees after any click, not only the clicked menu.
    CheckDvdMenu(*Menu.Audio1, dvdMenus_.Audio);
    CheckDvdMenu(*Menu.Subtitles1, dvdMenus_.Subtitles);
    CheckDvdMenu(*Menu.Jumpto1, dvdMenus_.JumpTo);
    // A message with empty text changes the ticks but shows nothing on screen.
    if (!message.Text.empty())
        Notify(message.Text, message.Milliseconds);
}

void TfrmVideo::Toggledrawsubtitlesinvis1Click()
{
    video::DvdToggleSubtitles(Dvd(), dvdMenus_.Subtitles);
    // An empty message only refreshes the ticks.
    DvdMenuClicked({});
}

// --- commands ------------------------------------------------------------------------

void TfrmVideo::DvdPlayForwards(double speed)
{
    // Both an active graph and a DVD control are required; otherwise the call is ignored.
    if (GraphActive() && streams_.DvdControl)
        streams_.DvdControl->PlayForwards(speed, 0);
}

void TfrmVideo::DvdPlayBackwards(double speed)
{
    if (GraphActive() && streams_.DvdControl)
        streams_.DvdControl->PlayBackwards(speed, 0);
}

void TfrmVideo::DvdShowMenu(int menu)
{
    // The helper receives the graph's activity flag and decides itself whether to act.
    video::DvdShowMenu(Dvd(), GraphActive(), static_cast<media::DVD_MENU_ID>(menu));
}

void TfrmVideo::DvdPlayChapter(bool next) { video::DvdPlayChapter(Dvd(), GraphActive(), next); }

// --- the mouse on menu buttons -----------------------------------------------------------

std::optional<media::POINT> TfrmVideo::DvdPicturePoint(QPoint at) const
{
    // The renderer's window position inside its owner and the source rectangle are needed. Any
    // missing interface, failed call, null owner or non-positive window size yields no point.
    const auto renderer = DSVideoWindowEx->GetFilter();
    const auto window = renderer ? renderer.as<media::IVideoWindow>() : nullptr;
    const auto video = renderer ? renderer.as<media::IBasicVideo>() : nullptr;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t sourceLeft = 0, sourceTop = 0, sourceWidth = 0, sourceHeight = 0;
    QWidget* owner = nullptr;
    if (!window || !video || media::Failed(window->GetWindowPosition(&left, &top, &width, &height)) ||
        media::Failed(window->get_Owner(&owner)) || !owner ||
        media::Failed(video->GetSourcePosition(&sourceLeft, &sourceTop, &sourceWidth, &sourceHeight)) || width <= 0 ||
        height <= 0)
        return std::nullopt;
    // The picture fills the renderer's window, which lies in its owner.
    const QPoint inWindow = owner->mapFromGlobal(DSVideoWindowEx->mapToGlobal(at)) - QPoint(left, top);
    if (inWindow.x() < 0 || inWindow.y() < 0 || inWindow.x() >= width || inWindow.y() >= height)
        return std::nullopt;
    // Scaling is linear, and the products are widened to 64 bits so they cannot overflow int.
    // Example: window width 1440, source 0..720, x 720 gives 0 + 720*720/1440 = 360.
    return media::POINT{sourceLeft + static_cast<int32_t>(int64_t(inWindow.x()) * sourceWidth / width),
                        sourceTop + static_cast<int32_t>(int64_t(inWindow.y()) * sourceHeight / height)};
}

void TfrmVideo::DvdMouse(const QMouseEvent& event, bool release)
{
    // Without a DVD control, mouse events are ignored; a point outside the picture is dropped as
    // well.
    if (!streams_.DvdControl)
        return;
    if (const std::optional<media::POINT> at = DvdPicturePoint(event.position().toPoint()))
        video::DvdMouse(Dvd(), GraphActive(), *at, release);
}

} // namespace kolvarin
