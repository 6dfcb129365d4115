#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/ksystemtypes.h"
#include "forms/main/mainformadder.h"
#include "forms/playlist/playlistcovers.h"
#include "forms/playlist/stresstest.h"
#include "playback/ksystem.h"
#include "skin/kskinnedplaylist.h"

class QAction;
class QMenu;

namespace kolvarin {

class TfrmAddDVDVCD;
class TfrmAddURL;
class TfrmEditItem;
class TfrmGainScan;
class TfrmSearch;

// The playlist window: the one playlist as an owner-drawn list (file-type
// icon, right-aligned number, caption cut with "...", right-aligned time),
// mouse and key selection, moving the selection by dragging, paging and
// wheel scrolling, the status bar, the popup menu and dropped files.
// TopIndex, MaxTop and ScrollBarShown are the skin record's playlist scroll
// bar (Position, Max, Shown). Every paint, key and scroll routine does
// nothing before a skin is loaded. Main thread only.
class TfrmPlaylist : public TKSkinnedPlaylist {
public:
    explicit TfrmPlaylist(TKGUI& skin = GUI);
    ~TfrmPlaylist() override;

    // Repaints the list and the status bar; everything that changes the
    // playlist calls it.
    void RefreshPlaylist();
    // TopIndex by ten rows, clamped; only with a skin and entries.
    void ScrollDown();
    void ScrollUp();
    void SortPlaylist(int mode);
    // Scrolls so that the entry is in the middle of the list (as far as the
    // list allows) and repaints.
    void ScrollToIndex(int index);
    // The dropped names in the order dropped (folders expanded in place) by
    // the drop mode: 0 nothing, 1 add, 2 replace. Nothing starts playing.
    // The names are added a slice at a
    // time from the event loop (Esc cancels); folders are read off the
    // main thread.
    void DropFiles(std::vector<std::u16string> names);
    // The adder is at work: the dropped names are not all in yet, or the
    // list they replace waits to know whether one of them plays.
    bool Adding() const { return adder_.Busy() || (replacement_ && !replacement_->Settled()); }

    // The entry painted at y of the list, -1 for none (before the first
    // paint, below the last painted row, above the list).
    int IndexAtY(int y) const;

    // What the last paint laid out.
    int LineHeight() const { return lineHeight_; }
    int VisibleLines() const { return visibleLines_; }
    int FirstVisibleIndex() const { return firstVisible_; }
    int EndVisibleIndex() const { return endVisible_; }
    int ClickedIndex() const { return clickedIndex_; }
    bool Dragging() const { return dragging_; }

    // True while this is the active window.
    bool IsActive = false;
    // The wheel of the key hook scrolls this list, and does nothing else,
    // while the list is the active window or the wheel turns over it (the
    // desktop sends the wheel to the window under the mouse, active or not).
    bool TakesWheel() const { return IsActive || underMouse(); }

    // The main menu's check mark for this window shown or hidden.
    std::function<void(bool visible)> OnShowHide;
    // The playlist's dialogs (handed over by the program once they exist):
    // find, add URL, add disc, edit entry.
    struct TDialogs {
        TfrmSearch* Search = nullptr;
        TfrmAddURL* AddURL = nullptr;
        TfrmAddDVDVCD* AddDisc = nullptr;
        TfrmEditItem* EditItem = nullptr;
    } Dialogs;

