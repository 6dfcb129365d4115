#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPixmap>
#include <QTimer>

#include "base/signal.h"
#include "playback/klyrics.h"
#include "skin/kform.h"
#include "skin/kgui.h"

class QMenu;

namespace kolvarin {

class TKNowPlayingReader;
class TKSystem;
struct TKMedium;
struct TKNowPlayingContent;

// The "Now playing" window: the playing medium's cover, its title and
// artist, and its lyrics, synchronised ones with the line sung highlighted
// and kept in the middle (a click on a line plays from there), plain ones
// scrolled by the wheel. A skinned window like the others: it docks with
// them and takes the colours and font of the skin's playlist. Covers and
// lyrics are read off the window's thread (TKNowPlayingReader). Main
// thread only.
class TfrmNowPlaying : public TKForm {
public:
    explicit TfrmNowPlaying(TKGUI& skin = GUI);
    ~TfrmNowPlaying() override;

    static constexpr int kDefaultWidth = 320;
    static constexpr int kDefaultHeight = 232;

    // Shown when hidden and hidden when shown, as the setting says it is
    // (the menu item and the hot key).
    void Toggle();
    // Follows the play system's medium, until the window goes.
    void Follow(TKSystem& system);
    // The skin's colours and font again (after a skin change).
    void ApplySkin();
    // The caption in the language's text.
    void ApplyLanguage();
    // The main menu's check mark for this window shown or hidden (wired by
    // the program).
    std::function<void(bool visible)> OnShowHide;
    // A right click on the caption opens the menu (the main one, wired by
    // the program), while the menu exists.
    void OpenOnCaption(QMenu* menu);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct TLayout {
        QRect Caption, Close, Cover, Info, Lyrics, Grip;
        int RowHeight = 0;
    };
    TLayout Layout() const;
    // The medium changed (started, or its cover came): read what it shows.
    void MediumChanged(const TKMedium& medium);
    void ReadContent();
    void ContentRead(TKNowPlayingContent content);
    // The line sung now, from the play system's position.
    void FollowPosition();
    // The lyrics row under a point of the window; -1 when none.
    int LineAt(QPoint point) const;
    // The top of lyrics row 0 in the panel for the current scroll.
    int FirstRowTop(const TLayout& layout) const;
    void PaintCover(QPainter& p, const QRect& box);
    void PaintLyrics(QPainter& p, const TLayout& layout);

    TKGUI& skin_;
    TKSystem* system_ = nullptr;
    std::vector<TKConnection> connections_;
    std::unique_ptr<TKNowPlayingReader> reader_;
    QTimer positionTimer_;
    QMenu* captionMenu_ = nullptr;

    // What is shown: the medium it belongs to and the content read for it.
    std::u16string fileName_;
    std::string coverFile_;
    bool stale_ = true; // the content is not yet that of this medium
    std::u16string title_, artist_;
    QImage cover_;
    QPixmap scaledCover_; // cover_ at the size and pixel ratio last drawn
    TKLyrics lyrics_;
    int currentLine_ = -1;
    int scrollRow_ = 0; // plain lyrics: the first row shown
};

} // namespace kolvarin
