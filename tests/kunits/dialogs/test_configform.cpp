/*
 * Drives the configuration dialog TfrmConfig through its widgets, the way a user would, and checks
 * what reaches the settings object TKConfig and the config.xml it saves. SetUp builds a temporary
 * home and application folder and points the global Config at the fixture's own config_. It then
 * shows a dialog with all its pages built, so every control can be found by object name. The
 * helpers set, shown, choice and choose read and write controls by that name. stored() flattens
 * the saved file into "element attribute" entries, so two snapshots taken around an Apply show
 * exactly which attributes changed. The last two tests cover the number parsers that the dialog's
 * fields rely on.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "core/settings/kconfig.h"
#include "core/system/kpaths.h"
#include "core/text/klanguage.h"
#include "dialogs/captionstrip.h"
#include "dialogs/configform.h"
#include "dialogs/confignumbers.h"
#include "gdi/canvas.h"
#include "playback/ksystem.h"
#include "scripteddialogs.h"
#include "skin/windowevents.h"
#include "temphome.h"

using namespace kolvarin;

namespace {

// Each test gets a fresh temporary home, a default TKConfig reached through the global Config
// pointer, and a shown dialog whose pages all exist.
class ConfigDialogTest : public ktest::TempHomeTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, because home() and dir() are only valid after it.
        ktest::TempHomeTest::SetUp();
        // The trailing slash is needed because paths are joined by plain concatenation, as in
        // ApplicationPath + "data/languages".
        UserPath = home().string() + "/";
        ApplicationPath = (dir().path() / "app").string() + "/";
        // The language test later saves a language file into this folder, so the folder must
        // exist.
        std::filesystem::create_directories(ApplicationPath + "data/languages");
        config_.SetDefaults();
        // The dialog reads and writes whatever Config points at, so Apply lands in config_, which
        // the tests then inspect.
        Config = &config_;
        // Two device names give the output-device combo entries to choose from.
        AudioDevices = {"First output", "Second output"};
        // The default language makes the titles and labels the English texts the tests compare
        // against, such as "General".
        SetDefaultLanguage(Language);
        form_ = std::make_unique<TfrmConfig>();
        form_->show();
        // Every page is asked for, so control() can reach widgets on pages that have not been
        // shown; a dialog left alone builds only the pages it shows, as PagesAreBuiltOnlyWhenShown
        // checks.
        for (int i = 0; i < kConfigPageCount; ++i)
            form_->Page(static_cast<TConfigPage>(i));
    }
    void TearDown() override
    {
        // The dialog is destroyed while Config still points at config_. Only then is the pointer
        // cleared, and last the base removes the temporary home.
        form_.reset();
        Config = nullptr;
        ktest::TempHomeTest::TearDown();
    }

    // Searches the whole form for an object name. A missing name records a failure that carries
    // the name, then returns nullptr and lets the test go on.
    template <typename T = QWidget>
    T* control(const char* name) const
    {
        T* found = form_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The settings as config.xml would hold them, one attribute a line.
    std::set<std::string> stored()
    {
        // Saves config_ into the test's temporary folder and reads the file back. The first word
        // of each line is taken as the element, and every further word is paired with it. A line
        // with the words a b c therefore yields "a b" and "a c". A changed value gives a different
        // entry, so comparing two sets shows which attributes changed.
        const auto file = dir().path() / "config.xml";
        config_.SaveToFile(file.string());
        std::set<std::string> lines;
        std::istringstream in(ktest::readFile(file));
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string element, word;
            words >> element;
            while (words >> word)
                lines.insert(element + " " + word);
        }
        return lines;
    }

    // Sets a control as a user would: a text, an index or a position.
    void set(const char* name, const QString& value)
    {
        // Picks the action by widget type. A widget of any other type is left as it is.
        QWidget* widget = control(name);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // Cleared with Backspace, then the new text typed in.
            edit->selectAll();
            // The field is cleared with a real key press because typed keys mark the dialog
            // changed, and a plain setText does not (see
            // NumberFieldsAreChangedOnlyByTheKeysThatTypeNumbers). insert then adds the whole new
            // text at once.
            QTest::keyClick(edit, Qt::Key_Backspace);
            edit->insert(value);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget))
            combo->setCurrentIndex(value.toInt());
        else if (auto* slider = qobject_cast<QSlider*>(widget))
            slider->setValue(value.toInt());
        else if (auto* spin = qobject_cast<QSpinBox*>(widget))
            spin->setValue(value.toInt());
    }
    // The reverse of set: it returns the text, the index or the value as a string. Any other
    // widget type gives an empty string, so a comparison fails and shows the name.
    QString shown(const char* name) const
    {
        QWidget* widget = control(name);
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            return edit->text();
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            return QString::number(combo->currentIndex());
        if (auto* slider = qobject_cast<QSlider*>(widget))
            return QString::number(slider->value());
        if (auto* spin = qobject_cast<QSpinBox*>(widget))
            return QString::number(spin->value());
        return {};
    }
    // The checked radio button of a group, by its index.
    int choice(const char* name) const
    {
        // Radio buttons are named "<group>_<i>". For example, choice("rgPLSB") looks at rgPLSB_0
        // through rgPLSB_7 and returns the first checked index. It returns -1 if none is checked
        // or none exists.
        for (int i = 0; i < 8; ++i)
            if (auto* b = form_->findChild<QAbstractButton*>(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i)))
                if (b->isChecked())
                    return i;
        return -1;
    }
    void choose(const char* name, int index)
    {
        // Builds the same "<group>_<index>" name and clicks the button, so the choice goes through
        // the button's own signals, as a user's click would.
        control<QAbstractButton>(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index).toLatin1().constData())
            ->click();
    }

    // config_ is declared before form_, so it is destroyed after the dialog.
    TKConfig config_;
    std::unique_ptr<TfrmConfig> form_;
    // dialogs_ records the messages the dialog shows; OutputDeviceChangeAsksForRestart reads them
    // through Messages().
    ktest::ScriptedDialogs dialogs_;
};

// A freshly shown dialog starts on General with nothing marked changed, so Apply is disabled.
TEST_F(ConfigDialogTest, OpensOnGeneralWithApplyDisabled)
{
    EXPECT_EQ(form_->CurrentPage(), TConfigPage::General);
    EXPECT_EQ(form_->lblBookTitle()->text(), QStringLiteral("General"));
    EXPECT_FALSE(form_->btnApply()->isEnabled());
    EXPECT_FALSE(form_->AnyChanged());
}

TEST_F(ConfigDialogTest, PagesAreBuiltOnlyWhenShown)
{
    // A second dialog is used here because the fixture's own dialog already had every page built
    // in SetUp.
    TfrmConfig fresh;
    fresh.show();
    EXPECT_TRUE(fresh.IsPageBuilt(TConfigPage::General));
    EXPECT_FALSE(fresh.IsPageBuilt(TConfigPage::VideoOSD));
    fresh.tvConfigNodes()->setCurrentItem(
        fresh.tvConfigNodes()->findItems(QStringLiteral("OSD"), Qt::MatchExactly | Qt::MatchRecursive)[0]);
    EXPECT_TRUE(fresh.IsPageBuilt(TConfigPage::VideoOSD));
    EXPECT_EQ(fresh.lblBookTitle()->text(), QStringLiteral("OSD"));
}

// Every check box changes exactly its own setting and nothing else.
TEST_F(ConfigDialogTest, EachCheckBoxStoresExactlyItsSetting)
{
    // This one box's setting does not show up in the saved file, so it is checked through the
    // LSASAutoRecord field instead.
    const std::set<std::string> notInFile = {"cbLSASAutoRecord"};
    std::vector<QCheckBox*> boxes;
    for (int i = 0; i < kConfigPageCount; ++i)
        if (TConfigPageWidget* page = form_->Page(static_cast<TConfigPage>(i)))
            for (const TConfigBinding& binding : page->Bindings())
                if (auto* box = qobject_cast<QCheckBox*>(binding.Control))
                    boxes.push_back(box);
    // The lower bound ensures the loop really ran over the dialog's bindings rather than over an
    // empty list.
    EXPECT_GT(boxes.size(), 40u);
    for (QCheckBox* box : boxes) {
        const std::set<std::string> before = stored();
        const bool autoRecord = config_.LSASAutoRecord;
        // Some boxes are disabled by another setting (the fader boxes, for example). Each one is
        // enabled first so the toggle takes effect.
        box->setEnabled(true);
        box->toggle();
        ASSERT_TRUE(form_->Apply()) << box->objectName().toStdString();
        std::vector<std::string> changed;
        // Only entries that are new since the snapshot are counted. A changed attribute shows up
        // as one new entry (its old entry disappears), so a box that changes only its own setting
        // gives exactly one.
        for (const std::string& line : stored())
            if (!before.count(line))
                changed.push_back(line);
        const std::string name = box->objectName().toStdString();
        if (notInFile.count(name))
            EXPECT_NE(config_.LSASAutoRecord, autoRecord);
        else
            EXPECT_EQ(changed.size(), 1u) << name;
    }
}

// One row per control. Given prepares config_ before the dialog reloads. Shown is what the control
// must display after the reload. Typed goes in through set(). Stored checks config_ after Apply.
struct RoundTrip {
    const char* Control;
    std::function<void(TKConfig&)> Given;
    const char* Shown; // what the control shows (index or text)
    const char* Typed; // what the user sets
    std::function<bool(const TKConfig&)> Stored;
};

TEST_F(ConfigDialogTest, ControlsRoundTripTheirSettings)
{
    // Some rows show that the control's value is not the stored value. Speakers 5 shows as index
    // 1, and index 4 stores 8. BassDevice index 1 stores 2. VideoFSForceDisplay -1 shows index 0,
    // and index 1 stores 0. Subtitles are chosen by name. " 900 " proves that spaces are trimmed,
    // and "2,25" that a comma works as the decimal point. The é is typed as UTF-16 but expected in
    // FormatMask as the single byte \xe9.
    const RoundTrip table[] = {
        {"edFaderCount", [](TKConfig& c) { c.Fader.Count = 1200; }, "1200", "2500",
         [](const TKConfig& c) { return c.Fader.Count == 2500; }},
        {"edVFaderCount", [](TKConfig& c) { c.Fader.VolumeCount = 300; }, "300", "32767",
         [](const TKConfig& c) { return c.Fader.VolumeCount == 32767; }},
        {"edURLMaxDelay", [](TKConfig& c) { c.NumTrysURLStream = 4; }, "4", "0",
         [](const TKConfig& c) { return c.NumTrysURLStream == 0; }},
        {"edURLTimeRetry", [](TKConfig& c) { c.TryURLTime = 700; }, "700", " 900 ",
         [](const TKConfig& c) { return c.TryURLTime == 900; }},
        {"edNetPreBuffer", [](TKConfig& c) { c.NetPrebuffer = 20; }, "20", "100",
         [](const TKConfig& c) { return c.NetPrebuffer == 100; }},
        {"edtTJCount", [](TKConfig& c) { c.JumpInterval = 3000; }, "3000", "10000",
         [](const TKConfig& c) { return c.JumpInterval == 10000; }},
        {"edtUserDefRatioX", [](TKConfig& c) { c.Ratio.User.X = 1.5f; }, "1.5", "2,25",
         [](const TKConfig& c) { return c.Ratio.User.X == 2.25f; }},
        {"edtUserDefRatioY", [](TKConfig& c) { c.Ratio.User.Y = 2; }, "2", "0.5",
         [](const TKConfig& c) { return c.Ratio.User.Y == 0.5f; }},
        {"edtLSASFormatmask", [](TKConfig& c) { c.LSAS.FormatMask = "%ARTIST%"; }, "%ARTIST%", "Caf\u00e9 %TITLE%",
         [](const TKConfig& c) { return c.LSAS.FormatMask == "Caf\xe9 %TITLE%"; }},
        {"edtLSASOutputPath", [](TKConfig& c) { c.LSAS.OutputPath = "/music/"; }, "/music/", "/rec/",
         [](const TKConfig& c) { return c.LSAS.OutputPath == "/rec/"; }},
        {"cbAudioSpeakers", [](TKConfig& c) { c.Speakers = 5; }, "1", "4",
         [](const TKConfig& c) { return c.Speakers == 8; }},
        {"cbBassOutputDevice", [](TKConfig& c) { c.BassDevice = 0; }, "0", "1",
         [](const TKConfig& c) { return c.BassDevice == 2; }},
        {"cbMouseWheelControlOnFocusSelect", [](TKConfig& c) { c.MouseWheelControlOnFocus = 2; }, "2", "0",
         [](const TKConfig& c) { return c.MouseWheelControlOnFocus == 0; }},
        {"cbOMProblemsAction", [](TKConfig& c) { c.OMProblemsAction = 1; }, "1", "0",
         [](const TKConfig& c) { return c.OMProblemsAction == 0; }},
        {"cbVideoFSForceDisplayOutput", [](TKConfig& c) { c.VideoFSForceDisplay = -1; }, "0", "1",
         [](const TKConfig& c) { return c.VideoFSForceDisplay == 0; }},
        {"cbDefaultSubtitle", [](TKConfig& c) { c.VidDefault.Subtitle = "German"; }, "6", "4",
         [](const TKConfig& c) { return c.VidDefault.Subtitle == "English"; }},
        {"tbAudioBufferPrio", [](TKConfig& c) { c.AudioPlaybackPriority.Priority = 1; }, "1", "4",
         [](const TKConfig& c) { return c.AudioPlaybackPriority.Priority == 4; }},
        {"tbVideoHUE", [](TKConfig& c) { c.VideoColorControls.Hue = -90; }, "-90", "36",
         [](const TKConfig& c) { return c.VideoColorControls.Hue == 36; }},
        {"tbVideoBrightness", [](TKConfig& c) { c.VideoColorControls.Brightness = 4000; }, "4000", "9000",
         [](const TKConfig& c) { return c.VideoColorControls.Brightness == 9000; }},
        {"tbPeaksFallOff", [](TKConfig& c) { c.Spectrum.PeaksFallOff = 2; }, "2", "3",
         [](const TKConfig& c) { return c.Spectrum.PeaksFallOff == 3; }},
        {"seOSDFontSize", [](TKConfig& c) { c.OSD.Font.Size = 20; }, "20", "4",
         [](const TKConfig& c) { return c.OSD.Font.Size == 4; }},
    };
    for (const RoundTrip& row : table) {
        // Each row starts from its own Given values. Hiding and showing the dialog reloads the
        // controls from config_.
        row.Given(config_);
        form_->hide();
        form_->show(); // showing reloads every page
        EXPECT_EQ(shown(row.Control), QString::fromUtf8(row.Shown)) << row.Control;
        set(row.Control, QString::fromUtf8(row.Typed));
        // ErrorText is printed on failure, so a refused row says why.
        EXPECT_TRUE(form_->Apply()) << row.Control << ": " << form_->ErrorText().toStdString();
        EXPECT_TRUE(row.Stored(config_)) << row.Control;
    }
    // Brightness stands upright, brightest at the top: Up brightens.
    auto* brightness = control<QSlider>("tbVideoBrightness");
    // The slider's orientation and Qt's default key handling for a vertical slider together are
    // what make the Up key raise the value.
    EXPECT_EQ(brightness->orientation(), Qt::Vertical);
    const int before = brightness->value();
    QTest::keyClick(brightness, Qt::Key_Up);
    EXPECT_GT(brightness->value(), before);
}

// Radio indexes do not always equal the stored values. SBTextAlign 3 selects button 2, and button
// 3 stores 2. A stored PLOnDragDropMode of 7 selects button 1. Clearing the play mode stores
// Enabled false but keeps Mode.
TEST_F(ConfigDialogTest, ChoicesMapTheirSettings)
{
    config_.SBTextAlign = 3;
    config_.PLOnDragDropMode = 7;
    config_.PlayMode = {true, 2};
    config_.SLMoveProg = 1;
    form_->hide();
    form_->show();
    EXPECT_EQ(choice("rgPLSB"), 2); // centre
    EXPECT_EQ(choice("rgPLOnDragDrop"), 1);
    EXPECT_EQ(choice("rgPlaymode"), 2);
    EXPECT_EQ(choice("rgScolllabel"), 1);

    choose("rgPLSB", 3);
    choose("rgPLOnDragDrop", 2);
    choose("rgPlaymode", 0);
    ASSERT_TRUE(form_->Apply());
    EXPECT_EQ(config_.SBTextAlign, 2); // right
    EXPECT_EQ(config_.PLOnDragDropMode, 2);
    EXPECT_FALSE(config_.PlayMode.Enabled);
    EXPECT_EQ(config_.PlayMode.Mode, 2); // the mode keeps its value
}

TEST_F(ConfigDialogTest, ShowingDiscardsUnappliedChanges)
{
    set("edFaderCount", QStringLiteral("4321"));
    EXPECT_TRUE(form_->btnApply()->isEnabled());
    form_->btnCancel()->click();
    EXPECT_FALSE(form_->isVisible());
    // Showing the dialog again reloads the field from config_ and clears the changed state.
    form_->show();
    EXPECT_EQ(shown("edFaderCount"), QString::number(config_.Fader.Count));
    EXPECT_FALSE(form_->btnApply()->isEnabled());
    EXPECT_NE(config_.Fader.Count, 4321);
}

// A refused field stops Apply before anything is stored: the settings file
// stays as it was, the message names the field and the field has the focus.
TEST_F(ConfigDialogTest, BadInputIsRefusedAndNothingIsApplied)
{
    // Says is a piece of text that must appear in ErrorText, not the whole message.
    struct Bad {
        const char* Control;
        const char* Text;
        const char* Says;
    };
    // The string is static so that its c_str() stays valid for the table's lifetime. Its 300
    // characters exceed the 255 limit the message names.
    static const std::string tooLong(300, 'x');
    // "-5" is refused as not a number, because no sign is accepted. A 26-digit number is refused
    // as out of range rather than as not a number. Text that cannot be held in the single-byte set
    // is refused with a message naming "Western European".
    const Bad table[] = {
        {"edFaderCount", "", "Crossfader: please enter"},
        {"edFaderCount", "12a", "not a number"},
        {"edFaderCount", "-5", "not a number"},
        {"edFaderCount", "70000", "outside the range 0 to 32767"},
        {"edFaderCount", "99999999999999999999999999", "outside the range"},
        {"edVFaderCount", "\u0663\u0660", "not a number"}, // Arabic-Indic digits
        {"edtTJCount", "0", "outside the range 1 to 3600000"},
        {"edtUserDefRatioX", "1.2.3", "not a number"},
        {"edtUserDefRatioY", "0", "outside the range"},
        {"edtUserDefRatioY", ",", "not a number"},
        {"edtLSASFormatmask", "\u65e5\u672c", "Western European"},
        {"edtLSASFormatmask", tooLong.c_str(), "at most 255"},
    };
    for (const Bad& row : table) {
        // Each row starts from a reloaded dialog, so the previous row's bad input is gone.
        form_->hide();
        form_->show();
        control<QCheckBox>("cbOFAReadID3Tag")->toggle(); // an area stored before the bad one
        set(row.Control, QString::fromUtf8(row.Text));
        // The snapshot is taken after the edits but before Apply, so any write made by the failing
        // Apply would show as a difference.
        const std::set<std::string> before = stored();
        const TKConfig copy = config_;
        EXPECT_FALSE(form_->Apply()) << row.Control << " " << row.Text;
        EXPECT_EQ(stored(), before) << row.Control;
        // The toggled box's setting must be unchanged, which shows the fields are checked before
        // any area is stored.
        EXPECT_EQ(copy.OFAReadID3Tag, config_.OFAReadID3Tag);
        EXPECT_TRUE(form_->ErrorText().contains(QString::fromUtf8(row.Says))) << form_->ErrorText().toStdString();
        // Apply stays enabled so the user can correct the field and try again.
        EXPECT_TRUE(form_->btnApply()->isEnabled());
        // This passes either when no widget has focus or when the focused widget lies inside the
        // dialog.
        EXPECT_EQ(QApplication::focusWidget() == nullptr || form_->isAncestorOf(QApplication::focusWidget()), true);
    }
}

TEST_F(ConfigDialogTest, RatioReadsEitherSeparatorWhateverTheLocale)
{
    // The test is skipped on systems without a German locale, where the comma is the local decimal
    // separator.
    if (!ktest::SetTestLocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale";
    for (const char* text : {"1,5", "1.5"}) {
        set("edtUserDefRatioX", QString::fromLatin1(text));
        ASSERT_TRUE(form_->Apply()) << form_->ErrorText().toStdString();
        EXPECT_EQ(config_.Ratio.User.X, 1.5f) << text;
        // The field is reset, and the dialog reshown, so the second text is applied against a
        // known starting value.
        config_.Ratio.User.X = 1;
        form_->hide();
        form_->show();
    }
    // The C locale is restored so that later tests parse numbers as before.
    std::setlocale(LC_ALL, "C");
}

TEST_F(ConfigDialogTest, ApplyRunsTheStepsInTheirOrder)
{
    std::vector<TConfigArea> calls;
    // Passing listener as the connection's context ends the connection when listener goes out of
    // scope at the end of the test.
    QObject listener;
    QObject::connect(&WindowEvents(), &TKWindowEvents::ConfigurationApplied, &listener,
                     [&calls](TConfigArea area) { calls.push_back(area); });
    // Marked in the reverse of Apply's order.
    set("tbAudioBufferPrio", QStringLiteral("0"));
    control<QCheckBox>("gbVideoFSControl_Enable")->toggle();
    set("cbAudioSpeakers", QStringLiteral("2"));
    set("tbVideoGamma", QStringLiteral("200"));
    control<QCheckBox>("cbPLDrawTime")->toggle();
    choose("rgScolllabel", 1);
    set("edFaderCount", QStringLiteral("700"));
    choose("rgPlaymode", 1);
    ASSERT_TRUE(form_->Apply());
    using A = TConfigArea;
    // The expected order is the reverse of the order of the edits. This shows that the
    // announcements follow Apply's fixed order of areas, not the order in which they were changed.
    // Each area is announced once.
    EXPECT_EQ(calls, (std::vector<TConfigArea>{A::PlayMode, A::CrossFader, A::TrayAndScrollLabel, A::PlaylistDrawing,
                                               A::VideoColour, A::Speakers, A::FullscreenControl, A::AudioPriority}));
    // A successful Apply clears the changed state.
    EXPECT_FALSE(form_->btnApply()->isEnabled());
    calls.clear();
    ASSERT_TRUE(form_->Apply()); // nothing marked: nothing re-applied
    EXPECT_TRUE(calls.empty());
}

TEST_F(ConfigDialogTest, OutputDeviceChangeAsksForRestart)
{
    // A stored 3 shows as index 0 in the combo, and choosing index 1 stores 2.
    config_.BassDevice = 3;
    form_->hide();
    form_->show();
    EXPECT_EQ(shown("cbBassOutputDevice"), QStringLiteral("0"));
    set("cbBassOutputDevice", QStringLiteral("1"));
    ASSERT_TRUE(form_->Apply());
    EXPECT_EQ(config_.BassDevice, 2);
    // Exactly one message is expected, which tells the user to restart.
    ASSERT_EQ(dialogs_.Messages().size(), 1);
    EXPECT_TRUE(dialogs_.Messages()[0].contains(QStringLiteral("must restart")));
}

TEST_F(ConfigDialogTest, DefaultsResetEverySettingAndReloadTheControls)
{
    config_.Fader.Count = 77;
    form_->hide();
    form_->show();
    bool arranged = false;
    // The hook is replaced so the test can see that a reset to defaults also arranges the windows.
    form_->Hooks.ArrangeWindows = [&arranged] { arranged = true; };
    form_->btnSetTotalDefault()->click();
    EXPECT_TRUE(arranged);
    // 1000 is the value a reset gives Fader.Count, and the field is reloaded to show it.
    EXPECT_EQ(config_.Fader.Count, 1000);
    EXPECT_EQ(shown("edFaderCount"), QStringLiteral("1000"));
    // After the reload the controls match config_, so nothing is marked changed.
    EXPECT_FALSE(form_->btnApply()->isEnabled());
}

TEST_F(ConfigDialogTest, NumberFieldsAreChangedOnlyByTheKeysThatTypeNumbers)
{
    auto* count = control<QLineEdit>("edFaderCount");
    // Only digits and the deletion keys mark a number field changed; letters, a period and a space
    // leave Apply disabled.
    for (const auto& [key, marks] : {std::pair{Qt::Key_A, false},
                                     {Qt::Key_Period, false},
                                     {Qt::Key_Space, false},
                                     {Qt::Key_7, true},
                                     {Qt::Key_Backspace, true},
                                     {Qt::Key_Delete, true}}) {
        // Each key starts from a reshown dialog, so a mark left by the previous key does not carry
        // over.
        form_->hide();
        form_->show();
        QTest::keyClick(count, key);
        EXPECT_EQ(form_->btnApply()->isEnabled(), marks) << QKeySequence(key).toString().toStdString();
    }
    form_->hide();
    form_->show();
    count->setText(QStringLiteral("1234")); // pasted, not typed
    EXPECT_FALSE(form_->btnApply()->isEnabled());
    // A comma typed into the empty ratio field is expected not to mark the dialog changed either.
    QTest::keyClick(control("edtUserDefRatioX"), Qt::Key_Comma);
    EXPECT_FALSE(form_->btnApply()->isEnabled());
}

TEST_F(ConfigDialogTest, APreBufferAbove100IsStoredAndShownAs100)
{
    set("edNetPreBuffer", QStringLiteral("250"));
    ASSERT_TRUE(form_->Apply()) << form_->ErrorText().toStdString();
    EXPECT_EQ(config_.NetPrebuffer, 100);
    EXPECT_EQ(shown("edNetPreBuffer"), QStringLiteral("100"));
}

// The designed size, grown with the font; and wider where a page would not fit
// its width otherwise: a page scrolls down, never sideways.
TEST_F(ConfigDialogTest, TheDialogHasTheDesignedSizeGrownWithTheFontAndEveryPageFitsItsWidth)
{
    // At Tahoma 8 the designed size comes back unchanged, and a smaller font never shrinks it.
    const QSize designed(692, 469);
    const QFont tahoma8 = gdi::ToQFont(gdi::Font{.name = u"Tahoma", .size = 8});
    EXPECT_EQ(DesignedSize(designed, tahoma8), designed);
    EXPECT_EQ(DesignedSize(designed, gdi::ToQFont(gdi::Font{.name = u"Tahoma", .pixelSize = 6})), designed)
        << "never shrunk";
    QFont twice = tahoma8;
    twice.setPixelSize(2 * tahoma8.pixelSize());
    const QSize grown = DesignedSize(designed, twice);
    // The expected growth is the ratio of the two fonts' line heights. For example, a ratio of 2
    // would turn 692 by 469 into 1384 by 938, within one pixel.
    const double scale = QFontMetricsF(twice).height() / QFontMetricsF(tahoma8).height();
    EXPECT_NEAR(grown.width(), designed.width() * scale, 1);
    EXPECT_NEAR(grown.height(), designed.height() * scale, 1);
    const QSize ours = DesignedSize(designed, form_->font());
    for (int page = 0; page < kConfigPageCount; ++page) {
        SCOPED_TRACE(page);
        form_->ShowPage(static_cast<TConfigPage>(page));
        // Processing events lets the layout settle before the scroll bars are read.
        QCoreApplication::processEvents();
        auto* holder = form_->findChild<QScrollArea*>(QString::fromLatin1(ConfigPageInfo(TConfigPage(page)).Name));
        ASSERT_NE(holder, nullptr);
        // A horizontal maximum of 0 means the page fits its scroll area's width.
        EXPECT_EQ(holder->horizontalScrollBar()->maximum(), 0) << "the page is wider than its place";
    }
    // The width may grow beyond the designed width so that pages fit, but the height must equal
    // the designed height.
    EXPECT_GE(form_->width(), ours.width());
    EXPECT_EQ(form_->height(), ours.height());
}

// Each colour control's label names its own bar: it stands on the bar's row
// (the upright brightness bar's top), left of it and whole, in every
// language, a long text too.
TEST_F(ConfigDialogTest, EachColourLabelStandsWholeBesideItsOwnBarInEveryLanguage)
{
    // The pairs are listed in the same order as the language texts 10 to 15 of the video section,
    // which the check reads through index.
    const std::pair<const char*, const char*> pairs[] = {
        {"lblColorControlsBrightness", "tbVideoBrightness"},
        {"lblColorControlsContrast", "tbVideoContrast"},
        {"lblColorControlsHue", "tbVideoHUE"},
        {"lblColorControlsSaturation", "tbVideoSaturation"},
        {"lblColorControlsSharpness", "tbVideoSharpness"},
        {"lblColorControlsGamma", "tbVideoGamma"},
    };
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        // The pages of the language before are gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        form_->ShowPage(TConfigPage::Video);
        QCoreApplication::processEvents();
        int index = 0;
        for (const auto& [labelName, barName] : pairs) {
            auto* label = control<QLabel>(labelName);
            auto* bar = control<QSlider>(barName);
            ASSERT_TRUE(label && bar);
            EXPECT_EQ(label->text(),
                      QString::fromStdU16String(Language.Text(TLanguageSection::ConfigurationVideo, 10 + index++)));
            const QRect at(label->mapTo(form_.get(), QPoint(0, 0)), label->size());
            const QRect barAt(bar->mapTo(form_.get(), QPoint(0, 0)), bar->size());
            // A label narrower than its size hint would show cut-off text.
            EXPECT_GE(label->width(), label->sizeHint().width()) << labelName << " is cut";
            EXPECT_LE(at.right(), barAt.left()) << labelName << " runs into its bar";
            // An upright bar is checked by its top half; a horizontal bar must contain the label's
            // vertical centre.
            if (bar->orientation() == Qt::Vertical)
                EXPECT_LT(at.top(), barAt.top() + barAt.height() / 2) << labelName << " is not at its bar's top half";
            else
                EXPECT_TRUE(at.center().y() >= barAt.top() && at.center().y() <= barAt.bottom())
                    << labelName << " is not on its bar's row";
        }
    };
    check("English");
    // A translation whose colour words are three times as long.
    TKLanguage longer;
    // longer starts as a copy of the default language. Six of its video-section texts are then
    // tripled, joined by spaces.
    SetDefaultLanguage(longer);
    const auto video = static_cast<size_t>(LanguageSection(TLanguageSection::ConfigurationVideo).Position);
    for (size_t i = 9; i < 15; ++i)
        longer.Texts[video + i] =
            longer.Texts[video + i] + u" " + longer.Texts[video + i] + u" " + longer.Texts[video + i];
    // The file goes into the languages folder created in SetUp.
    SaveLanguageFile(longer, ApplicationPath + "data/languages/longer.klang");
    // The language list is read when the dialog is made.
    form_ = std::make_unique<TfrmConfig>();
    form_->show();
    form_->ShowPage(TConfigPage::Languages);
    auto* languages = control<QListWidget>("lbLanguages");
    const QList<QListWidgetItem*> found = languages->findItems(QStringLiteral("longer"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    languages->setCurrentItem(found.front());
    // Choosing "longer" and applying switches the language, and check then runs again against the
    // longer texts.
    ASSERT_TRUE(form_->Apply());
    check("longer");
}

// Each node shows its own 32-pixel image, and whichever page is chosen its
// node and every top-level node can be seen without scrolling the tree.
TEST_F(ConfigDialogTest, ThePageTreeShowsItsNodeImagesAndTheChosenNodeWithoutScrolling)
{
    QTreeWidget* tree = form_->tvConfigNodes();
    EXPECT_EQ(tree->indentation(), 35);
    std::vector<QTreeWidgetItem*> nodes;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        nodes.push_back(tree->topLevelItem(i));
        for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
            nodes.push_back(tree->topLevelItem(i)->child(c));
    }
    // Top-level nodes are each followed by their children, so nodes[page] is taken as the node for
    // that page index.
    ASSERT_EQ(nodes.size(), size_t{kConfigPageCount});
    std::set<qint64> pictures;
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Each icon is rendered at 32 by 32 with a device pixel ratio of 1 and compared with the
        // same-index entry of imglstConfigNodes32.
        const QImage picture = nodes[i]->icon(0).pixmap(QSize(32, 32), 1.0).toImage();
        EXPECT_EQ(picture.size(), QSize(32, 32)) << i;
        EXPECT_EQ(picture, form_->imglstConfigNodes32[i].pixmap(QSize(32, 32), 1.0).toImage()) << i;
        pictures.insert(picture.cacheKey());
    }
    // The set gathers one cache key per node; its size must equal the node count.
    EXPECT_EQ(pictures.size(), nodes.size()) << "every node has a picture of its own";

    for (int page = 0; page < kConfigPageCount; ++page) {
        SCOPED_TRACE(page);
        form_->ShowPage(static_cast<TConfigPage>(page));
        QCoreApplication::processEvents();
        const QRect viewport = tree->viewport()->rect();
        const QRect chosen = tree->visualItemRect(nodes[static_cast<size_t>(page)]);
        // The chosen row must be at least as tall as its 32-pixel image and lie wholly inside the
        // viewport.
        EXPECT_GE(chosen.height(), 32);
        EXPECT_TRUE(viewport.contains(chosen));
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            EXPECT_TRUE(viewport.contains(tree->visualItemRect(tree->topLevelItem(i)))) << i;
        // A vertical maximum of 0 means the whole tree fits without scrolling.
        EXPECT_EQ(tree->verticalScrollBar()->maximum(), 0);
    }
}

TEST_F(ConfigDialogTest, FaderCountFollowsItsCheckBox)
{
    // Each fader's time and its unit follow that fader's own box, whatever
    // the other box shows.
    const struct {
        const char *box, *other, *count, *unit;
    } faders[] = {
        {"cbFader", "cbVFader", "edFaderCount", "lblFaderCount"},
        {"cbVFader", "cbFader", "edVFaderCount", "lblVFaderCount"},
    };
    for (const auto& f : faders) {
        SCOPED_TRACE(f.box);
        for (const bool on : {true, false}) {
            // The other box is set to the opposite state, so a result that came from it rather
            // than from f.box would fail.
            control<QCheckBox>(f.other)->setChecked(!on);
            control<QCheckBox>(f.box)->setChecked(on);
            EXPECT_EQ(control(f.count)->isEnabled(), on);
            EXPECT_EQ(control(f.unit)->isEnabled(), on);
        }
    }
    // Showing the dialog loads the boxes and the fields follow them.
    config_.Fader.Enabled = false;
    config_.Fader.VolumeEnabled = true;
    form_->hide();
    form_->show();
    EXPECT_FALSE(control("edFaderCount")->isEnabled());
    EXPECT_TRUE(control("edVFaderCount")->isEnabled());
    auto* show = control<QCheckBox>("cbAnalyzerShowSpectrum");
    // The spectrum box controls the fall-off slider in the same way.
    show->setChecked(false);
    EXPECT_FALSE(control("tbPeaksFallOff")->isEnabled());
}

// Range 0 to 32767. Surrounding spaces are trimmed, and blank text counts as Empty. A sign, an
// exponent or a full-width digit counts as NotNumber. Both 32768 and a number too large for
// int64_t count as OutOfRange.
TEST(ConfigNumbers, WholeNumbers)
{
    struct Row {
        const char16_t* Text;
        TNumberCheck Check;
        int64_t Value;
    };
    const Row table[] = {
        {u"5000", TNumberCheck::Ok, 5000},       {u"  42 ", TNumberCheck::Ok, 42},
        {u"", TNumberCheck::Empty, 0},           {u"   ", TNumberCheck::Empty, 0},
        {u"+5", TNumberCheck::NotNumber, 0},     {u"-1", TNumberCheck::NotNumber, 0},
        {u"1e3", TNumberCheck::NotNumber, 0},    {u"\uff15", TNumberCheck::NotNumber, 0}, // full-width digit
        {u"32768", TNumberCheck::OutOfRange, 0}, {u"184467440737095516160000", TNumberCheck::OutOfRange, 0},
    };
    for (const Row& row : table) {
        // The sentinel -7 shows that the output is written only when the result is Ok.
        int64_t value = -7;
        EXPECT_EQ(ParseWholeNumber(row.Text, 0, 32767, value), row.Check);
        EXPECT_EQ(value, row.Check == TNumberCheck::Ok ? row.Value : -7);
    }
}

TEST(ConfigNumbers, DecimalNumbers)
{
    // Range 0.01 to 100. A comma or a period is accepted as the decimal point, and a number may
    // start with the separator. A trailing separator or an exponent is refused. 0,0 lies below the
    // minimum, and 400 nines are out of range rather than not a number.
    double value = 0;
    EXPECT_EQ(ParseDecimalNumber(u"1,5", 0.01, 100, value), TNumberCheck::Ok);
    EXPECT_EQ(value, 1.5);
    EXPECT_EQ(ParseDecimalNumber(u".25", 0.01, 100, value), TNumberCheck::Ok);
    EXPECT_EQ(value, 0.25);
    EXPECT_EQ(ParseDecimalNumber(u"1,5,", 0.01, 100, value), TNumberCheck::NotNumber);
    EXPECT_EQ(ParseDecimalNumber(u"1e5", 0.01, 100, value), TNumberCheck::NotNumber);
    EXPECT_EQ(ParseDecimalNumber(u"0,0", 0.01, 100, value), TNumberCheck::OutOfRange);
    EXPECT_EQ(ParseDecimalNumber(std::u16string(400, u'9'), 0.01, 100, value), TNumberCheck::OutOfRange);
}

} // namespace
