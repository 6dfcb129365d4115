#pragma once

// A small DVD authored at test time by dvdauthor from clips the ffmpeg
// command makes (PAL, 352x288): the video manager's menu (one green still
// picture with two buttons, "title 1" above "title 2") and one title set
// with two titles. Title 1 is three 1-second chapters, title 2 one second;
// both have two AC-3 audio streams, "en" (440 Hz) and "de" (880 Hz), and two
// subpicture streams, "en" and "fr". After a title the menu comes back.

#include <filesystem>
#include <ios>
#include <string>

namespace ktest::media {

// Solid colours (RGB) of the menu and of the two titles.
constexpr unsigned kDvdMenuColour = 0x208020;
constexpr unsigned kDvdTitle1Colour = 0x2040C0;
constexpr unsigned kDvdTitle2Colour = 0xC08020;
// The buttons' rectangles in picture pixels (left, top, right, bottom).
constexpr int kDvdButton1[4] = {40, 40, 140, 80};
constexpr int kDvdButton2[4] = {40, 120, 140, 160};

// The folder that holds VIDEO_TS, made once per test program.
const std::filesystem::path& DvdFixture();
// A 16:9 PAL disc (720x576) that plays its first title at once: title 1
// of kWideDvdTitle1Seconds in the first title colour, title 2 of two
// seconds in the second; two AC-3 streams, no subpictures. Its title menu is
// a 4:3 still picture of the same size in the menu colour, without buttons.
constexpr int kWideDvdTitle1Seconds = 30;
const std::filesystem::path& WideDvdFixture();
// A 16:9 PAL disc (720x576) that plays its one title at once: a moving
// test picture of kMovingDvdSeconds, one AC-3 stream.
constexpr int kMovingDvdSeconds = 20;
const std::filesystem::path& MovingDvdFixture();
// A copy of the fixture's folder under a new name, for tests that damage it.
std::filesystem::path DvdCopy(const std::string& name);
// Overwrites bytes of a file from an offset.
void Patch(const std::filesystem::path& file, std::streamoff at, const std::string& bytes);
// The big-endian field of bytes (at most 4) at an offset of a file.
std::streamoff ReadBigEndian(const std::filesystem::path& file, std::streamoff at, int bytes);

// Where PatchDvdCommand puts a navigation command in a copy of the fixture:
// in place of the first-play chain's jump to the menu, as the one command
// title 2's chain runs before it plays when a jump of the disc's reaches it
// (its return to the menu is gone), the same in a title 2 left without
// programs and cells, or in place of that return.
enum class DvdCommandAt { FirstPlay, Title2Pre, EmptyTitle2Pre, Title2Post };
// Puts one navigation command (8 bytes) there, in the information file and
// its backup.
void PatchDvdCommand(const std::filesystem::path& disc, DvdCommandAt at, const std::string& command);
// The command that jumps to a title: allowed in the first-play chain and the
// video manager's menus only; libdvdnav fails an assertion when a title's
// own chain runs it.
std::string DvdJumpToTitle(int title);
// The command that links to no place: libdvdnav stays in the chain it was
// starting, before its first cell, and reads that cell in a chain without
// cells through a null table.
std::string DvdLinkNowhere();
// The command that starts the chain over: as a pre command, libdvdnav runs
// it for ever.
std::string DvdRestartChain();

} // namespace ktest::media
