/*
 * Builds the resizable playlist window: paint boxes for the background, the list and the status
 * bar, plus scroll bar, caption and resizer images. The OnPaint handlers copy from the skin
 * record's composed bitmaps whenever a box paints. ApplySkin sets up the section and then runs
 * FormResize, which each resize event repeats to lay out the grip, background, list, status bar
 * and scroll thumb.
 */
#include "skin/kskinnedplaylist.h"

#include "core/desktop/kbitmaps.h"
#include "core/system/kglobals.h"
#include "skin/kskinapply.h"
#include "skin/kskinelements.h"

namespace kolvarin {

void PaintBackgroundUnder(TKPaintbox& box, const gdi::Bitmap& background)
{
    // The box's position in its parent is the origin, so the part of the window background lying
    // behind the box is what it shows.
    BlitBitmapAtOrigin(background, box.Surface(), box.x(), box.y());
}

TKSkinnedPlaylist::TKSkinnedPlaylist(TKGUI& skin) : TKSkinnedWindow(skin)
{
    setObjectName(QStringLiteral("frmPlaylist"));
    setWindowTitle(QStringLiteral("Playlist"));
    resize(360, 205);

    imgForm = Named(new TKPaintbox(this), "imgForm");
    imgPlaylist = Named(new TKPaintbox(this), "imgPlaylist");
    imgStatusbar = Named(new TKPaintbox(this), "imgStatusbar");
    imgScrollBar = Named(new TKImage(this), "imgScrollBar");
    imgCaptionBar = Named(new TKImage(this), "imgCaptionBar");
    imgResizer = Named(new TKImage(this), "imgResizer");
    popmPlaylist = Named(new TBarPopupMenu(this), "popmPlaylist");
    popmPlaylist->VerticalText = u"KPlaylist";
    popmPlaylist->GradientStart = gdi::RGB(0, 0, 0);

    TKSPlaylist& p = skin.Playlist;
    // The handlers keep a reference to the skin record, so the record must outlive the window.
    // Each paint reads the current background, so a recomposed one shows on the next paint.
    imgForm->OnPaint = [&p](TKPaintbox& box) { BlitBitmap(p.ResizeForm.Background, box.Surface()); };
    imgPlaylist->OnPaint = [&p](TKPaintbox& box) { PaintBackgroundUnder(box, p.ResizeForm.Background); };
    imgStatusbar->OnPaint = [&p](TKPaintbox& box) { BlitBitmap(p.Statusbar.Background, box.Surface()); };
    BindMover(*imgForm, *this);
    BindMover(*imgCaptionBar, *this);
    // Only the left button starts the system resize, from the press point in global coordinates.
    imgResizer->OnMouseDown = [this](TKControl& c, TMouseButton button, TShiftState, int x, int y) {
        if (button == TMouseButton::mbLeft)
            StartSystemSize(c.mapToGlobal(QPoint(x, y)));
    };
    // A double click on the grip shrinks the window to its minimum size.
    imgResizer->OnDblClick = [this](TKControl&) { resize(minimumSize()); };
    imgScrollBar->OnMouseDown = [this, &p](TKControl& c, TMouseButton button, TShiftState, int x, int y) {
        SkinScrollBarMouseDown(Skin(), static_cast<TKImage&>(c), p.Scrollbar, button, x, y);
    };
    imgScrollBar->OnMouseMove = [this, &p](TKControl& c, TShiftState shift, int x, int y) {
        // Moves are ignored unless the left button is held, so hovering never drags the thumb.
        if (!(shift & ssLeft))
            return;
        SkinScrollBarMouseMove(Skin(), static_cast<TKImage&>(c), *imgPlaylist, p.Scrollbar, shift, x, y);
        // Called after the thumb record is updated, so the derived window reads the new first row.
        ScrollThumbMoved();
    };
    imgScrollBar->OnMouseUp = [this, &p](TKControl& c, TMouseButton, TShiftState, int, int) {
        SkinScrollBarMouseUp(Skin(), static_cast<TKImage&>(c), p.Scrollbar);
    };
}

void TKSkinnedPlaylist::ApplySkin()
{
    TKGUI& skin = Skin();
    TKSPlaylist& p = skin.Playlist;
    SkinApplyResizable(skin, *this, *imgForm, *imgResizer, *imgCaptionBar, p);
    SkinLayoutPlaylist(skin, *imgPlaylist, *imgStatusbar, p.ResizeForm, p.PlaylistEditor, p.Statusbar);
    SkinApplyScrollBar(skin, *imgScrollBar, p.Scrollbar);
    SkinApplyPopup(skin, *popmPlaylist, p.PopupBackground);
    // Lays the window out again for its current size once the new images are in place.
    FormResize();
}

void TKSkinnedPlaylist::ShowCaptionActive(bool active)
{
    SkinSetCaptionActive(Skin(), *imgCaptionBar, Skin().Playlist.CaptionBar, active);
}

void TKSkinnedPlaylist::FormResize()
{
    TKGUI& skin = Skin();
    // Resize events that arrive before a skin is loaded, or during shutdown, do nothing.
    if (!skin.Loaded || AppKilled)
        return;
    TKSPlaylist& p = skin.Playlist;
    SkinPlaceGripAndCaption(*this, *imgResizer, *imgCaptionBar);
    SkinPaintResizeForm(skin, *imgForm, p.ResizeForm, *this);
    SkinLayoutPlaylist(skin, *imgPlaylist, *imgStatusbar, p.ResizeForm, p.PlaylistEditor, p.Statusbar);
    SkinUpdatePlaylistScrollThumb(skin, *imgScrollBar, *imgPlaylist, p.Scrollbar);
    // The list and status bar are repainted after the layout, so they draw at their new sizes.
    imgPlaylist->Invalidate();
    imgStatusbar->Invalidate();
}

void TKSkinnedPlaylist::resizeEvent(QResizeEvent* event)
{
    // The base handles the event first, so the widget already has its new size when the layout is
    // redone.
    TKForm::resizeEvent(event);
    FormResize();
}

} // namespace kolvarin
