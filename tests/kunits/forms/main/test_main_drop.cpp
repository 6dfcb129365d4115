// Files dropped on the main window and added through its actions.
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

using namespace kolvarin;
namespace fs = std::filesystem;

namespace ktest {
namespace {

class MainDropTest : public MainFormTest {
protected:
    // A second of silence, whatever the name says.
    fs::path file(const std::string& relative)
    {
        const fs::path path = home() / "media" / relative;
        fs::create_directories(path.parent_path());
        WriteSilence(path, 1);
        return path;
    }
    // Bytes no decoder takes.
    fs::path garbage(const std::string& relative)
    {
        const fs::path path = home() / "media" / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "not really a medium";
        return path;
    }

    // Drops the files as a file manager does: a text/uri-list of file URLs.
    void drop(const std::vector<fs::path>& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const fs::path& p : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(p.string()));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(main.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(main.get(), &event);
    }

    std::vector<std::string> playlistNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < PlaylistCount(); ++i)
            names.push_back(fs::path(Utf16ToUtf8(PlaylistGetItem(i)->FileName)).filename().string());
        return names;
    }
};

// A file manager hands the selection over in its own order: the entries keep
// it, a folder's files in its place.
TEST_F(MainDropTest, DroppedFilesReplaceThePlaylistInTheOrderDroppedAndPlayTheFirst)
{
    PlaylistAdd(u"old", u"/old.mp3", "00:00:00", false, "00");
    main->SetStatusText(u"Ready");
    file("album/one.mp3");
    file("album/two.mp3");
    // One that does not play stays in its place beside those that do.
    drop({file("z.mp3"), home() / "media" / "album", file("C.ogg"), garbage("b.mp3"), file("a.wav")});
    EXPECT_TRUE(main->Adding()) << "adding runs from the event loop";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main->Adding(); }, 10000));
    EXPECT_EQ(playlistNames(), (std::vector<std::string>{"z.mp3", "one.mp3", "two.mp3", "C.ogg", "b.mp3", "a.wav"}));
    EXPECT_EQ(PlaylistItemIndex, 0) << "the first dropped file was started";
    ASSERT_TRUE(Started());
    EXPECT_EQ(main->StatusText(), u"[ z is playing ]") << "the adding's text gave way to the play's";
}

TEST_F(MainDropTest, AFolderWithALinkCycleAddsEachFileOnce)
{
    file("tree/one.mp3");
    file("tree/sub/two.mp3");
    fs::create_directory_symlink(home() / "media" / "tree", home() / "media" / "tree" / "sub" / "loop");
    drop({home() / "media" / "tree"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main->Adding(); }, 10000));
    EXPECT_EQ(playlistNames(), (std::vector<std::string>{"one.mp3", "two.mp3"}));
}

TEST_F(MainDropTest, AHundredThousandNamesLeaveTheEventLoopRunningAndEscCancels)
{
    std::vector<std::u16string> names;
    for (int i = 0; i < 100000; ++i)
        names.push_back(u"/nowhere/" + Utf8ToUtf16(std::to_string(i)) + u".mp3");
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(0);
    main->DropFiles(names);
    while (main->Adding() && main->StatusText().find(u"/ 100000)") == std::u16string::npos)
        QCoreApplication::processEvents();
    EXPECT_TRUE(main->Adding()) << "the progress shows while the names are being added";
    EXPECT_GT(ticks, 1) << "the event loop ran meanwhile";
    QTest::keyClick(main.get(), Qt::Key_Escape);
    EXPECT_FALSE(main->Adding());
}

TEST_F(MainDropTest, TheEjectActionsFilesReplaceThePlaylistAndAddFilesAppends)
{
    PlaylistAdd(u"old", u"/old.mp3", "00:00:00", false, "00");
    main->AddFiles({file("z.mp3").u16string(), file("y.mp3").u16string()}, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main->Adding(); }, 10000));
    EXPECT_EQ(playlistNames(), (std::vector<std::string>{"old.mp3", "y.mp3", "z.mp3"}));
    main->AddFiles({file("x.mp3").u16string()}, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main->Adding(); }, 10000));
    EXPECT_EQ(playlistNames(), std::vector<std::string>{"x.mp3"});
}

// What adds nothing the player accepts leaves the list as it was, and the
// status line says why: a dropped file of another type, the eject button's
// choice, a folder without a medium, an append.
TEST_F(MainDropTest, WhatAddsNothingPlayableKeepsThePlaylistAndSaysWhy)
{
    PlaylistAdd(u"old", u"/old.mp3", "00:00:00", true, "00");
    PlaylistItemIndex = 0;
    const auto done = [&] { return QTest::qWaitFor([&] { return !main->Adding(); }, 10000); };

    drop({file("notes.xyz"), file("more notes.xyz")});
    ASSERT_TRUE(done());
    EXPECT_EQ(playlistNames(), std::vector<std::string>{"old.mp3"});
    EXPECT_TRUE(PlaylistGetItem(0)->Selected);
    EXPECT_EQ(PlaylistItemIndex, 0);
    EXPECT_EQ(main->StatusText(), u"File \"notes.xyz\" is not supported!") << "the first dropped";

    main->AddFiles({file("letter.doc").u16string()}, true);
    ASSERT_TRUE(done());
    EXPECT_EQ(playlistNames(), std::vector<std::string>{"old.mp3"});
    EXPECT_EQ(main->StatusText(), u"File \"letter.doc\" is not supported!");

    fs::create_directories(home() / "media" / "empty");
    main->AddDirectory((home() / "media" / "empty").u16string());
    ASSERT_TRUE(done());
    EXPECT_EQ(main->StatusText(), u"Folder \"empty\" holds no file to play!");

    main->AddFiles({file("new.mp3").u16string()}, false);
    ASSERT_TRUE(done());
    EXPECT_EQ(playlistNames(), (std::vector<std::string>{"old.mp3", "new.mp3"}));
    EXPECT_EQ(main->StatusText(), u"Ready") << "the saved status text is back";
}

// Dropped files that are all of types the player takes but none of which
// plays leave the list as it was too; one that plays takes the others along.
TEST_F(MainDropTest, WhatAddsNothingThatPlaysKeepsThePlaylistAndSaysWhy)
{
    PlaylistAdd(u"old", u"/old.mp3", "00:00:00", true, "00");
    PlaylistItemIndex = 0;
    const auto done = [&] { return QTest::qWaitFor([&] { return !main->Adding(); }, 10000); };
    drop({garbage("dead.mp3"), garbage("dead.ogg")});
    ASSERT_TRUE(done());
    EXPECT_EQ(playlistNames(), std::vector<std::string>{"old.mp3"});
    EXPECT_EQ(PlaylistItemIndex, 0);
    EXPECT_EQ(main->StatusText(), u"File \"dead.mp3\" could not be played!");

    drop({garbage("dead.mp3"), file("live.wav")});
    ASSERT_TRUE(done());
    EXPECT_EQ(playlistNames(), (std::vector<std::string>{"dead.mp3", "live.wav"}));
}

TEST_F(MainDropTest, AddingAFolderRemembersIt)
{
    file("dir/one.mp3");
    main->AddDirectory((home() / "media" / "dir").u16string());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main->Adding(); }, 10000));
    EXPECT_EQ(playlistNames(), std::vector<std::string>{"one.mp3"});
    EXPECT_EQ(Config->LastDir, (home() / "media" / "dir").u16string());
}

} // namespace
} // namespace ktest
