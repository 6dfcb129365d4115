/*
 * Sets the player's windows and skin elements into their states at start, after a skin change and
 * at the end, and builds the texts these windows show: the open-dialog filter, time texts and
 * digits, and media information for the tray balloon and the OSD. SetApplicationState picks
 * ProgramStart, SkinChange or ProgramEnd by a state string. SkinChange runs ProgramEnd first so
 * the settings hold the current window places, then ArrangeWindows reads them back. The functions
 * share the global Config (checked for null before use), the GUI skin elements, the playlist
 * globals and the SysPlayed/SysPaused flags. BuildStreamInfoText and ShowMediaInfo take their
 * wording from the NotifiyStatus texts.
 */
#include "forms/allwindows/appstates.h"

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
#include "forms/commands/commands.h"
#include "forms/commands/useractions.h"
#include "forms/main/mainform.h"
#include "forms/mediacontrols/mediacontrolsform.h"
#include "forms/nowplaying/nowplayingform.h"
#include "forms/playlist/playlistform.h"
#include "forms/video/videoform.h"
#include "skin/kdocking.h"
#include "skin/kskinelements.h"
#include "skin/kskinnedmediacontrols.h"
#include "skin/kskinnedplaylist.h"
#include "skin/kskinnedvideo.h"
#include "skin/spectrum_vis.h"

