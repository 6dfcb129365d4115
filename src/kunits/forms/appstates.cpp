/*
 * Brings the skin record's elements and the player windows into line with the settings at three
 * moments: start-up, after a skin change, and shutdown. It also supplies display helpers that
 * several windows share: the open-dialog filter, time texts and digits, and the media-information
 * notices. SetApplicationState dispatches on a state word to ProgramStart, SkinChange or
 * ProgramEnd. The start and skin paths both reset or place element values and call ArrangeWindows,
 * which reads the settings into window visibility, positions, checkboxes and scroll modes. Other
 * windows relayout or repaint through hooks reached via AppStateHooks, and a hook left empty is
 * skipped.
 */
#include "forms/appstates.h"

#include <locale.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/settings/ksystemtypes.h"
#include "core/system/kglobals.h"
#include "core/system/kpaths.h"
#include "core/text/kfunctions.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "core/text/ktemplates.h"
#include "core/text/kwideformat.h"
#include "forms/mainform.h"
#include "forms/useractions.h"
#include "forms/videoform.h"
#include "skin/kdocking.h"
#include "skin/kskinelements.h"
#include "skin/kskinnedmediacontrols.h"
#include "skin/kskinnedplaylist.h"
#include "skin/kskinnedvideo.h"
#include "skin/spectrum_vis.h"
#include "video/dskitfiltergraph.h"

