/*
 * Turns the media-controls window's speed slider and equalizer band sliders into commands, and
 * those commands into calls on the play system. A drag on a slider runs a command through
 * RunCommand. The handler the constructor registered for it, SetSpeed or SetBand, moves the thumb
 * in the skin record if needed, passes the values to the play system from Sys() and shows status
 * text. A preset loaded from the menu or from a file dialog comes back through ShowSystemBands,
 * which copies the play system's bands into the skin record and places the sliders again. A show
 * or hide that is not spontaneous writes the visibility setting and calls OnShowHide.
 */
#include "forms/mediacontrols/mediacontrolsform.h"

#include <QFileInfo>
#include <QMenu>
#include <QShowEvent>

#include "core/settings/kconfig.h"
#include "core/system/kfiles.h"
#include "core/system/kglobals.h"
#include "core/system/kpaths.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "forms/commands/commands.h"
#include "forms/commands/menutable.h"
#include "forms/commands/useractions.h"
#include "forms/video/videoform.h"
#include "playback/kequalizer.h"
#include "playback/ksystem.h"
#include "shell/dialogs.h"
#include "skin/kskinelements.h"

namespace kolvarin {

namespace {

constexpr int kOSDMilliseconds = 2000;

// True only between the application's start-up and its kill; FormShowHide checks it so that a show
// or hide during start-up or shutdown leaves the setting alone.
bool Running() { return AppInitialized && !AppKilled; }

std::u16string SpeedText(int64_t value)
{
    // Steps 1..10 are 25 % each, so 4 shows 100 % and 10 shows 250 %; any value outside 1..10
    // shows 0 %.
    const int percent = value >= 1 && value <= 10 ? static_cast<int>(value) * 25 : 0;
    return Language.Format(TLanguageSection::Status, 9, percent, u"%");
}

// The window's popup menu (popmMediaControls); the presets submenu is
// filled when it opens.
constexpr TKMenuItem kMediaControlsMenu[] = {
    MenuItem("DefaultPreset1", nullptr, u"Reset Equalizer", TKCommand::DefaultPreset),
    MenuItem("LoadPreset1", nullptr, u"Load Equalizer...", TKCommand::LoadPreset),
    MenuItem("SavePreset1", nullptr, u"Save Equalizer...", TKCommand::SavePreset),
    Separator(nullptr),
    Submenu("Presets1", nullptr, u"Equalizer profile"),
};

} // namespace

TfrmMediaControls::TfrmMediaControls(TKGUI& skin) : TKSkinnedMediaControls(skin)
{
    RegisterPlayerWindow(*this, TKWindowKind::MediaControlsWindow);
    // Items are found by the names in kMediaControlsMenu, so a name changed there must also change
    // in the lookups below.
    const TKMenu menu = BuildMenu(*popmMediaControls, *this, kMediaControlsMenu);
    Commands().Handle(TKCommand::DefaultPreset, this, &TfrmMediaControls::DefaultPreset1Click);
    Commands().Handle(TKCommand::LoadPreset, this, &TfrmMediaControls::LoadPreset1Click);
    Commands().Handle(TKCommand::SavePreset, this, &TfrmMediaControls::SavePreset1Click);
    Commands().Handle(TKCommand::Speed, this, &TfrmMediaControls::SetSpeed);
    // One command per band, so the loop below gives every band its own handler, which captures the
    // band's index.
    static_assert(kEqualizerBandCommands == EqualizerBandCount);
    for (int band = 0; band < EqualizerBandCount; ++band)
        Commands().Handle(EqualizerBandCommand(band), this, [this, band](int value) { SetBand(band, value); });
    DefaultPreset1 = menu.Item("DefaultPreset1");
    LoadPreset1 = menu.Item("LoadPreset1");
    SavePreset1 = menu.Item("SavePreset1");
    Presets1 = menu.Submenu("Presets1");
    // The submenu is rebuilt each time the popup opens, so preset files added to the folder appear
    // without a restart.
    QObject::connect(popmMediaControls, &QMenu::aboutToShow, popmMediaControls, [this] { BuildPresetMenu(); });

    // The background carries this window's menu, the caption the main one
    // (OpenOnCaption).
    imgForm->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click point is local to imgForm and is mapped to screen coordinates for the popup.
    QObject::connect(imgForm, &QWidget::customContextMenuRequested, imgForm,
                     [this](const QPoint& at) { popmMediaControls->popup(imgForm->mapToGlobal(at)); });
    // Nothing is connected here; until OpenOnCaption connects a menu, a right click on the caption
    // opens nothing.
    imgCaptionbar->setContextMenuPolicy(Qt::CustomContextMenu);

    // A reader names each band by its frequency.
    for (int band = 0; band < EqualizerBandCount; ++band) {
        // The access record is copied, changed and written back; the name is computed each time it
        // is asked for.
        TKAccess access = imgEQBackground[band]->Access();
        access.Name = [band] { return GetEqualizerBandName(band); };
        imgEQBackground[band]->SetAccess(std::move(access));
    }
}

TfrmMediaControls::~TfrmMediaControls() = default;

void TfrmMediaControls::OpenOnCaption(QMenu* menu)
{
    // The menu is the connection's context object, so the connection ends when that menu is
    // destroyed.
    QObject::connect(imgCaptionbar, &QWidget::customContextMenuRequested, menu,
                     [this, menu](const QPoint& at) { menu->popup(imgCaptionbar->mapToGlobal(at)); });
}

std::string TfrmMediaControls::PresetFolder() { return ApplicationPath + "data/presets/"; }

// Null when neither is set; every caller checks the result before using it.
TKSystem* TfrmMediaControls::Sys() const { return System ? System : PlaySystem; }

void TfrmMediaControls::SeekBarChanged(TKImage& thumb, TKDragPhase phase)
{
    // The thumb is matched by identity; a thumb that is neither the speed bar nor an equalizer bar
    // is ignored.
    if (&thumb == imgSpeedBar) {
        SpeedChanged(phase);
        return;
    }
    for (size_t band = 0; band < imgEQBar.size(); ++band)
        if (&thumb == imgEQBar[band])
            BandChanged(static_cast<int>(band), phase);
}

void TfrmMediaControls::SpeedChanged(TKDragPhase phase)
{
    // Down and Move send the value the drag left in the record, Reset sends step 4 (100 %), and Up
    // sends nothing because the last Move has already sent it.
    switch (phase) {
    case TKDragPhase::Down:
    case TKDragPhase::Move: RunCommand(TKCommand::Speed, Skin().MediaControls.SpeedSeekBar.Value); break;
    case TKDragPhase::Reset: RunCommand(TKCommand::Speed, DefaultSpeed); break;
    case TKDragPhase::Up: break;
    }
}

void TfrmMediaControls::SetSpeed(int step)
{
    TKSSeekBar& bar = Skin().MediaControls.SpeedSeekBar;
    // A drag has put the thumb where the value is already.
    if (bar.Value != step) {
        bar.Value = step;
        // Without a loaded skin only the record changes.
        if (Skin().Loaded)
            SkinPlaceSeekBarThumb(Skin(), *imgSpeedBackground, *imgSpeedBar, bar);
    }
    // The play system and the texts are updated even when the value did not change.
    if (TKSystem* system = Sys())
        system->SetSpeed(step);
    const std::u16string text = SpeedText(step);
    ShowStatus(text);
    ShowOSD(text);
    StartOSDTimer(kOSDMilliseconds);
}

void TfrmMediaControls::BandChanged(int band, TKDragPhase phase)
{
    switch (phase) {
    case TKDragPhase::Down:
    case TKDragPhase::Move: RunCommand(EqualizerBandCommand(band), Skin().MediaControls.Equalizer[band].Value); break;
    // A reset puts the band back at its neutral value.
    case TKDragPhase::Reset: RunCommand(EqualizerBandCommand(band), EqualizerNeutralValue); break;
    case TKDragPhase::Up: break;
    }
}

void TfrmMediaControls::SetBand(int band, int value)
{
    TKSMediaControls& mc = Skin().MediaControls;
    TKSSeekBar& bar = mc.Equalizer[band];
    // A drag has put the thumb where the value is already.
    if (bar.Value != value) {
        bar.Value = value;
        if (Skin().Loaded)
            SkinPlaceSeekBarThumb(Skin(), *imgEQBackground[band], *imgEQBar[band], bar);
    }
    // The play system takes all ten sliders, as they stand in the record.
    if (TKSystem* system = Sys())
        for (int i = 0; i < EqualizerBandCount; ++i)
            system->SetEqualizerBandBass(i, static_cast<int>(mc.Equalizer[i].Value));
    ShowBandStatus(band);
}

void TfrmMediaControls::ShowBandStatus(int band)
{
    // The record's value is cast to int and shown as the band's gain, next to its frequency name.
    const int value = static_cast<int>(Skin().MediaControls.Equalizer[band].Value);
    ShowStatus(
        Language.Format(TLanguageSection::Status, 30, GetEqualizerBandName(band), GetEqualizerBandGainText(value)));
}

void TfrmMediaControls::ShowSystemBands()
{
    TKSystem* system = Sys();
    if (!system)
        return;
    TKSMediaControls& mc = Skin().MediaControls;
    // Values are written straight into the record, so no band command runs and the play system is
    // not told the values it already has; PlaceSliders then moves the thumbs.
    const std::array<int, 10>& bands = system->EqualizerSliders();
    for (size_t band = 0; band < mc.Equalizer.size(); ++band)
        mc.Equalizer[band].Value = bands[band];
    PlaceSliders();
}

void TfrmMediaControls::BuildPresetMenu()
{
    // Actions from the previous opening are removed first, so nothing is listed twice.
    Presets1->clear();
    std::vector<std::string> files;
    ScanDirectory(PresetFolder(), "*.keqp", false, files);
    int tag = 0;
    for (const std::string& file : files) {
        // A "&" in a file name is a letter, not an access key.
        QString caption = QFileInfo(QString::fromStdString(file)).completeBaseName();
        // For example, a file named "Rock & Roll.keqp" is shown as "Rock & Roll".
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = Presets1->addAction(caption);
        // Tags count from 0 in the order the scan returned the files.
        item->setData(tag++);
        // The file found, not one rebuilt from the caption, which may differ
        // from the name in blanks.
        QObject::connect(item, &QAction::triggered, Presets1, [this, file] {
            // When the load fails, nothing is shown, unlike LoadPreset1Click.
            if (TKSystem* system = Sys(); system && system->LoadEqualizerPreset(FileNameToUtf16(file)))
                ShowSystemBands();
        });
    }
}

void TfrmMediaControls::DefaultPreset1Click()
{
    if (TKSystem* system = Sys()) {
        system->ResetEqualizer();
        ShowSystemBands();
    }
}

std::u16string TfrmMediaControls::ChoosePresetFile(bool save)
{
    shell::FileQuestion question{.caption =
                                     save ? u"Save Kolvarin Equalizer preset..." : u"Load Kolvarin Equalizer preset...",
                                 .filter = u"Kolvarin Equalizer Preset (*.keqp)",
                                 .suffix = u"keqp"};
    shell::ShellDialogs& dialogs = shell::Dialogs().current();
    if (save)
        return dialogs.saveFile(this, question).value_or(std::u16string());
    const std::vector<std::u16string> files = dialogs.openFiles(this, question, false);
    // Only the first file chosen is used; an empty list means the dialog was cancelled.
    return files.empty() ? std::u16string() : files.front();
}

void TfrmMediaControls::LoadPreset1Click()
{
    const std::u16string file = ChoosePresetFile(false);
    TKSystem* system = Sys();
    // A cancelled dialog and a missing play system both end quietly.
    if (file.empty() || !system)
        return;
    if (system->LoadEqualizerPreset(file))
        ShowSystemBands();
    else
        ShowMessage(u"The equalizer preset \"" + DisplayText(file) + u"\" cannot be read.");
}

void TfrmMediaControls::SavePreset1Click()
{
    const std::u16string file = ChoosePresetFile(true);
    TKSystem* system = Sys();
    // Only a failed write is reported; a successful save shows nothing.
    if (!file.empty() && system && !system->SaveEqualizerPreset(file))
        ShowMessage(u"The equalizer preset \"" + DisplayText(file) + u"\" cannot be written.");
}

void TfrmMediaControls::ShowMessage(const std::u16string& text)
{
    shell::Dialogs().current().message(this, u"Kolvarin", text, shell::MessageIcon::Warning);
}

void TfrmMediaControls::FormActivate()
{
    TKGUI& skin = Skin();
    // Nothing is raised or recoloured before a skin is loaded or once the application is being
    // killed.
    if (!skin.Loaded || AppKilled)
        return;
    ShowCaptionsActive(skin, this);
    // The group comes to the top together; raising never activates.
    for (QWidget* window : {PlayerWindow(TKWindowKind::MainWindow), PlayerWindow(TKWindowKind::PlaylistWindow),
                            static_cast<QWidget*>(this)})
        if (window && window->isVisible())
            window->raise();
}

void TfrmMediaControls::showEvent(QShowEvent* event)
{
    // The base class handles the event first, then the setting follows.
    TKSkinnedMediaControls::showEvent(event);
    // A minimised window coming back is no change of the setting.
    if (!event->spontaneous())
        FormShowHide(true);
}

void TfrmMediaControls::hideEvent(QHideEvent* event)
{
    TKSkinnedMediaControls::hideEvent(event);
    if (!event->spontaneous())
        FormShowHide(false);
}

void TfrmMediaControls::FormShowHide(bool visible)
{
    if (!Running())
        return;
    if (Config)
        Config->MediaConVis = visible;
    if (OnShowHide)
        OnShowHide(visible);
    // SwapMemory runs only when the window is hidden.
    if (TKSystem* system = Sys(); system && !visible)
        system->SwapMemory();
}

} // namespace kolvarin
