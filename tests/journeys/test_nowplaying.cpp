// The "Now playing" window as a user meets it: opened from the main menu
// and by a hot key, showing the cover a track carries or one beside it,
// following the synchronised lyrics and playing from a line clicked, docked
// with the main window and back where it was at the next start; a cover
// that claims an absurd size or is no picture does no harm.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <QColor>
#include <QImage>

#include "core/commands/kcommandspec.h"
#include "core/settings/khotkeys.h"
#include "journey.h"

namespace ktest {
namespace {

using namespace std::chrono_literals;

constexpr const char* kNowPlayingTitle = "Now playing";
constexpr uint32_t kRed = 0xCC3322;
constexpr uint32_t kBlue = 0x2255CC;

// Where the window draws, for its default size: the cover's box and the
// lyrics panel (the layout of the window at 320 x 232).
const TXRect kCover{8, 22, 74, 74};
const TXRect kLyrics{8, 104, 304, 120};

bool Near(uint32_t a, uint32_t b, int tolerance = 40)
{
    const auto channel = [](uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    for (int shift : {0, 8, 16})
        if (std::abs(channel(a, shift) - channel(b, shift)) > tolerance)
            return false;
    return true;
}

class NowPlayingJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        // Hot keys of our own beside the defaults: the window's own action.
        kolvarin::TKHotKeys keys;
        keys.Add(0x4E, kolvarin::hkCtrl | kolvarin::hkAlt,
                 kolvarin::CommandSpec(kolvarin::TKCommand::ToggleNowPlaying)->HotKeyAction, 0); // Ctrl+Alt+N
        keys.SaveToFile((Home() / "hotkeys.kkeys").string());
        kolvarin::TKConfig config = StoredConfig();
        config.PlayMode.Enabled = false;
        StoreConfig(config);
    }

    std::string Ctl(const std::string& arguments)
    {
        return CommandOutput("DBUS_SESSION_BUS_ADDRESS='" + bus_.Address() + "' playerctl -p kolvarin " + arguments);
    }
    std::vector<std::string> Env() const { return {"DBUS_SESSION_BUS_ADDRESS=" + bus_.Address()}; }

    std::filesystem::path Music(const std::string& name) const { return Home().parent_path() / "music" / name; }
    // A picture of one colour in the format.
    std::filesystem::path Picture(const std::string& name, uint32_t colour, const char* format)
    {
        const auto file = Music(name);
        std::filesystem::create_directories(file.parent_path());
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(QColor::fromRgb(colour));
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), format)) << file;
        return file;
    }
    static void Write(const std::filesystem::path& file, const std::string& bytes)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // A 60 s tone; with a picture, that is its front cover.
    std::filesystem::path Track(const std::string& name, const std::filesystem::path& picture = {})
    {
        const auto file = Music(name);
        std::filesystem::create_directories(file.parent_path());
        const std::string cover =
            picture.empty() ? std::string()
                            : "-i '" + picture.string() + "' -map 0:a -map 1:v -c:v copy -disposition:v attached_pic ";
        const std::string command = "ffmpeg -nostdin -y -hide_banner -loglevel error -f lavfi -i "
                                    "sine=frequency=330:sample_rate=44100:duration=60 " +
                                    cover + "-c:a libmp3lame -b:a 64k -id3v2_version 3 -metadata title='" +
                                    file.stem().string() + "' '" + file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return file;
    }

    XWindow Window()
    {
        const auto info = X().Find(kNowPlayingTitle);
        return info ? info->Id : 0;
    }
    bool Shown(bool shown)
    {
        return WaitUntil([&] {
            const auto info = X().Find(kNowPlayingTitle);
            return info ? info->Viewable == shown : !shown;
        });
    }
    // The colour in the middle of the cover's box.
    uint32_t CoverColour()
    {
        const TXRect at = X().Geometry(Window());
        return X().Pixel(at.X + kCover.X + kCover.Width / 2, at.Y + kCover.Y + kCover.Height / 2);
    }
    bool CoverIs(uint32_t colour)
    {
        return WaitUntil([&] { return Near(CoverColour(), colour); }, 10s);
    }

    // The rows of text in the lyrics panel, top to bottom: the first and
    // last pixel row of each, and whether it is drawn in the accent (the
    // line sung).
    struct TBand {
        int Top = 0, Bottom = 0;
        bool Lit = false;
    };
    std::vector<TBand> Bands()
    {
        const TXRect win = X().Geometry(Window());
        const TXRect area{win.X + kLyrics.X + 4, win.Y + kLyrics.Y + 2, kLyrics.Width - 8, kLyrics.Height - 4};
        const std::vector<uint32_t> pixels = X().Pixels(area);
        std::vector<TBand> bands;
        if (pixels.empty())
            return bands;
        const uint32_t panel = pixels.front();
        const uint32_t accent = 0x4CC2FF;
        for (int y = 0; y < area.Height; ++y) {
            bool ink = false, lit = false;
            for (int x = 0; x < area.Width; ++x) {
                const uint32_t p = pixels[static_cast<size_t>(y * area.Width + x)];
                ink = ink || !Near(p, panel, 30);
                lit = lit || Near(p, accent, 30);
            }
            if (!ink)
                continue;
            const int row = y + area.Y - win.Y;
            if (bands.empty() || bands.back().Bottom < row - 1)
                bands.push_back({row, row, lit});
            bands.back().Bottom = row;
            bands.back().Lit = bands.back().Lit || lit;
        }
        return bands;
    }
    // How many text rows stand above the lit one; -1 when none is lit.
    int RowsAboveLit()
    {
        const std::vector<TBand> bands = Bands();
        for (size_t i = 0; i < bands.size(); ++i)
            if (bands[i].Lit)
                return static_cast<int>(i);
        return -1;
    }

    TSessionBus bus_;
};

