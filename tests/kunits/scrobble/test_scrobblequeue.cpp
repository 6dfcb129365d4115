// The queue of plays in the user folder: kept across restarts, bounded, and
// hostile files read without harm.
#include <filesystem>
#include <fstream>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "scrobble/kscrobblequeue.h"
#include "temphome.h"

namespace {

using namespace kolvarin;
namespace fs = std::filesystem;

// Tests TKScrobbleQueue, the file of plays still owed to the services. Each play carries a bitmask
// built from ScrobbleServiceBit, so one play can wait for several services. Pending and Done take
// plays out one service at a time, and a play leaves once every service it names has taken it.
// Load returns an empty string on success, or a note on what it dropped, skipped or set aside. The
// fixture writes queue files by hand, in a temporary folder per test, to feed it capacity
// overflow, unreadable files and bad fields.
constexpr uint8_t kLB = ScrobbleServiceBit(TKScrobbleService::ListenBrainz);
constexpr uint8_t kFM = ScrobbleServiceBit(TKScrobbleService::LastFm);

// Every test track has the same tags, so only the title tells plays apart.
TKScrobbleTrack track(const std::string& title) { return {"Artist", title, "Album", 3, 200000}; }

std::vector<std::string> titles(const TKScrobbleQueue& queue)
{
    std::vector<std::string> out;
    for (const TKScrobblePlay& play : queue.Plays())
        out.push_back(play.Track.Title);
    return out;
}

class ScrobbleQueueTest : public ::testing::Test {
protected:
    // The file sits in the fixture's own temporary folder, so tests never see each other's queue.
    std::string file() const { return (dir.path() / "scrobbles.json").string(); }
    // A queue file of these play objects.
    void write(const QJsonArray& plays) const
    {
        // Version 1 with a Plays array is the layout Load reads back in these tests.
        const QJsonObject root{{"Version", 1}, {"Plays", plays}};
        std::ofstream(file(), std::ios::binary) << QJsonDocument(root).toJson().toStdString();
    }
    // A valid play object. The id also offsets ListenedAt, so every play gets its own time.
    // Services are stored by name, not as bits.
    static QJsonObject play(int id, const QString& title)
    {
        return {{"Id", id},
                {"ListenedAt", 1700000000 + id},
                {"Artist", "A"},
                {"Title", title},
                {"DurationMs", 60000},
                {"Track", 1},
                {"Services", QJsonArray{"ListenBrainz"}}};
    }
    ktest::TempDir dir;
};

TEST_F(ScrobbleQueueTest, WhatWaitsSurvivesARestartAndLeavesOnceEveryServiceTookIt)
{
    {
        // The inner scope destroys this queue before a second one opens the same file, so
        // everything checked afterwards had reached the file.
        TKScrobbleQueue queue(file());
        EXPECT_EQ(queue.Load(), "");
        queue.Add(track("one"), 1700000001, kLB | kFM);
        queue.Add(track("two"), 1700000002, kLB | kFM);
        queue.Add(track("three"), 1700000003, kFM);
        // Only "one" and "two" are due to ListenBrainz; "three" was added for LastFm alone.
        const auto lb = queue.Pending(TKScrobbleService::ListenBrainz, 10);
        ASSERT_EQ(lb.size(), 2u);
        const uint64_t ids[] = {lb[0].Id, lb[1].Id};
        queue.Done(TKScrobbleService::ListenBrainz, ids);
        // A limit of 1 returns the oldest play waiting for that service.
        const auto fm = queue.Pending(TKScrobbleService::LastFm, 1);
        ASSERT_EQ(fm.size(), 1u);
        EXPECT_EQ(fm[0].Track.Title, "one");
        queue.Done(TKScrobbleService::LastFm, std::span(&fm[0].Id, 1));
    }
    TKScrobbleQueue again(file());
    EXPECT_EQ(again.Load(), "");
    // "one" is gone because both services took it. "two" and "three" still wait for LastFm.
    EXPECT_EQ(titles(again), (std::vector<std::string>{"two", "three"}));
    EXPECT_EQ(again.Count(TKScrobbleService::ListenBrainz), 0u);
    EXPECT_EQ(again.Count(TKScrobbleService::LastFm), 2u);
    const TKScrobblePlay& two = again.Plays().front();
    EXPECT_EQ(two.ListenedAt, 1700000002);
    EXPECT_EQ(two.Track.Artist, "Artist");
    EXPECT_EQ(two.Track.Album, "Album");
    EXPECT_EQ(two.Track.TrackNumber, 3);
    EXPECT_EQ(two.Track.DurationMs, 200000);
    // A new play after the restart comes after them, with a number of its own.
    again.Add(track("four"), 1700000004, kFM);
    // The new id is above those of the loaded plays, so ids do not restart after a reload.
    EXPECT_GT(again.Plays().back().Id, again.Plays()[1].Id);
    // A service switched off lets go of its plays.
    again.Forget(TKScrobbleService::LastFm);
    EXPECT_TRUE(again.Plays().empty());
    // Forget's removal reached the file as well, not just the object.
    TKScrobbleQueue emptied(file());
    emptied.Load();
    EXPECT_TRUE(emptied.Plays().empty());
}

TEST_F(ScrobbleQueueTest, ItHoldsAtMostItsCapacityDroppingTheOldest)
{
    QJsonArray plays;
    // kCapacity + 10 plays with ids from 1. Load keeps the newest kCapacity, so titles "1" to "10"
    // go and "11" comes first.
    for (int id = 1; id <= int(TKScrobbleQueue::kCapacity) + 10; ++id)
        plays.append(play(id, QString::number(id)));
    write(plays);
    TKScrobbleQueue queue(file());
    EXPECT_NE(queue.Load().find("10 oldest plays beyond the queue's room dropped"), std::string::npos);
    ASSERT_EQ(queue.Plays().size(), TKScrobbleQueue::kCapacity);
    EXPECT_EQ(queue.Plays().front().Track.Title, "11");
    // Adding to a full queue drops the oldest play, "11". Overflowed counts only this drop, 1; the
    // 10 dropped at load appear in Load's note instead.
    queue.Add(track("new"), 1700000000, kLB);
    EXPECT_EQ(queue.Plays().size(), TKScrobbleQueue::kCapacity);
    EXPECT_EQ(queue.Plays().front().Track.Title, "12");
    EXPECT_EQ(queue.Plays().back().Track.Title, "new");
    EXPECT_EQ(queue.Overflowed(), 1u);
}

TEST_F(ScrobbleQueueTest, AFileThatDoesNotParseIsKeptAsideAndTheQueueStartsEmpty)
{
    // Three unreadable files: JSON cut off mid-object, an array where an object belongs, and bytes
    // that are not JSON. The explicit length 10 keeps the embedded zero byte.
    for (const std::string& bytes :
         {std::string("{\"Plays\": [{\"Id\": 1,"), std::string("[1, 2]"), std::string("\xFF\xFE\x00garbage", 10)}) {
        std::ofstream(file(), std::ios::binary) << bytes;
        TKScrobbleQueue queue(file());
        const std::string note = queue.Load();
        EXPECT_NE(note.find("could not be read"), std::string::npos) << note;
        EXPECT_TRUE(queue.Plays().empty());
        // The unreadable file is moved aside byte for byte as ".damaged", leaving no queue file
        // behind.
        EXPECT_FALSE(fs::exists(file()));
        EXPECT_EQ(ktest::readFile(file() + ".damaged"), bytes);
    }
}

TEST_F(ScrobbleQueueTest, PlaysWithFieldsMissingOrOutOfRangeAreSkipped)
{
    // Copies the valid play 100 with one key replaced, or with the key removed when the value is
    // Undefined.
    const auto with = [](const char* key, const QJsonValue& value) {
        QJsonObject o = play(100, "bad");
        if (value.isUndefined())
            o.remove(QLatin1String(key));
        else
            o.insert(QLatin1String(key), value);
        return o;
    };
    QJsonArray plays{play(1, "good")};
    const QJsonValue none(QJsonValue::Undefined);
    // Each object breaks one rule: a number given as text, a number too large, negative or
    // fractional, required text that is empty, missing or of the wrong type, an empty or unknown
    // service list, a zero or text id, or a repeated id.
    for (const QJsonObject& bad : {
             with("ListenedAt", "1700000000"),
             with("ListenedAt", 1e300),
             with("ListenedAt", -5),
             with("ListenedAt", 1700000000.5),
             with("ListenedAt", none),
             with("DurationMs", 1e12),
             with("DurationMs", -1),
             with("Track", -1),
             with("Track", 100000),
             with("Artist", ""),
             with("Artist", none),
             with("Title", 5),
             with("Album", QJsonArray{}),
             with("Services", QJsonArray{}),
             with("Services", QJsonArray{"Elsewhere"}),
             with("Id", 0),
             with("Id", "7"),
             // The same number twice: the first one stays.
             with("Id", 1),
         })
        plays.append(bad);
    // A non-object entry counts as damaged too: 18 bad objects plus this one make the 19 in the
    // note.
    plays.append("not an object");
    // Overlong texts are not damage. A 5000-letter title of a two-byte letter and a 600-byte album
    // are kept, but cut to kMaxScrobbleText.
    QJsonObject longTexts = play(2, QString(5000, QChar(0x0416)));
    longTexts.insert("Album", QString(600, QLatin1Char('b')));
    plays.append(longTexts);
    write(plays);
    TKScrobbleQueue queue(file());
    EXPECT_EQ(queue.Load(), "The queue " + file() + ": 19 damaged plays skipped");
    ASSERT_EQ(queue.Plays().size(), 2u);
    EXPECT_EQ(queue.Plays()[0].Track.Title, "good");
    // Cut to the longest text sent, in characters, not bytes.
    EXPECT_EQ(QString::fromStdString(queue.Plays()[1].Track.Title).size(), qsizetype(kMaxScrobbleText));
    EXPECT_EQ(queue.Plays()[1].Track.Album.size(), kMaxScrobbleText);
}

} // namespace
