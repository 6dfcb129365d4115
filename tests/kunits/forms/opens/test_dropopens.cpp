// What a drop that replaces the list opens of its files, counted in-process
// by the thread that opens it: whether a dropped file plays is read off the
// window's thread, and the window only takes the answer.
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "core/playlist/kplaylistprocs.h"
#include "core/text/kstrings.h"
#include "mainformfixture.h"
#include "opencount.h"

using namespace kolvarin;
namespace fs = std::filesystem;

namespace ktest {
namespace {

class DropOpensTest : public MainFormTest {
protected:
    // Drops the file as a file manager does and runs the event loop until
    // the drop has ended; the opens of the file meanwhile.
    OpenCounts dropCounted(const fs::path& path)
    {
        WatchOpens(path.string());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(main.get(), &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(main.get(), &event);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !main->Adding(); }, 10000));
        const OpenCounts counts = WatchedOpens();
        WatchOpens({});
        return counts;
    }

    std::vector<std::u16string> captions()
    {
        std::vector<std::u16string> names;
        for (int i = 0; i < PlaylistCount(); ++i)
            names.push_back(PlaylistGetItem(i)->Caption);
        return names;
    }
};

// An undecodable file keeps the list and the status says why; one that
// plays replaces it. Either way the file is opened, but never by the window.
TEST_F(DropOpensTest, AReplacingDropOpensNothingOnTheWindowThread)
{
    PlaylistAdd(u"old", u"/old.mp3", "00:00:00", true, "00");
    PlaylistItemIndex = 0;
    const fs::path dead = home() / "dead.ogg";
    std::ofstream(dead) << "not really a medium";
    const OpenCounts deadOpens = dropCounted(dead);
    EXPECT_EQ(deadOpens.Main, 0);
    EXPECT_GT(deadOpens.Others, 0) << "whether it plays was read";
    EXPECT_EQ(captions(), std::vector<std::u16string>{u"old"});
    EXPECT_EQ(PlaylistItemIndex, 0);
    EXPECT_EQ(main->StatusText(), u"File \"dead.ogg\" could not be played!");

    const fs::path live = home() / "live.wav";
    WriteSilence(live, 1);
    const OpenCounts liveOpens = dropCounted(live);
    EXPECT_EQ(liveOpens.Main, 0);
    EXPECT_GT(liveOpens.Others, 0);
    EXPECT_EQ(captions(), std::vector<std::u16string>{u"live"});
    EXPECT_TRUE(Started());
}

} // namespace
} // namespace ktest