namespace kolvarin {

// One hook set shared by the whole process, built on first use; its callers skip members that were
// never set.
TKAppStateHooks& AppStateHooks()
{
    static TKAppStateHooks hooks;
    return hooks;
}

namespace {

// Texts of the language's NotifiyStatus section.
enum : int {
    txtNoStreams = 1,
    txtMuteActive = 2,
    txtNotPlayed = 4,
    txtNoVideoDecoder = 5,
    txtNoAudioDecoder = 6,
    txtNoSubtitleDecoder = 7,
    txtVideoStream = 8,
    txtAudioStream = 9,
    txtSubtitleStream = 10,
};

// Looks the text up by number in the notify section of the loaded language.
const std::u16string& NotifyText(int number) { return Language.Text(TLanguageSection::NotifiyStatus, number); }

// Runs a hook only when one is set, so callers need not test each hook themselves.
void Call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

// Seek bars and plain bars are separate record types, hence two overloads; both set min, max and
// value without clamping, so the value must already lie in range.
void SetRange(TKSSeekBar& bar, int64_t min, int64_t max, int64_t value)
{
    bar.Min = min;
    bar.Max = max;
    bar.Value = value;
}

void SetRange(TKSBar& bar, int64_t min, int64_t max, int64_t value)
{
    bar.Min = min;
    bar.Max = max;
    bar.Value = value;
}

// The media-controls window's speed slider and equalizer bands, placed for
// the record's values.
void PlaceMediaControls()
{
    // Placement needs both the media-controls window and a loaded skin, since thumbs are placed
    // against the skin's images; without either, nothing happens.
    auto* controls = PlayerWindowAs<TKSkinnedMediaControls>("frmMediaControls");
    if (!controls || !GUI.Loaded)
        return;
    TKSMediaControls& m = GUI.MediaControls;
    SkinPlaceSeekBarThumb(GUI, *controls->imgSpeedBackground, *controls->imgSpeedBar, m.SpeedSeekBar);
    // One thumb per equalizer band in the record; the window's image arrays use the same index, so
    // they must hold at least as many entries as m.Equalizer.
    for (size_t i = 0; i < m.Equalizer.size(); ++i)
        SkinPlaceSeekBarThumb(GUI, *controls->imgEQBackground[i], *controls->imgEQBar[i], m.Equalizer[i]);
}

// The place the settings give a window of that size, moved onto a screen
// when the user could not reach it there (a screen gone, a hand-edited
// position).
QPoint OnScreen(QPoint place, QSize size)
{
    // Each screen's available area (without the space the desktop reserves) goes to
    // BringOntoScreen, and only the top-left corner of its result is used.
    std::vector<TKWinRect> areas;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        const QRect area = screen->availableGeometry();
        areas.push_back({area.x(), area.y(), area.width(), area.height()});
    }
    const TKWinRect placed = BringOntoScreen({place.x(), place.y(), size.width(), size.height()}, areas);
    return {placed.Left, placed.Top};
}

// Seek, volume and balance elements placed for their values.
void PlaceMainBars()
{
    // Each transport panel repaints its own bars; balance exists only on the main window, so its
    // thumb is placed here directly.
    if (!frmMain || !GUI.Loaded)
        return;
    for (TKTransportPanel* panel : frmMain->Panels())
        panel->PaintBars();
    SkinPlaceSeekBarThumb(GUI, *frmMain->imgBalanceBackground, *frmMain->imgBalanceBar, GUI.Main.Balance);
}

// Step 2 of the start: every element at its start value.
void StartElementStates()
{
    TKSMain& m = GUI.Main;
    TKSVideoFullscreenControl& f = GUI.VideoFullscreenControl;
    const int64_t volume = Config ? Config->Volume : 0;
    // Ranges are progress 0–100 from 0, volume 0–10000 from the settings, balance 0–200 defaulting
    // to its midpoint 100, speed 1–10 defaulting to 4, and each equalizer band 0–24 at its
    // midpoint 12; without settings the volume starts at 0.
    SetRange(m.ProgressBar, 0, 100, 0);
    SetRange(m.ProgressSeekBar, 0, 100, 0);
    SetRange(f.ProgressBar, 0, 100, 0);
    SetRange(f.ProgressSeekBar, 0, 100, 0);
    SetRange(m.Volume, 0, 10000, volume);
    SetRange(m.VolumeSeekBar, 0, 10000, volume);
    SetRange(f.Volume, 0, 10000, volume);
    SetRange(f.VolumeSeekBar, 0, 10000, volume);
    SetRange(m.Balance, 0, 200, Config ? Config->Balance : 100);
    SetRange(GUI.MediaControls.SpeedSeekBar, 1, 10, Config ? Config->Speed : 4);
    for (TKSSeekBar& band : GUI.MediaControls.Equalizer)
        SetRange(band, 0, 24, 12);
    if (frmMain && GUI.Loaded) {
        // State 1 is the play button's normal image; SkinChange uses 3 while paused.
        m.PlayButton.State = 1;
        SkinShowButton(GUI, *frmMain->imgPlayButton, m.PlayButton);
        frmMain->imgStatus->SetPicture(m.StatusIconReady.Bitmap);
        frmMain->SetStatusText(StatusLanguageText(txtReady));
    }
    // Thumbs are placed only after every value is set, because placement reads the values.
    PlaceMainBars();
    PlaceMediaControls();
    // The playlist scrolls back to its top before the playlist and video windows are asked through
    // their hooks to lay out again.
    GUI.Playlist.Scrollbar.Position = 0;
    Call(AppStateHooks().PlaylistLayout);
    Call(AppStateHooks().VideoLayout);
}

// Step 8: the entry played last selected and in the middle of the view.
void RestoreLastPlayed()
{
    // Skips when remembering is off, when nothing was played (-1), or when the remembered index
    // lies past the playlist's end.
    if (!Config || !Config->LastPlayed.Remember || LastPlayedIndex == -1 || LastPlayedIndex >= PlaylistCount())
        return;
    // Afterwards only the last-played entry is selected; scrolling goes through the user-action
    // hook and is skipped when no view has set it.
    PlaylistDeselectAll();
    if (TKPlaylistEntry* entry = PlaylistGetItem(LastPlayedIndex))
        entry->Selected = true;
    if (UserActionHooks().ScrollPlaylistTo)
        UserActionHooks().ScrollPlaylistTo(LastPlayedIndex);
}

void RepaintLabelsAndTime(bool blankTime)
{
    if (!frmMain || !GUI.Loaded)
        return;
    // Setting the status text to its own value makes the label draw again with the current skin.
    frmMain->SetStatusText(frmMain->StatusText());
    // Passing -1 for all three values blanks all six digits (see TimeDigits).
    if (blankTime)
        ShowTimeDigits(-1, -1, -1, false);
}

// Order matters: debug visibility and the filter-graph log come first, then element states,
// cleared anchors and played marks, then ArrangeWindows places and shows the windows; only after
// that is the last-played entry selected and the playlist repainted.
void ProgramStart()
{
    const bool debug = Config && Config->DebugEnabled;
    if (frmMain)
        frmMain->Debug1->menuAction()->setVisible(debug);
    if (AppStateHooks().DebugEnabled)
        AppStateHooks().DebugEnabled(debug);
    // Takes effect with the graph's next activation, which every play does.
    if (video::TFilterGraph* graph = frmVideo ? frmVideo->FilterGraph() : nullptr)
        graph->SetLogFile(debug ? Utf8ToUtf16(UserPath + "dxlog.txt") : std::u16string());
    StartElementStates();
    // The value -1 in the two anchors and the item index means no range selection and no current
    // item.
    PlaylistAnchorFirst = -1;
    PlaylistAnchorSecond = -1;
    PlaylistItemIndex = -1;
    if (frmMain)
        frmMain->SetRecordChecked(false);
    PlaylistClearPlayed();
    ArrangeWindows();
    if (frmMain) {
        // The design's pipe-form filter is converted to Qt's form once here, so the dialog uses
        // the formats known at start-up.
        frmMain->AddFilesFilter = QtFileDialogFilter(OpenDialogFilter());
        frmMain->SetStatusText(StatusLanguageText(txtReady));
    }
    RepaintLabelsAndTime(true);
    // The update check runs at start-up only when the settings ask for it.
    if (Config && Config->AutoLiveUpdate && frmMain)
        frmMain->LiveUpdate1Click(true);
    RestoreLastPlayed();
    Call(AppStateHooks().PlaylistRepaint);
    if (PlaySystem)
        PlaySystem->SetBassBuffer();
}

void ProgramEnd()
{
    if (!Config)
        return;
    // The main window and the media-controls window store only their position; the playlist also
    // stores its size, because the user can resize it.
    if (frmMain)
        Config->MainPos = {frmMain->x(), frmMain->y()};
    if (QWidget* playlist = PlayerWindow("frmPlaylist")) {
        Config->PlaylistSize.Width = playlist->width();
        Config->PlaylistSize.Height = playlist->height();
        // Placed by its client area (setGeometry), so stored by it too.
        Config->PlaylistPos = {playlist->geometry().x(), playlist->geometry().y()};
    }
    if (QWidget* controls = PlayerWindow("frmMediaControls"))
        Config->MediaControlsPos = {controls->x(), controls->y()};
}

void SkinChange()
{
    if (frmMain && GUI.Loaded) {
        // The play button shows its pressed image while paused.
        GUI.Main.PlayButton.State = SysPaused ? 3 : 1;
        SkinShowButton(GUI, *frmMain->imgPlayButton, GUI.Main.PlayButton);
        frmMain->SetStatusText(StatusLanguageText(txtReady));
    }
    // The time display is kept while something plays or is paused; it is blanked only when idle.
    RepaintLabelsAndTime(!SysPlayed && !SysPaused);
    PlaceMainBars();
    PlaceMediaControls();
    // The windows stay where the user has them: the settings take their
    // places first (they hold those of the last end otherwise).
    ProgramEnd();
    ArrangeWindows();
    Call(AppStateHooks().PlaylistLayout);
    Call(AppStateHooks().PlaylistRepaint);
    Call(AppStateHooks().VideoLayout);
    // The analyzer record comes from the new skin, so the spectrum is configured again, with its
    // look still taken from the settings.
    if (frmMain && frmMain->Spectrum && Config) {
        const auto& s = Config->Spectrum;
        ConfigureSpectrum(*frmMain->Spectrum, GUI.Main.Analyzer, s.Type, s.PeaksFallOff, s.LinesFallOff, s.ShowPeaks,
                          s.Blur);
    }
}

} // namespace

