// The playlist window's menu and the dialogs it opens, through the real
// windows: adding files and folders, searching, adding a URL, saving and
// loading a playlist, and how those dialogs look beside the skinned windows.
#include <optional>
#include <set>

#include <QImage>

#include "audio_fixtures.h"
#include "core/text/kstrings.h"
#include "journey.h"

namespace ktest {
namespace {

class PlaylistMenuJourney : public Journey {
protected:
    // The playlist window's menu, opened over its list (at the height y of
    // the window, its middle by default).
    void OpenPlaylistMenu(std::optional<int> y = std::nullopt)
    {
        const auto playlist = X().WaitForWindow(kPlaylistTitle);
        ASSERT_TRUE(playlist);
        playlist_ = playlist->Id;
        const TXRect area = X().Geometry(playlist_);
        ASSERT_TRUE(OpenMenu(playlist_, area.Width / 2, y.value_or(area.Height / 2)));
    }

    // Walks the open menu with the keys and chooses the item reached.
    void Choose(const std::string& key, int times)
    {
        for (int i = 0; i < times; ++i)
            X().Press(key);
        X().Press("Return");
    }

    // Waits for the dialog of that title to show with the focus in it.
    bool Dialog(const std::string& title)
    {
        const auto dialog = X().WaitForWindow(title);
        return dialog && WaitUntil([&] { return X().Focus() != playlist_ && X().Focus() > 1; });
    }

    bool DialogGone(const std::string& title)
    {
        return WaitUntil([&] {
            const auto dialog = X().Find(title);
            return !dialog || !dialog->Viewable;
        });
    }

    // "Add directory..." of the playlist's menu with the folder typed in;
    // returns once the folder is added.
    void AddDirectory(const std::filesystem::path& folder)
    {
        OpenPlaylistMenu();
        Choose("Down", 2);
        ASSERT_TRUE(Dialog("Choose directory"));
        X().Type(folder.string() + "\n");
        ASSERT_TRUE(DialogGone("Choose directory"));
        WaitForTheAdd();
    }

    // Files and folders are read and added in the background while the
    // status says so; a quit before the end keeps only what was added.
    void WaitForTheAdd()
    {
        const auto adding = [&] {
            const std::string title = X().Title(Main().Id);
            return title.starts_with("Kolvarin - Reading directory") || title.starts_with("Kolvarin - Adding files");
        };
        WaitUntil(adding, std::chrono::seconds(2));
        ASSERT_TRUE(WaitUntil([&] { return !adding(); }));
    }

    std::vector<std::u16string> StoredFileNames()
    {
        std::vector<std::u16string> names;
        for (const auto& entry : StoredPlaylist())
            names.push_back(entry->FileName);
        return names;
    }

    static std::u16string U(const std::filesystem::path& file) { return kolvarin::Utf8ToUtf16(file.string()); }

    // The share of the dialog's pixels that are light, from a screenshot of
    // it kept beside the others for a person to look at.
    double LightShare(const std::string& title)
    {
        const auto dialog = X().WaitForWindow(title);
        if (!dialog)
            return 1;
        const auto file = Shot(title);
        const auto shot = std::filesystem::path(file).replace_filename(file.stem().string() + "-window.png");
        if (!X().Screenshot(shot, dialog->Id))
            return 1;
        const QImage image(QString::fromStdString(shot.string()));
        size_t light = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                light += qGray(image.pixel(x, y)) > 160;
        return image.isNull() ? 1 : double(light) / (double(image.width()) * image.height());
    }

