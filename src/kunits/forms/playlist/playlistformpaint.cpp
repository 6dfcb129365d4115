/*
 * Draws the playlist window. PaintList sets the skin font, takes the row height and the lines in
 * view, updates the scroll range and clamps the position, then paints each visible row through one
 * TRowPainter per paint. PaintStatusbar shows the entry count and the total time. Each paint
 * records lineHeight_, visibleLines_, firstVisible_ and endVisible_, which the mouse code uses to
 * map y to entries, so before the first paint no click hits an entry.
 */
#include <algorithm>

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/text/kfunctions.h"
#include "core/text/klanguage.h"
#include "forms/playlist/playlistform.h"
#include "gdi/canvas.h"
#include "playback/ksystem.h"
#include "skin/kskinelements.h"

namespace kolvarin {

int DecimalDigits(int64_t count)
{
    // 0 and 9 give 1, 10 gives 2 and 1000 gives 4.
    int digits = 1;
    for (; count >= 10; count /= 10)
        ++digits;
    return digits;
}

std::u16string PlaylistNumberText(int index, int count)
{
    std::u16string number;
    // The index is widened first, so index + 1 cannot overflow int. Index 6 with a count of 120
    // gives "7", padded to "__7.)  ".
    for (int64_t n = int64_t{index} + 1; n > 0; n /= 10)
        number.insert(number.begin(), static_cast<char16_t>(u'0' + n % 10));
    const size_t digits = static_cast<size_t>(DecimalDigits(count));
    if (number.size() < digits)
        number.insert(0, digits - number.size(), u'_');
    return number + u".)  ";
}

int FileTypeIconIndex(TSystemType type)
{
    switch (type) {
    case TSystemType::BassFile:
    // Both audio types share icon 0. Any type not listed gets -1, and no icon is drawn.
    case TSystemType::DirectXAudio: return 0;
    case TSystemType::CDTrack: return 1;
    case TSystemType::BassStream: return 2;
    case TSystemType::DirectXVideo: return 3;
    case TSystemType::DirectXStream: return 4;
    case TSystemType::DVD: return 5;
    default: return -1;
    }
}

namespace {

// What one paint of the list needs for every row; built once per paint.
struct TRowPainter {
    gdi::Canvas& canvas;
    const TKGUI& skin;
    int width;
    int lineHeight;
    int count;
    bool numbers;
    bool times;
    bool icons;
    int digitWidth;
    // With the albums' covers: each album's first entry (one of another
    // folder than the entry above) shows its folder's cover in a column of
    // its own.
    TKPlaylistCovers* covers;

    // Where the caption starts after the number text: its width, but never
    // on the parenthesis, which stands in the slot after the point. Where
    // the font's "_" is narrower than its "9", the width of the padded text
    // alone would put the caption of a long list over it.
    int NumberColumnWidth(const std::u16string& number)
    {
        if (number.empty())
            return 0;
        // The size minus three counts the digit slots and the point, since each character is drawn
        // in a slot of digitWidth. For "__7.)  " and digitWidth 7 the parenthesis stands at 28.
        const int parenthesis = static_cast<int>(number.size() - 3) * digitWidth;
        return std::max(canvas.textWidth(number), parenthesis + canvas.textWidth(u") "));
    }

    void SetRowStyle(bool selected)
    {
        const TKSPlaylistEditor& e = skin.Playlist.PlaylistEditor;
        canvas.brush = {SkinBrushStyle(selected ? e.SelectedBgStyle : e.NormalBgStyle),
                        selected ? e.SelectedBgColor : e.NormalBgColor};
        canvas.pen = {SkinPenStyle(selected ? e.SelectedPenStyle : e.NormalPenStyle),
                      selected ? e.SelectedPenColor : e.NormalPenColor};
        canvas.font.color = selected ? e.SelectedTextColor : e.NormalTextColor;
    }