namespace kolvarin {

namespace {

// Texts of the language's NotifiyStatus section.
enum : int {
    // Each number picks a text by its number in the section. The video and audio stream texts take
    // their arguments in the order BuildStreamInfoText passes them.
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

// The settings number the movement modes differently from the labels.
constexpr uint8_t kScrollModes[] = {smStatic, smLeft, smRight};

// StreamLine takes its format by value, so the text this returns is copied before it gets edited.
const std::u16string& NotifyText(int number) { return Language.Text(TLanguageSection::NotifiyStatus, number); }

// Both overloads set the bounds before the value; they differ only in the bar type.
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

// The place the settings give a window of that size, moved onto a screen
// when the user could not reach it there (a screen gone, a hand-edited
// position).
QPoint OnScreen(QPoint place, QSize size)
{
    // availableGeometry leaves out areas the system reserves, such as a task bar, so a window is
    // not put under one. The result depends on BringOntoScreen, which gets every screen's area.
    std::vector<TKWinRect> areas;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        const QRect area = screen->availableGeometry();
        areas.push_back({area.x(), area.y(), area.width(), area.height()});
    }
    const TKWinRect placed = BringOntoScreen({place.x(), place.y(), size.width(), size.height()}, areas);
    return {placed.Left, placed.Top};
}

// Seek, volume, balance, speed and equalizer elements placed for their values.
void PlaceBars(const TKPlayerWindows& w)
{
    // Without a loaded skin nothing is placed, but the values the callers wrote into GUI remain.
    if (!GUI.Loaded)
        return;
    w.Main.PlaceBars();
    w.MediaControls.PlaceSliders();
}

// Step 2 of the start: every element at its start value.
void StartElementStates(const TKPlayerWindows& w)
{
    TKSMain& m = GUI.Main;
    TKSVideoFullscreenControl& f = GUI.VideoFullscreenControl;
    const int64_t volume = Config ? Config->Volume : 0;
    SetRange(m.ProgressBar, 0, 100, 0);
    SetRange(m.ProgressSeekBar, 0, 100, 0);
    SetRange(f.ProgressBar, 0, 100, 0);
    SetRange(f.ProgressSeekBar, 0, 100, 0);
    // All four volume elements of the main window and the fullscreen control share the 0 to 10000
    // range and one value, so they agree. With no settings the volume starts at 0.
    SetRange(m.Volume, 0, 10000, volume);
    SetRange(m.VolumeSeekBar, 0, 10000, volume);
    SetRange(f.Volume, 0, 10000, volume);
    SetRange(f.VolumeSeekBar, 0, 10000, volume);
    // Balance runs 0 to 200 with 100 in the middle, and speed runs 1 to 10 starting at 4, when
    // there are no settings.
    SetRange(m.Balance, 0, 200, Config ? Config->Balance : 100);
    SetRange(GUI.MediaControls.SpeedSeekBar, 1, 10, Config ? Config->Speed : 4);
    // Every band starts at 12, the middle of 0 to 24. ArrangeWindows later overwrites these values
    // from the settings.
    for (TKSSeekBar& band : GUI.MediaControls.Equalizer)
        SetRange(band, 0, 24, 12);
    if (GUI.Loaded) {
        w.Main.ShowPlayButtonPressed(false);
        w.Main.SetStatusIcon(TKStatusIcon::Ready);
        w.Main.SetStatusText(StatusLanguageText(txtReady));
    }
    PlaceBars(w);
    // The playlist scrolls to the top before FormResize, so the layout is computed from position
    // 0.
    GUI.Playlist.Scrollbar.Position = 0;
    w.Playlist.FormResize();
    w.Video.FormResize();
}

// Step 8: the entry played last selected and in the middle of the view.
void RestoreLastPlayed(TfrmPlaylist& playlist)
{
    // Returns unless remembering is on and the index names an existing entry. -1 means no entry
    // was played.
    if (!Config || !Config->LastPlayed.Remember || LastPlayedIndex == -1 || LastPlayedIndex >= PlaylistCount())
        return;
    // All other entries are deselected first, so that afterwards only the last-played entry is
    // selected.
    PlaylistDeselectAll();
    if (TKPlaylistEntry* entry = PlaylistGetItem(LastPlayedIndex))
        entry->Selected = true;
    playlist.ScrollToIndex(LastPlayedIndex);
}

void RepaintLabelsAndTime(TfrmMain& main, bool blankTime)
{
    if (!GUI.Loaded)
        return;
    // Setting the status text to itself repaints it with the current skin.
    main.SetStatusText(main.StatusText());
    if (blankTime)
        main.ShowTime(-1, -1, -1, false);
}

void ProgramStart(const TKPlayerWindows& w)
{
    const bool debug = Config && Config->DebugEnabled;
    // The debug submenu, the playlist's debug items and graph logging all follow one setting. With
    // no Config they stay off.
    w.Main.Submenu("Debug1")->menuAction()->setVisible(debug);
    w.Playlist.SetDebugItemsVisible(debug);
    w.Video.Controller().LogGraph(debug);
    StartElementStates(w);
    // Both anchors and the item index are reset before RestoreLastPlayed and RefreshPlaylist run
    // further down.
    PlaylistAnchorFirst = -1;
    PlaylistAnchorSecond = -1;
    PlaylistItemIndex = -1;
    w.Main.SetRecordChecked(false);
    PlaylistClearPlayed();
    // The windows get their places and sizes before the last-played entry is scrolled into view
    // below.
    ArrangeWindows(w);
    // The filter is built again from the format tables at every start and turned into Qt's syntax.
    w.Main.SetAddFilesFilter(QtFileDialogFilter(OpenDialogFilter()));
    w.Main.SetStatusText(StatusLanguageText(txtReady));
    RepaintLabelsAndTime(w.Main, true);
    if (Config && Config->AutoLiveUpdate)
        w.Main.LiveUpdate1Click(true);
    RestoreLastPlayed(w.Playlist);
    w.Playlist.RefreshPlaylist();
    // PlaySystem can be null here; the buffer is then left untouched.
    if (PlaySystem)
        PlaySystem->SetBassBuffer();
}

void ProgramEnd(const TKPlayerWindows& w)
{
    // Without settings nothing is stored, so the places from the last end remain.
    if (!Config)
        return;
    Config->MainPos = {w.Main.x(), w.Main.y()};
    Config->PlaylistSize.Width = w.Playlist.width();
    Config->PlaylistSize.Height = w.Playlist.height();
    // Placed by its client area (setGeometry), so stored by it too.
    Config->PlaylistPos = {w.Playlist.geometry().x(), w.Playlist.geometry().y()};
    Config->MediaControlsPos = {w.MediaControls.x(), w.MediaControls.y()};
    // Without a NowPlaying window, its stored place and size keep their earlier values.
    if (w.NowPlaying) {
        Config->NowPlayingPos = {w.NowPlaying->x(), w.NowPlaying->y()};
        Config->NowPlayingSize.Width = w.NowPlaying->width();
        Config->NowPlayingSize.Height = w.NowPlaying->height();
    }
}

void SkinChange(const TKPlayerWindows& w)
{
    if (GUI.Loaded) {
        // The play button shows its pressed image while paused.
        w.Main.ShowPlayButtonPressed(SysPaused);
        w.Main.SetStatusText(StatusLanguageText(txtReady));
    }
    // The time is blanked only when nothing is playing or paused. Otherwise the running time stays
    // shown.
    RepaintLabelsAndTime(w.Main, !SysPlayed && !SysPaused);
    PlaceBars(w);
    if (w.NowPlaying)
        w.NowPlaying->ApplySkin();
    // The windows stay where the user has them: the settings take their
    // places first (they hold those of the last end otherwise).
    ProgramEnd(w);
    ArrangeWindows(w);
    w.Playlist.FormResize();
    w.Playlist.RefreshPlaylist();
    w.Video.FormResize();
    // The spectrum is set up again against the new skin's Analyzer element, using the stored
    // spectrum settings.
    if (w.Main.Spectrum() && Config) {
        const auto& s = Config->Spectrum;
        ConfigureSpectrum(*w.Main.Spectrum(), GUI.Main.Analyzer, s.Type, s.PeaksFallOff, s.LinesFallOff, s.ShowPeaks,
                          s.Blur);
    }
}

} // namespace

// Resets the elements and blanks the time, without ProgramStart's window arrangement or playlist
// reset.
void ShowStartStates(const TKPlayerWindows& windows)
{
    StartElementStates(windows);
    RepaintLabelsAndTime(windows.Main, true);
}

void SetApplicationState(const TKPlayerWindows& windows, const std::string& state)
{
    // The strings must match exactly, including the spelling of PROGRAMMSTART. Any other string
    // does nothing.
    if (state == "PROGRAMMSTART")
        ProgramStart(windows);
    else if (state == "SKINCHANGE")
        SkinChange(windows);
    else if (state == "PROGRAMEND")
        ProgramEnd(windows);
}

void ApplyScrollSetting(TKSScrollLabel& label)
{
    const int prog = Config ? Config->SLMoveProg : 0;
    // Only 1 and 2 pick a moving mode; every other value, and a missing Config, falls back to
    // index 0. For example, SLMoveProg 5 gives smStatic.
    label.Mode = kScrollModes[prog == 1 || prog == 2 ? prog : 0];
    if (label.Mode == smStatic) {
        // A static label is drawn from x 0 to one past its text width.
        label.X1 = 0;
        label.X2 = label.TextWidth + 1;
    }
}

void ArrangeWindows(const TKPlayerWindows& w)
{
    if (!Config)
        return;
    TfrmMain& main = w.Main;
    main.ShowCheckboxes();
    main.move(OnScreen({Config->MainPos.X, Config->MainPos.Y}, main.size()));
    const std::pair<TKCommand, bool> windows[] = {
        {TKCommand::ToggleMainWindow, Config->MainVis},
        {TKCommand::ToggleMediaControls, Config->MediaConVis},
        {TKCommand::TogglePlaylistWindow, Config->PlaylistVis},
        {TKCommand::ToggleNowPlaying, Config->NowPlayingVis},
    };
    // A window's menu action is checked when the settings show that window, and is enabled either
    // way. Commands without an action are skipped.
    for (const auto& [command, visible] : windows)
        if (QAction* item = Action(command)) {
            item->setChecked(visible);
            item->setEnabled(true);
        }
    const TKSSize min = GUI.Playlist.ResizeForm.DefaultSize;
    // The skin's default size is the smallest size allowed; a negative value counts as 0.
    w.Playlist.setMinimumSize(std::max(min.Width, 0), std::max(min.Height, 0));
    // A stored size below the skin default grows to it. For example, a stored 200×100 with a
    // default of 275×116 gives 275×116.
    const QSize size(std::max(Config->PlaylistSize.Width, min.Width),
                     std::max(Config->PlaylistSize.Height, min.Height));
    // setGeometry places the client area, which matches what ProgramEnd stores.
    w.Playlist.setGeometry(QRect(OnScreen({Config->PlaylistPos.X, Config->PlaylistPos.Y}, size), size));
    w.MediaControls.move(OnScreen({Config->MediaControlsPos.X, Config->MediaControlsPos.Y}, w.MediaControls.size()));
    main.setVisible(Config->MainVis);
    w.Playlist.setVisible(Config->PlaylistVis);
    w.MediaControls.setVisible(Config->MediaConVis);
    if (TfrmNowPlaying* nowPlaying = w.NowPlaying) {
        // The NowPlaying window is never restored smaller than its own minimum size.
        const QSize shown(std::max(Config->NowPlayingSize.Width, nowPlaying->minimumWidth()),
                          std::max(Config->NowPlayingSize.Height, nowPlaying->minimumHeight()));
        nowPlaying->setGeometry(QRect(OnScreen({Config->NowPlayingPos.X, Config->NowPlayingPos.Y}, shown), shown));
        nowPlaying->setVisible(Config->NowPlayingVis);
    }
    main.SetTrayMode();
    const int prog = Config->SLMoveProg;
    // Values outside 0 to 2 leave both labels in their current mode. ApplyScrollSetting instead
    // falls back to static.
    if (prog >= 0 && prog <= 2) {
        GUI.Main.Scrolllabel.Mode = kScrollModes[prog];
        GUI.VideoFullscreenControl.Scrolllabel.Mode = kScrollModes[prog];
    }
    // Band values come from the settings by the same index, replacing the 12 set by
    // StartElementStates.
    for (size_t i = 0; i < GUI.MediaControls.Equalizer.size(); ++i)
        GUI.MediaControls.Equalizer[i].Value = Config->Equalizer[i];
    if (GUI.Loaded)
        w.MediaControls.PlaceSliders();
    // A status-bar alignment of 0 hides the playlist's status bar.
    GUI.Playlist.Statusbar.Hidden = Config->SBTextAlign == 0;
    w.Playlist.FormResize();
}

// --- the open-dialog filter --------------------------------------------------------

namespace {

std::vector<std::u16string> ExtensionsOf(TSystemType type)
{
    std::vector<std::u16string> out;
    for (const TFormatTable& table : MediaFormatTables())
        if (table.Type == type)
            for (const TFormatRecord& row : table.Rows()) {
                std::u16string& pattern = out.emplace_back(u"*");
                pattern += Utf8ToUtf16(row.Extension);
            }
    return out;
}

std::u16string Joined(const std::vector<std::u16string>& patterns)
{
    std::u16string text;
    for (const std::u16string& p : patterns)
        text += (text.empty() ? u"" : u";") + p;
    return text;
}

} // namespace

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
    return filter + u"|Playlist files|*.kpl;*.pls;*.m3u;*.cue";
}

