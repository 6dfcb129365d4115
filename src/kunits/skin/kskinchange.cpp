/*
 * Switches skins without losing the player's bar values. ChangeSkin copies min, max, value and
 * enabled from every bar and seek bar of the current record, and LoadAndApply frees and resets the
 * record, loads the named skin, checks its window sizes, writes the values back and applies it to
 * the windows. If that fails, the default skin is tried the same way. The name of the skin now
 * shown is returned, or an empty string if both attempts fail.
 */
#include "skin/kskinchange.h"

#include <cstdint>
#include <exception>
#include <vector>

#include "skin/kskinelements.h"
#include "skin/kskinload.h"
#include "skin/kskinnedvideo.h"

namespace kolvarin {

namespace {

// The bars show the player's values (position, volume, balance, speed,
// equalizer), not the skin's: they are carried into the new record.
struct TBarValue {
    int64_t Min = 0;
    int64_t Max = 0;
    int64_t Value = 0;
    bool Enabled = false;
};

struct TBarValues {
    std::vector<TBarValue> Bars;
    std::vector<TBarValue> SeekBars;
};

// Take and Give pair values with bars by position in these lists, so both must list the same bars
// in the same order.
std::vector<TKSBar*> BarsOf(TKGUI& skin)
{
    return {&skin.Main.ProgressBar, &skin.Main.Volume, &skin.VideoFullscreenControl.ProgressBar,
            &skin.VideoFullscreenControl.Volume};
}

std::vector<TKSSeekBar*> SeekBarsOf(TKGUI& skin)
{
    std::vector<TKSSeekBar*> bars = {&skin.Main.ProgressSeekBar,
                                     &skin.Main.VolumeSeekBar,
                                     &skin.Main.Balance,
                                     &skin.MediaControls.SpeedSeekBar,
                                     &skin.VideoFullscreenControl.ProgressSeekBar,
                                     &skin.VideoFullscreenControl.VolumeSeekBar};
    // The ten equalizer bands follow the six named seek bars, making sixteen entries.
    for (TKSSeekBar& band : skin.MediaControls.Equalizer)
        bars.push_back(&band);
    return bars;
}

template <class Bar>
std::vector<TBarValue> Take(const std::vector<Bar*>& bars)
{
    std::vector<TBarValue> values;
    for (const Bar* bar : bars)
        values.push_back({bar->Min, bar->Max, bar->Value, bar->Enabled});
    return values;
}

template <class Bar>
void Give(const std::vector<Bar*>& bars, const std::vector<TBarValue>& values)
{
    // values must have at least as many entries as bars. Building both from the same list
    // functions ensures this.
    for (size_t i = 0; i < bars.size(); ++i) {
        bars[i]->Min = values[i].Min;
        bars[i]->Max = values[i].Max;
        bars[i]->Value = values[i].Value;
        bars[i]->Enabled = values[i].Enabled;
    }
}

// False when the skin does not load, gives a window no size or fails to
// apply; nothing of an earlier skin survives into it but the bars' values.
bool LoadAndApply(TKGUI& skin, const std::string& name, TZipHandler& zip, const TKSkinWindows& windows,
                  const TBarValues& values)
{
    // Images are released before the reset, and every field returns to its default before loading,
    // so nothing of the earlier skin survives.
    FreeGUI(skin);
    InitGUI(skin);
    // A skin that fails the size check returns false before anything is applied, so the windows
    // are left untouched.
    if (LoadSkinByName(skin, name, name == kDefaultSkinName, zip) != kSkinLoaded || !SkinSizesEveryWindow(skin))
        return false;
    // Values are restored before ApplySkin so the windows see the player's values, not the
    // defaults.
    Give(BarsOf(skin), values.Bars);
    Give(SeekBarsOf(skin), values.SeekBars);
    try {
        ApplySkin(windows);
        if (windows.FullscreenControl)
            windows.FullscreenControl->ApplySkin();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace

std::string ChangeSkin(TKGUI& skin, const std::string& name, TZipHandler& zip, const TKSkinWindows& windows)
{
    // The values are taken before LoadAndApply frees the record.
    const TBarValues values{Take(BarsOf(skin)), Take(SeekBarsOf(skin))};
    std::string shown = name;
    if (!LoadAndApply(skin, shown, zip, windows, values)) {
        shown = kDefaultSkinName;
        // When the default also fails, an empty name is returned and the record holds whatever the
        // failed load left.
        if (!LoadAndApply(skin, shown, zip, windows, values))
            return {};
    }
    // Both scroll labels have their measurements and positions reset for the new record.
    SkinScrollLabelSetText(skin, skin.Main.Scrolllabel);
    SkinScrollLabelSetText(skin, skin.VideoFullscreenControl.Scrolllabel);
    return shown;
}

} // namespace kolvarin