    void Row(const TKPlaylistEntry& entry, int index, int y, bool dropRow)
    {
        const TKSPlaylistEditor& e = skin.Playlist.PlaylistEditor;
        // The cover column is one row height wide and exists only with covers on.
        const int coverWidth = covers ? lineHeight : 0;
        const gdi::Bitmap* cover = nullptr;
        if (covers) {
            // A cover goes only on the first entry of a run from one folder, never on a URL.
            // Thumbnail may give none yet.
            const TKPlaylistEntry* above = index > 0 ? PlaylistGetItem(index - 1) : nullptr;
            if (!IsURL(entry.FileName) &&
                (!above || TKPlaylistCovers::Folder(above->FileName) != TKPlaylistCovers::Folder(entry.FileName)))
                cover = covers->Thumbnail(entry.FileName);
        }
        int iconWidth = coverWidth;
        int icon = -1;
        if (icons) {
            // The extension's type until a start has probed the file: the
            // paint opens nothing.
            icon = FileTypeIconIndex(PlaySystem ? KnownRouteOfMedium(entry.FileName).Type : TSystemType::None);
            iconWidth += lineHeight;
        }
        const std::u16string number = numbers ? PlaylistNumberText(index, count) : std::u16string();
        const std::u16string time = times ? std::u16string(entry.Time.begin(), entry.Time.end()) : std::u16string();
        const int captionX = iconWidth + NumberColumnWidth(number);
        // The caption gets what is left after the icons, the number and the time. Width 300,
        // captionX 60 and a time 40 wide leave 200.
        const std::u16string caption = FitCaption(entry.Caption, width - captionX - canvas.textWidth(time),
                                                  [this](const std::u16string& t) { return canvas.textWidth(t); });
        SetRowStyle(entry.Selected);
        // The played colour overrides the selection colour, and the drop colour overrides both.
        if (entry.PlayState)
            canvas.font.color = e.PlayedTextColor;
        if (dropRow)
            canvas.font.color = e.DropTextColor;
        canvas.rectangle({0, y, width, y + lineHeight});
        // The row background is filled once, and the texts after it are drawn without a
        // background.
        canvas.brush.style = gdi::BrushStyle::Clear;
        int x = iconWidth;
        // "_" slots stay blank, so numbers of fewer digits right-align within one column width
        // across all rows.
        for (char16_t c : number) {
            if (c != u'_')
                canvas.textOut(x, y, std::u16string(1, c));
            x += digitWidth;
        }
        canvas.textOut(captionX, y, caption);
        if (times)
            canvas.textOut(width - canvas.textWidth(time), y, time);
        if (icon >= 0) {
            const gdi::Bitmap& picture = skin.Playlist.FileTypeIcons.Bitmaps[static_cast<size_t>(icon)];
            canvas.stretchDraw({coverWidth, y, coverWidth + lineHeight, y + lineHeight}, picture);
        }
        if (cover)
            canvas.stretchDraw({0, y, lineHeight, y + lineHeight}, *cover);
    }
};

} // namespace

void TfrmPlaylist::PaintList(TKPaintbox& box)
{
    const TKGUI& skin = Skin();
    if (!skin.Loaded)
        return;
    PaintBackgroundUnder(box, skin.Playlist.ResizeForm.Background);
    gdi::Canvas canvas = box.Canvas();
    const TKSPlaylistEditor& e = skin.Playlist.PlaylistEditor;
    canvas.font.name = e.FontName;
    canvas.font.size = e.FontSize;
    // At least 1, so the division below and the one in IndexAtY never divide by zero.
    lineHeight_ = std::max(canvas.textHeight(u"Kolvarin"), 1);
    const int count = PlaylistCount();
    const int width = box.width();
    visibleLines_ = box.height() / lineHeight_;
    UpdateScrollRange();
    TKSScrollBar& scroll = Scroll();
    TRowPainter rows{canvas,
                     skin,
                     width,
                     lineHeight_,
                     count,
                     Config && Config->PLDrawNumbers,
                     Config && Config->PLDrawTime,
                     Config && Config->PLDrawFileTypeIcons,
                     canvas.textWidth(u"9"),
                     nullptr};
    if (Config && Config->PLDrawCovers) {
        if (!covers_)
            covers_ = std::make_unique<TKPlaylistCovers>(*this, [this] { RefreshPlaylist(); });
        rows.covers = covers_.get();
    }
    // An empty list shows one unselected row with a status text.
    if (count == 0) {
        rows.SetRowStyle(false);
        canvas.rectangle({0, 0, width, lineHeight_});
        canvas.brush.style = gdi::BrushStyle::Clear;
        canvas.textOut(0, 0, Language.Text(TLanguageSection::Status, 6));
    }
    // When every entry fits, the list starts at the first whatever was
    // scrolled before; else the last page is always full.
    scroll.Position = count <= visibleLines_ ? 0 : std::clamp<int64_t>(scroll.Position, 0, scroll.Max);
    scroll.Shown = count > visibleLines_;
    imgScrollBar->setVisible(scroll.Shown);
    firstVisible_ = static_cast<int>(scroll.Position);
    endVisible_ = std::min(count, firstVisible_ + visibleLines_);
    for (int i = firstVisible_, y = 0; i < endVisible_; ++i, y += lineHeight_)
        rows.Row(*PlaylistGetItem(i), i, y, IsDropRow(i));
}

void TfrmPlaylist::PaintStatusbar(TKPaintbox& box)
{
    const TKGUI& skin = Skin();
    const TKSStatusBar& bar = skin.Playlist.Statusbar;
    if (!skin.Loaded || !bar.Visible)
        return;
    gdi::Canvas canvas = box.Canvas();
    canvas.bitBlt(0, 0, box.width(), box.height(), bar.Background, 0, 0);
    canvas.font.name = bar.FontName;
    canvas.font.size = bar.FontSize;
    canvas.font.color = bar.FontColor;
    canvas.brush.style = gdi::BrushStyle::Clear;
    // The milliseconds are split into days, hours, minutes and seconds: 90061000 ms gives 1 day, 1
    // h, 1 min and 1 s.
    const int64_t seconds = PlaylistTotalTime() / 1000;
    const std::u16string text =
        FitCaption(Language.Format(TLanguageSection::Status, 29, PlaylistCount(), seconds / 86400, seconds / 3600 % 24,
                                   seconds / 60 % 60, seconds % 60),
                   box.width(), [&canvas](const std::u16string& t) { return canvas.textWidth(t); });
    const int textWidth = canvas.textWidth(text);
    int x = 0;
    // Align 2 is right, 3 is centred and any other value is left. Without Config the text is
    // left-aligned.
    const int align = Config ? Config->SBTextAlign : 0;
    if (align == 2)
        x = box.width() - textWidth;
    else if (align == 3)
        x = box.width() / 2 - textWidth / 2;
    canvas.textOut(x, 0, text);
}

} // namespace kolvarin
