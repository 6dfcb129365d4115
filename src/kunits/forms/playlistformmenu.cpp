/*
 * Builds the playlist's popup menu and carries out its items. Each item is a QAction named for
 * lookup and wired to a lambda. Most items change the playlist through the playlist procedures and
 * then call RefreshPlaylist; deletions save and restore the scroll position around them. The tool
 * windows come from Dialogs and are shown centred by ShowCentred. BuildPopupMenu also sets the
 * Confirm, ShowMessage and AskText callbacks that the handlers further down call, so they depend
 * on it having run.
 */
#include <filesystem>
#include <functional>
#include <stdexcept>

#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>

#include "core/playlist/kplaylistfiles.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/settings/ksystemtypes.h"
#include "core/system/kglobals.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "forms/adddiscform.h"
#include "forms/addurlform.h"
#include "forms/edititemform.h"
#include "forms/playlistform.h"
#include "forms/searchform.h"
#include "playback/ksystem.h"
#include "shell/names.h"
#include "skin/barpopupmenu.h"

namespace kolvarin {

namespace {

// The action is added to the menu, which owns it; its object name is read as Latin-1, and
// triggered runs the callable.
QAction* AddItem(QMenu& menu, const char* name, const std::u16string& text, std::function<void()> run)
{
    QAction* action = menu.addAction(QString::fromStdU16String(text));
    action->setObjectName(QString::fromLatin1(name));
    QObject::connect(action, &QAction::triggered, std::move(run));
    return action;
}

// Shows a tool window centred on another window, or on the screen.
void ShowCentred(QWidget* dialog, const QWidget* over)
{
    if (!dialog)
        return;
    dialog->adjustSize();
    QRect area = over ? over->frameGeometry() : QRect();
    if (!over)
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    // A 300×200 dialog over an 800×600 window at (100, 50) goes to (100+400-150, 50+300-100) =
    // (350, 250).
    dialog->move(area.left() + area.width() / 2 - dialog->width() / 2,
                 area.top() + area.height() / 2 - dialog->height() / 2);
    dialog->show();
    dialog->raise();
    // Typed keys belong to the dialog's edit field, not to the playlist's hot keys.
    dialog->activateWindow();
}

} // namespace

void TfrmPlaylist::BuildPopupMenu()
{
    using S = TLanguageSection;
    // Captions are read from the language once, when the menu is built.
    const auto text = [](S section, int number) { return Language.Text(section, number); };
    QMenu& m = *popmPlaylist;
    AddItem(m, "Addfiles1", text(S::PlaylistPopupMenu, 1), [this] {
        if (OnAddFiles)
            OnAddFiles();
    });
    AddItem(m, "Adddirectory1", text(S::PlaylistPopupMenu, 2), [this] {
        if (OnAddDirectory)
            OnAddDirectory();
    });
    AddItem(m, "AddDVD1", text(S::PlaylistPopupMenu, 3), [this] { AddDVD1Click(); });
    AddItem(m, "AddURL1", text(S::PlaylistPopupMenu, 4), [this] { AddURL1Click(); });
    m.addSeparator();
    AddItem(m, "Playitems1", text(S::PlaylistPopupMenu, 5), [] {
        if (PlaySystem)
            PlaySystem->StartPlay();
    });
    AddItem(m, "RefreshID3Tag1", text(S::PlaylistPopupMenu, 18), [this] { RefreshID3Tag1Click(); });
    m.addSeparator();
    AddItem(m, "Edititem1", text(S::PlaylistPopupMenu, 6), [this] { Edititem1Click(); });
    // The top line is stored before deleting and written back after, so the list keeps its scroll
    // position. This item passes false; the hard-disk item passes true after confirming.
    AddItem(m, "RemoveItems1", text(S::PlaylistPopupMenu, 7), [this] {
        PlaylistTopLine = Scroll().Position;
        PlaylistDeleteSelected(false);
        Scroll().Position = PlaylistTopLine;
        RefreshPlaylist();
    });
    AddItem(m, "Removefilesfromharddisk1", text(S::PlaylistPopupMenu, 17), [this] { Removefilesfromharddisk1Click(); });
    // Crop inverts the selection and deletes it, so only the entries that were selected remain.
    AddItem(m, "CropItems1", text(S::PlaylistPopupMenu, 8), [this] {
        PlaylistInvertSelection();
        PlaylistDeleteSelected(false);
        RefreshPlaylist();
    });
    QMenu* sort = m.addMenu(QString::fromStdU16String(text(S::PlaylistPopupMenu, 9)));
    sort->setObjectName(QStringLiteral("Sort1"));
    static constexpr const char* kSortNames[] = {"Caption1", "FileName1", "Time1",   "Track1",
                                                 "Video1",   "Audio1",    "Random1", "Reverse1"};
    // The language lists audio before video; the modes put video (4) first.
    static constexpr int kSortTexts[] = {1, 2, 3, 4, 6, 5, 7, 8};
    // The loop index is the mode passed to SortPlaylist, and kSortTexts picks its language item.
    // For example, mode 4 (Video1) reads text 6 and mode 5 (Audio1) reads text 5.
    for (int mode = 0; mode < 8; ++mode)
        AddItem(*sort, kSortNames[mode], text(S::PlaylistPopupMenu_Sort, kSortTexts[mode]),
                [this, mode] { SortPlaylist(mode); });
    AddItem(m, "Finditem1", text(S::PlaylistPopupMenu, 10), [this] { Finditem1Click(); });
    m.addSeparator();
    AddItem(m, "Selectall1", text(S::PlaylistPopupMenu, 11), [this] {
        PlaylistSelectAll();
        RefreshPlaylist();
    });
    AddItem(m, "Selectnone1", text(S::PlaylistPopupMenu, 12), [this] {
        PlaylistDeselectAll();
        RefreshPlaylist();
    });
    AddItem(m, "Invertselection1", text(S::PlaylistPopupMenu, 13), [this] {
        PlaylistInvertSelection();
        RefreshPlaylist();
    });
    m.addSeparator();
    AddItem(m, "Clearplaylist1", text(S::PlaylistPopupMenu, 14), [this] {
        PlaylistClear();
        // With the list empty, the scroll position and range go to zero and the thumb is placed
        // again.
        Scroll().Position = Scroll().Max = 0;
        PlaceThumb();
        RefreshPlaylist();
    });
    AddItem(m, "Loadplaylist1", text(S::PlaylistPopupMenu, 15), [this] { Loadplaylist1Click(); });
    AddItem(m, "Saveplaylist1", text(S::PlaylistPopupMenu, 16), [this] { Saveplaylist1Click(); });
    // The separator is kept so SetDebugItemsVisible can show or hide it together with the stress
    // test item. At build they follow DebugEnabled and stay hidden when no config is loaded.
    stresstestSeparator_ = m.addSeparator();
    Stresstest1 = AddItem(m, "Stresstest1", u"Stresstest", [this] { Stresstest1Click(); });
    SetDebugItemsVisible(Config && Config->DebugEnabled);

    Confirm = [this](const std::u16string& question) {
        return QMessageBox::warning(this, windowTitle(), QString::fromStdU16String(question),
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    ShowMessage = [this](const std::u16string& message) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdU16String(message));
    };
    // A cancelled input box gives an empty text, which Stresstest1Click treats as giving up.
    AskText = [this](const std::u16string& caption, const std::u16string& prompt) {
        return QInputDialog::getText(this, QString::fromStdU16String(caption), QString::fromStdU16String(prompt))
            .toStdU16String();
    };
}

void TfrmPlaylist::SetDebugItemsVisible(bool visible)
{
    Stresstest1->setVisible(visible);
    stresstestSeparator_->setVisible(visible);
}

void TfrmPlaylist::AddURL1Click() { ShowCentred(Dialogs.AddURL, this); }
void TfrmPlaylist::AddDVD1Click() { ShowCentred(Dialogs.AddDisc, this); }
void TfrmPlaylist::Finditem1Click() { ShowCentred(Dialogs.Search, this); }

void TfrmPlaylist::Edititem1Click()
{
    TfrmEditItem* edit = Dialogs.EditItem;
    // Nothing opens when no entry was clicked (index below 0), when no edit window exists or when
    // LoadEntry finds no such entry.
    if (clickedIndex_ < 0 || !edit || !edit->LoadEntry(clickedIndex_))
        return;
    // Opened from the list it starts on its first page; Reload keeps the page.
    edit->PageControl1->setCurrentIndex(0);
    // Passing no window centres it on the primary screen rather than over the playlist.
    ShowCentred(edit, nullptr);
}

void TfrmPlaylist::RefreshID3Tag1Click()
{
    if (!PlaySystem)
        return;
    TKPlayerView& view = PlaySystem->View();
    // The status line shows language text 32 only while the tags are reread, then gets its former
    // text back.
    const std::u16string kept = view.StatusText();
    view.SetStatusText(Language.Text(TLanguageSection::Status, 32));
    for (int i = 0, count = PlaylistCount(); i < count; ++i)
        PlaySystem->ReadPlaylistItemTag(i);
    RefreshPlaylist();
    view.SetStatusText(kept);
}

void TfrmPlaylist::Removefilesfromharddisk1Click()
{
    if (PlaylistSelectedCount() == 0 || !Confirm(Language.Text(TLanguageSection::Status, 22)))
        return;
    PlaylistTopLine = Scroll().Position;
    PlaylistDeleteSelected(true);
    Scroll().Position = PlaylistTopLine;
    RefreshPlaylist();
}

bool TfrmPlaylist::LoadPlaylist(const std::u16string& fileName)
{
    // The extension is lowercased, so "LIST.M3U" loads as M3U. Any other extension loads nothing,
    // yet the list is still refreshed and false returned.
    const std::u16string ext = WideLowerCase(ExtractFileExtW(fileName));
    const std::string name = Utf16ToFileName(fileName);
    bool loaded = false;
    if (ext == u".kpl")
        loaded = LoadPlaylistFile(name, true, true);
    else if (ext == u".pls")
        loaded = LoadPlsFile(name, true, true);
    else if (ext == u".m3u")
        loaded = LoadM3uFile(name, true, true);
    PlaceThumb();
    RefreshPlaylist();
    return loaded;
}

void TfrmPlaylist::Loadplaylist1Click()
{
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open playlist..."), QString(),
        QStringLiteral("Supported Playlists (*.kpl *.pls *.m3u);;Kolvarin Playlist (*.kpl);;M3U Playlist "
                       "(*.m3u);;ShoutCast Playlist (*.pls)"));
    if (!file.isEmpty())
        LoadPlaylist(shell::NameFromQt(file));
}