    // The popup menu's commands (the menu runs them as commands, see
    // forms/commands/commands.h; its add-files and add-directory items are the main
    // window's). Edititem1Click edits the entry the menu was opened on.
    void AddURL1Click();
    void AddDVD1Click();
    void Finditem1Click();
    void Edititem1Click();
    void RefreshID3Tag1Click();
    // Scans the selected entries' files for ReplayGain in a tool window of
    // its own; the playing file and the next take the new gains after it.
    void CalculateReplayGain1Click();
    TfrmGainScan* GainScan() const { return gainScan_; }
    void RemoveItems1Click();
    void Removefilesfromharddisk1Click();
    void CropItems1Click();
    void Selectall1Click();
    void Selectnone1Click();
    void Invertselection1Click();
    void Clearplaylist1Click();
    void Loadplaylist1Click();
    void Saveplaylist1Click();
    // Stops a running system and stress test, asks for the number of rounds
    // and starts the stress test with it.
    void Stresstest1Click();
    // The developer's items, shown only while debugging is on.
    QAction* Stresstest1 = nullptr;
    void SetDebugItemsVisible(bool visible);
    TKStressTest StressTest;
    // The played entry of every medium the system starts scrolls into view.
    void FollowPlaySystem(TKSystem& system);
    // Docks the window under the main window.
    void DockUnderMain();
    // Loads a playlist file by its extension (".kpl", ".pls", ".m3u" in any
    // letter case); false for another extension or a file that was refused.
    bool LoadPlaylist(const std::u16string& fileName);

protected:
    void ScrollThumbMoved() override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    // This window's caption active, the others' inactive; the group of
    // windows comes to the top together.
    void FormActivate() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TfrmGainScan* gainScan_ = nullptr; // made on first use, a child of this window
    TKSScrollBar& Scroll() const { return Skin().Playlist.Scrollbar; }
    void PlaceThumb();
    // The setting and the main menu's check mark follow the window (after
    // start-up, before shutdown); hiding trims the working set.
    void FormShowHide(bool visible);
    void SetTopIndex(int64_t top);
    // The scroll bar's maximum for the entries and the lines in view.
    void UpdateScrollRange();

    // Painting (playlistformpaint.cpp).
    void PaintList(TKPaintbox& box);
    void PaintStatusbar(TKPaintbox& box);

    // Mouse and drag (playlistformmouse.cpp).
    void ListMouseDown(TMouseButton button, TShiftState shift, int y);
    void ListMouseMove(TShiftState shift, int y);
    void ListMouseUp(TMouseButton button, TShiftState shift, int y);
    void ResetDrag();
    int DragTargetAt(int y) const;
    void MoveSelection();
    bool IsDropRow(int index) const;

    // Popup menu (playlistformmenu.cpp).
    void BuildPopupMenu();
    // A message under the window's title.
    void ShowMessage(const std::u16string& text);

    TKFileAdder adder_;
    // The list a drop replaces, while it waits to know what plays.
    std::shared_ptr<TKPlaylistReplacement> replacement_;
    int lineHeight_ = 0;
    int visibleLines_ = 0;
    int firstVisible_ = 0;
    int endVisible_ = 0;

    bool dragging_ = false;
    int dragCurrent_ = -1;
    int dragTarget_ = -1;
    std::vector<int> dragSelection_;
    int clickedIndex_ = -1;
    QAction* stresstestSeparator_ = nullptr;
    TKConnection mediumStarted_;
    // The albums' covers, once the setting first shows them.
    std::unique_ptr<TKPlaylistCovers> covers_;
};

// The number column's text: index + 1 padded on the left with "_" to the
// digits of count, then ".)  ".
std::u16string PlaylistNumberText(int index, int count);
// Decimal digits of a count (1 for 0).
int DecimalDigits(int64_t count);
// No screen is wider than this many characters of a playlist's font: a
// caption is measured no further, so a caption of millions of characters
// costs a row no more than one that fills the screen.
inline constexpr size_t kMostMeasuredCaption = 4096;

// The caption fitted to width: whole when it fits with "..." after it, else
// cut from the end until the rest with "..." fits ("..." alone at worst).
// Only the first kMostMeasuredCaption units are measured (a longer caption
// never fits whole). widthOf measures a text.
template <class WidthOf>
std::u16string FitCaption(std::u16string_view caption, int width, WidthOf widthOf);

// File-type icon of a system type, -1 for none.
int FileTypeIconIndex(TSystemType type);

template <class WidthOf>
std::u16string FitCaption(std::u16string_view caption, int width, WidthOf widthOf)
{
    static const std::u16string dots = u"...";
    const bool cut = caption.size() > kMostMeasuredCaption;
    if (cut)
        caption = caption.substr(0, kMostMeasuredCaption);
    std::u16string text(caption);
    if (!cut && widthOf(text + dots) <= width)
        return text;
    // Widths grow with the length, so the longest prefix that fits is found
    // by halving instead of cutting one character at a time.
    size_t low = 0, high = text.size();
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (widthOf(text.substr(0, mid) + dots) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return text.substr(0, low) + dots;
}

} // namespace kolvarin
