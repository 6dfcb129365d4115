// The playlist window: rows, the row under the mouse, selection, keys and
// moving entries by dragging.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/system/kglobals.h"
#include "forms/allwindows/appstates.h"
#include "forms/playlistdialogs/edititemform.h"
#include "playback/kbass.h"
#include "playlistfixture.h"
#include "scripteddialogs.h"
#include "skin/windowevents.h"

using namespace kolvarin;

namespace {

using PlaylistForm = ktest::PlaylistFormTest;

// Reads the captions straight from the playlist in list order, so the tests compare what is stored
// rather than what the window draws.
std::vector<std::u16string> Captions()
{
    std::vector<std::u16string> captions;
    for (int i = 0; i < PlaylistCount(); ++i)
        captions.push_back(PlaylistGetItem(i)->Caption);
    return captions;
}

// Returns the indexes of the entries whose Selected flag is set, in ascending order. An empty
// vector means nothing is selected.
std::vector<int> Selected()
{
    std::vector<int> indexes;
    for (int i = 0; i < PlaylistCount(); ++i)
        if (PlaylistGetItem(i)->Selected)
            indexes.push_back(i);
    return indexes;
}

// The contrast ratio of two colours (WCAG's relative luminance).
double Contrast(gdi::Color a, gdi::Color b)
{
    // Each sRGB channel is linearised (the curve below 0.04045 is a straight line) and then
    // weighted by how bright it looks. Pure white comes out as 1 and black as 0.
    const auto luminance = [](gdi::Color c) {
        const auto linear = [](std::uint8_t v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(gdi::GetRValue(c)) + 0.7152 * linear(gdi::GetGValue(c)) +
               0.0722 * linear(gdi::GetBValue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter luminance goes on top, so the order of the arguments does not matter. The ratio
    // runs from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 + 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Numbers are one-based and padded with "_" to the digit count of the whole list. Index 41 shows
// "42"; a count of 100000 has six digits, so four "_" go before it.
TEST(PlaylistRows, NumbersAreRightAlignedInAColumnOfTheCountsDigits)
{
    EXPECT_EQ(PlaylistNumberText(0, 9), u"1.)  ");
    EXPECT_EQ(PlaylistNumberText(0, 10), u"_1.)  ");
    EXPECT_EQ(PlaylistNumberText(9, 10), u"10.)  ");
    EXPECT_EQ(PlaylistNumberText(41, 100000), u"____42.)  ");
    EXPECT_EQ(DecimalDigits(0), 1);
    EXPECT_EQ(DecimalDigits(99999), 5);
}

// Letters are cut from the end until the prefix plus "..." fits. At width 8 that is "abcde" (5)
// plus the dots (3). At 3 or less only the dots remain, and they are returned even when they do
// not fit.
TEST(PlaylistRows, CaptionsAreCutWithDotsToTheLongestPrefixThatFits)
{
    const auto width = [](const std::u16string& t) { return static_cast<int>(t.size()); }; // one unit a letter
    EXPECT_EQ(FitCaption(u"abcdef", 9, width), u"abcdef"); // fits with the dots: drawn whole
    EXPECT_EQ(FitCaption(u"abcdef", 8, width), u"abcde...");
    EXPECT_EQ(FitCaption(u"abcdef", 3, width), u"...");
    EXPECT_EQ(FitCaption(u"abcdef", 0, width), u"..."); // the cutting stops at the empty text
}

// The width callback records the longest text it is asked to measure. This shows that a
// ten-million-letter caption is never measured whole.
TEST(PlaylistRows, AHugeCaptionIsMeasuredOnlyAsFarAsAScreenReaches)
{
    size_t longest = 0;
    const auto width = [&](const std::u16string& t) {
        longest = std::max(longest, t.size());
        return static_cast<int>(t.size());
    };
    const std::u16string huge(10'000'000, u'c');
    // At width 100 the fit is 97 letters plus 3 dots. The measured length may exceed
    // kMostMeasuredCaption only by the length of the dots.
    EXPECT_EQ(FitCaption(huge, 100, width), std::u16string(97, u'c') + u"...");
    EXPECT_LE(longest, kMostMeasuredCaption + 3);
    // Wider than what is measured: cut there, with the dots that say so.
    EXPECT_EQ(FitCaption(huge, 1'000'000, width), std::u16string(kMostMeasuredCaption, u'c') + u"...");
}

TEST(PlaylistRows, FileTypeIcons)
{
    // Audio files from either library share icon 0. A type with nothing to show gets -1.
    const std::pair<TSystemType, int> cases[] = {
        {TSystemType::None, -1},         {TSystemType::BassFile, 0},   {TSystemType::DirectXAudio, 0},
        {TSystemType::CDTrack, 1},       {TSystemType::BassStream, 2}, {TSystemType::DirectXVideo, 3},
        {TSystemType::DirectXStream, 4}, {TSystemType::DVD, 5},
    };
    // The enum value is printed on failure so the failing case can be seen.
    for (const auto& [type, icon] : cases)
        EXPECT_EQ(FileTypeIconIndex(type), icon) << static_cast<int>(type);
}

// Before a paint the form has no row geometry, so neither a query nor a real click reaches an
// entry.
TEST_F(PlaylistForm, NothingIsUnderTheMouseBeforeTheFirstPaint)
{
    Fill(5);
    EXPECT_EQ(form_->IndexAtY(0), -1);
    QTest::mouseClick(&listBox(), Qt::LeftButton, {}, QPoint(5, 3));
    EXPECT_EQ(PlaylistItemIndex, -1);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(PlaylistForm, TheLastPageIsAlwaysFullAndAClickMapsToTheRowDrawnThere)
{
    // With 25 entries and 10 full rows, the scroll maximum is 25 - 10 = 15. Scrolled to its end,
    // the rows 0..9 show entries 15..24, so the last page is full.
    Fill(25);
    Layout(10, 20);
    EXPECT_EQ(form_->VisibleLines(), 10);
    EXPECT_EQ(Scroll().Max, 15);
    EXPECT_EQ(form_->FirstVisibleIndex(), 15);
    EXPECT_EQ(form_->EndVisibleIndex(), 25);
    EXPECT_TRUE(Scroll().Shown);
    EXPECT_EQ(form_->IndexAtY(RowY(0)), 15);
    EXPECT_EQ(form_->IndexAtY(RowY(9)), 24);
    // The half row below the last full row shows nothing: no wrap to row 0.
    EXPECT_EQ(form_->IndexAtY(RowY(10)), -1);
    // A click on the partial row must leave the focus unset rather than pick an entry from another
    // page.
    QTest::mouseClick(&listBox(), Qt::LeftButton, {}, QPoint(5, RowY(10)));
    EXPECT_EQ(PlaylistItemIndex, -1);
    // Row 3 on this page is entry 15 + 3 = 18, which becomes both focused and the only one
    // selected.
    QTest::mouseClick(&listBox(), Qt::LeftButton, {}, QPoint(5, RowY(3)));
    EXPECT_EQ(PlaylistItemIndex, 18);
    EXPECT_EQ(Selected(), std::vector<int>{18});
}

TEST_F(PlaylistForm, AShortListStartsAtTheFirstEntryWhateverWasScrolledBefore)
{
    // The list is first scrolled inside 25 entries and then shrunk to 4. The paint must reset the
    // position, because a kept position would hide the short list.
    Fill(25);
    Layout(10, 12);
    PlaylistClear();
    Fill(4);
    listBox().Paint();
    EXPECT_EQ(Scroll().Position, 0);
    // 4 entries in 10 rows would give 4 - 10 = -6, so the maximum is clamped to 0 and the bar is
    // hidden.
    EXPECT_EQ(Scroll().Max, 0); // never negative
    EXPECT_FALSE(Scroll().Shown);
    EXPECT_FALSE(kolvarin::NamedPart<TKImage>(*form_, "imgScrollBar").isVisible());
    EXPECT_EQ(form_->IndexAtY(RowY(0)), 0);
    EXPECT_EQ(form_->IndexAtY(RowY(3)), 3);
    EXPECT_EQ(form_->IndexAtY(RowY(4)), -1);
    QTest::mouseClick(&listBox(), Qt::LeftButton, {}, QPoint(5, RowY(1)));
    ASSERT_EQ(Selected(), std::vector<int>{1});
    // Below the last entry: everything deselected, no focus.
    QTest::mouseClick(&listBox(), Qt::LeftButton, {}, QPoint(5, RowY(6)));
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(PlaylistItemIndex, -1);
    EXPECT_EQ(form_->ClickedIndex(), -1);
}

// What marks the selection stands out from the rows around it by the 3:1
// that user-interface states need.
TEST_F(PlaylistForm, TheBuiltInSkinsSelectedRowStandsOut)
{
    // Entry 1 lies between two unselected rows, so the marking is checked against a neighbour on
    // both sides.
    Fill(3);
    PlaylistGetItem(1)->Selected = true;
    Layout(3);
    const gdi::Bitmap& list = listBox().Surface();
    // The top edge of a row, halfway across, where no text reaches.
    const auto edge = [&](int row) { return list.pixel(list.width() / 2, row * form_->LineHeight()); };
    EXPECT_GE(Contrast(edge(1), edge(0)), 3.0);
    EXPECT_GE(Contrast(edge(1), edge(2)), 3.0);
}

// In a list of five-digit numbers the padding before "1" is four "_", which
// most fonts draw narrower than the digits whose slots they take: the caption
// still starts after the number's parenthesis, never on it.
TEST_F(PlaylistForm, ACaptionStartsAfterTheNumbersParenthesis)
{
    // Time and type icons are switched off, so only the number and the caption can put ink in the
    // first row.
    config_.PLDrawTime = false;
    config_.PLDrawFileTypeIcons = false;
    // 10000 entries make every number five digits wide, so entry 0 reads "____1".
    for (int i = 0; i < 10000; ++i)
        PlaylistAdd(u"", u"/m/entry.mp3", "00:01:00", false, "00");
    // Marks each x column that has any pixel in the first row differing from the background. The
    // background is sampled at the list's rightmost pixel.
    const auto inkColumns = [&] {
        Layout(3);
        const gdi::Bitmap& list = listBox().Surface();
        const gdi::Color background = list.pixel(list.width() - 1, RowY(0));
        std::vector<bool> ink(static_cast<size_t>(list.width()));
        for (int x = 0; x < list.width(); ++x)
            for (int y = 0; y < form_->LineHeight(); ++y)
                ink[static_cast<size_t>(x)] = ink[static_cast<size_t>(x)] || list.pixel(x, y) != background;
        return ink;
    };
    const std::vector<bool> number = inkColumns();
    PlaylistGetItem(0)->Caption = u"Wonderful";
    const std::vector<bool> both = inkColumns();
    // The last true column is found from the back; .base() points one past it, so this is the end
    // of the number's ink. If nothing was drawn it is 0, which the assert below rejects.
    const auto lastOfNumber = std::find(number.rbegin(), number.rend(), true).base() - number.begin();
    // This is the first column where adding the caption changed the ink, i.e. where the caption
    // begins.
    const auto firstOfCaption = std::mismatch(number.begin(), number.end(), both.begin()).first - number.begin();
    ASSERT_GT(lastOfNumber, 0);
    EXPECT_GT(firstOfCaption, lastOfNumber);
}

TEST_F(PlaylistForm, ShiftSelectsTheRangeAndCtrlTogglesOneEntry)
{
    // A plain click sets the anchor at 2, and a shift-click extends to 5. Ctrl then adds 7 and
    // takes 3 away, giving {2, 4, 5, 7}.
    Fill(8);
    Layout(10);
    QTest::mouseClick(&listBox(), Qt::LeftButton, {}, QPoint(5, RowY(2)));
    QTest::mouseClick(&listBox(), Qt::LeftButton, Qt::ShiftModifier, QPoint(5, RowY(5)));
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4, 5}));
    QTest::mouseClick(&listBox(), Qt::LeftButton, Qt::ControlModifier, QPoint(5, RowY(7)));
    QTest::mouseClick(&listBox(), Qt::LeftButton, Qt::ControlModifier, QPoint(5, RowY(3)));
    EXPECT_EQ(Selected(), (std::vector<int>{2, 4, 5, 7}));
}

TEST_F(PlaylistForm, DirectMoveCarriesTheSelectionAndTheReleaseKeepsTheEntryUnderTheMouse)
{
    config_.PLEnableDirectMove = true;
    Fill(8);
    Layout(10);
    TKControl& list = listBox();
    // A plain press and release selects entry 3 alone. A ctrl press on 5 then adds it, so the
    // block being dragged is {3, 5}.
    list.MouseDown(TMouseButton::mbLeft, 0, 5, RowY(3));
    list.MouseUp(TMouseButton::mbLeft, 0, 5, RowY(3));
    list.MouseDown(TMouseButton::mbLeft, ssCtrl | ssLeft, 5, RowY(5));
    // A move of one row carries the whole block at once: 3 to 4 and 5 to 6, with their captions
    // following.
    list.MouseMove(ssLeft, 5, RowY(6));
    EXPECT_EQ(Selected(), (std::vector<int>{4, 6}));
    EXPECT_EQ(PlaylistGetItem(4)->Caption, u"Entry 3");
    EXPECT_EQ(PlaylistGetItem(6)->Caption, u"Entry 5");
    // Releasing a direct move keeps selected only the entry under the mouse, and ends the drag.
    list.MouseUp(TMouseButton::mbLeft, 0, 5, RowY(6));
    EXPECT_EQ(Selected(), std::vector<int>{6});
    EXPECT_FALSE(form_->Dragging());
}

TEST_F(PlaylistForm, IndirectMoveHappensAtTheReleaseOnlyWithNoKeyHeld)
{
    config_.PLEnableDirectMove = false;
    Fill(6);
    Layout(10);
    TKControl& list = listBox();
    // An indirect drag only remembers its rows while the button is held; the list changes at the
    // release.
    list.MouseDown(TMouseButton::mbLeft, ssLeft, 5, RowY(1));
    list.MouseMove(ssLeft, 5, RowY(4));
    EXPECT_EQ(PlaylistGetItem(1)->Caption, u"Entry 1"); // nothing moves before the release
    // Releasing with ctrl held cancels the move. Entry 1 stays where it was and stays the only one
    // selected.
    list.MouseUp(TMouseButton::mbLeft, ssCtrl, 5, RowY(4));
    EXPECT_EQ(PlaylistGetItem(1)->Caption, u"Entry 1");
    EXPECT_EQ(Selected(), std::vector<int>{1});
    list.MouseDown(TMouseButton::mbLeft, ssLeft, 5, RowY(1));
    list.MouseMove(ssLeft, 5, RowY(4));
    // A keyless release moves entry 1 to row 4. Entries 2..4 each shift up one place, so Entry 2
    // ends at index 1.
    list.MouseUp(TMouseButton::mbLeft, 0, 5, RowY(4));
    EXPECT_EQ(Captions()[4], u"Entry 1");
    EXPECT_EQ(Captions()[1], u"Entry 2");
    EXPECT_EQ(Selected(), std::vector<int>{4});
}

TEST_F(PlaylistForm, TheSelectedBlockStaysInsideTheVisibleRows)
{
    config_.PLEnableDirectMove = true;
    Fill(30);
    // The list is scrolled so that the visible rows hold entries 10..19, which puts entry 11 at
    // row 1.
    Layout(10, 10);
    TKControl& list = listBox();
    list.MouseDown(TMouseButton::mbLeft, ssLeft, 5, RowY(1)); // entry 11
    list.MouseDown(TMouseButton::mbLeft, ssCtrl | ssLeft, 5, RowY(3)); // entry 13
    // A drag far above the list stops when the block's top reaches the first visible entry.
    // Selection {11, 13} keeps its gap and becomes {10, 12}.
    list.MouseMove(ssLeft, 5, -200);
    EXPECT_EQ(Selected(), (std::vector<int>{10, 12}));
    // Dragged far below, the block's bottom stops at the last visible entry, 19, giving {17, 19}.
    list.MouseMove(ssLeft, 5, 2000);
    EXPECT_EQ(Selected(), (std::vector<int>{17, 19}));
    list.MouseUp(TMouseButton::mbLeft, ssCtrl, 5, 2000);
}

TEST_F(PlaylistForm, KeysMoveTheFocusAndPageTheList)
{
    Fill(25);
    Layout(10);
    // Up does nothing with no focused entry. Down from no focus goes to entry 0.
    QTest::keyClick(form_.get(), Qt::Key_Up); // nothing focused: nothing happens
    EXPECT_EQ(PlaylistItemIndex, -1);
    QTest::keyClick(form_.get(), Qt::Key_Down);
    EXPECT_EQ(PlaylistItemIndex, 0);
    QTest::keyClick(form_.get(), Qt::Key_Up); // at index 0: nothing
    EXPECT_EQ(PlaylistItemIndex, 0);
    // Ten more Downs reach entry 10, the eleventh; ten rows show it only from position 1.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(form_.get(), Qt::Key_Down);
    EXPECT_EQ(PlaylistItemIndex, 10);
    EXPECT_EQ(Scroll().Position, 1); // the focused entry scrolled into view
    // Shift+Down extends the selection from entry 10 with each press, so two presses cover 10..12.
    QTest::keyClick(form_.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(form_.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{10, 11, 12}));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(form_.get(), Qt::Key_PageDown);
    EXPECT_EQ(Scroll().Position, 15); // clamped to MaxTop
    QTest::keyClick(form_.get(), Qt::Key_Home);
    EXPECT_EQ(Scroll().Position, 0);
    QTest::keyClick(form_.get(), Qt::Key_End);
    EXPECT_EQ(Scroll().Position, 15);
    // Ctrl+A selects all 25 entries, and Delete removes every selected one.
    QTest::keyClick(form_.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selected().size(), 25u);
    QTest::keyClick(form_.get(), Qt::Key_Delete);
    EXPECT_EQ(PlaylistCount(), 0);
}

// A language Apply redraws the list's empty text and the status bar at once.
TEST_F(PlaylistForm, ALanguageApplyRepaintsTheListAndItsStatusBar)
{
    // The window must be on screen before paints can occur. The short wait lets paints already
    // pending pass before the counters are installed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    QTest::qWait(50);
    // Counts the paint events that reach each watched widget. Returning false lets each paint go
    // through.
    struct TPaints : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            Count += event->type() == QEvent::Paint;
            return false;
        }
    } list, bar;
    listBox().installEventFilter(&list);
    kolvarin::NamedPart<TKPaintbox>(*form_, "imgStatusbar").installEventFilter(&bar);
    emit WindowEvents().LanguageApplied();
    // Both counters must rise after the signal; polling allows for paints that arrive later
    // through the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.Count > 0 && bar.Count > 0; }, 2000))
        << list.Count << " list paints, " << bar.Count << " status bar paints";
}

TEST_F(PlaylistForm, TheWheelScrollsTenRowsClamped)
{
    Fill(25);
    Layout(10);
    // Each step moves ten rows. The second step down would reach 20, so it stops at 15; the second
    // step up would reach -5, so it stops at 0.
    form_->ScrollDown();
    EXPECT_EQ(Scroll().Position, 10);
    form_->ScrollDown();
    EXPECT_EQ(Scroll().Position, 15);
    form_->ScrollUp();
    EXPECT_EQ(Scroll().Position, 5);
    form_->ScrollUp();
    EXPECT_EQ(Scroll().Position, 0);
}

} // namespace