void ShowStartStates()
{
    // ArrangeWindows is not called, so this early call shows and moves no window.
    StartElementStates();
    RepaintLabelsAndTime(true);
}

void SetApplicationState(const std::string& state)
{
    // Comparisons are exact and case-sensitive; any other word falls through without effect.
    if (state == "PROGRAMMSTART")
        ProgramStart();
    else if (state == "SKINCHANGE")
        SkinChange();
    else if (state == "PROGRAMEND")
        ProgramEnd();
}

void ArrangeWindows()
{
    // Nothing is arranged without settings.
    if (!Config)
        return;
    QWidget* playlist = PlayerWindow("frmPlaylist");
    QWidget* controls = PlayerWindow("frmMediaControls");
    if (frmMain) {
        TKSMain& m = GUI.Main;
        // Each row pairs a main-window image, its skin checkbox record and the setting it mirrors;
        // SetCheckbox applies them in order.
        const std::pair<TKImage*, std::pair<TKSCheckbox*, bool>> boxes[] = {
            {frmMain->imgPlaylistCheckbox, {&m.PlaylistCheckbox, Config->PlaylistVis}},
            {frmMain->imgEqualizerCheckbox, {&m.EqualizerCheckbox, Config->MediaConVis}},
            {frmMain->imgMuteCheckbox, {&m.MuteCheckbox, Config->Mute}},
            {frmMain->imgPlaymodeCheckbox, {&m.PlaymodeCheckbox, Config->PlayMode.Enabled}},
            {frmMain->imgAutofullscreenCheckbox, {&m.AutofullscreenCheckbox, Config->AutoFullscreen}},
            {frmMain->imgAutoVideoResizeCheckbox, {&m.AutoVideoResizeCheckbox, Config->AutoVideoResize}},
        };
        for (const auto& [control, box] : boxes)
            frmMain->SetCheckbox(*control, *box.first, box.second);
        // The main window keeps its current size and only moves, brought onto a screen.
        frmMain->move(OnScreen({Config->MainPos.X, Config->MainPos.Y}, frmMain->size()));
        frmMain->Main1->setChecked(Config->MainVis);
        frmMain->Mediacontrols1->setChecked(Config->MediaConVis);
        frmMain->Playlistwindow1->setChecked(Config->PlaylistVis);
        // The three window-toggle menu actions are enabled once their checks match the settings.
        for (QAction* a : {frmMain->Main1, frmMain->Mediacontrols1, frmMain->Playlistwindow1})
            a->setEnabled(true);
    }
    if (playlist) {
        // The skin's default playlist size is the minimum for both the constraint and the stored
        // size: a stored 200×150 against a default of 300×200 opens at 300×200. Negative defaults
        // are raised to 0 only for setMinimumSize.
        const TKSSize min = GUI.Playlist.ResizeForm.DefaultSize;
        playlist->setMinimumSize(std::max(min.Width, 0), std::max(min.Height, 0));
        const QSize size(std::max(Config->PlaylistSize.Width, min.Width),
                         std::max(Config->PlaylistSize.Height, min.Height));
        // The size is settled first, so OnScreen tests the rectangle the window will really have.
        playlist->setGeometry(QRect(OnScreen({Config->PlaylistPos.X, Config->PlaylistPos.Y}, size), size));
    }
    if (controls)
        controls->move(OnScreen({Config->MediaControlsPos.X, Config->MediaControlsPos.Y}, controls->size()));
    // Visibility is applied only after every window is placed, so no window appears at its old
    // place first.
    if (frmMain)
        frmMain->setVisible(Config->MainVis);
    if (playlist)
        playlist->setVisible(Config->PlaylistVis);
    if (controls)
        controls->setVisible(Config->MediaConVis);
    SetTrayMode();
    // The settings number the movement modes differently from the labels.
    static constexpr uint8_t kScrollModes[] = {smStatic, smLeft, smRight};
    // Values outside 0–2 leave both labels' modes as they were.
    const int prog = Config->SLMoveProg;
    if (prog >= 0 && prog <= 2) {
        GUI.Main.Scrolllabel.Mode = kScrollModes[prog];
        GUI.VideoFullscreenControl.Scrolllabel.Mode = kScrollModes[prog];
    }
    // Config->Equalizer is read with the record's band count, so it must hold at least that many
    // values.
    for (size_t i = 0; i < GUI.MediaControls.Equalizer.size(); ++i)
        GUI.MediaControls.Equalizer[i].Value = Config->Equalizer[i];
    PlaceMediaControls();
    // Alignment 0 hides the playlist status bar; any other value shows it.
    GUI.Playlist.Statusbar.Hidden = Config->SBTextAlign == 0;
    Call(AppStateHooks().PlaylistLayout);
}

