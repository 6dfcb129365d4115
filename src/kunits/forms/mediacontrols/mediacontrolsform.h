#pragma once

#include <array>
#include <functional>
#include <string>

#include "skin/kskinnedmediacontrols.h"

class QAction;
class QMenu;

namespace kolvarin {

class TKSystem;

// The media-controls window: the speed slider and the ten equalizer bands
// turned into calls of the play system, with the equalizer presets in its
// popup menu; what it did shows through the user actions' status and
// on-screen texts. Slider values live in the skin record (speed 1..10, each
// step 25 %; bands 0..24, 12 being 0 dB). Main thread only.
class TfrmMediaControls : public TKSkinnedMediaControls {
public:
    explicit TfrmMediaControls(TKGUI& skin = GUI);
    ~TfrmMediaControls() override;

    // The play system it drives; null uses the global PlaySystem.
    TKSystem* System = nullptr;

    QAction* DefaultPreset1;
    QAction* LoadPreset1;
    QAction* SavePreset1;
    QMenu* Presets1;

    static constexpr int DefaultSpeed = 4; // 100 %
    // The folder of the presets menu, below the application path.
    static std::string PresetFolder();

    // Fills the "Equalizer presets" submenu from the preset folder.
    void BuildPresetMenu();

    // The speed command's handler: the slider at step (1..10), the play
    // system's speed, and the status and on-screen texts.
    void SetSpeed(int step);

    void DefaultPreset1Click();
    void LoadPreset1Click();
    void SavePreset1Click();
    // The main menu's check mark for this window shown or hidden (wired by
    // the program).
    std::function<void(bool visible)> OnShowHide;
    // A right click on the caption opens the menu (the main menu, wired by
    // the program), while the menu exists.
    void OpenOnCaption(QMenu* menu);

    // With a skin loaded and before shutdown: this caption active, the main,
    // playlist and video captions inactive, and the visible main, playlist
    // and media-controls windows brought to the top in that order.
    void FormActivate() override;

protected:
    void SeekBarChanged(TKImage& thumb, TKDragPhase phase) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TKSystem* Sys() const;
    // FormShow and FormHide: the setting and the main menu's check mark
    // follow.
    void FormShowHide(bool visible);
    void SpeedChanged(TKDragPhase phase);
    void BandChanged(int band, TKDragPhase phase);
    // A band command's handler: the band's slider at value, the play
    // system's bands and the status text.
    void SetBand(int band, int value);
    void ShowBandStatus(int band);
    // The play system's bands shown on the sliders (after a preset).
    void ShowSystemBands();
    // The preset file to load (save false) or save (save true); empty when
    // the dialog was cancelled.
    std::u16string ChoosePresetFile(bool save);
    // A preset that could not be read or written.
    void ShowMessage(const std::u16string& text);
};

} // namespace kolvarin
