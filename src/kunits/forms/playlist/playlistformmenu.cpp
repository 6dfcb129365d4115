/*
 * Runs the playlist window's popup menu. BuildPopupMenu makes the menu from the item table, with
 * each item bound to a command, and each ...Click method then acts on the shared playlist through
 * the playlist procedures. Every method that changes the list ends with RefreshPlaylist, so the
 * list and the status bar repaint. The two removal commands pass the scroll position through
 * PlaylistTopLine around the delete and then put it back. Dialogs come from Dialogs and are shown
 * centred, the ReplayGain window is made on first use, and playlist files are loaded by their
 * extension and saved as .kpl.
 */
#include <filesystem>
#include <optional>
#include <stdexcept>

#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>

#include "core/playlist/kplaylistfiles.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/settings/ksystemtypes.h"
#include "core/system/kglobals.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "forms/commands/menutable.h"
#include "forms/commands/useractions.h"
#include "forms/playlist/playlistform.h"
#include "forms/playlistdialogs/adddiscform.h"
#include "forms/playlistdialogs/addurlform.h"
#include "forms/playlistdialogs/edititemform.h"
#include "forms/playlistdialogs/gainscanform.h"
#include "forms/playlistdialogs/searchform.h"
#include "playback/ksystem.h"
#include "shell/dialogs.h"
#include "skin/barpopupmenu.h"

