// The files users have, through the real program: lists with lines of any
// length, formats FFmpeg plays, and file names that are not UTF-8.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/stream/kreadln.h"
#include "core/text/kstrings.h"
#include "journey.h"
#include "sanitizers.h"

namespace ktest {
namespace {

class FilesJourney : public Journey {
protected:
    // A tone of that many seconds in Opus (in Ogg), made by the ffmpeg command.
    static std::filesystem::path MakeOpus(const std::filesystem::path& folder, const std::string& name, int seconds)
    {
        std::filesystem::create_directories(folder);
        const auto file = folder / (name + ".opus");
        const std::string command =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=f=440:d=" + std::to_string(seconds) +
            " -c:a libopus \"" + file.string() + "\"";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return file;
    }

    // The main window's title once it says the entry plays.
    bool Playing(const std::string& caption)
    {
        return X().WaitForWindow("Kolvarin - [ " + caption + " is playing ]").has_value();
    }

    // A folder is read in the background while the status says so: true
    // once that is over.
    bool FolderAdded()
    {
        const auto adding = [&] {
            const std::string title = X().Title(Main().Id);
            return title.starts_with("Kolvarin - Reading directory") || title.starts_with("Kolvarin - Adding files");
        };
        WaitUntil(adding, std::chrono::seconds(2));
        return WaitUntil([&] { return !adding(); });
    }

    void ClickMain(const kolvarin::TKSButton& element)
    {
        X().Click(Main().Id, element.FormPos.X + element.Size.Width / 2, element.FormPos.Y + element.Size.Height / 2);
    }

    // Chooses the item of the playlist window's menu `downs` rows below its top.
    void PlaylistMenuItem(int downs)
    {
        const auto playlist = X().WaitForWindow(kPlaylistTitle);
        ASSERT_TRUE(playlist);
        const TXRect area = X().Geometry(playlist->Id);
        ASSERT_TRUE(OpenMenu(playlist->Id, area.Width / 2, area.Height / 2));
        for (int i = 0; i < downs; ++i)
            X().Press("Down");
        X().Press("Return");
    }

    // Types into the dialog of that title once it has the focus, and waits until it has gone.
    bool TypeIntoDialog(const std::string& title, const std::string& text)
    {
        const auto dialog = X().WaitForWindow(title);
        if (!dialog || !WaitUntil([&] { return X().Focus() > 1 && X().Title(X().Focus()) != ""; }))
            return false;
        X().Type(text);
        return WaitUntil([&] {
            const auto shown = X().Find(title);
            return !shown || !shown->Viewable;
        });
    }

    std::vector<std::u16string> StoredFileNames() const
    {
        std::vector<std::u16string> names;
        for (const auto& entry : StoredPlaylist())
            names.push_back(entry->FileName);
        return names;
    }

