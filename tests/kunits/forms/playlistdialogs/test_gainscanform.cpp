// The ReplayGain scan from the playlist window's menu: the selected
// entries' files scanned in the scan's window, its progress, Cancel, and
// the files it could not write listed with their reasons.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "forms/playlistdialogs/gainscanform.h"
#include "playback/ktagcaption.h"
#include "playlistfixture.h"
#include "temphome.h"

using namespace kolvarin;
namespace fs = std::filesystem;

namespace {

using GainScanWindow = ktest::PlaylistFormTest;

// A FLAC file of pink noise lasting `seconds`, with an album tag.
fs::path Noise(const QTemporaryDir& dir, const std::string& name, int seconds)
{
    // The file is created inside the temporary directory, so it is deleted together with dir when
    // the test ends.
    const fs::path file = fs::path(dir.path().toStdString()) / name;
    // ffmpeg runs through the shell with the path in single quotes; -nostdin keeps it from reading
    // the test's input, and -y lets it overwrite a file of the same name.
    const std::string command =
        "ffmpeg -nostdin -y -v error -f lavfi -i anoisesrc=c=pink:a=0.2:d=" + std::to_string(seconds) +
        ":r=44100 -metadata album=A -c:a flac '" + file.string() + "'";
    // A nonzero exit status (ffmpeg absent or failing) is recorded as a failure naming the file,
    // but the path is still returned, so the test goes on and later fails on the file's contents.
    EXPECT_EQ(std::system(command.c_str()), 0) << name;
    return file;
}

// Replaces the playlist with one entry per file, using the path as both caption and file name, and
// sets each entry's selection from the flag at the same index; selected must have at least as many
// flags as there are files.
void Select(const std::vector<fs::path>& files, const std::vector<bool>& selected)
{
    PlaylistClear();
    for (size_t i = 0; i < files.size(); ++i) {
        const std::u16string name = Utf8ToUtf16(files[i].string());
        PlaylistAdd(name, name, "00:00:10", false, "00");
        PlaylistGetItem(static_cast<int>(i))->Selected = selected[i];
    }
}

// Looks only at the popup's top-level actions, not its submenus; if no item is named
// CalculateReplayGain1, a non-fatal failure is recorded and the later ASSERT on the scan window
// stops the test.
void CalculateReplayGain(QMenu& menu)
{
    for (QAction* item : menu.actions())
        if (item->objectName() == QLatin1String("CalculateReplayGain1"))
            return item->trigger();
    ADD_FAILURE() << "no menu item";
}

TEST_F(GainScanWindow, TheSelectedFilesAreScannedAndWhatCouldNotBeWrittenIsListed)
{
    QTemporaryDir dir;
    const fs::path good = Noise(dir, "good.flac", 3), readOnly = Noise(dir, "locked.flac", 3),
                   left = Noise(dir, "unselected.flac", 3);
    // Mode 0444 makes locked.flac readable but not writable, so the scan can measure it but cannot
    // write its gain; the memo line expected below gives GainFaultReadOnly for it.
    fs::permissions(readOnly, fs::perms(0444));
    // These byte snapshots are taken before the scan, so the later comparisons show that the scan
    // wrote to neither the locked file nor the unselected one.
    const std::string lockedBytes = ktest::readFile(readOnly), leftBytes = ktest::readFile(left);
    // Only good.flac and locked.flac are selected, so two files are scanned; the progress maximum
    // of 4 is one measuring step and one writing step for each.
    Select({good, readOnly, left}, {true, true, false});
    CalculateReplayGain(menu());
    TfrmGainScan* scan = form_->GainScan();
    ASSERT_NE(scan, nullptr);
    EXPECT_TRUE(scan->isVisible());
    EXPECT_EQ(scan->ProgressBar1->maximum(), 4) << "two files, each measured and written";
    // Processes events for up to 60 s until Running() turns false; the ASSERT ends the test on a
    // timeout, so no later check reads a scan that is still under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scan->Running(); }, 60000));
    EXPECT_EQ(scan->ProgressBar1->value(), 4);
    // The count is 1 because, of the two selected files, one was written and one was refused.
    EXPECT_EQ(scan->Label1->text().toStdU16String(), Language.Format(TOwnText::GainScanDone, 1));
    EXPECT_EQ(scan->Button1->text().toStdU16String(), Language.Text(TOwnText::GainScanClose));
    // Reading the track gain back through the ID3 reader shows that the result reached good.flac's
    // tags.
    EXPECT_TRUE(ReadTags(Utf8ToUtf16(good.string()), TTagReader::ID3).Gain.TrackGain.has_value());
    EXPECT_EQ(ktest::readFile(readOnly), lockedBytes);
    EXPECT_EQ(ktest::readFile(left), leftBytes) << "not selected";
    EXPECT_TRUE(scan->Memo1->isVisible());
    // The memo holds the GainScanLeft heading, a newline, then one "path: reason" line for the
    // file that could not be written.
    EXPECT_EQ(scan->Memo1->toPlainText().toStdU16String(), Language.Text(TOwnText::GainScanLeft) + u"\n" +
                                                               Utf8ToUtf16(readOnly.string()) + u": " +
                                                               Language.Text(TOwnText::GainFaultReadOnly));
    // Once the scan is done the button reads Close, so this click hides the window.
    scan->Button1->click();
    EXPECT_FALSE(scan->isVisible()) << "Close";
}

TEST_F(GainScanWindow, CancelStopsTheScanAndLeavesTheFilesAsTheyWere)
{
    QTemporaryDir dir;
    std::vector<fs::path> files;
    std::vector<std::string> bytes;
    for (int i = 0; i < 3; ++i) {
        // At 240 seconds each, the files are long enough that the scan is still measuring the
        // first one when Cancel is clicked.
        files.push_back(Noise(dir, "long" + std::to_string(i) + ".flac", 240));
        bytes.push_back(ktest::readFile(files.back()));
    }
    Select(files, {true, true, true});
    CalculateReplayGain(menu());
    TfrmGainScan* scan = form_->GainScan();
    ASSERT_NE(scan, nullptr);
    EXPECT_TRUE(scan->isVisible());
    // Four minutes of sound each: the scan still measures.
    EXPECT_EQ(scan->Button1->text().toStdU16String(), Language.Text(TOwnText::GainScanCancel));
    scan->Button1->click();
    EXPECT_TRUE(scan->isVisible()) << "Cancel stays to say what it left";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scan->Running(); }, 60000));
    // A count of 0 means the cancelled scan wrote no file.
    EXPECT_EQ(scan->Label1->text().toStdU16String(), Language.Format(TOwnText::GainScanCancelled, 0));
    // A value below the maximum shows that the scan stopped before all of its measure and write
    // steps were done.
    EXPECT_LT(scan->ProgressBar1->value(), scan->ProgressBar1->maximum());
    // Each file is compared with its snapshot, and the index is printed on a mismatch.
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(ktest::readFile(files[i]), bytes[i]) << i;
}

} // namespace