    XWindow playlist_ = 0;
};

TEST_F(PlaylistMenuJourney, AddFilesAndAddDirectoryRunTheMainWindowsActions)
{
    const auto tracks = MakeTracks({"Amber", "Cobalt", "Umber"}, 1);
    ASSERT_TRUE(Start());

    OpenPlaylistMenu();
    Choose("Down", 1); // "Add files..."
    ASSERT_TRUE(Dialog("Add files..."));
    X().Type(tracks[0].parent_path().string() + "\n");
    X().Type("\"Amber.wav\" \"Umber.wav\"\n");
    ASSERT_TRUE(DialogGone("Add files..."));
    WaitForTheAdd();

    AddDirectory(tracks[0].parent_path());
    Shot("added");

    ASSERT_EQ(Terminate(), 0);
    EXPECT_EQ(StoredFileNames(),
              (std::vector<std::u16string>{U(tracks[0]), U(tracks[2]), U(tracks[0]), U(tracks[1]), U(tracks[2])}));
}

// The add dialogs open in the user's home the first time, then in the
// folder used last: a bare file or folder name typed there is found.
TEST_F(PlaylistMenuJourney, TheAddDialogsOpenAtHomeThenInTheLastFolder)
{
    const auto tracks = MakeTracks({"Amber", "Cobalt"}, 1);
    const auto amber = Home() / "Amber.wav";
    const auto cobalt = Home() / "Albums" / "Cobalt.wav";
    std::filesystem::create_directories(cobalt.parent_path());
    std::filesystem::copy_file(tracks[0], amber);
    std::filesystem::copy_file(tracks[1], cobalt);
    ASSERT_TRUE(Start());

    OpenPlaylistMenu();
    Choose("Down", 1); // "Add files..."
    ASSERT_TRUE(Dialog("Add files..."));
    Shot("add files");
    X().Type("Amber.wav\n");
    ASSERT_TRUE(DialogGone("Add files..."));
    WaitForTheAdd();

    OpenPlaylistMenu();
    Choose("Down", 2); // "Add directory..."
    ASSERT_TRUE(Dialog("Choose directory"));
    X().Type("Albums\n");
    ASSERT_TRUE(DialogGone("Choose directory"));
    ASSERT_TRUE(WaitUntil([&] { return X().Title(Main().Id).starts_with("Kolvarin - Ready"); }));

    OpenPlaylistMenu();
    Choose("Down", 1);
    ASSERT_TRUE(Dialog("Add files..."));
    X().Type("Cobalt.wav\n");
    ASSERT_TRUE(DialogGone("Add files..."));
    WaitForTheAdd();

    ASSERT_EQ(Terminate(), 0);
    EXPECT_EQ(StoredFileNames(), (std::vector<std::u16string>{U(amber), U(cobalt), U(cobalt)}));
}

// A remembered folder whose name is not UTF-8 survives the next start; the
// dialogs, which know folders by their UTF-8 names, open at its closest
// parent they can name.
TEST_F(PlaylistMenuJourney, AFolderWhoseNameIsNotUtf8IsRememberedAndTheDialogsOpenBesideIt)
{
    const auto music = Home() / "Music";
    std::filesystem::create_directories(music / "Caf\xE9");
    std::filesystem::copy_file(MakeTracks({"Amber"}, 1)[0], music / "Amber.wav");
    kolvarin::TKConfig config = StoredConfig();
    config.LastDir = kolvarin::FileNameToUtf16((music / "Caf\xE9").string());
    StoreConfig(config);
    ASSERT_TRUE(Start());

    OpenPlaylistMenu();
    Choose("Down", 1); // "Add files..."
    ASSERT_TRUE(Dialog("Add files..."));
    X().Type("Amber.wav\n");
    ASSERT_TRUE(DialogGone("Add files..."));
    WaitForTheAdd();
    ASSERT_EQ(Terminate(), 0);
    EXPECT_EQ(StoredFileNames(), std::vector<std::u16string>{U(music / "Amber.wav")});
}

TEST_F(PlaylistMenuJourney, SearchAndAddUrlTakeTheTypedKeysInTheirEditField)
{
    const auto tracks = MakeTracks({"Amber", "Cobalt", "Umber"}, 30);
    std::vector<std::string> args = Arguments(tracks);
    args.insert(args.begin(), "/add"); // added, nothing plays
    ASSERT_TRUE(Start(args));

    OpenPlaylistMenu();
    Choose("Up", 7); // "Find item" (from the end: save, load, clear, invert, none, all, sort, find)
    ASSERT_TRUE(Dialog("Search"));
    // "c" pauses and "b" plays the next entry where they reach the hot keys;
    // Return in the keyword field plays the first entry found.
    X().Type("cob\n");
    ASSERT_TRUE(WaitForLog("TKSystem.Play - Enter with Index=\"1\""));
    EXPECT_EQ(LogCount("TKSystem.Play - Enter with Index="), 1u);
    X().Press("Escape");
    ASSERT_TRUE(DialogGone("Search"));

    OpenPlaylistMenu();
    Choose("Down", 4); // "Add URL..."
    ASSERT_TRUE(Dialog("Add URL"));
    X().Type("radio.example/bc\n"); // after the "http://" the field starts with
    ASSERT_TRUE(DialogGone("Add URL"));

    ASSERT_EQ(Terminate(), 0);
    EXPECT_EQ(LogCount("TKSystem.Play - Enter with Index="), 1u);
    EXPECT_EQ(LogCount("TKSystem.Pause - Enter"), 0u);
    const auto names = StoredFileNames();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names.back(), u"http://radio.example/bc");
}

// The dialogs the skin does not draw share its dark palette: a light
// window among the dark ones would glare.
TEST_F(PlaylistMenuJourney, TheDialogsItOpensAreDarkLikeTheSkin)
{
    ASSERT_TRUE(Start(Arguments(MakeTracks({"Amber"}, 30))));
    // Text and edges are light; a window on the toolkit's default palette is
    // light nearly everywhere.
    constexpr double kMostlyDark = 0.2;

    OpenPlaylistMenu();
    Choose("Up", 7); // "Find item"
    ASSERT_TRUE(Dialog("Search"));
    EXPECT_LT(LightShare("Search"), kMostlyDark);
    X().Press("Escape");
    ASSERT_TRUE(DialogGone("Search"));

    OpenPlaylistMenu();
    Choose("Down", 1); // "Add files..."
    ASSERT_TRUE(Dialog("Add files..."));
    EXPECT_LT(LightShare("Add files..."), kMostlyDark);
    X().Press("Escape");
    ASSERT_TRUE(DialogGone("Add files..."));
    WaitForTheAdd();

    OpenPlaylistMenu();
    Choose("Down", 4); // "Add URL..."
    ASSERT_TRUE(Dialog("Add URL"));
    EXPECT_LT(LightShare("Add URL"), kMostlyDark);
    // An address of no stream kind is refused with a message box.
    X().Press("ctrl+a");
    X().Type("gopher://radio.example/\n");
    ASSERT_TRUE(Dialog("Kolvarin runtime warning"));
    EXPECT_LT(LightShare("Kolvarin runtime warning"), kMostlyDark);
    X().Press("Return");
    ASSERT_TRUE(DialogGone("Kolvarin runtime warning"));
    EXPECT_EQ(Terminate(), 0);
}

// The entry's information window closes with Esc, as its Cancel does.
TEST_F(PlaylistMenuJourney, EscClosesTheInformationWindow)
{
    ASSERT_TRUE(Start(Arguments(MakeTracks({"Amber"}, 30))));
    const kolvarin::TKSPlaylist& skin = BuiltinSkin().Playlist;
    OpenPlaylistMenu(skin.ResizeForm.Edges[kolvarin::eTop].Height + skin.PlaylistEditor.Borders.Top + 5);
    Choose("Down", 8); // "Fileinformation", on the first entry
    ASSERT_TRUE(Dialog("Information"));
    X().Press("Escape");
    EXPECT_TRUE(DialogGone("Information"));
    EXPECT_EQ(Terminate(), 0);
}

TEST_F(PlaylistMenuJourney, APlaylistSavedUnderAnotherExtensionIsAKplFileThatLoadsBack)
{
    const auto tracks = MakeTracks({"Amber", "Cobalt"}, 1);
    std::vector<std::string> args = Arguments(tracks);
    args.insert(args.begin(), "/add");
    ASSERT_TRUE(Start(args));
    const auto typed = Home() / "mylist.m3u";

    OpenPlaylistMenu();
    Choose("Up", 1); // "Save playlist..."
    ASSERT_TRUE(Dialog("Save playlist..."));
    X().Type(typed.string() + "\n");
    ASSERT_TRUE(DialogGone("Save playlist..."));
    const auto saved = Home() / "mylist.kpl";
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(saved); }));
    EXPECT_FALSE(std::filesystem::exists(typed));
    kolvarin::TKPlaylistEntries entries;
    EXPECT_TRUE(kolvarin::ParseKplFile(readFile(saved), entries));
    EXPECT_EQ(entries.size(), tracks.size());

    OpenPlaylistMenu();
    Choose("Up", 3); // "Clear playlist"
    OpenPlaylistMenu();
    Choose("Up", 2); // "Load playlist..."
    ASSERT_TRUE(Dialog("Open playlist..."));
    X().Type(saved.string() + "\n");
    ASSERT_TRUE(DialogGone("Open playlist..."));

    ASSERT_EQ(Terminate(), 0);
    EXPECT_EQ(StoredFileNames(), (std::vector<std::u16string>{U(tracks[0]), U(tracks[1])}));
}