    // Ten million characters in words of every length, as a real caption has.
    static std::string HugeCaption()
    {
        std::string words;
        for (size_t i = 0; words.size() < 10'000'000; ++i)
            words += std::string(1 + i * 7 % 11, char('a' + i % 26)) + (i % 5 ? " " : ", ");
        words.resize(10'000'000);
        return words;
    }
};

// An .m3u whose one entry has a caption and a path of ten million characters
// each: the player shows the list and ends on SIGTERM as it always does, and
// the entry after the huge one is read as well.
TEST_F(FilesJourney, AListWithTenMillionCharacterLinesLeavesThePlayerAnswering)
{
    const auto tracks = MakeTracks({"after"}, 1);
    const auto list = Home().parent_path() / "huge.m3u";
    const std::string words = HugeCaption();
    {
        std::ofstream out(list, std::ios::binary);
        out << "#EXTM3U\n#EXTINF:5," << words << "\n/" << std::string(10'000'000, 'p') << ".mp3\n"
            << tracks[0].string() << "\n";
    }
    ASSERT_TRUE(Start({list.string()}));
    const auto playlist = X().WaitForWindow(kPlaylistTitle);
    ASSERT_TRUE(playlist);
    // The list's menu opens over the rows: the window paints and answers.
    const TXRect area = X().Geometry(playlist->Id);
    ASSERT_TRUE(OpenMenu(playlist->Id, area.Width / 2, area.Height / 2));
    X().Press("Escape");
    Shot("huge-line");
    // A frozen player does not take the signal for more than a minute.
    EXPECT_EQ(Terminate(), 0);
    const auto entries = StoredPlaylist();
    ASSERT_EQ(entries.size(), 2u);
    // Each line kept its first 64 Ki characters (compared as sizes: the texts are huge).
    EXPECT_EQ(entries[0]->Caption.size(), kolvarin::kMostLineBytes - std::strlen("#EXTINF:5,"));
    EXPECT_EQ(entries[0]->Caption, kolvarin::Utf8ToUtf16(words.substr(0, entries[0]->Caption.size())));
    EXPECT_EQ(entries[0]->FileName.size(), kolvarin::kMostLineBytes);
    EXPECT_EQ(entries[1]->FileName, kolvarin::Utf8ToUtf16(tracks[0].string()));
}

// A playlist file may hold a caption of any length: the rows show it cut to
// their width, and every click on a row repaints them without delay.
TEST_F(FilesJourney, ACaptionOfTenMillionCharactersCostsARowNoMoreThanAnyOther)
{
    KOLVARIN_SKIP_TIMING_UNDER_ASAN();
    const auto tracks = MakeTracks({"first", "second"}, 1);
    kolvarin::TKPlaylist list;
    list.Add(kolvarin::Utf8ToUtf16(HugeCaption()), kolvarin::Utf8ToUtf16(tracks[0].string()), false, "00", "00:00:01");
    list.Add(u"second", kolvarin::Utf8ToUtf16(tracks[1].string()), false, "00", "00:00:01");
    const auto file = Home().parent_path() / "huge.kpl";
    {
        std::ofstream out(file, std::ios::binary);
        out << kolvarin::BuildKplFile(list, 0);
    }
    ASSERT_TRUE(Start({"/add", file.string()}));
    const auto playlist = X().WaitForWindow(kPlaylistTitle);
    ASSERT_TRUE(playlist);
    // Each click selects the other row (the rows start below the caption
    // strip, one line of text each), and the list paints both again.
    for (int i = 0; i < 12; ++i)
        X().Click(playlist->Id, 60, i % 2 ? 45 : 31);
    const TXRect area = X().Geometry(playlist->Id);
    ASSERT_TRUE(OpenMenu(playlist->Id, area.Width / 2, area.Height / 2));
    X().Press("Escape");
    ASSERT_TRUE(WaitUntil([&] { return !X().Popup(); }));
    Shot("huge-caption");
    // The signal waits behind the repaints the clicks asked for: each one
    // measured the whole caption some 24 times before it was bounded.
    EXPECT_EQ(Terminate(), 0);
    EXPECT_EQ(StoredPlaylist().size(), 2u);
}

// Opus, one of the formats the audio library does not play and FFmpeg does,
// plays through the video side from the command line and a hand-over.
TEST_F(FilesJourney, AnOpusFilePlaysFromTheCommandLineAndAHandOver)
{
    const auto folder = Home().parent_path() / "opus";
    const auto first = MakeOpus(folder, "first", 30);
    const auto second = MakeOpus(folder, "second", 30);
    ASSERT_TRUE(Start({first.string()}));
    EXPECT_TRUE(Playing("first"));
    EXPECT_EQ(StartAgain({"/play", second.string()}), 0);
    EXPECT_TRUE(Playing("second"));
    Shot("opus-playing");
    EXPECT_EQ(Terminate(), 0);
    EXPECT_EQ(StoredFileNames(), std::vector<std::u16string>{kolvarin::Utf8ToUtf16(second.string())});
}

// The open dialog (the eject button's, which plays what it adds) and a
// folder added from the playlist's menu take Opus files too.
TEST_F(FilesJourney, AnOpusFilePlaysFromTheOpenDialogAndAFolderAdd)
{
    const auto chosen = MakeOpus(Home().parent_path() / "chosen", "chosen", 30);
    const auto inFolder = MakeOpus(Home().parent_path() / "folder", "in folder", 30);
    ASSERT_TRUE(Start());

    ClickMain(BuiltinSkin().Main.EjectButton);
    ASSERT_TRUE(TypeIntoDialog("Add files...", chosen.string() + "\n"));
    EXPECT_TRUE(Playing("chosen"));

    PlaylistMenuItem(2); // "Add directory..."
    ASSERT_TRUE(TypeIntoDialog("Choose directory", inFolder.parent_path().string() + "\n"));
    // The folder's file follows the chosen one, and a double click on its row plays it.
    ASSERT_TRUE(FolderAdded());
    X().DoubleClick(X().WaitForWindow(kPlaylistTitle)->Id, 60, 45);
    EXPECT_TRUE(Playing("in folder"));
    Shot("folder-added");
    EXPECT_EQ(Terminate(), 0);
    EXPECT_EQ(StoredFileNames(), (std::vector<std::u16string>{kolvarin::Utf8ToUtf16(chosen.string()),
                                                              kolvarin::Utf8ToUtf16(inFolder.string())}));
}

// A hand-over or the open dialog that brings only a file the player does not
// accept keeps the list the user had, and the status line says why.
TEST_F(FilesJourney, AFileThePlayerDoesNotAcceptKeepsThePlaylistAndTheStatusSaysWhy)
{
    const auto tracks = MakeTracks({"kept"}, 30);
    const auto notes = Home().parent_path() / "notes.xyz";
    const auto letter = Home().parent_path() / "letter.doc";
    std::ofstream(notes) << "x";
    std::ofstream(letter) << "x";
    ASSERT_TRUE(Start({"/add", tracks[0].string()}));

    EXPECT_EQ(StartAgain({"/play", notes.string()}), 0);
    EXPECT_TRUE(X().WaitForWindow("Kolvarin - File \"notes.xyz\" is not supported!"));
    EXPECT_TRUE(WaitForLog("KLoadParameter - Nothing to play was added, the playlist stays: "
                           "File \"notes.xyz\" is not supported!"));

    ClickMain(BuiltinSkin().Main.EjectButton);
    ASSERT_TRUE(TypeIntoDialog("Add files...", letter.string() + "\n"));
    EXPECT_TRUE(X().WaitForWindow("Kolvarin - File \"letter.doc\" is not supported!"));
    Shot("kept");
    EXPECT_EQ(Terminate(), 0);
    EXPECT_EQ(StoredFileNames(), std::vector<std::u16string>{kolvarin::Utf8ToUtf16(tracks[0].string())});
}

// Linux file names are bytes: a folder holding Latin-1 names adds them, they
// play, a hand-over brings one, and the saved playlist keeps their bytes, so
// the next start plays them again. Their captions show U+FFFD for the bytes.
TEST_F(FilesJourney, FilesWhoseNamesAreNotUtf8AreAddedPlayedAndKept)
{
    const auto folder = Home().parent_path() / "latin1";
    std::filesystem::create_directories(folder);
    const auto tracks = MakeTracks({"cafe", "naive"}, 30);
    const std::filesystem::path cafe = folder / "Caf\xE9.wav";
    const std::filesystem::path naive = Home().parent_path() / "Na\xEFve.wav";
    std::filesystem::rename(tracks[0], cafe);
    std::filesystem::rename(tracks[1], naive);
    const std::string replacement = "\xEF\xBF\xBD"; // U+FFFD in the UTF-8 of the title
    ASSERT_TRUE(Start());

    PlaylistMenuItem(2); // "Add directory..."
    ASSERT_TRUE(TypeIntoDialog("Choose directory", folder.string() + "\n"));
    ASSERT_TRUE(FolderAdded());
    X().DoubleClick(X().WaitForWindow(kPlaylistTitle)->Id, 60, 31);
    EXPECT_TRUE(Playing("Caf" + replacement));
    EXPECT_EQ(StartAgain({"/add", naive.string()}), 0);
    ASSERT_TRUE(WaitForLog("KIPCServerReceiveProc - Leave"));
    Shot("latin1-playing");
    EXPECT_EQ(Terminate(), 0);
    const std::vector<std::u16string> names = {kolvarin::FileNameToUtf16(cafe.string()),
                                               kolvarin::FileNameToUtf16(naive.string())};
    EXPECT_EQ(StoredFileNames(), names);

    // The saved list brings the names back unchanged.
    ASSERT_TRUE(Start());
    X().DoubleClick(X().WaitForWindow(kPlaylistTitle)->Id, 60, 45);
    EXPECT_TRUE(Playing("Na" + replacement + "ve"));
    EXPECT_EQ(Terminate(), 0);
    EXPECT_EQ(StoredFileNames(), names);
}

// Lists written in Windows-1252 by an old player name their files in that
// code page: the files are found whether their names on the disk are those
// Latin-1 bytes or UTF-8.
TEST_F(FilesJourney, AWindows1252ListFindsLatin1AndUtf8NamedFiles)
{
    const auto folder = Home().parent_path() / "old";
    std::filesystem::create_directories(folder);
    const auto tracks = MakeTracks({"cafe", "naive", "deja"}, 30);
    const std::filesystem::path cafe = folder / "Caf\xE9.wav"; // Latin-1 on the disk
    const std::filesystem::path naive = folder / "Na\xC3\xAFve.wav"; // UTF-8
    const std::filesystem::path deja = folder / "D\xE9j\xE0.wav";
    std::filesystem::rename(tracks[0], cafe);
    std::filesystem::rename(tracks[1], naive);
    std::filesystem::rename(tracks[2], deja);
    const auto m3u = folder / "old.m3u";
    std::ofstream(m3u, std::ios::binary) << "#EXTM3U\r\n#EXTINF:30,Caf\xE9\r\nCaf\xE9.wav\r\nNa\xEFve.wav\r\n";
    const auto pls = folder / "old.pls";
    std::ofstream(pls, std::ios::binary) << "[playlist]\r\nNumberOfEntries=1\r\nFile1=" << folder.string()
                                         << "/D\xE9j\xE0.wav\r\n";
    ASSERT_TRUE(Start({m3u.string(), pls.string()}));
    EXPECT_TRUE(Playing("Caf\xC3\xA9")) << "the list's own caption";
    EXPECT_EQ(Terminate(), 0);
    EXPECT_EQ(StoredFileNames(), (std::vector<std::u16string>{kolvarin::FileNameToUtf16(cafe.string()),
                                                              kolvarin::FileNameToUtf16(naive.string()),
                                                              kolvarin::FileNameToUtf16(deja.string())}));
}

// "Remove file(s) from harddisk" moves a file whose name is not UTF-8 to the
// desktop's trash like any other, restorable by its bytes.
TEST_F(FilesJourney, AFileWhoseNameIsNotUtf8GoesToTheTrash)
{
    const auto folder = Home().parent_path() / "latin1";
    std::filesystem::create_directories(folder);
    const std::filesystem::path cafe = folder / "Caf\xE9.wav";
    std::filesystem::rename(MakeTracks({"cafe"}, 5)[0], cafe);
    ASSERT_TRUE(Start({cafe.string()}));
    const auto playlist = X().WaitForWindow(kPlaylistTitle);
    ASSERT_TRUE(playlist);
    std::vector<XWindow> shown;
    for (const TXWindowInfo& w : X().Windows())
        shown.push_back(w.Id);
    // The menu of the entry (a right click chooses it): "Remove file(s) from harddisk".
    ASSERT_TRUE(OpenMenu(playlist->Id, 60, 31));
    for (int i = 0; i < 10; ++i)
        X().Press("Down");
    X().Press("Return");
    // The question, in a window of its own: yes.
    std::optional<TXWindowInfo> question;
    ASSERT_TRUE(WaitUntil([&] {
        for (const TXWindowInfo& w : X().Windows())
            if (w.Viewable && std::find(shown.begin(), shown.end(), w.Id) == shown.end())
                question = w;
        return question.has_value();
    }));
    ASSERT_TRUE(X().Activate(question->Id));
    Shot("remove-question");
    X().Press("y");

    const auto trash = Home() / ".local/share/Trash";
    EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(cafe); }));
    EXPECT_TRUE(std::filesystem::exists(trash / "files" / "Caf\xE9.wav"));
    EXPECT_NE(readFile(trash / "info" / "Caf\xE9.wav.trashinfo").find("\nPath=" + folder.string() + "/Caf%E9.wav\n"),
              std::string::npos);
    EXPECT_EQ(Terminate(), 0);
    EXPECT_TRUE(StoredFileNames().empty());
}

} // namespace
} // namespace ktest