namespace {

// Drops the files on the window as a file manager would: one event.
void DropOn(QWidget& window, const std::vector<QString>& files)
{
    // All files go into one mime payload, so the window receives a single drop.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls.push_back(QUrl::fromLocalFile(file));
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    // The enter must be accepted, as in a real drag, before the drop is sent.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    EXPECT_TRUE(drop.isAccepted());
}

// Each mode keeps the order of the drop.
TEST_F(PlaylistForm, EachDropModeHandlesOneDropOnceInItsOrderAndPlaysNothing)
{
    // Durations are not read, so only playability decides what a drop keeps.
    config_.OFAReadTime = false;
    QTemporaryDir dir;
    const std::vector<QString> files = {dir.filePath(QStringLiteral("b.wav")), dir.filePath(QStringLiteral("A.wav")),
                                        dir.filePath(QStringLiteral("Ωmega.wav"))};
    // A tenth of a second of silence each: a replacing drop keeps only what plays.
    QByteArray wav("RIFF\x00\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xAC\x00\x00\x10\xB1\x02\x00"
                   "\x04\x00\x10\x00"
                   "data\x00\x00\x00\x00",
                   44);
    // 17640 zero bytes of samples follow the 44-byte header.
    const QByteArray samples(17640, '\0');
    // The two zeroed four-byte length fields at offsets 4 and 40 are filled lowest byte first. The
    // first gets 36 + 17640 = 17676; the second gets 17640.
    for (int at : {4, 40}) {
        const quint32 size = at == 4 ? 36 + samples.size() : samples.size();
        for (int i = 0; i < 4; ++i)
            wav[at + i] = static_cast<char>(size >> (8 * i));
    }
    wav += samples;
    for (const QString& file : files) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(wav);
    }
    // The audio library on the offline output says which of them plays.
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    // Gives the list two entries before the drops.
    Fill(2);
    // What plays is read off the window's thread; the fixture's play system
    // has no timer to bring the answers, so the wait takes them in.
    const auto dropped = [&] {
        // Each poll delivers the answers read off the window's thread, then checks whether the
        // drop has finished adding.
        return QTest::qWaitFor(
            [&] {
                system_.EntriesReadTimerTimer();
                return !form_->Adding();
            },
            10000);
    };
    // Mode 0 leaves the list as it is, mode 1 appends, and mode 2 replaces. In both 1 and 2, "b"
    // stays before "A", in the order of the drop.
    const struct {
        int mode;
        std::vector<std::u16string> captions;
    } cases[] = {
        {0, {u"Entry 0", u"Entry 1"}},
        {1, {u"Entry 0", u"Entry 1", u"b", u"A", u"Ωmega"}},
        {2, {u"b", u"A", u"Ωmega"}},
    };
    // Every mode starts from the same two entries, so the cases do not depend on one another.
    for (const auto& c : cases) {
        config_.PLOnDragDropMode = static_cast<uint8_t>(c.mode);
        PlaylistClear();
        Fill(2);
        DropOn(*form_, files);
        ASSERT_TRUE(dropped());
        EXPECT_EQ(Captions(), c.captions) << "mode " << c.mode;
        // No mode may start playback; a replacing drop only checks that the files play.
        EXPECT_EQ(system_.SystemType(), TSystemType::None);
    }
    // A replacing drop of nothing the player accepts keeps the list.
    config_.AcceptAllFiles = false;
    TKConfig::FillKnownExtensions(config_.AcceptedExtensions);
    const QString notes = dir.filePath(QStringLiteral("notes.xyz"));
    QFile(notes).open(QIODevice::WriteOnly);
    PlaylistClear();
    Fill(2);
    // The mode is still 2, the last case's replacing mode.
    DropOn(*form_, {notes});
    ASSERT_TRUE(dropped());
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Entry 0", u"Entry 1"}));
    // Releases the audio device initialised above.
    BASS_Free();
}

} // namespace