void TfrmPlaylist::Saveplaylist1Click()
{
    QFileDialog dialog(this, QStringLiteral("Save playlist..."), QString(),
                       QStringLiteral("Kolvarin Playlist (*.kpl)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("kpl"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The file holds the .kpl format, and loading goes by the extension.
    std::filesystem::path file = Utf16ToFileName(shell::NameFromQt(dialog.selectedFiles().first()));
    // Whatever extension was chosen is replaced, e.g. "mix.m3u" is saved as "mix.kpl".
    file.replace_extension(".kpl");
    // Only a runtime_error is caught; its UTF-8 text is shown as a message.
    try {
        SavePlaylistFile(file.string());
    } catch (const std::runtime_error& error) {
        ShowMessage(Utf8ToUtf16(error.what()));
    }
}

void TfrmPlaylist::Stresstest1Click()
{
    // The running test and any active playback stop before the prompt, even if the prompt is then
    // cancelled.
    StressTest.Stop();
    if (PlaySystem && SysActive)
        PlaySystem->Stop(true);
    const std::u16string answer = AskText(u"Enter max stresstest count", u"Count:");
    if (answer.empty())
        return;
    bool number = false;
    // The answer is trimmed before parsing, so " 25 " gives 25, while "25x" fails and shows the
    // message.
    const int maximum = QString::fromStdU16String(answer).trimmed().toInt(&number);
    if (!number) {
        ShowMessage(u"'" + answer + u"' is not a valid integer value.");
        return;
    }
    StressTest.Start(maximum);
}

} // namespace kolvarin