QString QtFileDialogFilter(const std::u16string& filter)
{
    // Parts at even positions are names and the part after each is its patterns. A lone trailing
    // name is dropped.
    const QStringList parts = QString::fromStdU16String(filter).split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        // File names here keep their letter case; offer both spellings.
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'))) {
            patterns << p.toLower();
            // Patterns without letters add only one spelling. For example, "*.Kpl" gives "*.kpl
            // *.KPL", and removeDuplicates removes the repeats that the "All media files" entry
            // collects across types.
            if (p.toUpper() != p.toLower())
                patterns << p.toUpper();
        }
        patterns.removeDuplicates();
        // An entry looks like "Audio streams (*.x *.X)". Entries are joined with ";;", Qt's filter
        // separator.
        entries << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

// --- time texts and digits ---------------------------------------------------------

std::u16string FormatTime(int hours, int minutes, int seconds)
{
    // Each field gets at least two digits: 1, 2, 3 gives "01:02:03".
    return WideFormat(u"%.2d:%.2d:%.2d", hours, minutes, seconds);
}

std::u16string SecondsToTimeText(int64_t s)
{
    // For example, 3725 seconds gives 1 hour, 125/60 = 2 minutes and 5 seconds, so "01:02:05".
    // Hours are not capped: 360000 gives "100:00:00".
    return WideFormat(u"%.2d:%.2d:%.2d", s / 3600, (s % 3600) / 60, (s % 3600) % 60);
}

