// The ReplayGain page and the album box of the Audio page: what they show
// of the settings, what an Apply stores and announces.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include <utility>
#include <vector>

#include "configfixture.h"
#include "skin/windowevents.h"

using namespace kolvarin;

namespace {

// form_, config_ and open() come from ConfigPageTest; this fixture adds only a typed lookup by
// object name.
class GainPageTest : public ktest::ConfigPageTest {
protected:
    template <typename T>
    T* control(const char* name) const
    {
        // A missing name records a failure carrying the name and returns nullptr.
        T* found = form_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST_F(GainPageTest, TheSettingsShowAndAnApplyStoresAndAnnouncesThem)
{
    // open() comes before any page is shown.
    open();
    form_->ShowPage(TConfigPage::ReplayGain);
    EXPECT_EQ(form_->lblBookTitle()->text(), QStringLiteral("ReplayGain"));
    auto* mode = control<QComboBox>("cbReplayGainMode");
    auto* preAmp = control<QSpinBox>("edReplayGainPreAmp");
    auto* untagged = control<QSpinBox>("edReplayGainUntaggedPreAmp");
    auto* clipping = control<QCheckBox>("cbReplayGainPreventClipping");
    // The defaults: Automatic among four modes, both pre-amps at 0, a range of -15 to 15, and
    // clipping prevention on.
    EXPECT_EQ(mode->currentText(), QStringLiteral("Automatic"));
    EXPECT_EQ(mode->count(), 4);
    EXPECT_EQ(preAmp->value(), 0);
    EXPECT_EQ(untagged->value(), 0);
    EXPECT_EQ(std::pair(preAmp->minimum(), preAmp->maximum()), std::pair(-15, 15));
    EXPECT_TRUE(clipping->isChecked());

    std::vector<TConfigArea> applied;
    QObject listener;
    // listener ends the connection when the test returns.
    QObject::connect(&WindowEvents(), &TKWindowEvents::ConfigurationApplied, &listener,
                     [&applied](TConfigArea area) { applied.push_back(area); });
    mode->setCurrentIndex(1);
    // Both ends of the range are used, to show that neither is cut off.
    preAmp->setValue(-15);
    untagged->setValue(15);
    clipping->setChecked(false);
    ASSERT_TRUE(form_->Apply()) << form_->ErrorText().toStdString();
    EXPECT_EQ(config_.ReplayGain.Mode, 1);
    EXPECT_EQ(config_.ReplayGain.PreAmp, -15);
    EXPECT_EQ(config_.ReplayGain.UntaggedPreAmp, 15);
    EXPECT_FALSE(config_.ReplayGain.PreventClipping);
    // Only the ReplayGain area is announced, and only once.
    EXPECT_EQ(applied, std::vector<TConfigArea>{TConfigArea::ReplayGain});
}

// The album box belongs to the cross-fade: on by default, usable only while
// cross-fade is on.
TEST_F(GainPageTest, TheAlbumBoxFollowsTheCrossFader)
{
    open();
    form_->ShowPage(TConfigPage::Audio);
    auto* fader = control<QCheckBox>("cbFader");
    auto* albums = control<QCheckBox>("cbFaderKeepAlbums");
    EXPECT_EQ(albums->text(), QStringLiteral("Play tracks of one album without cross-fade"));
    // The box starts checked and can be used only while cbFader is checked.
    EXPECT_TRUE(albums->isChecked());
    fader->setChecked(true);
    EXPECT_TRUE(albums->isEnabled());
    fader->setChecked(false);
    EXPECT_FALSE(albums->isEnabled());
    // The fader is switched back on first so the album box is usable when it is cleared, and Apply
    // then stores false.
    fader->setChecked(true);
    albums->setChecked(false);
    ASSERT_TRUE(form_->Apply()) << form_->ErrorText().toStdString();
    EXPECT_FALSE(config_.Fader.KeepAlbums);
}

} // namespace
