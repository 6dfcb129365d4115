// The main window's ways of adding to the playlist: dropped files, the
// add-files and eject actions, a folder.
#include <algorithm>
#include <filesystem>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

#include "core/desktop/kshellutils.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kerrors.h"
#include "core/system/kglobals.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "core/text/kwideformat.h"
#include "forms/commands/useractions.h"
#include "forms/main/mainform.h"
#include "playback/ksystem.h"
#include "shell/dialogs.h"

namespace kolvarin {

void TfrmMain::StartAdding(std::vector<std::u16string> names, const std::u16string& status, bool replace,
                           std::function<bool(const std::u16string& name)> add, std::function<void(size_t added)> after)
{
    // A run under way ends here, keeping what it added.
    adder_.Cancel();
    // The word on an earlier run that added nothing is not given back.
    savedStatusText_ = statusText_ == nothingAddedStatus_ ? IdleStatusText() : statusText_;
    SetStatusIcon(TKStatusIcon::Wait);
    SetStatusText(status);
    replacement_ = replace ? TKPlaylistReplacement::Start(AskMediumPlays) : nullptr;
    adder_.Add = [add = std::move(add), replacement = replacement_](const std::u16string& name) {
        const bool added = add(name);
        if (replacement)
            replacement->LookForPlayable();
        return added;
    };
    adder_.Reading = EntriesReading;
    adder_.OnProgress = [this](size_t done, size_t total) {
        if (total > 0)
            SetStatusText(WideFormat(u"%s (%d / %d)", StatusLanguageText(txtAddingFiles), done, total));
    };
    adder_.OnDone = [this, after = std::move(after), replacement = replacement_](size_t added, bool) {
        auto settled = [this, after, added,
                        nothingAdded = adder_.NothingAdded()](bool replaced, const std::u16string& unplayable) mutable {
            // What was added and plays nothing gives the list back.
            const bool unplayableAdded = !replaced && added > 0;
            if (unplayableAdded)
                added = 0;
            RefreshPlaylist();
            SetStatusIcon(TKStatusIcon::Ready);
            nothingAddedStatus_ =
                unplayableAdded ? GetErrorText(TKErrorCode::MediaNotPlayed, unplayable) : nothingAdded;
            if (!nothingAddedStatus_.empty())
                Log("TfrmMain.AddFiles", u"Nothing was added: " + nothingAddedStatus_);
            SetStatusText(nothingAddedStatus_.empty() ? savedStatusText_ : nothingAddedStatus_);
            if (after)
                after(added);
        };
        if (replacement)
            replacement->Finish(std::move(settled));
        else
            settled(true, {});
    };
    adder_.Start(std::move(names));
}

void TfrmMain::DropFiles(std::vector<std::u16string> names)
{
    // In the order of the drop (a file manager's selection), folders expanded
    // in place; the run plays the first new entry when it is done.
    StartAdding(
        std::move(names), StatusLanguageText(txtAddingFiles), true,
        [](const std::u16string& name) {
            const int before = PlaylistCount();
            if (PlaySystem)
                PlaySystem->AddFilesToPlaylist({name}, false);
            return PlaylistCount() > before;
        },
        [](size_t added) {
            if (added > 0 && PlaySystem)
                PlaySystem->StartPlay();
        });
}

void TfrmMain::AddFiles(std::vector<std::u16string> names, bool clear)
{
    SortNames(names);
    StartAdding(
        std::move(names), StatusLanguageText(txtAddingFiles), clear,
        [](const std::u16string& name) { return PlaySystem && PlaySystem->AddFileToPlaylist(name); },
        [clear](size_t added) {
            if (clear && added > 0 && PlaySystem && !SysPlayed)
                PlaySystem->Play(0);
        });
}

namespace {

// Where the add dialogs open: the folder used last, else the user's home
// (the settings' first value, the root, holds no one's media). Qt's dialogs
// know a folder by its UTF-8 name only: one whose name is not UTF-8 opens
// at its closest parent that Qt can name.
std::u16string StartFolder()
{
    std::u16string last = Config ? Config->LastDir : std::u16string();
    while (!IsUtf8FileName(last)) {
        const size_t cut = last.rfind(u'/');
        last = cut == std::u16string::npos ? std::u16string() : last.substr(0, std::max<size_t>(cut, 1));
    }
    std::error_code ec;
    if (!last.empty() && last != u"/" &&
        std::filesystem::is_directory(std::filesystem::path(Utf16ToFileName(last)), ec))
        return last;
    return QDir::homePath().toStdU16String();
}

std::vector<std::u16string> ChooseFiles(QWidget* owner, const QString& filter)
{
    std::vector<std::u16string> names = shell::Dialogs().current().openFiles(
        owner, {.caption = u"Add files...", .folder = StartFolder(), .filter = filter.toStdU16String()}, true);
    if (Config && !names.empty())
        Config->LastDir = names.front().substr(0, std::max<size_t>(names.front().rfind(u'/'), 1));
    return names;
}

} // namespace

void TfrmMain::AddFromPlaylistExecute()
{
    std::vector<std::u16string> names = ChooseFiles(this, addFilesFilter_);
    if (!names.empty())
        AddFiles(std::move(names), false);
}

void TfrmMain::AddFromEjectExecute()
{
    std::vector<std::u16string> names = ChooseFiles(this, addFilesFilter_);
    if (!names.empty())
        AddFiles(std::move(names), true);
}

void TfrmMain::AddDirExecute()
{
    std::u16string folder = StartFolder();
    if (BrowseForFolder(this, folder, StatusLanguageText(txtChooseDirectory), folder))
        AddDirectory(folder);
}

void TfrmMain::AddDirectory(const std::u16string& folder)
{
    StartAdding(
        {folder}, StatusLanguageText(txtReadingDirectory), false,
        [](const std::u16string& name) { return PlaySystem && PlaySystem->AddFileToPlaylist(name); },
        [folder](size_t) {
            if (Config)
                Config->LastDir = folder;
        });
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event)
{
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
    if (event->key() == Qt::Key_Escape && adder_.Busy()) {
        adder_.Cancel();
        return;
    }
    TKSkinnedMain::keyPressEvent(event);
}

} // namespace kolvarin