namespace kolvarin {

namespace {

// Shows a tool window centred on another window, or on the screen.
void ShowCentred(QWidget* dialog, const QWidget* over)
{
    // Dialogs are handed over by the program, so a command used before that shows nothing.
    if (!dialog)
        return;
    // The size is settled first because the centring below uses the dialog's final width and
    // height.
    dialog->adjustSize();
    QRect area = over ? over->frameGeometry() : QRect();
    if (!over)
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    // For an area at (100, 50) of 800x600 and a dialog of 200x100, the dialog moves to (400, 300).
    dialog->move(area.left() + area.width() / 2 - dialog->width() / 2,
                 area.top() + area.height() / 2 - dialog->height() / 2);
    dialog->show();
    dialog->raise();
    // Typed keys belong to the dialog's edit field, not to the playlist's hot keys.
    dialog->activateWindow();
}

using C = TKCommand;

// The playlist window's popup menu (popmPlaylist). The sort items follow the
// sort modes, video (4) before audio (5), where the language's texts list
// audio first.
constexpr TKMenuItem kPlaylistMenu[] = {
    MenuItem("Addfiles1", nullptr, u"Add files...", C::AddFiles),
    MenuItem("Adddirectory1", nullptr, u"Add directory...", C::AddDirectory),
    MenuItem("AddDVD1", nullptr, u"Add CD/DVD medium...", C::AddMedium),
    MenuItem("AddURL1", nullptr, u"Add url...", C::AddURL),
    Separator(nullptr),
    MenuItem("Playitems1", nullptr, u"Play item(s)", C::Play),
    MenuItem("RefreshID3Tag1", nullptr, u"Refresh ID3 Tag(s)", C::RefreshTags),
    MenuItem("CalculateReplayGain1", nullptr, u"", C::CalculateReplayGain),
    Separator(nullptr),
    MenuItem("Edititem1", nullptr, u"Fileinformation", C::EditItem),
    MenuItem("RemoveItems1", nullptr, u"Remove selected item(s)", C::RemoveItems),
    MenuItem("Removefilesfromharddisk1", nullptr, u"Remove file(s) from harddisk", C::RemoveFiles),
    MenuItem("CropItems1", nullptr, u"Crop item(s)", C::CropItems),
    Submenu("Sort1", nullptr, u"Sort items"),
    MenuItem("Caption1", "Sort1", u"Caption", C::Sort, 0),
    MenuItem("FileName1", "Sort1", u"Filename", C::Sort, 1),
    MenuItem("Time1", "Sort1", u"Time", C::Sort, 2),
    MenuItem("Track1", "Sort1", u"Track", C::Sort, 3),
    MenuItem("Video1", "Sort1", u"Video", C::Sort, 4),
    MenuItem("Audio1", "Sort1", u"Audio", C::Sort, 5),
    MenuItem("Random1", "Sort1", u"Random", C::Sort, 6),
    MenuItem("Reverse1", "Sort1", u"Reverse", C::Sort, 7),
    MenuItem("Finditem1", nullptr, u"Find item", C::FindItem),
    Separator(nullptr),
    MenuItem("Selectall1", nullptr, u"Select all", C::SelectAll),
    MenuItem("Selectnone1", nullptr, u"Select none", C::SelectNone),
    MenuItem("Invertselection1", nullptr, u"Invert selection", C::InvertSelection),
    Separator(nullptr),
    MenuItem("Clearplaylist1", nullptr, u"Clear playlist", C::ClearPlaylist),
    MenuItem("Loadplaylist1", nullptr, u"Load playlist...", C::LoadPlaylist),
    MenuItem("Saveplaylist1", nullptr, u"Save playlist...", C::SavePlaylist),
    Separator(nullptr, "StresstestSeparator"),
    MenuItem("Stresstest1", nullptr, u"Stresstest", C::StressTest),
};

} // namespace

void TfrmPlaylist::BuildPopupMenu()
{
    // BuildMenu turns the table into actions on popmPlaylist, and the named items are then looked
    // up in the menu it returns.
    const TKMenu menu = BuildMenu(*popmPlaylist, *this, kPlaylistMenu);
    Stresstest1 = menu.Item("Stresstest1");
    stresstestSeparator_ = menu.Item("StresstestSeparator");
    // Config may be null, and the debug items then stay hidden.
    SetDebugItemsVisible(Config && Config->DebugEnabled);
}

void TfrmPlaylist::SetDebugItemsVisible(bool visible)
{
    // Both pointers are set by BuildPopupMenu, so this must not run before it.
    Stresstest1->setVisible(visible);
    stresstestSeparator_->setVisible(visible);
}

void TfrmPlaylist::AddURL1Click() { ShowCentred(Dialogs.AddURL, this); }

void TfrmPlaylist::RemoveItems1Click()
{
    // The top line is stored before the delete and written back after it, so the list keeps its
    // scroll place. The next paint clamps that place to the shortened list.
    PlaylistTopLine = Scroll().Position;
    // Removefilesfromharddisk1Click makes the same call with true.
    PlaylistDeleteSelected(false);
    Scroll().Position = PlaylistTopLine;
    RefreshPlaylist();
}

void TfrmPlaylist::CropItems1Click()
{
    // Inverting and then deleting keeps only the old selection. With five entries and 1 and 3
    // selected, entries 0, 2 and 4 are removed.
    PlaylistInvertSelection();
    PlaylistDeleteSelected(false);
    RefreshPlaylist();
}

void TfrmPlaylist::Selectall1Click()
{
    PlaylistSelectAll();
    RefreshPlaylist();
}

void TfrmPlaylist::Selectnone1Click()
{
    PlaylistDeselectAll();
    RefreshPlaylist();
}

void TfrmPlaylist::Invertselection1Click()
{
    PlaylistInvertSelection();
    RefreshPlaylist();
}

void TfrmPlaylist::Clearplaylist1Click()
{
    PlaylistClear();
    // Position and maximum are zeroed and the thumb is placed before the repaint, so the scroll
    // bar starts at the top.
    Scroll().Position = Scroll().Max = 0;
    PlaceThumb();
    RefreshPlaylist();
}
void TfrmPlaylist::AddDVD1Click() { ShowCentred(Dialogs.AddDisc, this); }
void TfrmPlaylist::Finditem1Click() { ShowCentred(Dialogs.Search, this); }

void TfrmPlaylist::Edititem1Click()
{
    TfrmEditItem* edit = Dialogs.EditItem;
    // clickedIndex_ is -1 when the menu was not opened on an entry. Nothing is shown then, nor
    // when LoadEntry refuses the entry.
    if (clickedIndex_ < 0 || !edit || !edit->LoadEntry(clickedIndex_))
        return;
    // Opened from the list it starts on its first page; Reload keeps the page.
    edit->PageControl1->setCurrentIndex(0);
    // It is centred on the screen, not on the playlist window.
    ShowCentred(edit, nullptr);
}

void TfrmPlaylist::RefreshID3Tag1Click()
{
    // Tags are read through the play system, so without one the command does nothing.
    if (!PlaySystem)
        return;
    TKActionView& view = ActionView();
    // The status text is kept and shown again after the loop, which reads the tag of every entry,
    // selected or not.
    const std::u16string kept = view.StatusText();
    view.ShowStatusText(Language.Text(TLanguageSection::Status, 32), false);
    for (int i = 0, count = PlaylistCount(); i < count; ++i)
        PlaySystem->ReadPlaylistItemTag(i);
    RefreshPlaylist();
    view.ShowStatusText(kept, false);
}

void TfrmPlaylist::CalculateReplayGain1Click()
{
    // Only the selected entries' file names go to the scan.
    std::vector<std::u16string> files;
    for (int i = 0, count = PlaylistCount(); i < count; ++i)
        if (const TKPlaylistEntry* entry = PlaylistGetItem(i); entry && entry->Selected)
            files.push_back(entry->FileName);
    // The window and its OnFinished handler are set up once. The handler gives the play system the
    // files that were written, so it can reload their gains, and then repaints.
    if (!gainScan_) {
        gainScan_ = new TfrmGainScan(this);
        gainScan_->OnFinished = [this](const std::vector<std::u16string>& written) {
            if (PlaySystem)
                PlaySystem->ReloadReplayGain(written);
            RefreshPlaylist();
        };
    }
    // With no selection and no scan running, nothing happens. While a scan runs, Start is called
    // even with an empty list.
    if (!files.empty() || gainScan_->Running())
        gainScan_->Start(std::move(files));
}

void TfrmPlaylist::Removefilesfromharddisk1Click()
{
    // The confirmation is asked only when something is selected. A declined confirmation leaves
    // the list and the files untouched.
    if (PlaylistSelectedCount() == 0 ||
        !shell::Dialogs().current().confirm(this, windowTitle().toStdU16String(),
                                            Language.Text(TLanguageSection::Status, 22), shell::MessageIcon::Warning))
        return;
    PlaylistTopLine = Scroll().Position;
    PlaylistDeleteSelected(true);
    Scroll().Position = PlaylistTopLine;
    RefreshPlaylist();
}

bool TfrmPlaylist::LoadPlaylist(const std::u16string& fileName)
{
    // The extension is lowercased before the comparison, so "Mix.PLS" matches ".pls".
    const std::u16string ext = WideLowerCase(ExtractFileExtW(fileName));
    const std::string name = Utf16ToFileName(fileName);
    bool loaded = false;
    if (ext == u".kpl")
        loaded = LoadPlaylistFile(name, true, true);
    else if (ext == u".pls")
        loaded = LoadPlsFile(name, true, true);
    else if (ext == u".m3u")
        loaded = LoadM3uFile(name, true, true);
    else if (ext == u".cue")
        loaded = LoadCueFile(name, true, true);
    // The thumb and the list are updated whatever the result.
    PlaceThumb();
    RefreshPlaylist();
    return loaded;
}

void TfrmPlaylist::Loadplaylist1Click()
{
    const std::vector<std::u16string> files = shell::Dialogs().current().openFiles(
        this,
        {.caption = u"Open playlist...",
         .filter = u"Supported Playlists (*.kpl *.pls *.m3u *.cue);;Kolvarin Playlist (*.kpl);;M3U Playlist "
                   u"(*.m3u);;ShoutCast Playlist (*.pls);;Cue Sheet (*.cue)"},
        false);
    // Only the first chosen file is loaded.
    if (!files.empty())
        LoadPlaylist(files.front());
}

void TfrmPlaylist::Saveplaylist1Click()
{
    const std::optional<std::u16string> chosen = shell::Dialogs().current().saveFile(
        this, {.caption = u"Save playlist...", .filter = u"Kolvarin Playlist (*.kpl)", .suffix = u"kpl"});
    // A cancelled dialog gives no value or an empty name, and nothing is saved.
    if (!chosen || chosen->empty())
        return;
    // The file holds the .kpl format, and loading goes by the extension.
    std::filesystem::path file = Utf16ToFileName(*chosen);
    // The extension is forced to .kpl: "list.m3u" becomes "list.kpl" and "list" becomes
    // "list.kpl".
    file.replace_extension(".kpl");
    // Only a std::runtime_error from the save is caught, and it is shown as a warning.
    try {
        SavePlaylistFile(file.string());
    } catch (const std::runtime_error& error) {
        ShowMessage(Utf8ToUtf16(error.what()));
    }
}

void TfrmPlaylist::ShowMessage(const std::u16string& text)
{
    shell::Dialogs().current().message(this, windowTitle().toStdU16String(), text, shell::MessageIcon::Warning);
}

void TfrmPlaylist::Stresstest1Click()
{
    // The running test and the play system are stopped before the question is asked, so no older
    // run continues while the count is entered.
    StressTest.Stop();
    if (PlaySystem && SysActive)
        PlaySystem->Stop(true);
    // A cancelled prompt gives an empty answer, and then nothing starts.
    const std::u16string answer = shell::Dialogs()
                                      .current()
                                      .askText(this, u"Enter max stresstest count", u"Count:", std::u16string())
                                      .value_or(std::u16string());
    if (answer.empty())
        return;
    bool number = false;
    // The answer is trimmed, so " 25 " reads as 25, while "12a" fails and is reported.
    const int maximum = QString::fromStdU16String(answer).trimmed().toInt(&number);
    if (!number) {
        ShowMessage(u"'" + answer + u"' is not a valid integer value.");
        return;
    }
    StressTest.Start(maximum);
}

} // namespace kolvarin