TEST_F(NowPlayingJourney, CoversLyricsAndARestartDocked)
{
    ASSERT_FALSE(bus_.Address().empty()) << "no session bus (Debian package dbus)";
    const auto sung = Track("sung.mp3", Picture("red.png", kRed, "PNG"));
    Write(Music("sung.lrc"), "[ar:Someone]\n[00:00.00]Line one\n[00:10.00]Line two\n[00:20.00]Line three\n"
                             "[00:40.00]Line four\n[00:50.00]Line five\n");
    const auto album = Track("album/second.mp3");
    Picture("album/Folder.JPG", kBlue, "JPEG");
    // A PNG whose header claims 60000 x 60000 pixels, and bytes that are no picture.
    const auto absurd = Track("absurd/third.mp3");
    Write(Music("absurd/cover.png"),
          std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\xEA\x60\0\0\xEA\x60\x08\x02\0\0\0\x0F\xB0\xE2\x15", 33) +
              std::string(64, '\0'));
    const auto junk = Track("junk/fourth.mp3");
    Write(Music("junk/cover.jpg"), "\xFF\xD8\xFF\xE0 not a picture at all");
    kolvarin::TKConfig config = StoredConfig();
    config.PLDrawCovers = true;
    StoreConfig(config);
    ASSERT_TRUE(Start(Arguments({sung}), Env()));
    ASSERT_TRUE(WaitForLog("TKSystem.Play - Enter with Index=\"0\""));
    // The playlist shows the album's cover beside its first entry.
    const kolvarin::TKSPlaylist& list = BuiltinSkin().Playlist;
    const auto playlist = X().WaitForWindow(kPlaylistTitle);
    ASSERT_TRUE(playlist);
    const TXRect p = X().Geometry(playlist->Id);
    const int rowX = p.X + list.ResizeForm.Edges[kolvarin::eLeft].Width + list.PlaylistEditor.Borders.Left + 5;
    const int rowY = p.Y + list.ResizeForm.Edges[kolvarin::eTop].Height + list.PlaylistEditor.Borders.Top + 5;
    EXPECT_TRUE(WaitUntil([&] { return Near(X().Pixel(rowX, rowY), kRed); }, 10s)) << std::hex << X().Pixel(rowX, rowY);
    const XWindow main = Main().Id;
    EXPECT_FALSE(X().Find(kNowPlayingTitle) && X().Find(kNowPlayingTitle)->Viewable);

    // The main menu's row below the playlist window's opens it.
    const kolvarin::TKSMain& skin = BuiltinSkin().Main;
    ASSERT_TRUE(
        OpenMenu(main, skin.CaptionBar.FormPos.X + 8, skin.CaptionBar.FormPos.Y + skin.CaptionBar.Size.Height / 2));
    for (int i = 0; i < 7; ++i) // About, Help center, Configuration, Main, Media controls, Playlist, Now playing
        X().Press("Down");
    X().Press("Return");
    ASSERT_TRUE(Shown(true));
    EXPECT_TRUE(CoverIs(kRed)) << std::hex << CoverColour();
    // The first line is sung: nothing above the lit row.
    EXPECT_TRUE(WaitUntil([&] { return RowsAboveLit() == 0; }, 10s)) << RowsAboveLit();
    Shot("embedded cover and lyrics");

    // A click on the third line plays from 20 s: its row is lit, two above it.
    std::vector<TBand> bands = Bands();
    ASSERT_GE(bands.size(), 3u);
    X().Click(Window(), kLyrics.X + kLyrics.Width / 2, (bands[2].Top + bands[2].Bottom) / 2);
    EXPECT_TRUE(WaitUntil([&] {
        const auto seconds = ShownSeconds();
        return seconds && *seconds >= 20 && *seconds < 30;
    }));
    EXPECT_TRUE(WaitUntil([&] { return RowsAboveLit() == 2; }, 10s)) << RowsAboveLit();
    Shot("a line clicked");

    // The hot key hides and shows it again.
    ASSERT_TRUE(X().Activate(main));
    X().Press("ctrl+alt+n");
    EXPECT_TRUE(Shown(false));
    X().Press("ctrl+alt+n");
    EXPECT_TRUE(Shown(true));
    // With the window itself in front the key reaches the player too.
    ASSERT_TRUE(X().Activate(Window()));
    X().Press("ctrl+alt+n");
    EXPECT_TRUE(Shown(false));
    ASSERT_TRUE(X().Activate(main));
    X().Press("ctrl+alt+n");
    EXPECT_TRUE(Shown(true));

    // A folder's picture beside the track; no lyrics.
    Ctl("open 'file://" + album.string() + "'");
    EXPECT_TRUE(CoverIs(kBlue)) << std::hex << CoverColour();
    EXPECT_TRUE(WaitUntil([&] { return RowsAboveLit() == -1; }));
    Shot("folder cover");
    // Neither a picture of absurd size nor one that does not decode shows;
    // the window goes on.
    const uint32_t none = [&] {
        Ctl("open 'file://" + absurd.string() + "'");
        WaitUntil([&] { return !Near(CoverColour(), kBlue); }, 10s);
        std::this_thread::sleep_for(1s);
        return CoverColour();
    }();
    EXPECT_FALSE(Near(none, kBlue) || Near(none, kRed)) << std::hex << none;
    Ctl("open 'file://" + junk.string() + "'");
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(CoverColour(), none);
    Shot("no cover");

    // Dragged by its caption against the main window's right edge, it docks
    // there: a move of the main window carries it along.
    const TXRect m = X().Geometry(main);
    TXRect w = X().Geometry(Window());
    X().Drag(Window(), 60, 10, 60 + (m.X + m.Width) - w.X + 4, 10 + m.Y - w.Y + 3);
    EXPECT_TRUE(WaitUntil([&] {
        w = X().Geometry(Window());
        return w.X == m.X + m.Width && w.Y == m.Y;
    })) << w.X
        << "," << w.Y << " beside " << m.X << "+" << m.Width << "," << m.Y;
    X().Drag(main, skin.CaptionBar.FormPos.X + 8, skin.CaptionBar.FormPos.Y + 4, skin.CaptionBar.FormPos.X + 48,
             skin.CaptionBar.FormPos.Y + 34);
    TXRect moved = X().Geometry(main);
    EXPECT_TRUE(WaitUntil([&] {
        moved = X().Geometry(main);
        w = X().Geometry(Window());
        return moved.X != m.X && w.X == moved.X + moved.Width && w.Y == moved.Y;
    })) << w.X
        << "," << w.Y << " beside " << moved.X << "+" << moved.Width << "," << moved.Y;

    // The next start shows it where it was, docked.
    EXPECT_EQ(Terminate(), 0);
    EXPECT_TRUE(StoredConfig().NowPlayingVis);
    ASSERT_TRUE(Start({}, Env()));
    ASSERT_TRUE(Shown(true));
    const TXRect again = X().Geometry(Main().Id);
    EXPECT_TRUE(WaitUntil([&] {
        w = X().Geometry(Window());
        return w.X == again.X + again.Width && w.Y == again.Y;
    })) << w.X
        << "," << w.Y << " beside " << again.X << "+" << again.Width << "," << again.Y;
    Shot("restarted");
}

