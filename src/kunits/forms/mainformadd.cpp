// The main window's ways of adding to the playlist: dropped files, the
// add-files and eject actions, a folder.
#include <filesystem>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>

#include "core/desktop/kshellutils.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "core/text/kwideformat.h"
#include "forms/mainform.h"
#include "forms/useractions.h"
#include "playback/ksystem.h"

namespace kolvarin {

// Prepares the shared Adder for a run: any run under way is cancelled, the status text is saved,
// and progress and completion are hooked. Callers then set Add and call Start, in that order.
void TfrmMain::BeginAdding(const std::u16string& status, std::function<void(size_t added)> after)
{
    // A run under way ends here, keeping what it added.
    Adder.Cancel();
    SavedStatusText = statusText_;
    SetStatusIcon(TKStatusIcon::Wait);
    SetStatusText(status);
    Adder.OnProgress = [this](size_t done, size_t total) {
        // A total of 0 means folders are still being read, so the start text stays until the count
        // is known.
        if (total > 0)
            SetStatusText(WideFormat(u"%s (%d / %d)", StatusLanguageText(txtAddingFiles), done, total));
    };
    // The cancelled flag is ignored, so after also runs on a cancelled run. It runs last, once the
    // playlist has been refreshed and the status restored.
    Adder.OnDone = [this, after = std::move(after)](size_t added, bool) {
        RefreshPlaylist();
        SetStatusIcon(TKStatusIcon::Ready);
        SetStatusText(SavedStatusText);
        if (after)
            after(added);
    };
}

void TfrmMain::DropFiles(std::vector<std::u16string> names)
{
    // A drop replaces the playlist. Once the run ends, playback starts if anything is in the list.
    BeginAdding(StatusLanguageText(txtAddingFiles), [](size_t) {
        if (PlaySystem && PlaylistCount() > 0)
            PlaySystem->StartPlay();
    });
    PlaylistClear();
    SortNames(names);
    Adder.Add = [](const std::u16string& name) {
        // The call's result is not used; a name counts as taken when the playlist count grew. The
        // true passed below is the play flag for playlist files.
        const int before = PlaylistCount();
        if (PlaySystem)
            PlaySystem->AddFilesToPlaylist({name}, true);
        return PlaylistCount() > before;
    };
    Adder.Start(std::move(names));
}

void TfrmMain::AddFiles(std::vector<std::u16string> names, bool clear)
{
    BeginAdding(StatusLanguageText(txtAddingFiles), [clear](size_t) {
        // Only the eject path (clear) starts the first entry, and only when nothing is playing
        // yet.
        if (clear && PlaySystem && !SysPlayed && PlaylistCount() > 0)
            PlaySystem->Play(0);
    });
    if (clear)
        PlaylistClear();
    SortNames(names);
    Adder.Add = [](const std::u16string& name) { return PlaySystem && PlaySystem->AddFileToPlaylist(name); };
    Adder.Start(std::move(names));
}

namespace {

// Where the add dialogs open: the folder used last, else the user's home
// (the settings' first value, the root, holds no one's media).
std::u16string StartFolder()
{
    const std::u16string last = Config ? Config->LastDir : std::u16string();
    std::error_code ec;
    // An empty value, the root, or a folder that no longer exists falls back to home; a filesystem
    // error counts as not a folder.
    if (!last.empty() && last != u"/" && std::filesystem::is_directory(std::filesystem::path(last), ec))
        return last;
    return QDir::homePath().toStdU16String();
}

std::vector<std::u16string> ChooseFiles(QWidget* owner, const QString& filter)
{
    std::vector<std::u16string> names;
    for (const QString& file : QFileDialog::getOpenFileNames(owner, QStringLiteral("Add files..."),
                                                             QString::fromStdU16String(StartFolder()), filter))
        names.push_back(file.toStdU16String());
    // LastDir becomes the folder of the first chosen file. A cancelled dialog returns nothing and
    // leaves LastDir as it was.
    if (Config && !names.empty())
        Config->LastDir = QFileInfo(QString::fromStdU16String(names.front())).absolutePath().toStdU16String();
    return names;
}

} // namespace

void TfrmMain::AddFromPlaylistExecute()
{
    std::vector<std::u16string> names = ChooseFiles(this, AddFilesFilter);
    if (!names.empty())
        AddFiles(std::move(names), false);
}

void TfrmMain::AddFromEjectExecute()
{
    std::vector<std::u16string> names = ChooseFiles(this, AddFilesFilter);
    if (!names.empty())
        AddFiles(std::move(names), true);
}

void TfrmMain::AddDirExecute()
{
    std::u16string folder = StartFolder();
    // folder is both the dialog's start and its result.
    if (BrowseForFolder(this, folder, StatusLanguageText(txtChooseDirectory), folder))
        AddDirectory(folder);
}

void TfrmMain::AddDirectory(const std::u16string& folder)
{
    BeginAdding(StatusLanguageText(txtReadingDirectory), [folder](size_t) {
        // LastDir is stored when the run ends, also after a cancel, not when the folder was
        // chosen.
        if (Config)
            Config->LastDir = folder;
    });
    Adder.Add = [](const std::u16string& name) { return PlaySystem && PlaySystem->AddFileToPlaylist(name); };
    // A single folder name; the Adder expands it into the files below it.
    Adder.Start({folder});
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drag carrying URLs is accepted here. Non-local addresses are dropped in dropEvent, where
    // an empty list is refused.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event)
{
    std::vector<std::u16string> names = DroppedFiles(*event->mimeData());
    if (names.empty())
        return;
    event->acceptProposedAction();
    DropFiles(std::move(names));
}

void TfrmMain::keyPressEvent(QKeyEvent* event)
{
    // Escape cancels only while a run is busy; otherwise the key goes to the base class.
    if (event->key() == Qt::Key_Escape && Adder.Busy()) {
        Adder.Cancel();
        return;
    }
    TKSkinnedMain::keyPressEvent(event);
}

} // namespace kolvarin
