/*
 * Authors small PAL DVD-Video discs for tests by running ffmpeg, spumux and dvdauthor as shell
 * commands, each disc in its own folder under MediaFolder(). Each step appends stderr to a log and
 * throws with the log's tail on failure. The standard disc has a two-button menu over two titles,
 * each with two AC-3 audio streams and two subpicture streams; the wide and moving discs go
 * straight to title 1. Each disc is authored once, on first request, through a function-local
 * static. DvdCopy gives a test its own copy to alter, and PatchDvdCommand overwrites one command
 * in both the IFO and its BUP.
 */
#include "dvd_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "media_fixtures.h"

namespace ktest::media {
namespace {

namespace fs = std::filesystem;

// Formats a 24-bit colour as 0x and six upper-case hex digits, so 0xFF0000 stays 0xFF0000 and 0xFF
// becomes 0x0000FF.
std::string Hex(unsigned rgb)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", rgb);
    return text;
}

void Run(const fs::path& dir, const std::string& command)
{
    // Running in dir makes relative names resolve there, and stderr of every step appends to one
    // log in that folder.
    const std::string line = "cd \"" + dir.string() + "\" && (" + command + ") 2>>dvd-fixture.log";
    if (std::system(line.c_str()) == 0)
        return;
    std::ifstream log(dir / "dvd-fixture.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // Only the last 600 characters of the log go into the message, which keeps the latest step's
    // errors.
    throw std::runtime_error("DVD fixture step failed: " + command + "\n" +
                             text.substr(text.size() - std::min<size_t>(text.size(), 600)));
}

void Write(const fs::path& file, const std::string& text) { WriteFile(file.string(), text); }

// A DVD clip: a picture (a lavfi source) with two tones as two AC-3 streams.
std::string Clip(const std::string& picture, int seconds, const std::string& out, const std::string& size = "352x288",
                 const std::string& aspect = "4:3")
{
    const std::string d = std::to_string(seconds);
    // A bare source name such as testsrc2 needs = before its first option, while one that already
    // has options, like color=c=..., continues with :.
    const char* options = picture.find('=') == std::string::npos ? "=" : ":";
    // Three lavfi inputs are mapped to one video and two audio streams, 440 Hz and 880 Hz, all
    // lasting the same number of seconds.
    return "ffmpeg -nostdin -y -f lavfi -i " + picture + options + "s=" + size + ":r=25:d=" + d +
           " -f lavfi -i sine=f=440:d=" + d + " -f lavfi -i sine=f=880:d=" + d +
           " -map 0:v -map 1:a -map 2:a -target pal-dvd -s " + size + " -aspect " + aspect +
           " -b:v 800k -c:a ac3 -b:a 64k -ar 48000 " + out;
}

std::string Clip(unsigned colour, int seconds, const std::string& out, const std::string& size = "352x288",
                 const std::string& aspect = "4:3")
{
    return Clip("color=c=" + Hex(colour), seconds, out, size, aspect);
}

std::string Box(const int (&r)[4])
{
    // The rectangle is {x0, y0, x1, y1}, and width and height are the differences, so {10, 20,
    // 110, 60} gives w=100 and h=40.
    return "drawbox=x=" + std::to_string(r[0]) + ":y=" + std::to_string(r[1]) + ":w=" + std::to_string(r[2] - r[0]) +
           ":h=" + std::to_string(r[3] - r[1]) + ":color=white@1:t=fill";
}

std::string Button(const char* name, const int (&r)[4], const char* link)
{
    // Uses the same corner order as Box, so the button's area matches its drawn rectangle; link
    // holds the navigation attributes.
    return std::string("<button name=\"") + name + "\" x0=\"" + std::to_string(r[0]) + "\" y0=\"" +
           std::to_string(r[1]) + "\" x1=\"" + std::to_string(r[2]) + "\" y1=\"" + std::to_string(r[3]) + "\" " + link +
           "/>";
}

fs::path Author()
{
    const fs::path dir = MediaFolder() / "dvd";
    // dvdauthor adds a title set to a disc it finds in place of making a new one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    Run(dir, Clip(kDvdTitle1Colour, 3, "t1.mpg"));
    Run(dir, Clip(kDvdTitle2Colour, 1, "t2.mpg"));
    // One second of the menu colour with silent mono AC-3 audio, as the menu's background.
    Run(dir, "ffmpeg -nostdin -y -f lavfi -i color=c=" + Hex(kDvdMenuColour) +
                 ":s=352x288:r=25:d=1 -f lavfi -i anullsrc=r=48000:cl=mono -t 1 -target pal-dvd -s 352x288 "
                 "-c:a ac3 -b:a 64k menu-bg.mpg");
    // A transparent 352x288 image with both buttons as filled white boxes, reduced to a palette
    // for spumux.
    Run(dir, "ffmpeg -nostdin -y -f lavfi -i \"color=c=black@0.0:s=352x288,format=rgba," + Box(kDvdButton1) + "," +
                 Box(kDvdButton2) + "\" -frames:v 1 -pix_fmt pal8 buttons.png");
    // A white bar that serves as the subtitle in both subpicture streams of each title.
    Run(dir, "ffmpeg -nostdin -y -f lavfi -i \"color=c=black@0.0:s=352x288,format=rgba,"
             "drawbox=x=100:y=240:w=150:h=20:color=white@1:t=fill\" -frames:v 1 -pix_fmt pal8 line.png");
    // Both the highlight and select images are the button picture, and b1 and b2 link to each
    // other by down and up.
    Write(dir / "menu.xml", "<subpictures format=\"PAL\"><stream><spu start=\"00:00:00.00\" force=\"yes\" "
                            "highlight=\"buttons.png\" select=\"buttons.png\">" +
                                Button("b1", kDvdButton1, "down=\"b2\"") + Button("b2", kDvdButton2, "up=\"b1\"") +
                                "</spu></stream></subpictures>");
    // The bar shows from 0.2 s to 0.8 s into each title.
    Write(dir / "line.xml", "<subpictures format=\"PAL\"><stream><spu start=\"00:00:00.20\" end=\"00:00:00.80\" "
                            "image=\"line.png\"/></stream></subpictures>");
    // spumux takes the colours of paletted pictures only.
    Run(dir, "spumux -P menu.xml < menu-bg.mpg > menu.mpg");
    // Each title gets subpicture stream 0 and then 1, t1 to t1a to t1s, matching the two
    // subpicture languages declared in dvd.xml.
    for (const char* t : {"t1", "t2"}) {
        const std::string name = t;
        Run(dir, "spumux -s 0 line.xml < " + name + ".mpg > " + name + "a.mpg");
        Run(dir, "spumux -s 1 line.xml < " + name + "a.mpg > " + name + "s.mpg");
    }
    // The menu buttons jump to titles 1 and 2, and both titles call the menu again after playing;
    // title 1 has chapters at 0, 1 and 2 seconds.
    Write(dir / "dvd.xml",
          "<dvdauthor dest=\"disc\" jumppad=\"0\">"
          "<vmgm><menus><pgc entry=\"title\"><vob file=\"menu.mpg\" pause=\"inf\"/>"
          "<button name=\"b1\">jump title 1;</button><button name=\"b2\">jump title 2;</button></pgc></menus></vmgm>"
          "<titleset><titles><audio lang=\"en\"/><audio lang=\"de\"/>"
          "<subpicture lang=\"en\"/><subpicture lang=\"fr\"/>"
          "<pgc><vob file=\"t1s.mpg\" chapters=\"0,00:00:01,00:00:02\"/><post>call vmgm menu 1;</post></pgc>"
          "<pgc><vob file=\"t2s.mpg\"/><post>call vmgm menu 1;</post></pgc>"
          "</titles></titleset></dvdauthor>");
    // dvdauthor writes the disc into the disc folder named by dest in dvd.xml.
    Run(dir, "VIDEO_FORMAT=PAL dvdauthor -x dvd.xml");
    return dir / "disc";
}

// Titles are 16:9 and the menu is 4:3; first play jumps straight to title 1, so the menu is
// reached only by navigation.
fs::path AuthorWide()
{
    const fs::path dir = MediaFolder() / "dvd-wide";
    fs::remove_all(dir);
    fs::create_directories(dir);
    Run(dir, Clip(kDvdTitle1Colour, kWideDvdTitle1Seconds, "t1.mpg", "720x576", "16:9"));
    Run(dir, Clip(kDvdTitle2Colour, 2, "t2.mpg", "720x576", "16:9"));
    Run(dir, Clip(kDvdMenuColour, 1, "menu.mpg", "720x576", "4:3"));
    Write(dir / "dvd.xml", "<dvdauthor dest=\"disc\" jumppad=\"0\"><vmgm><fpc>jump title 1;</fpc>"
                           "<menus><video format=\"pal\" aspect=\"4:3\"/>"
                           "<pgc entry=\"title\"><vob file=\"menu.mpg\" pause=\"inf\"/></pgc></menus></vmgm>"
                           "<titleset><titles><video format=\"pal\" aspect=\"16:9\" widescreen=\"nopanscan\"/>"
                           "<pgc><vob file=\"t1.mpg\"/></pgc><pgc><vob file=\"t2.mpg\"/></pgc>"
                           "</titles></titleset></dvdauthor>");
    Run(dir, "VIDEO_FORMAT=PAL dvdauthor -x dvd.xml");
    return dir / "disc";
}

fs::path AuthorMoving()
{
    const fs::path dir = MediaFolder() / "dvd-moving";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // testsrc2 gives a picture that changes from frame to frame, unlike the flat colours of the
    // other discs.
    Run(dir, Clip("testsrc2", kMovingDvdSeconds, "t1.mpg", "720x576", "16:9"));
    Write(dir / "dvd.xml", "<dvdauthor dest=\"disc\" jumppad=\"0\"><vmgm><fpc>jump title 1;</fpc></vmgm>"
                           "<titleset><titles><video format=\"pal\" aspect=\"16:9\" widescreen=\"nopanscan\"/>"
                           "<pgc><vob file=\"t1.mpg\"/></pgc></titles></titleset></dvdauthor>");
    Run(dir, "VIDEO_FORMAT=PAL dvdauthor -x dvd.xml");
    return dir / "disc";
}

} // namespace

const fs::path& DvdFixture()
{
    // If a step throws, the static stays uninitialised and the next call tries authoring again.
    static const fs::path disc = Author();
    return disc;
}

const fs::path& WideDvdFixture()
{
    static const fs::path disc = AuthorWide();
    return disc;
}

const fs::path& MovingDvdFixture()
{
    static const fs::path disc = AuthorMoving();
    return disc;
}

fs::path DvdCopy(const std::string& name)
{
    const fs::path copy = MediaFolder() / name;
    // Removes any earlier copy of that name first, so each copy starts from the untouched disc.
    fs::remove_all(copy);
    fs::copy(DvdFixture(), copy, fs::copy_options::recursive);
    return copy;
}

void Patch(const fs::path& file, std::streamoff at, const std::string& bytes)
{
    // Opening for both in and out keeps the file's length and contents; only the given bytes at
    // offset at change.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::streamoff ReadBigEndian(const fs::path& file, std::streamoff at, int bytes)
{
    std::ifstream in(file, std::ios::binary);
    // Holds at most 4 bytes and starts zeroed, so bytes a short read did not fill count as zero.
    unsigned char b[4] = {};
    in.seekg(at);
    in.read(reinterpret_cast<char*>(b), bytes);
    std::streamoff value = 0;
    // Big-endian: the bytes 00 01 02 00 give 0x10200.
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | b[i];
    return value;
}

void PatchDvdCommand(const fs::path& disc, DvdCommandAt at, const std::string& command)
{
    // First play patches the manager file VIDEO_TS, and every other case patches title set 1's
    // VTS_01_0.
    const bool manager = at == DvdCommandAt::FirstPlay;
    // The same change goes into the IFO and its BUP so both copies agree.
    for (const char* extension : {".IFO", ".BUP"}) {
        const fs::path file = disc / "VIDEO_TS" / ((manager ? "VIDEO_TS" : "VTS_01_0") + std::string(extension));
        std::streamoff chain = 0;
        if (manager) {
            chain = ReadBigEndian(file, 0x84, 4);
        } else { // the second entry of the title chain table
            // The value read is scaled by 2048 to give the table's byte offset in the file.
            const std::streamoff table = ReadBigEndian(file, 0xCC, 4) * 2048;
            // Skips 8 + 8 + 4 bytes into the table to read the second entry's offset, which is
            // relative to the table start.
            chain = table + ReadBigEndian(file, table + 8 + 8 + 4, 4);
        }
        // The chain's command table: the counts of its pre, post and cell
        // commands, then the commands in that order.
        const std::streamoff commands = chain + ReadBigEndian(file, chain + 0xE4, 2);
        if (at == DvdCommandAt::EmptyTitle2Pre)
            Patch(file, chain + 2, std::string(2, '\0')); // the counts of programs and cells
        // Writes a pre-command count of 1 and a post-command count of 0, so the command below
        // becomes the chain's only pre-command.
        if (at == DvdCommandAt::Title2Pre || at == DvdCommandAt::EmptyTitle2Pre)
            Patch(file, commands, std::string("\0\1\0\0", 4));
        // The first command starts 8 bytes into the table, past the counts; only as many bytes as
        // command holds are overwritten, 8 for the helpers below.
        Patch(file, commands + 8, command);
    }
}

// Eight bytes, with the title number in byte 5.
std::string DvdJumpToTitle(int title) { return std::string("\x30\x02\0\0\0", 5) + char(title) + std::string(2, '\0'); }

// Eight bytes: two leading bytes, then six zeros.
std::string DvdLinkNowhere() { return std::string("\x20\x01", 2) + std::string(6, '\0'); }

// Same leading bytes as DvdLinkNowhere, differing only in the last of the eight bytes.
std::string DvdRestartChain() { return std::string("\x20\x01", 2) + std::string(5, '\0') + "\x09"; }

} // namespace ktest::media
