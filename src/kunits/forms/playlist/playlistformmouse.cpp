/*
 * Turns mouse input on the list into selection changes and drag moves. ListMouseDown finds the
 * entry under y, updates the selection and its anchors, and records the selected indexes as the
 * block to drag. ListMouseMove follows the target row. With direct move on, the block moves at
 * every step and the indexes are read again. Otherwise IsDropRow marks, for the paint, the rows
 * the block would land on, and ListMouseUp makes the move on release. Row positions come from the
 * last paint's layout fields.
 */
#include <algorithm>

#include <QCursor>

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "forms/playlist/playlistform.h"
#include "skin/barpopupmenu.h"

namespace kolvarin {

namespace {

// The indexes are ascending, as the binary search in IsDropRow and the front and back used in
// DragTargetAt rely on.
std::vector<int> SelectedIndexes()
{
    std::vector<int> indexes;
    for (int i = 0, count = PlaylistCount(); i < count; ++i)
        if (PlaylistGetItem(i)->Selected)
            indexes.push_back(i);
    return indexes;
}

bool DirectMove() { return Config && Config->PLEnableDirectMove; }

} // namespace

int TfrmPlaylist::IndexAtY(int y) const
{
    if (lineHeight_ <= 0 || y < 0)
        return -1;
    // With lineHeight_ 16, firstVisible_ 20 and y 35, the index is 20 + 2 = 22, provided a painted
    // row is there.
    const int index = firstVisible_ + y / lineHeight_;
    return index < endVisible_ && index < PlaylistCount() ? index : -1;
}

void TfrmPlaylist::ResetDrag()
{
    dragging_ = false;
    dragCurrent_ = dragTarget_ = -1;
    dragSelection_.clear();
}

void TfrmPlaylist::ListMouseDown(TMouseButton button, TShiftState shift, int y)
{
    // No entry counts as clicked until a hit below. An empty list only repaints.
    PlaylistItemIndex = -1;
    imgPlaylist->unsetCursor();
    if (PlaylistCount() == 0)
        return RefreshPlaylist();
    const int index = IndexAtY(y);
    TKPlaylistEntry* entry = PlaylistGetItem(index);
    if (button == TMouseButton::mbLeft) {
        if (!entry) {
            clickedIndex_ = -1;
            PlaylistDeselectAll();
        } else {
            PlaylistItemIndex = index;
            if (shift & ssCtrl) {
                entry->Selected = !entry->Selected;
            } else if (shift & ssShift) {
                // Shift-click selects from the first anchor to this entry, and nothing else.
                PlaylistAnchorSecond = index;
                PlaylistDeselectAll();
                PlaylistSelectRange();
            } else {
                PlaylistAnchorFirst = index;
                clickedIndex_ = index;
                if (!entry->Selected)
                    PlaylistDeselectAll();
                entry->Selected = true;
            }
        }
        ResetDrag();
        dragSelection_ = SelectedIndexes();
        // A drag begins only when something is selected and the press hit an entry. A drag stops
        // on a release and only on one.
        if (!dragSelection_.empty() && PlaylistItemIndex >= 0) {
            dragCurrent_ = dragTarget_ = PlaylistItemIndex;
            dragging_ = true;
        } else {
            dragSelection_.clear();
        }
    } else if (button == TMouseButton::mbRight) {
        // A right click on a selected entry keeps the selection for the menu.
        if (!entry || !entry->Selected) {
            ResetDrag();
            PlaylistDeselectAll();
            clickedIndex_ = -1;
        }
        if (entry && !entry->Selected) {
            PlaylistAnchorFirst = index;
            clickedIndex_ = index;
            entry->Selected = true;
        }
    }
    RefreshPlaylist();
}

int TfrmPlaylist::DragTargetAt(int y) const
{
    const int lines = std::min(PlaylistCount(), visibleLines_);
    if (lines <= 0 || lineHeight_ <= 0)
        return -1;
    // The row under y is clamped to the rows in view, so dragging above or below the list targets
    // the first or last visible row.
    const int target = firstVisible_ + std::clamp(y < 0 ? 0 : y / lineHeight_, 0, lines - 1);
    if (dragSelection_.empty())
        return target;
    // The moved block stays inside the visible rows.
    const int low = dragCurrent_ - (dragSelection_.front() - firstVisible_);
    const int high = (lines - 1) - (dragSelection_.back() - firstVisible_) + dragCurrent_;
    // A block wider than the visible rows cannot move.
    if (low > high)
        return dragCurrent_;
    return std::clamp(target, low, high);
}

void TfrmPlaylist::MoveSelection()
{
    const int d = dragTarget_ - dragCurrent_;
    if (d == 0 || !Playlist)
        return;
    // Moving up goes front to back and moving down goes back to front. This way a delete and
    // insert never shift entries still to move: with {2,5} and d = +1, entry 5 goes to 6 first,
    // then entry 2 goes to 3.
    const auto move = [d](int from) { Playlist->Insert(from + d, Playlist->Delete(from)); };
    if (d < 0)
        std::for_each(dragSelection_.begin(), dragSelection_.end(), move);
    else
        std::for_each(dragSelection_.rbegin(), dragSelection_.rend(), move);
}

bool TfrmPlaylist::IsDropRow(int index) const
{
    if (!dragging_ || dragTarget_ < 0 || DirectMove())
        return false;
    const int d = dragTarget_ - dragCurrent_;
    // A row is a drop row when a selected entry would land on it, that is, when index - d is in
    // the selection.
    return d != 0 && std::binary_search(dragSelection_.begin(), dragSelection_.end(), index - d);
}

void TfrmPlaylist::ListMouseMove(TShiftState shift, int y)
{
    if (!dragging_ || !(shift & ssLeft))
        return;
    dragTarget_ = DragTargetAt(y);
    if (dragTarget_ >= 0 && DirectMove()) {
        MoveSelection();
        // After a direct move the indexes have changed, so they are read again and the next offset
        // counts from the new place.
        dragSelection_ = SelectedIndexes();
        dragCurrent_ = dragTarget_;
    }
    imgPlaylist->Invalidate();
}

void TfrmPlaylist::ListMouseUp(TMouseButton button, TShiftState shift, int y)
{
    if (dragging_) {
        dragTarget_ = DragTargetAt(y);
        // The move is made only on a release with no keys held. The clicked entry ends at
        // dragTarget_ as the only selection.
        if (dragTarget_ >= 0 && shift == 0) {
            MoveSelection();
            PlaylistAnchorFirst = clickedIndex_ = dragTarget_;
            PlaylistDeselectAll();
            PlaylistGetItem(dragTarget_)->Selected = true;
        }
        ResetDrag();
        RefreshPlaylist();
    }
    // A right release opens the menu on the selection that ListMouseDown left.
    if (button == TMouseButton::mbRight)
        popmPlaylist->popup(QCursor::pos());
}

} // namespace kolvarin
