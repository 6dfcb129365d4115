// The tags a desktop's media widget shows, read by a real client (playerctl)
// on a private session bus from the running program: sounds of every kind
// of tag, the audio library's and the video side's alike.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "journey.h"

namespace ktest {
namespace {

class MprisTagsJourney : public Journey {
protected:
    std::string Ctl(const std::string& arguments)
    {
        return CommandOutput("DBUS_SESSION_BUS_ADDRESS='" + bus_.Address() + "' playerctl -p kolvarin " + arguments);
    }
    // A 30 s tone in the format ffmpeg's arguments give, with tags.
    std::filesystem::path Tagged(const std::string& name, const std::string& codec)
    {
        const auto file = Home().parent_path() / name;
        const std::string command = "ffmpeg -nostdin -y -hide_banner -loglevel error -f lavfi -i "
                                    "sine=frequency=330:sample_rate=48000:duration=30 " +
                                    codec +
                                    " -metadata title='Песня' -metadata artist='Группа' -metadata album='Альбом' "
                                    "-metadata track=4 '" +
                                    file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return file;
    }

    TSessionBus bus_;
};

TEST_F(MprisTagsJourney, EveryKindOfTagFillsTheDesktopsMetadata)
{
    ASSERT_FALSE(bus_.Address().empty()) << "no session bus (Debian package dbus)";
    const std::vector<std::filesystem::path> files = {Tagged("a.opus", "-c:a libopus"), Tagged("b.wma", "-c:a wmav2"),
                                                      Tagged("c.wav", "-c:a pcm_s16le"), Tagged("d.mka", "-c:a flac"),
                                                      Tagged("e.flac", "-c:a flac")};
    ASSERT_TRUE(Start(Arguments(files), {"DBUS_SESSION_BUS_ADDRESS=" + bus_.Address()}));
    // Each file is opened by the desktop, so the play mode's order does not matter.
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const auto metadata = [&] {
            return Ctl("metadata --format '{{xesam:url}}|{{xesam:title}}|{{artist}}|{{album}}|{{xesam:trackNumber}}'");
        };
        Ctl("open 'file://" + file.string() + "'");
        EXPECT_TRUE(WaitUntil([&] { return metadata() == "file://" + file.string() + "|Песня|Группа|Альбом|4"; }))
            << metadata();
    }
}

// A cue track is the sheet's: its title, performer, number and length, the
// sheet's title as album, its genre and date, not the file's tags.
TEST_F(MprisTagsJourney, ACueTrackShowsItsSheetsTags)
{
    ASSERT_FALSE(bus_.Address().empty()) << "no session bus (Debian package dbus)";
    const auto file = Tagged("sheet.flac", "-c:a flac");
    const auto sheet = Home().parent_path() / "sheet.cue";
    std::ofstream(sheet) << "REM GENRE Jazz\nREM DATE 1959\nPERFORMER \"Quintet\"\nTITLE \"Blue\"\n"
                            "FILE \"sheet.flac\" WAVE\nTRACK 01 AUDIO\nTITLE \"Opening\"\nINDEX 01 00:00:00\n"
                            "TRACK 02 AUDIO\nTITLE \"Closing\"\nINDEX 01 00:12:00\n";
    ASSERT_TRUE(Start(Arguments({sheet}), {"DBUS_SESSION_BUS_ADDRESS=" + bus_.Address()}));
    const auto metadata = [&] {
        return Ctl("metadata --format '{{xesam:title}}|{{artist}}|{{album}}|{{xesam:trackNumber}}|{{mpris:length}}|"
                   "{{xesam:genre}}|{{xesam:contentCreated}}'");
    };
    // Play starts the first track once the sheet's tracks are in the list.
    EXPECT_TRUE(WaitUntil([&] {
        Ctl("play");
        return metadata() == "Opening|Quintet|Blue|1|12000000|Jazz|1959";
    })) << metadata();
}

} // namespace
} // namespace ktest