// --- the open-dialog filter --------------------------------------------------------

namespace {

// Collects "*" plus the extension for every row of every format table of that type; repeats across
// tables are kept.
std::vector<std::u16string> ExtensionsOf(TSystemType type)
{
    std::vector<std::u16string> out;
    for (const TFormatTable& table : MediaFormatTables())
        if (table.Type == type)
            for (const TFormatRecord& row : table.Rows())
                out.push_back(u"*" + Utf8ToUtf16(row.Extension));
    return out;
}

// Joins with ";" and no leading separator: {"*.a", "*.b"} gives "*.a;*.b", and no patterns give no
// text.
std::u16string Joined(const std::vector<std::u16string>& patterns)
{
    std::u16string text;
    for (const std::u16string& p : patterns)
        text += (text.empty() ? u"" : u";") + p;
    return text;
}

} // namespace

// Names and pattern lists alternate, separated by "|", and each kind's name text starts with "|"
// to close the pair before it. The all-media list concatenates the five kinds, so an extension
// listed under two kinds appears twice there.
std::u16string OpenDialogFilter()
{
    const TSystemType all[] = {TSystemType::BassFile, TSystemType::DirectXVideo, TSystemType::DirectXAudio,
                               TSystemType::DVD, TSystemType::CDTrack};
    std::vector<std::u16string> every;
    for (TSystemType type : all)
        for (const std::u16string& p : ExtensionsOf(type))
            every.push_back(p);
    std::u16string filter = u"All media files|" + Joined(every);
    const std::pair<const char16_t*, TSystemType> kinds[] = {
        {u"|Audio streams|", TSystemType::BassFile},
        {u"|Music CD files|", TSystemType::CDTrack},
        {u"|DirectX Audio files|", TSystemType::DirectXAudio},
        {u"|DirectX Video files|", TSystemType::DirectXVideo},
        {u"|DVD files|", TSystemType::DVD},
    };
    for (const auto& [name, type] : kinds)
        filter += name + Joined(ExtensionsOf(type));
    return filter + u"|Playlist files|*.kpl;*.pls;*.m3u";
}