std::array<int, 6> TimeDigits(int hours, int minutes, int seconds)
{
    std::array<int, 6> digits;
    // Any -1 field makes all six digits -1, which means a blank time.
    digits.fill(-1);
    if (hours == -1 || minutes == -1 || seconds == -1)
        return digits;
    const int values[3] = {hours, minutes, seconds};
    for (size_t i = 0; i < 3; ++i) {
        // Only the first two characters of each field count. 7 gives digits 0 and 7, 45 gives 4
        // and 5, and 123 gives 1 and 2.
        const std::string text = std::to_string(values[i]).substr(0, 2);
        digits[2 * i] = text.size() > 1 ? text[0] - '0' : 0;
        digits[2 * i + 1] = text.back() - '0';
    }
    return digits;
}

// --- media information ---------------------------------------------------------------

namespace {

// Numbers print with a decimal point on this thread while it lives, whatever
// the user's locale.
class TPointDecimals {
public:
    // The C locale is applied only to numbers on this thread. uselocale returns the locale in
    // force before, and the destructor puts it back. If newlocale fails, nothing is changed.
    TPointDecimals() : c_(newlocale(LC_NUMERIC_MASK, "C", nullptr)), kept_(c_ ? uselocale(c_) : nullptr) {}
    ~TPointDecimals()
    {
        if (!c_)
            return;
        uselocale(kept_);
        freelocale(c_);
    }
    TPointDecimals(const TPointDecimals&) = delete;
    TPointDecimals& operator=(const TPointDecimals&) = delete;

private:
    // c_ must stay declared before kept_, because kept_'s initializer reads c_ and members are
    // initialized in declaration order.
    locale_t c_;
    locale_t kept_;
};

// A line of the Part's text with its numbers; a number the description
// does not give (0: a disc's sound, a stream, a container that stores no bit
// rate) shows as "-": its conversion becomes a text's.
std::u16string StreamLine(std::u16string format, std::initializer_list<WideFormatArg> args)
{
    // Conversions in the format are paired with the arguments in order. A conversion ends at the
    // first of "sdiuxXcf" after the "%", so "%.2f" is covered.
    std::vector<WideFormatArg> shown(args);
    size_t at = 0;
    for (WideFormatArg& arg : shown) {
        at = format.find(u'%', at);
        // "%%" is a literal percent sign, not a conversion, so the search skips past it.
        while (at != std::u16string::npos && at + 1 < format.size() && format[at + 1] == u'%')
            at = format.find(u'%', at + 2);
        if (at == std::u16string::npos)
            break;
        const size_t end = format.find_first_of(u"sdiuxXcf", at + 1);
        if (end == std::u16string::npos)
            break;
        // A real that is not above 0 (including NaN) or a signed value of 0 or less counts as
        // unknown. Other argument types are never replaced.
        const bool unknown = (arg.type() == WideFormatArg::Type::Real && !(arg.asReal() > 0)) ||
                             (arg.type() == WideFormatArg::Type::Signed && arg.asSigned() <= 0);
        if (unknown) {
            format.replace(at, end + 1 - at, u"%s");
            arg = WideFormatArg(u"-");
            // Moves past the "%s" just written. For example, "%dx%d, %d bit" with 1920, 1080, 0
            // gives "1920x1080, - bit".
            at += 2;
        } else {
            at = end + 1;
        }
    }
    return WideFormatList(format, std::span<const WideFormatArg>(shown));
}

} // namespace

