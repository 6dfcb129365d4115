/*
 * Skinned playlist window: it registers itself and its command handlers, wires the list control's
 * accessibility, painting and mouse callbacks, and repaints on playlist, language and
 * configuration events. Every scroll goes through SetTopIndex, which recomputes the range from the
 * entry count and visibleLines_ before clamping the top row. Dropped files are added one at a time
 * by adder_ from the event loop, optionally replacing the list through a TKPlaylistReplacement,
 * while a shared TBusyStatus holds the status text until the drop settles. Keys move the focused
 * entry and the global selection anchors, scrolling just enough to keep it in view.
 */
#include "forms/playlist/playlistform.h"

#include <algorithm>
#include <memory>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QShowEvent>
#include <QWheelEvent>

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kglobals.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "core/text/kwideformat.h"
#include "forms/allwindows/appstates.h"
#include "forms/commands/commands.h"
#include "forms/commands/useractions.h"
#include "forms/main/mainform.h"
#include "playback/ksystem.h"
#include "skin/kskinelements.h"
#include "skin/windowevents.h"

namespace kolvarin {

namespace {

// A page is ten rows whatever the number of visible lines, for the scroll commands and for Page Up
// and Page Down.
constexpr int kPageRows = 10;

// The playlist's status while a long step runs: the kept text comes back
// afterwards.
class TBusyStatus {
public:
    // Saves the current status text before showing the wait icon and the busy text; the destructor
    // puts the text back with the Play icon while SysPlayed holds, else Ready.
    explicit TBusyStatus(const std::u16string& text)
    {
        TKActionView& view = ActionView();
        kept_ = view.StatusText();
        view.SetStatusIcon(TKStatusIcon::Wait);
        view.ShowStatusText(text, false);
    }
    ~TBusyStatus()
    {
        TKActionView& view = ActionView();
        view.SetStatusIcon(SysPlayed ? TKStatusIcon::Play : TKStatusIcon::Ready);
        view.ShowStatusText(kept_, false);
    }
    TBusyStatus(const TBusyStatus&) = delete;
    TBusyStatus& operator=(const TBusyStatus&) = delete;

private:
    std::u16string kept_;
};

} // namespace

TfrmPlaylist::TfrmPlaylist(TKGUI& skin) : TKSkinnedPlaylist(skin)
{
    RegisterPlayerWindow(*this, TKWindowKind::PlaylistWindow);
    setAcceptDrops(true);
    using C = TKCommand;
    using P = TfrmPlaylist;
    // Handlers that take no argument; Sort is registered apart because its handler takes the sort
    // mode.
    const std::pair<C, void (P::*)()> commands[] = {
        {C::FindItem, &P::Finditem1Click},
        {C::AddMedium, &P::AddDVD1Click},
        {C::AddURL, &P::AddURL1Click},
        {C::RefreshTags, &P::RefreshID3Tag1Click},
        {C::EditItem, &P::Edititem1Click},
        {C::RemoveItems, &P::RemoveItems1Click},
        {C::RemoveFiles, &P::Removefilesfromharddisk1Click},
        {C::CropItems, &P::CropItems1Click},
        {C::SelectAll, &P::Selectall1Click},
        {C::SelectNone, &P::Selectnone1Click},
        {C::InvertSelection, &P::Invertselection1Click},
        {C::ClearPlaylist, &P::Clearplaylist1Click},
        {C::LoadPlaylist, &P::Loadplaylist1Click},
        {C::SavePlaylist, &P::Saveplaylist1Click},
        {C::StressTest, &P::Stresstest1Click},
        {C::CalculateReplayGain, &P::CalculateReplayGain1Click},
    };
    for (const auto& [command, method] : commands)
        Commands().Handle(command, this, method);
    Commands().Handle(C::Sort, this, &P::SortPlaylist);
    // The list is the window's Tab stop; its keys go on to the window.
    imgPlaylist->SetAccess({.Role = TKRole::List,
                            .Name = [this] { return windowTitle().toStdU16String(); },
                            .RowCount = [] { return PlaylistCount(); },
                            .RowText =
                                [](int row) {
                                    const TKPlaylistEntry* entry = PlaylistGetItem(row);
                                    return entry ? entry->Caption : std::u16string();
                                },
                            .RowSelected =
                                [](int row) {
                                    const TKPlaylistEntry* entry = PlaylistGetItem(row);
                                    return entry && entry->Selected;
                                }});
    imgPlaylist->OnPaint = [this](TKPaintbox& box) { PaintList(box); };
    imgStatusbar->OnPaint = [this](TKPaintbox& box) { PaintStatusbar(box); };
    imgPlaylist->OnMouseDown = [this](TKControl&, TMouseButton button, TShiftState shift, int, int y) {
        ListMouseDown(button, shift, y);
    };
    imgPlaylist->OnMouseMove = [this](TKControl&, TShiftState shift, int, int y) { ListMouseMove(shift, y); };
    imgPlaylist->OnMouseUp = [this](TKControl&, TMouseButton button, TShiftState shift, int, int y) {
        ListMouseUp(button, shift, y);
    };
    // Plays the focused entry, PlaylistItemIndex.
    imgPlaylist->OnDblClick = [](TKControl&) { RunCommand(TKCommand::PlayEntry, PlaylistItemIndex); };
    imgCaptionBar->OnDblClick = [this](TKControl&) { DockUnderMain(); };
    BuildPopupMenu();
    TKWindowEvents& events = WindowEvents();
    QObject::connect(&events, &TKWindowEvents::PlaylistChanged, this, [this] {
        // The thumb is placed for the changed count before the repaint.
        PlaceThumb();
        RefreshPlaylist();
    });
    // Its texts ("No entrys in playlist.", the status bar) in the new language.
    QObject::connect(&events, &TKWindowEvents::LanguageApplied, this, [this] { RefreshPlaylist(); });
    QObject::connect(&events, &TKWindowEvents::ConfigurationApplied, this, [this](TConfigArea area) {
        // The status bar is off for the alignment "None" only.
        if (area == TConfigArea::StatusBar && Config) {
            // An alignment of 0 hides the status bar, and FormResize lays the window out again.
            Skin().Playlist.Statusbar.Hidden = Config->SBTextAlign == 0;
            FormResize();
        }
        if (area == TConfigArea::StatusBar || area == TConfigArea::PlaylistDrawing || area == TConfigArea::DirectMove)
            RefreshPlaylist();
    });
}

TfrmPlaylist::~TfrmPlaylist() = default;

void TfrmPlaylist::FollowPlaySystem(TKSystem& system)
{
    mediumStarted_ =
        system.Events().MediumStarted.Connect([this](const TKMedium&) { ScrollToIndex(PlaylistPlayingIndex()); });
}

void TfrmPlaylist::RefreshPlaylist()
{
    imgPlaylist->Invalidate();
    imgStatusbar->Invalidate();
}

void TfrmPlaylist::PlaceThumb() { SkinUpdatePlaylistScrollThumb(Skin(), *imgScrollBar, *imgPlaylist, Scroll()); }

// 25 entries with 10 visible lines give a Max of 15; 5 entries give 0, so the list cannot scroll.
void TfrmPlaylist::UpdateScrollRange() { Scroll().Max = std::max<int64_t>(PlaylistCount() - visibleLines_, 0); }

// The range follows the list at once: entries added since the last paint
// (the playlist loads after the window first painted) can be scrolled to.
void TfrmPlaylist::SetTopIndex(int64_t top)
{
    UpdateScrollRange();
    Scroll().Position = std::clamp<int64_t>(top, 0, std::max<int64_t>(Scroll().Max, 0));
    PlaceThumb();
    imgPlaylist->Invalidate();
}

void TfrmPlaylist::ScrollDown()
{
    if (Skin().Loaded && PlaylistCount() > 0)
        SetTopIndex(Scroll().Position + kPageRows);
}

void TfrmPlaylist::ScrollUp()
{
    if (Skin().Loaded && PlaylistCount() > 0)
        SetTopIndex(Scroll().Position - kPageRows);
}

void TfrmPlaylist::ScrollToIndex(int index)
{
    // Centres the entry: index 40 with 10 visible lines asks for top 35, clamped by SetTopIndex
    // near either end.
    SetTopIndex(int64_t{index} - visibleLines_ / 2);
    RefreshPlaylist();
}

void TfrmPlaylist::ScrollThumbMoved() { imgPlaylist->Invalidate(); }

void TfrmPlaylist::SortPlaylist(int mode)
{
    TBusyStatus busy(Language.Text(TLanguageSection::Status, 8));
    PlaylistSort(mode);
    RefreshPlaylist();
}

void TfrmPlaylist::DropFiles(std::vector<std::u16string> names)
{
    // Only modes 1 and 2 take a drop; mode 2 also replaces the list.
    const int mode = Config ? Config->PLOnDragDropMode : 0;
    if ((mode != 1 && mode != 2) || names.empty())
        return;
    // A long drop runs from the event loop with its progress in the status;
    // Esc cancels it and keeps what was added. A drop under way ends here.
    adder_.Cancel();
    // Shared because it must live on through OnDone into settled, which Finish may call later; the
    // status comes back when the last owner lets go.
    auto busy = std::make_shared<TBusyStatus>(Language.Text(TLanguageSection::Status, 3));
    // A drop that replaces the list and adds nothing playable keeps it.
    replacement_ = nullptr;
    if (mode == 2) {
        replacement_ = TKPlaylistReplacement::Start(AskMediumPlays);
        // A replacing drop shows its new list from the top.
        Scroll().Position = 0;
    }
    // The replacement is captured by value, so a later drop resetting replacement_ leaves this
    // drop's own one alone; Add reports whether the count grew.
    adder_.Add = [replacement = replacement_](const std::u16string& name) {
        const int before = PlaylistCount();
        if (PlaySystem)
            PlaySystem->AddFilesToPlaylist({name}, replacement != nullptr);
        if (replacement)
            replacement->LookForPlayable();
        return PlaylistCount() > before;
    };
    adder_.Reading = EntriesReading;
    // The busy text gets the counts, for example "(3 / 12)" after three of twelve names.
    adder_.OnProgress = [this](size_t done, size_t total) {
        if (total > 0)
            ActionView().ShowStatusText(
                WideFormat(u"%s (%d / %d)", Language.Text(TLanguageSection::Status, 3), done, total), false);
        RefreshPlaylist();
    };
    adder_.OnDone = [this, busy, replacement = replacement_](size_t added, bool) mutable {
        auto settled = [this, busy = std::move(busy), added,
                        nothingAdded = adder_.NothingAdded()](bool replaced, const std::u16string& unplayable) mutable {
            // The kept status comes back first, so the message below is the text left showing.
            busy.reset();
            // Only a replacement that kept the list while entries were added reports the
            // unplayable medium; otherwise the adder's nothing-added text, when not empty, is
            // shown.
            const std::u16string nothing =
                !replaced && added > 0 ? GetErrorText(TKErrorCode::MediaNotPlayed, unplayable) : nothingAdded;
            if (!nothing.empty()) {
                Log("TfrmPlaylist.DropFiles", u"Nothing was added: " + nothing);
                ActionView().ShowStatusText(nothing, false);
            }
            PlaceThumb();
            RefreshPlaylist();
        };
        // Without a replacement, settled runs at once as if replaced, so only the nothing-added
        // text can show.
        if (replacement)
            replacement->Finish(std::move(settled));
        else
            settled(true, {});
    };
    adder_.Start(std::move(names));
}

void TfrmPlaylist::DockUnderMain()
{
    // Moves under the first form tagged kTagMaster; with none, the window stays put.
    for (const TKForm* form : Forms())
        if (form->Tag() == kTagMaster) {
            move(form->x(), form->y() + form->height());
            return;
        }
}

void TfrmPlaylist::showEvent(QShowEvent* event)
{
    TKSkinnedPlaylist::showEvent(event);
    // A minimised window coming back is no change of the setting.
    if (!event->spontaneous())
        FormShowHide(true);
}

void TfrmPlaylist::hideEvent(QHideEvent* event)
{
    TKSkinnedPlaylist::hideEvent(event);
    if (!event->spontaneous())
        FormShowHide(false);
}

void TfrmPlaylist::FormShowHide(bool visible)
{
    // Shows and hides before start-up ends or after shutdown begins leave the setting alone.
    if (!AppInitialized || AppKilled)
        return;
    if (Config)
        Config->PlaylistVis = visible;
    if (OnShowHide)
        OnShowHide(visible);
    if (!visible && PlaySystem)
        PlaySystem->SwapMemory();
}

void TfrmPlaylist::keyPressEvent(QKeyEvent* event)
{
    // Esc only cancels a running drop; otherwise it goes on as any key.
    if (event->key() == Qt::Key_Escape && adder_.Busy()) {
        adder_.Cancel();
        return;
    }
    const int count = PlaylistCount();
    // With no skin or no entries the base class handles every key.
    if (!Skin().Loaded || count == 0) {
        TKSkinnedPlaylist::keyPressEvent(event);
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Moves the second anchor and reselects with PlaylistSelectRange; the first anchor stays where
    // the last unshifted move set it.
    const auto selectRange = [](int index) {
        PlaylistAnchorSecond = index;
        PlaylistDeselectAll();
        PlaylistSelectRange();
    };
    // Without Shift the entry becomes the single selection and the new first anchor.
    const auto focus = [&](int index) {
        PlaylistDeselectAll();
        PlaylistItemIndex = index;
        if (shift) {
            selectRange(index);
        } else {
            PlaylistAnchorFirst = index;
            PlaylistGetItem(index)->Selected = true;
        }
    };
    switch (event->key()) {
    case Qt::Key_A:
        if (event->modifiers() & Qt::ControlModifier)
            Selectall1Click();
        return;
    case Qt::Key_Down:
        if (PlaylistItemIndex >= count - 1)
            return;
        focus(PlaylistItemIndex + 1);
        // Scrolls just enough: with endVisible_ 20, focusing entry 20 moves the top down by one.
        if (PlaylistItemIndex >= endVisible_)
            SetTopIndex(Scroll().Position + (PlaylistItemIndex - endVisible_ + 1));
        break;
    case Qt::Key_Up:
        if (PlaylistItemIndex <= 0)
            return;
        // An index left past the end by a shrunk list lands on the last entry: count 5 and index 9
        // give 4.
        focus(std::min(PlaylistItemIndex, count) - 1);
        if (PlaylistItemIndex < firstVisible_)
            SetTopIndex(PlaylistItemIndex);
        break;
    case Qt::Key_PageDown:
        SetTopIndex(Scroll().Position + kPageRows);
        // Shift extends the selection to the last entry while the view only moves a page.
        if (shift) {
            PlaylistItemIndex = count - 1;
            selectRange(count - 1);
        }
        break;
    case Qt::Key_PageUp:
        SetTopIndex(Scroll().Position - kPageRows);
        if (shift) {
            PlaylistItemIndex = 0;
            selectRange(0);
        }
        break;
    // Home and End scroll without moving the focus or the selection.
    case Qt::Key_Home: SetTopIndex(0); break;
    case Qt::Key_End: SetTopIndex(Scroll().Max); break;
    case Qt::Key_Delete: RemoveItems1Click(); return;
    default: TKSkinnedPlaylist::keyPressEvent(event); return;
    }
    // Keys that break out of the switch end with a repaint of the list and status bar.
    RefreshPlaylist();
}

void TfrmPlaylist::wheelEvent(QWheelEvent* event)
{
    // The hook sees every turn of the wheel and scrolls this list itself
    // while it takes the wheel (TakesWheel): a notch scrolls once, and
    // nothing else moves.
    event->accept();
}

void TfrmPlaylist::FormActivate()
{
    if (!Skin().Loaded || AppKilled)
        return;
    // Then the visible main and media controls windows are raised, this window last, so it ends
    // above them.
    ShowCaptionsActive(Skin(), this);
    // Raising never activates.
    for (QWidget* window : {PlayerWindow(TKWindowKind::MainWindow), PlayerWindow(TKWindowKind::MediaControlsWindow),
                            static_cast<QWidget*>(this)})
        if (window && window->isVisible())
            window->raise();
}

void TfrmPlaylist::changeEvent(QEvent* event)
{
    // IsActive is updated before the base class sees the change.
    if (event->type() == QEvent::ActivationChange)
        IsActive = isActiveWindow();
    TKSkinnedPlaylist::changeEvent(event);
}

void TfrmPlaylist::dragEnterEvent(QDragEnterEvent* event)
{
    // Drags without URLs are not accepted, so they cannot be dropped here.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmPlaylist::dropEvent(QDropEvent* event)
{
    std::vector<std::u16string> names = DroppedFiles(*event->mimeData());
    // Accepted before the work, so the drop never travels on to another
    // handler: one drop is handled once.
    event->acceptProposedAction();
    DropFiles(std::move(names));
}

} // namespace kolvarin