QString QtFileDialogFilter(const std::u16string& filter)
{
    const QStringList parts = QString::fromStdU16String(filter).split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        // File names here keep their letter case; offer both spellings.
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'))) {
            patterns << p.toLower();
            // Only patterns with letters get an upper-case copy; removeDuplicates then drops
            // repeats, such as an extension listed under two kinds.
            if (p.toUpper() != p.toLower())
                patterns << p.toUpper();
        }
        patterns.removeDuplicates();
        entries << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

// --- time texts and digits ---------------------------------------------------------

std::u16string FormatTime(int hours, int minutes, int seconds)
{
    // Each field prints at least two digits; larger numbers print in full.
    return WideFormat(u"%.2d:%.2d:%.2d", hours, minutes, seconds);
}

std::u16string SecondsToTimeText(int64_t s)
{
    // Hours do not wrap at 24: 90061 seconds gives 25:01:01.
    return WideFormat(u"%.2d:%.2d:%.2d", s / 3600, (s % 3600) / 60, (s % 3600) % 60);
}

std::array<int, 6> TimeDigits(int hours, int minutes, int seconds)
{
    std::array<int, 6> digits;
    // All six digits start at -1, so the blank result needs no further work.
    digits.fill(-1);
    if (hours == -1 || minutes == -1 || seconds == -1)
        return digits;
    const int values[3] = {hours, minutes, seconds};
    for (size_t i = 0; i < 3; ++i) {
        // Two digits per field come from the decimal text: 7 gives "7" and the digits 0,7; 45
        // gives 4,5; 123 is cut to "12" and gives 1,2.
        const std::string text = std::to_string(values[i]).substr(0, 2);
        digits[2 * i] = text.size() > 1 ? text[0] - '0' : 0;
        digits[2 * i + 1] = text.back() - '0';
    }
    return digits;
}

void ShowTimeDigits(int hours, int minutes, int seconds, bool negative)
{
    if (!frmMain || !GUI.Loaded)
        return;
    const std::array<int, 6> digits = TimeDigits(hours, minutes, seconds);
    // Every transport panel receives the same six digits and the same negative flag.
    for (TKTransportPanel* panel : frmMain->Panels())
        panel->ShowTime(digits, negative);
}

// --- media information ---------------------------------------------------------------

namespace {

// Numbers print with a decimal point on this thread while it lives, whatever
// the user's locale.
class TPointDecimals {
public:
    // Creates a "C" numeric locale and installs it for this thread only, keeping the previous one;
    // if creation fails, nothing changes and the destructor does nothing.
    TPointDecimals() : c_(newlocale(LC_NUMERIC_MASK, "C", nullptr)), kept_(c_ ? uselocale(c_) : nullptr) {}
    ~TPointDecimals()
    {
        if (!c_)
            return;
        // The previous locale is restored before the C one is freed, because a locale must not be
        // freed while it is in use.
        uselocale(kept_);
        freelocale(c_);
    }
    // A copy would free the same locale twice.
    TPointDecimals(const TPointDecimals&) = delete;
    TPointDecimals& operator=(const TPointDecimals&) = delete;

private:
    locale_t c_;
    locale_t kept_;
};

} // namespace