namespace {

// Looks only at the menu's own actions, not at submenus. If several actions share the name, the
// last one wins.
void Trigger(QMenu& menu, const char* name)
{
    QAction* action = nullptr;
    for (QAction* item : menu.actions())
        if (item->objectName() == QLatin1String(name))
            action = item;
    // A missing name ends this helper, and the failure names the missing action.
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
}

TEST_F(PlaylistForm, MenuCropKeepsTheSelectionAndRemovingFilesAsksFirst)
{
    Fill(5);
    Layout(10);
    // Crop keeps only the selected entries, here 1 and 3, in their order.
    PlaylistGetItem(1)->Selected = PlaylistGetItem(3)->Selected = true;
    Trigger(menu(), "CropItems1");
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Entry 1", u"Entry 3"}));

    std::vector<std::u16string> recycled;
    // The hook records the names instead of touching the disk, and reports success for each one.
    TKPlaylist::Hooks().RecycleFile = [&recycled](const std::u16string& name) {
        recycled.push_back(name);
        return true;
    };
    ktest::ScriptedDialogs dialogs;
    // The first removal is refused, so nothing changes. The second is confirmed.
    dialogs.confirmAnswers = {false, true};
    PlaylistDeselectAll();
    PlaylistGetItem(0)->Selected = true;
    // Entry 0 is now Entry 1, whose file the fixture named "/m/entry1.mp3".
    Trigger(menu(), "Removefilesfromharddisk1");
    EXPECT_EQ(PlaylistCount(), 2);
    Trigger(menu(), "Removefilesfromharddisk1");
    ASSERT_EQ(dialogs.prompts.size(), 2u);
    EXPECT_EQ(dialogs.prompts[0].text, Language.Text(TLanguageSection::Status, 22));
    EXPECT_EQ(dialogs.prompts[0].icon, shell::MessageIcon::Warning);
    EXPECT_EQ(dialogs.prompts[0].title, form_->windowTitle().toStdU16String());
    EXPECT_EQ(Captions(), std::vector<std::u16string>{u"Entry 3"});
    EXPECT_EQ(recycled, std::vector<std::u16string>{u"/m/entry1.mp3"});
    // The hook is cleared so that it cannot outlive this test's vector.
    TKPlaylist::Hooks().RecycleFile = nullptr;

    // Clearing the list also puts the scroll position back at 0.
    Trigger(menu(), "Clearplaylist1");
    EXPECT_EQ(PlaylistCount(), 0);
    EXPECT_EQ(Scroll().Position, 0);
}

TEST_F(PlaylistForm, EditItemOpensTheEntryOnItsFirstPageAndReloadKeepsThePage)
{
    TfrmEditItem edit;
    form_->Dialogs.EditItem = &edit;
    Fill(3);
    Layout(10);
    QTest::mouseClick(&listBox(), Qt::LeftButton, {}, QPoint(5, RowY(1)));
    // The editor is left on another page first, so the check below shows that opening resets it to
    // page 0.
    edit.PageControl1->setCurrentWidget(edit.tsID3v1);
    Trigger(menu(), "Edititem1");
    EXPECT_EQ(edit.EditIndex(), 1);
    EXPECT_EQ(edit.PageControl1->currentIndex(), 0);
    edit.PageControl1->setCurrentWidget(edit.tsID3v2);
    // A reload rereads the entry but keeps the page the user is on.
    edit.btnReload->click();
    EXPECT_EQ(edit.PageControl1->currentWidget(), edit.tsID3v2);
}

TEST_F(PlaylistForm, PlaylistFilesLoadByTheirExtensionInAnyCase)
{
    QTemporaryDir dir;
    // The same two-line text is written under both names. Only the extension differs, and it is in
    // upper case for the one that loads.
    const QString m3u = dir.filePath(QStringLiteral("Mix.M3U")), txt = dir.filePath(QStringLiteral("mix.txt"));
    for (const QString& name : {m3u, txt}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("http://radio.example/one\nhttp://radio.example/two\n");
    }
    Fill(1);
    // A ".txt" file is not read as a playlist, so the one entry stays.
    EXPECT_FALSE(form_->LoadPlaylist(txt.toStdU16String()));
    EXPECT_EQ(PlaylistCount(), 1);
    EXPECT_TRUE(form_->LoadPlaylist(m3u.toStdU16String()));
    // The two lines of the M3U become two entries, and the entry from before is gone.
    EXPECT_EQ(PlaylistCount(), 2); // the reader replaces the list
}

TEST_F(PlaylistForm, TheStresstestItemShowsWhileDebuggingAndTakesOnlyANumber)
{
    EXPECT_FALSE(form_->Stresstest1->isVisible());
    form_->SetDebugItemsVisible(true);
    EXPECT_TRUE(form_->Stresstest1->isVisible());

    ktest::ScriptedDialogs dialogs;
    // The first prompt is cancelled and the second gets text that is not a number. Only the third,
    // " 3 ", starts the test, spaces and all.
    dialogs.textAnswers = {std::nullopt, u"many", u" 3 "};
    Trigger(menu(), "Stresstest1"); // cancelled
    Trigger(menu(), "Stresstest1");
    EXPECT_FALSE(form_->StressTest.Running());
    EXPECT_EQ(dialogs.Messages(), QStringList{QStringLiteral("'many' is not a valid integer value.")});
    // Every text prompt must have used the same title and label.
    for (const auto& asked : dialogs.Of(ktest::ScriptedDialogs::Kind::AskText)) {
        EXPECT_EQ(asked.title, u"Enter max stresstest count");
        EXPECT_EQ(asked.text, u"Count:");
    }

    Trigger(menu(), "Stresstest1");
    EXPECT_TRUE(form_->StressTest.Running());
    EXPECT_EQ(form_->StressTest.Maximum(), 3);
    // Stops the run so that it does not go on after this test.
    form_->StressTest.Stop();

    form_->SetDebugItemsVisible(false);
    EXPECT_FALSE(form_->Stresstest1->isVisible());
}

TEST_F(PlaylistForm, ShowingAndHidingTheWindowSetsItsSettingOnlyWhileTheProgramRuns)
{
    // Clears the process flags so that the start-up state is known. They are cleared again at the
    // end for the tests that follow.
    ResetProcessFlags();
    config_.PlaylistVis = true;
    form_->hide();
    EXPECT_TRUE(config_.PlaylistVis) << "before the start-up has finished";
    // Only once the program counts as started does showing or hiding change the setting.
    AppInitialized = true;
    form_->show();
    form_->hide();
    EXPECT_FALSE(config_.PlaylistVis);
    form_->show();
    EXPECT_TRUE(config_.PlaylistVis);
    // Once shutdown has begun, a hide keeps the setting as the user left it.
    AppKilled = true;
    form_->hide();
    EXPECT_TRUE(config_.PlaylistVis) << "shutting down keeps what the user left";
    ResetProcessFlags();
}

} // namespace