std::u16string BuildStreamInfoText(const std::vector<TKStreamInfo>& infos)
{
    // Kept alive for the whole loop, so every "%f" in the lines prints with a point.
    const TPointDecimals points;
    std::u16string text;
    for (const TKStreamInfo& info : infos) {
        const std::u16string codec = Utf8ToUtf16(info.Codec);
        std::u16string line;
        // Kind 1 is video, 2 audio and 3 subtitle. A subtitle line is formatted directly, so none
        // of its values become "-".
        if (info.Valid && info.Kind == 1) {
            line = StreamLine(NotifyText(txtVideoStream), {codec, info.Width, info.Height, info.BitDepth});
        } else if (info.Valid && info.Kind == 2) {
            line = StreamLine(NotifyText(txtAudioStream), {codec, info.Channels, info.BitrateKbps, info.SampleRateKHz});
        } else if (info.Valid && info.Kind == 3) {
            line = WideFormat(NotifyText(txtSubtitleStream), codec, Utf8ToUtf16(info.Language), info.TrackName);
        } else if (!info.Valid && !info.MissingDecoders.empty()) {
            // Only the first missing decoder is reported. A kind outside 1 to 3 adds no line.
            const TKMissingDecoder& missing = info.MissingDecoders.front();
            const int number = missing.Kind == 1   ? txtNoVideoDecoder
                               : missing.Kind == 2 ? txtNoAudioDecoder
                               : missing.Kind == 3 ? txtNoSubtitleDecoder
                                                   : 0;
            if (number != 0)
                line = WideFormat(NotifyText(number), Utf8ToUtf16(missing.Format));
        }
        if (!line.empty())
            text += line + u"\r\n";
    }
    return text;
}