std::u16string BuildStreamInfoText(const std::vector<TKStreamInfo>& infos)
{
    // Held for the whole loop, so decimal numbers in the stream lines use a point.
    const TPointDecimals points;
    std::u16string text;
    for (const TKStreamInfo& info : infos) {
        const std::u16string codec = Utf8ToUtf16(info.Codec);
        std::u16string line;
        // Kinds 1, 2 and 3 fill the video, audio and subtitle templates with the codec and that
        // kind's own fields.
        if (info.Valid && info.Kind == 1) {
            line = WideFormat(NotifyText(txtVideoStream), codec, info.Width, info.Height, info.BitDepth);
        } else if (info.Valid && info.Kind == 2) {
            line = WideFormat(NotifyText(txtAudioStream), codec, info.Channels, info.BitrateKbps, info.SampleRateKHz);
        } else if (info.Valid && info.Kind == 3) {
            line = WideFormat(NotifyText(txtSubtitleStream), codec, Utf8ToUtf16(info.Language), info.TrackName);
        } else if (!info.Valid && !info.MissingDecoders.empty()) {
            const TKMissingDecoder& missing = info.MissingDecoders.front();
            const int number = missing.Kind == 1   ? txtNoVideoDecoder
                               : missing.Kind == 2 ? txtNoAudioDecoder
                               : missing.Kind == 3 ? txtNoSubtitleDecoder
                                                   : 0;
            if (number != 0)
                line = WideFormat(NotifyText(number), Utf8ToUtf16(missing.Format));
        }
        // Lines end with CR LF; a stream that yields no line adds nothing.
        if (!line.empty())
            text += line + u"\r\n";
    }
    return text;
}

namespace {

// Trims the template, then replaces every occurrence of each key in turn. The search resumes after
// the inserted value, so a value that contains its own key is not expanded again. The file name is
// the part after the last "/" or "\"; with neither, npos + 1 wraps to 0 and the whole name is
// used.
std::u16string FilledTemplate(const std::u16string& text, const TKPlaylistEntry& entry, const std::u16string& streams)
{
    std::u16string out = TrimWide(text);
    const std::u16string name = entry.FileName.substr(entry.FileName.find_last_of(u"/\\") + 1);
    const std::pair<std::u16string, std::u16string> fields[] = {
        {u"%FILENAME%", name},
        {u"%CAPTION%", entry.Caption},
        {u"%TIME%", Utf8ToUtf16(entry.Time)},
        {u"%STREAMINFOS%", streams},
    };
    for (const auto& [key, value] : fields)
        for (size_t at = out.find(key); at != std::u16string::npos; at = out.find(key, at + value.size()))
            out.replace(at, key.size(), value);
    return out;
}

} // namespace

void ShowMediaInfo(const std::vector<TKStreamInfo>& infos, const TKPlaylistEntry& entry)
{
    if (!Config)
        return;
    std::u16string streams = BuildStreamInfoText(infos);
    // With no stream lines, the notices still carry text: the no-streams message.
    if (streams.empty())
        streams = NotifyText(txtNoStreams);
    // selected counts the usable streams; it decides which notices appear and which balloon icon
    // is shown.
    size_t selected = 0;
    for (const TKStreamInfo& info : infos)
        selected += info.Valid ? 1 : 0;
    const auto& n = Config->Notifications;
    // The balloon appears only when at least one stream is usable: icon 1 when all are, 2 when
    // some are not. The mute notice comes first when muted.
    if (n.ShowMediaInfoBalloon && selected > 0 && frmMain) {
        std::u16string text = Config->Mute ? NotifyText(txtMuteActive) + u"\r\n" : std::u16string();
        text += FilledTemplate(BalloonTemplate ? BalloonTemplate->Text : DefaultBalloonTemplate, entry, streams);
        frmMain->KTrayIcon1.ShowBalloonHint(u"Kolvarin Media Player", text, selected == infos.size() ? 1 : 2, 10);
    }
    // The on-screen text appears whenever it is enabled, even with no usable stream, and the OSD
    // timer is started with 10000.
    if (n.ShowMediaInfoOSD) {
        ShowOSD(FilledTemplate(OSDTemplate ? OSDTemplate->Text : DefaultOSDTemplate, entry, streams));
        StartOSDTimer(10000);
    }
    // The problem balloon (icon 3) appears only when no stream is usable; it names the file by the
    // last part of its path and lists the stream lines or the no-streams text.
    if (n.ShowBalloonOnProblems && selected == 0 && frmMain) {
        const std::u16string name = entry.FileName.substr(entry.FileName.find_last_of(u"/\\") + 1);
        frmMain->KTrayIcon1.ShowBalloonHint(
            u"Kolvarin Media Player", WideFormat(NotifyText(txtNotPlayed), name) + u"\r\n" + streams + u"\r\n", 3, 10);
    }
}

} // namespace kolvarin
