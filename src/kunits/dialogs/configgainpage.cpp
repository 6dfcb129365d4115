// The ReplayGain page under Audio: which gain audio files play at, the two
// pre-amps and the clipping guard.

#include <algorithm>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include "dialogs/configpages.h"

namespace kolvarin {

namespace {

using A = TConfigArea;

class TGainPage : public TConfigPageWidget {
public:
    // Every control is bound to the ReplayGain area, so any change marks that area, and one Store
    // of it writes the mode, both pre-amps and the clipping flag together.
    explicit TGainPage(MarkFunction mark) : TConfigPageWidget(TConfigPage::ReplayGain, std::move(mark))
    {
        QGroupBox* g = AddGroup("gbReplayGain", -1);
        g->setTitle(Text(TOwnText::ReplayGainPage));
        // The four entries stand for Mode 0 to 3 by position; a stored Mode above 3 shows as the
        // last entry, and a written index is clamped to 0..3 before the narrowing cast.
        AddCombo(
            g, "cbReplayGainMode", Text(TOwnText::ReplayGainMode),
            {Text(TOwnText::ReplayGainOff), Text(TOwnText::ReplayGainTrack), Text(TOwnText::ReplayGainAlbum),
             Text(TOwnText::ReplayGainAutomatic)},
            A::ReplayGain, [](const TKConfig& c) { return c.ReplayGain.Mode <= 3 ? c.ReplayGain.Mode : 3; },
            [](TKConfig& c, int v) { c.ReplayGain.Mode = static_cast<uint8_t>(std::clamp(v, 0, 3)); });
        // Both directions clamp to -15..15, so a saved -20 shows, and is written back, as -15.
        AddSpin(
            g, "edReplayGainPreAmp", Text(TOwnText::ReplayGainPreAmp), A::ReplayGain, -15, 15,
            [](const TKConfig& c) { return std::clamp<int>(c.ReplayGain.PreAmp, -15, 15); },
            [](TKConfig& c, int v) { c.ReplayGain.PreAmp = static_cast<int8_t>(std::clamp(v, -15, 15)); });
        AddSpin(
            g, "edReplayGainUntaggedPreAmp", Text(TOwnText::ReplayGainUntaggedPreAmp), A::ReplayGain, -15, 15,
            [](const TKConfig& c) { return std::clamp<int>(c.ReplayGain.UntaggedPreAmp, -15, 15); },
            [](TKConfig& c, int v) { c.ReplayGain.UntaggedPreAmp = static_cast<int8_t>(std::clamp(v, -15, 15)); });
        AddCheck(g, "cbReplayGainPreventClipping", Text(TOwnText::ReplayGainPreventClipping), A::ReplayGain,
                 [](TKConfig& c) -> bool& { return c.ReplayGain.PreventClipping; });
        auto* rules = new QLabel(Text(TOwnText::ReplayGainRules), g);
        rules->setObjectName(QStringLiteral("lblReplayGainRules"));
        rules->setWordWrap(true);
        // An empty label lets the word-wrapped rules text span the whole row of the form.
        AddRow(g, {}, rules);
        FinishColumns();
    }
};

} // namespace

TConfigPageWidget* CreateGainConfigPage(TConfigPageWidget::MarkFunction mark)
{
    // Load runs with marking held off, so filling the controls from Config does not report the
    // page as changed.
    auto* page = new TGainPage(std::move(mark));
    page->Load();
    return page;
}

} // namespace kolvarin
