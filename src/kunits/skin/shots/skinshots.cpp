// Shows every skinned window with the built-in skin (or the skin named on
// the command line) in a typical playing state and saves a picture of each,
// cut to the window's shape. Usage: kolvarin_skinshots OUTPUT_FOLDER [SKIN]

#include <cmath>
#include <cstdio>
#include <string>

#include <QApplication>
#include <QBitmap>
#include <QPainter>
#include <QPixmap>

#include "core/desktop/kbitmaps.h"
#include "core/system/kpaths.h"
#include "gdi/canvas.h"
#include "skin/kskinapply.h"
#include "skin/kskinelements.h"
#include "skin/kskinload.h"
#include "skin/kskinnedmain.h"
#include "skin/kskinnedmediacontrols.h"
#include "skin/kskinnedplaylist.h"
#include "skin/kskinnedvideo.h"
#include "skin/spectrum_vis.h"
#include "zip/ziphandler.h"

using namespace kolvarin;

namespace {

// The window as the user sees it: its pixels inside its shape, clear outside.
QImage Shot(QWidget& window)
{
    // Lets pending layout and paint events run, so the grab shows the state just set.
    QApplication::processEvents();
    // ARGB32 gives every pixel an alpha channel for the clearing below.
    QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // A window without a shape is kept whole.
    if (!window.mask().isEmpty()) {
        // Each pixel outside the mask is set to fully transparent black, one pixel at a time.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!window.mask().contains(QPoint(x, y)))
                    image.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    return image;
}

void Save(const QImage& image, const std::string& folder, const char* name)
{
    const std::string path = folder + "/" + name + ".png";
    // A failed write is only reported; the remaining pictures are still saved and the exit code
    // stays 0.
    if (!image.save(QString::fromStdString(path)))
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

void SetCheckbox(TKGUI& skin, TKImage& control, TKSCheckbox& box, bool on)
{
    // On takes State 3 and Tag 1, off takes State 1 and Tag 0, before the skin function applies
    // the box.
    box.State = on ? 3 : 1;
    control.Tag = on ? 1 : 0;
    SkinSetCheckboxState(skin, control, box);
}

void PlayingMain(TKGUI& skin, TKSkinnedMain& w, bool pressed)
{
    TKSMain& m = skin.Main;
    // The main window's caption is shown active; the other windows are shown inactive.
    SkinSetCaptionActive(skin, NamedPart<TKImage>(w, "imgCaptionbar"), m.CaptionBar, true);
    SkinPaintTime(skin, NamedPart<TKImage>(w, "imgTime"), m.Time, {0, 0, 0, 3, 2, 5}, false);
    SkinPlaceImage(skin, NamedPart<TKImage>(w, "imgStatus"), m.StatusIconPlay);
    m.Scrolllabel.Text = u"Kolvarin - Nightfall Avenue - Glass Harbour (4:12)";
    SkinScrollLabelSetText(skin, m.Scrolllabel);
    SkinScrollLabelPaint(skin, NamedPart<TKPaintbox>(w, "imgScrolllabel"),
                         NamedPart<TKImage>(w, "imgScrollabelBackground"), m.ScrolllabelBackground, m.Scrolllabel);
    // Max 252 is the 4:12 length in seconds, so 85 places the thumb at 1:25.
    m.ProgressSeekBar.Max = 252;
    m.ProgressSeekBar.Value = 85;
    SkinPlaceSeekBarThumb(skin, NamedPart<TKImage>(w, "imgProgressSeekbarBackground"),
                          NamedPart<TKImage>(w, "imgProgressSeekbarBar"), m.ProgressSeekBar);
    m.Volume.Max = 100;
    m.Volume.Value = 72;
    SkinPaintBar(skin, NamedPart<TKImage>(w, "imgVolume"), m.Volume);
    // 100 of 200 sets the balance thumb to the middle.
    m.Balance.Max = 200;
    m.Balance.Value = 100;
    SkinPlaceSeekBarThumb(skin, NamedPart<TKImage>(w, "imgBalanceBackground"), NamedPart<TKImage>(w, "imgBalanceBar"),
                          m.Balance);
    // A few frames of a falling spectrum, so the analyzer shows bars, peaks
    // and the blur's trail.
    static TSpectrum spectrum(m.Analyzer.Size.Width, m.Analyzer.Size.Height);
    // The spectrum is static and lives across both calls of PlayingMain; it is configured again on
    // each call, and the second call paints six more frames onto it.
    ConfigureSpectrum(spectrum, m.Analyzer, 1, 1, 3, true, true);
    for (int frame = 0; frame < 6; ++frame) {
        // Each frame supplies values that fall with the band index; for example band 0 gives 0.045
        // × (1.2 + sin 0) + 0.01 = 0.064 in frame 0 and 0.045 × (1.2 + sin 3) ≈ 0.060 in frame 3.
        w.SetSpectrum(&spectrum, [frame](std::span<float> values) {
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = float(0.045 * std::exp(-0.18 * double(i)) * (1.2 + std::sin(1.7 * double(i) + frame)) +
                                  (frame < 3 ? 0.01 : 0.0));
            return true;
        });
        // Painting after every frame builds up that history; painting only once would show a
        // single frame.
        w.PaintAnalyzer();
    }
    SetCheckbox(skin, NamedPart<TKImage>(w, "imgPlaymodeCheckbox"), m.PlaymodeCheckbox, true);
    SetCheckbox(skin, NamedPart<TKImage>(w, "imgPlaylistCheckbox"), m.PlaylistCheckbox, true);
    SetCheckbox(skin, NamedPart<TKImage>(w, "imgEqualizerCheckbox"), m.EqualizerCheckbox, true);
    // The pressed picture shows hover on pause and close, a press on play and mute, and a press on
    // the balance bar at (6, 6).
    if (pressed) {
        SkinButtonMouseEnterLeave(skin, NamedPart<THoverImage>(w, "imgPauseButton"), m.PauseButton, true);
        SkinButtonMouseDown(skin, NamedPart<THoverImage>(w, "imgPlayButton"), m.PlayButton, TMouseButton::mbLeft);
        SkinButtonMouseEnterLeave(skin, NamedPart<THoverImage>(w, "imgCloseButton"), m.CloseButton, true);
        SkinCheckboxMouseDown(skin, NamedPart<TKImage>(w, "imgMuteCheckbox"), m.MuteCheckbox);
        SkinSeekBarMouseDown(skin, NamedPart<TKImage>(w, "imgBalanceBar"), m.Balance, TMouseButton::mbLeft, 6, 6);
    }
}

// Rows drawn the way the playlist window lays them out, so the picture
// shows the skin's list colours and fonts.
void DemoPlaylist(TKGUI& skin, TKSkinnedPlaylist& w)
{
    TKSPlaylist& p = skin.Playlist;
    SkinSetCaptionActive(skin, NamedPart<TKImage>(w, "imgCaptionBar"), p.CaptionBar, false);
    const char16_t* rows[][2] = {{u"Nightfall Avenue - Glass Harbour", u"4:12"},
                                 {u"Nightfall Avenue - Paper Satellites", u"3:47"},
                                 {u"Oda Lind - Weather Report", u"5:03"},
                                 {u"Oda Lind - Slow Lights", u"4:28"},
                                 {u"The Meridian Set - Overture", u"2:15"},
                                 {u"The Meridian Set - Lantern", u"6:41"},
                                 {u"Radio Kettle (stream)", u"--:--"},
                                 {u"Field recording 03", u"12:09"},
                                 {u"Ines Varga - Tidewater", u"3:58"},
                                 {u"Ines Varga - North of Here", u"4:44"},
                                 {u"Concert film (video)", u"48:20"}};
    // One icon index per row: the stream row uses 2, the video row uses 3, and all other rows use
    // 0.
    const int icons[] = {0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 3};
    // rows and icons are copied into the lambda, while p refers to the skin's playlist section, so
    // later paints still find them.
    NamedPart<TKPaintbox>(w, "imgPlaylist").OnPaint = [&p, rows, icons](TKPaintbox& box) {
        PaintBackgroundUnder(box, p.ResizeForm.Background);
        gdi::Canvas c = box.Canvas();
        const TKSPlaylistEditor& e = p.PlaylistEditor;
        c.font.name = e.FontName;
        c.font.size = e.FontSize;
        // The row height is the height of a sample text in the editor font.
        const int line = c.textHeight(u"Kolvarin");
        // Stops after 11 rows or before a row that would pass the box's bottom edge.
        for (int i = 0; i < 11 && (i + 1) * line <= box.height(); ++i) {
            const int y = i * line;
            // Row 3 is drawn selected and row 1 in the played colour, so the picture shows both
            // colour sets.
            const bool selected = i == 3;
            c.brush = {SkinBrushStyle(selected ? e.SelectedBgStyle : e.NormalBgStyle),
                       selected ? e.SelectedBgColor : e.NormalBgColor};
            c.pen = {SkinPenStyle(selected ? e.SelectedPenStyle : e.NormalPenStyle),
                     selected ? e.SelectedPenColor : e.NormalPenColor};
            c.rectangle({0, y, box.width(), y + line});
            c.font.color = i == 1 ? e.PlayedTextColor : selected ? e.SelectedTextColor : e.NormalTextColor;
            // The brush is cleared after the row's rectangle is filled, so the icon and texts
            // drawn next get no fill behind them.
            c.brush.style = gdi::BrushStyle::Clear;
            c.stretchDraw({0, y, line, y + line}, p.FileTypeIcons.Bitmaps[icons[i]]);
            std::u16string number;
            // to_string gives ASCII digits, which widen to char16_t one by one.
            for (char ch : std::to_string(i + 1))
                number += char16_t(ch);
            const int digit = c.textWidth(u"9");
            // Numbers below 10 move right by one digit width, so "9." and "10." end at the same x.
            const int numberX = line + 2 + (i + 1 < 10 ? digit : 0);
            c.textOut(numberX, y, number + u".");
            // The title starts past the icon and room for three digit widths.
            c.textOut(line + 4 + 3 * digit, y, rows[i][0]);
            // The duration is right-aligned 2 pixels from the box's right edge.
            c.textOut(box.width() - c.textWidth(rows[i][1]) - 2, y, rows[i][1]);
        }
    };
    NamedPart<TKPaintbox>(w, "imgStatusbar").OnPaint = [&p](TKPaintbox& box) {
        BlitBitmap(p.Statusbar.Background, box.Surface());
        gdi::Canvas c = box.Canvas();
        c.font.name = p.Statusbar.FontName;
        c.font.size = p.Statusbar.FontSize;
        c.font.color = p.Statusbar.FontColor;
        c.brush.style = gdi::BrushStyle::Clear;
        c.textOut(4, 1, u"Entries: 11   playing time: 1:41:53");
    };
    // Position 8 of 40 shows the thumb partway down, as in a longer list.
    p.Scrollbar.Max = 40;
    p.Scrollbar.Position = 8;
    p.Scrollbar.Shown = true;
    SkinUpdatePlaylistScrollThumb(skin, NamedPart<TKImage>(w, "imgScrollBar"), NamedPart<TKPaintbox>(w, "imgPlaylist"),
                                  p.Scrollbar);
}

void DemoMediaControls(TKGUI& skin, TKSkinnedMediaControls& w)
{
    TKSMediaControls& mc = skin.MediaControls;
    SkinSetCaptionActive(skin, NamedPart<TKImage>(w, "imgCaptionbar"), mc.CaptionBar, false);
    mc.SpeedSeekBar.Min = 1;
    mc.SpeedSeekBar.Max = 10;
    mc.SpeedSeekBar.Value = 4;
    SkinPlaceSeekBarThumb(skin, NamedPart<TKImage>(w, "imgSpeedBackground"), NamedPart<TKImage>(w, "imgSpeedBar"),
                          mc.SpeedSeekBar);
    // Ten band values out of 24, highest at the ends and lowest in the middle, for a curved
    // equalizer.
    const int bands[] = {17, 16, 14, 12, 11, 12, 14, 16, 17, 18};
    for (int i = 0; i < 10; ++i) {
        mc.Equalizer[i].Max = 24;
        mc.Equalizer[i].Value = bands[i];
        // Parts are named imgEQ0Background, imgEQ0Bar, and so on up to imgEQ9.
        const std::string band = "imgEQ" + std::to_string(i);
        SkinPlaceSeekBarThumb(skin, NamedPart<TKImage>(w, (band + "Background").c_str()),
                              NamedPart<TKImage>(w, (band + "Bar").c_str()), mc.Equalizer[i]);
    }
}

void DemoFullscreen(TKGUI& skin, TKSkinnedFullscreenControl& w)
{
    TKSVideoFullscreenControl& f = skin.VideoFullscreenControl;
    SkinPaintTime(skin, NamedPart<TKImage>(w, "imgTime"), f.Time, {0, 1, 2, 7, 0, 4}, false);
    f.Scrolllabel.Text = u"Concert film (video) - 1:27:04";
    SkinScrollLabelSetText(skin, f.Scrolllabel);
    SkinScrollLabelPaint(skin, NamedPart<TKPaintbox>(w, "imgScrolllabel"),
                         NamedPart<TKImage>(w, "imgScrollabelBackground"), f.ScrolllabelBackground, f.Scrolllabel);
    f.ProgressSeekBar.Max = 5220;
    f.ProgressSeekBar.Value = 1624;
    SkinPlaceSeekBarThumb(skin, NamedPart<TKImage>(w, "imgProgressSeekbarBackground"),
                          NamedPart<TKImage>(w, "imgProgressSeekbarBar"), f.ProgressSeekBar);
    f.VolumeSeekBar.Max = 100;
    f.VolumeSeekBar.Value = 72;
    SkinPlaceSeekBarThumb(skin, NamedPart<TKImage>(w, "imgVolumeSeekbarBackground"),
                          NamedPart<TKImage>(w, "imgVolumeSeekbarBar"), f.VolumeSeekBar);
}

} // namespace

int main(int argc, char** argv)
{
    // Wrong argument counts exit with 2 before any window is made; a skin that fails to load exits
    // with 1.
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [SKIN]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    const std::string folder = argv[1];
    // Only the default skin passes true as the third argument of LoadSkinByName.
    const std::string name = argc == 3 ? argv[2] : kDefaultSkinName;
    // User and application paths are both set to the detected application path.
    UserPath = ApplicationPath = DetectApplicationPath(DetectInstallPath());
    TKGUI& skin = GUI;
    InitGUI(skin);
    TZipHandler zip;
    if (LoadSkinByName(skin, name, name == kDefaultSkinName, zip) != kSkinLoaded) {
        std::fprintf(stderr, "skin %s: %s\n", name.c_str(), LastSkinError().c_str());
        return 1;
    }
    TKSkinnedMain main;
    TKSkinnedPlaylist playlist;
    TKSkinnedMediaControls controls;
    TKSkinnedVideo video;
    TKSkinnedFullscreenControl bar;
    // ApplySkin skins the set of windows, and the fullscreen bar is then skinned by its own
    // ApplySkin as well.
    const TKSkinWindows windows{&main, &playlist, &controls, &video, &bar};
    ApplySkin(windows);
    bar.ApplySkin();
    // The windows are shown before the demo states are set, so every grab has a visible window.
    for (QWidget* w : {static_cast<QWidget*>(&main), static_cast<QWidget*>(&playlist), static_cast<QWidget*>(&controls),
                       static_cast<QWidget*>(&video), static_cast<QWidget*>(&bar)})
        w->show();
    PlayingMain(skin, main, false);
    DemoPlaylist(skin, playlist);
    DemoMediaControls(skin, controls);
    DemoFullscreen(skin, bar);

    // These three shots are kept because the stacked picture below reuses them.
    const QImage mainShot = Shot(main), listShot = Shot(playlist), controlsShot = Shot(controls);
    Save(mainShot, folder, "main");
    Save(listShot, folder, "playlist");
    Save(controlsShot, folder, "mediacontrols");
    Save(Shot(video), folder, "video");
    Save(Shot(bar), folder, "fullscreencontrol");
    // The docked set as it starts: main, playlist and media controls stacked.
    QImage set(mainShot.width(), mainShot.height() + listShot.height() + controlsShot.height(), QImage::Format_ARGB32);
    // Transparent fill keeps any part not covered by a shot clear; the set takes the main window's
    // width, so anything wider is cut off.
    set.fill(Qt::transparent);
    {
        // The painter is closed at the end of the block, before the image is saved.
        QPainter p(&set);
        p.drawImage(0, 0, mainShot);
        p.drawImage(0, mainShot.height(), listShot);
        p.drawImage(0, mainShot.height() + listShot.height(), controlsShot);
    }
    Save(set, folder, "builtin-skin");
    // The pressed state is set only after the stacked picture, so builtin-skin shows the window
    // unpressed.
    PlayingMain(skin, main, true);
    Save(Shot(main), folder, "main-states");
    return 0;
}