TEST_F(PlaylistMenuJourney, AFolderOfTaggedFilesShowsEveryTitleAndLengthRightAfterAdding)
{
    namespace ka = ktest::audio;
    kolvarin::TKConfig config = StoredConfig();
    config.OFAReadID3Tag = true;
    config.OFAReadTime = true;
    StoreConfig(config);
    const auto folder = Home() / "tagged";
    std::filesystem::create_directories(folder);
    const std::vector<std::string> extensions = {".flac", ".m4a", ".mp3", ".ogg", ".opus"};
    for (const auto& extension : extensions) {
        const auto tagged = ka::taggedReference(extension);
        ASSERT_FALSE(tagged.empty()) << extension;
        std::filesystem::copy_file(tagged, folder / ("track" + extension));
    }
    ASSERT_TRUE(Start());

    AddDirectory(folder);
    Shot("tagged");

    ASSERT_EQ(Terminate(), 0);
    const std::u16string caption = kolvarin::Utf8ToUtf16(std::string(ka::kTaggedArtist) + " - " + ka::kTaggedTitle);
    std::set<std::string> added;
    for (const auto& entry : StoredPlaylist()) {
        const std::string name = kolvarin::Utf16ToUtf8(entry->FileName);
        SCOPED_TRACE(name);
        added.insert(std::filesystem::path(name).extension().string());
        EXPECT_EQ(entry->Caption, caption);
        EXPECT_EQ(entry->Time, "00:00:01");
        EXPECT_EQ(entry->Track, std::to_string(ka::kTaggedTrack));
    }
    for (const auto& extension : extensions)
        EXPECT_TRUE(added.contains(extension)) << extension;
}

} // namespace
} // namespace ktest