// With another skin the window wears that skin's playlist colours and font.
TEST_F(NowPlayingJourney, TheWindowWearsTheSkinsColours)
{
    const auto folder = Home() / "data/skins/paper";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(KOLVARIN_BUILTIN_SKIN_BMP, folder / "skin.bmp");
    std::stringstream xml;
    xml << std::ifstream(KOLVARIN_BUILTIN_SKIN_XML).rdbuf();
    std::string text = xml.str();
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"<Normal Color=\"228,231,236\"", "<Normal Color=\"40,40,40\""},
          {"<Played Color=\"76,194,255\"", "<Played Color=\"200,40,40\""},
          {"<NormalBgStyle Style=\"0\" Color=\"37,41,50\"", "<NormalBgStyle Style=\"0\" Color=\"240,234,214\""},
          {"<Font Face=\"DejaVu Sans\" Size=\"8\" />", "<Font Face=\"DejaVu Serif\" Size=\"9\" />"}}) {
        const size_t at = text.find(from, text.find("<PlaylistEditor>"));
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    std::ofstream(folder / "skin.xml") << text;
    kolvarin::TKConfig config = StoredConfig();
    config.Skin = "paper";
    config.NowPlayingVis = true;
    config.NowPlayingPos = {700, 100};
    StoreConfig(config);
    const auto sung = Track("sung.mp3", Picture("red.png", kRed, "PNG"));
    Write(Music("sung.lrc"), "[00:00.00]Line one\n[00:30.00]Line two\n");
    ASSERT_TRUE(Start(Arguments({sung}), Env()));
    ASSERT_TRUE(Shown(true));
    EXPECT_TRUE(CoverIs(kRed)) << std::hex << CoverColour();
    const TXRect at = X().Geometry(Window());
    EXPECT_TRUE(WaitUntil([&] { return Near(X().Pixel(at.X + kLyrics.X + 3, at.Y + kLyrics.Y + 3), 0xF0EAD6, 4); }))
        << std::hex << X().Pixel(at.X + kLyrics.X + 3, at.Y + kLyrics.Y + 3);
    Shot("another skin");
}

} // namespace
} // namespace ktest