namespace {

std::u16string FilledTemplate(const std::u16string& text, const TKPlaylistEntry& entry, const std::u16string& streams)
{
    std::u16string out = TrimWide(text);
    // If there is no slash or backslash, npos+1 wraps to 0 and the whole name is used.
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

void ShowMediaInfo(TfrmMain& main, const std::vector<TKStreamInfo>& infos, const TKPlaylistEntry& entry,
                   bool streamFailed)
{
    if (!Config)
        return;
    std::u16string streams = BuildStreamInfoText(infos);
    // With no stream lines at all, the no-streams text takes their place in the templates and the
    // problem balloon.
    if (streams.empty())
        streams = NotifyText(txtNoStreams);
    size_t selected = 0;
    for (const TKStreamInfo& info : infos)
        selected += info.Valid ? 1 : 0;
    const auto& n = Config->Notifications;
    // The info balloon needs at least one valid stream. It uses kind 1 when every stream is valid
    // and 2 when only some are, and it starts with the mute note when muting is on.
    if (n.ShowMediaInfoBalloon && selected > 0) {
        std::u16string text = Config->Mute ? NotifyText(txtMuteActive) + u"\r\n" : std::u16string();
        text += FilledTemplate(BalloonTemplate ? BalloonTemplate->Text : DefaultBalloonTemplate, entry, streams);
        main.TrayIcon().ShowBalloonHint(u"Kolvarin Media Player", text, selected == infos.size() ? 1 : 2, 10);
    }
    if (n.ShowMediaInfoOSD) {
        ShowOSD(FilledTemplate(OSDTemplate ? OSDTemplate->Text : DefaultOSDTemplate, entry, streams));
        StartOSDTimer(10000);
    }
    // The problem balloon appears when no stream is valid, including an empty list, or when the
    // caller reports a failed stream.
    if (n.ShowBalloonOnProblems && (selected == 0 || streamFailed)) {
        const std::u16string name = entry.FileName.substr(entry.FileName.find_last_of(u"/\\") + 1);
        main.TrayIcon().ShowBalloonHint(
            u"Kolvarin Media Player", WideFormat(NotifyText(txtNotPlayed), name) + u"\r\n" + streams + u"\r\n", 3, 10);
    }
}

} // namespace kolvarin
