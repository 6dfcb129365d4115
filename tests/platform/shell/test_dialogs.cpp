/*
 * Tests the shell dialog helpers by letting each one open its real modal Qt dialog and driving
 * that dialog from a zero-delay timer queued just before the call. whenShown queues the timer, and
 * the helper's own modal event loop runs it. The action then finds the active modal widget, checks
 * its title, text, icon, folder or filters, and accepts, rejects or clicks a button. That ends the
 * loop, so the test can check what the helper returned. Each whenShown must be queued immediately
 * before the one call that opens a dialog. DontAskAgainDialog is also tested directly, without
 * being shown.
 */
#include "shell/dialogs.h"
#include "shell/dontaskagaindialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "codepage/codepage.h"
#include "temphome.h"

using namespace kolvarin::shell;

namespace {

// Runs the action on the modal dialog once it is shown.
template <typename Dialog, typename Action>
void whenShown(Action action)
{
    // A zero-delay single shot fires only when the event loop runs again, which here is the modal
    // loop started by the next dialog call, so the dialog already exists and is active when the
    // action runs.
    QTimer::singleShot(0, [action] {
        // qobject_cast gives null when no modal widget is active or the active one is not a
        // Dialog, and the next line turns that into a test failure.
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        // ASSERT_NE returns only from this lambda, so on failure the action is skipped and the
        // failure is recorded on the running test.
        ASSERT_NE(dialog, nullptr);
        action(dialog);
    });
}

} // namespace

TEST(DontAskAgainDialog, ShowsTheTextsAndReportsTheChoice)
{
    // Before anything is changed, the first entry is the current choice and the box is unchecked.
    DontAskAgainDialog dialog(nullptr, u"Graph", u"Choose a script", {u"default", u"ffdshow", u"haali"});
    EXPECT_EQ(dialog.windowTitle(), "Graph");
    EXPECT_EQ(dialog.label()->text(), "Choose a script");
    // The check box text comes from the dialog itself, not from the arguments.
    EXPECT_EQ(dialog.checkBox()->text(), "Dont ask again for this extension");
    EXPECT_EQ(dialog.chosen(), u"default");
    EXPECT_FALSE(dialog.dontAskAgain());
    // Row 2 is the third entry, "haali".
    dialog.list()->setCurrentRow(2);
    dialog.checkBox()->setChecked(true);
    EXPECT_EQ(dialog.chosen(), u"haali");
    EXPECT_TRUE(dialog.dontAskAgain());

    // An empty list yields an empty choice instead of failing.
    DontAskAgainDialog empty(nullptr, u"", u"", {});
    EXPECT_EQ(empty.chosen(), u"");
}

TEST(ShellDialogs, ListChoiceRunsModallyAndReportsOkOrCancel)
{
    whenShown<QDialog>([](QDialog* d) {
        // whenShown only checks for a QDialog, so this cast depends on chooseFromList opening a
        // DontAskAgainDialog.
        auto* dialog = static_cast<DontAskAgainDialog*>(d);
        dialog->list()->setCurrentRow(1);
        dialog->checkBox()->setChecked(true);
        dialog->accept();
    });
    // The queued action picks row 1 ("b"), ticks the box and accepts, so all three fields of the
    // result reflect those edits.
    ListChoice choice = Dialogs().current().chooseFromList(nullptr, u"Graph", u"Pick", {u"a", u"b"});
    EXPECT_TRUE(choice.accepted);
    EXPECT_EQ(choice.chosen, u"b");
    EXPECT_TRUE(choice.dontAskAgain);

    // On reject the test expects an empty choice, even though the list had entries.
    whenShown<QDialog>([](QDialog* dialog) { dialog->reject(); });
    choice = Dialogs().current().chooseFromList(nullptr, u"Graph", u"Pick", {u"a", u"b"});
    EXPECT_FALSE(choice.accepted);
    EXPECT_EQ(choice.chosen, u"");
}

TEST(ShellDialogs, FolderDialogOpensAtTheStartFolder)
{
    ktest::TempDir dir;
    std::filesystem::create_directories(dir.path() / "start" / "inner");
    const QString start = QString::fromStdString((dir.path() / "start").string());
    // The action first checks that the dialog opens at the start folder, then picks its "inner"
    // subfolder.
    whenShown<QFileDialog>([start](QFileDialog* dialog) {
        EXPECT_EQ(QDir(dialog->directory()).absolutePath(), start);
        dialog->selectFile(start + "/inner");
        static_cast<QDialog*>(dialog)->accept(); // public through the base class
    });
    // On accept the chosen folder comes back as a UTF-16 path inside an optional.
    auto chosen = Dialogs().current().browseForFolder(nullptr, u"Folder", start.toStdU16String());
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (start + "/inner").toStdU16String());

    whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    // Rejecting the folder dialog yields an empty optional.
    EXPECT_FALSE(Dialogs().current().browseForFolder(nullptr, u"Folder", start.toStdU16String()).has_value());
}

TEST(ShellDialogs, MessagesAndQuestionsShowTheirTextIconAndButtons)
{
    // Pairs each MessageIcon with the QMessageBox icon that message() is expected to show for it.
    const struct {
        MessageIcon icon;
        QMessageBox::Icon shown;
    } icons[] = {{MessageIcon::Information, QMessageBox::Information},
                 {MessageIcon::Warning, QMessageBox::Warning},
                 {MessageIcon::Critical, QMessageBox::Critical},
                 {MessageIcon::Question, QMessageBox::Question}};
    for (const auto& c : icons) {
        // c is captured by reference, and the action runs inside the message() call of this same
        // iteration, while c still names this row.
        whenShown<QMessageBox>([&c](QMessageBox* box) {
            EXPECT_EQ(box->windowTitle(), "Kolvarin");
            EXPECT_EQ(box->text(), "Сообщение");
            EXPECT_EQ(box->icon(), c.shown);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            // A message offers Ok as its only button, and clicking it ends the modal loop so
            // message() returns.
            box->button(QMessageBox::Ok)->click();
        });
        Dialogs().current().message(nullptr, u"Kolvarin", u"Сообщение", c.icon);
    }
    // confirm is driven once with Yes and once with No, and it must return true only for Yes.
    for (const QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
        whenShown<QMessageBox>([answer](QMessageBox* box) {
            EXPECT_EQ(box->text(), "Remove?");
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
            box->button(answer)->click();
        });
        EXPECT_EQ(Dialogs().current().confirm(nullptr, u"Playlist", u"Remove?", MessageIcon::Warning),
                  answer == QMessageBox::Yes);
    }
}

TEST(ShellDialogs, AskTextGivesTheLineOrNothingWhenCancelled)
{
    // askText is expected to open a QInputDialog prefilled with the given default, here ".mp3".
    whenShown<QInputDialog>([](QInputDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Extensions");
        EXPECT_EQ(dialog->labelText(), "New extension");
        EXPECT_EQ(dialog->textValue(), ".mp3");
        dialog->setTextValue(QStringLiteral(".flac"));
        dialog->accept();
    });
    // Accepting after the edit returns the edited line, not the default.
    EXPECT_EQ(Dialogs().current().askText(nullptr, u"Extensions", u"New extension", u".mp3"), u".flac");
    whenShown<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
    // A rejected dialog gives no value at all.
    EXPECT_FALSE(Dialogs().current().askText(nullptr, u"Extensions", u"New extension", u"").has_value());
}

// A name that is not UTF-8 comes back with its bytes, whichever file dialog chose it.
TEST(ShellDialogs, FileDialogsAskAsToldAndKeepEveryByteOfTheChosenName)
{
    ktest::TempDir dir;
    // The file name holds the lone byte 0xE9, which is not valid UTF-8, so Qt cannot decode it.
    const std::string bytes = dir.path().string() + "/caf\xE9.kpl";
    std::ofstream(bytes) << "x";
    // This is the name as Qt shows it, with U+FFFD in place of that byte. The dialog is handed
    // this lossy form, and the helpers must recover the original bytes, which the test compares
    // through FileNameToUtf16(bytes).
    const QString shown = QString::fromStdString(dir.path().string()) + QStringLiteral("/caf\uFFFD.kpl");
    const std::u16string folder = dir.path().u16string();
    // The same question serves both the open and the save calls.
    const FileQuestion question{.caption = u"Open playlist...",
                                .folder = folder,
                                .filter = u"Kolvarin Playlist (*.kpl);;M3U Playlist (*.m3u)",
                                .suffix = u"kpl"};
    // Single and multiple selection each yield a one-element vector holding the recovered name.
    for (const bool several : {false, true}) {
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Open playlist...");
            EXPECT_EQ(QDir(dialog->directory()).absolutePath().toStdU16String(), folder);
            EXPECT_EQ(dialog->nameFilters(), (QStringList{QStringLiteral("Kolvarin Playlist (*.kpl)"),
                                                          QStringLiteral("M3U Playlist (*.m3u)")}));
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
            EXPECT_EQ(dialog->fileMode(), several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
            dialog->selectFile(shown);
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        EXPECT_EQ(Dialogs().current().openFiles(nullptr, question, several),
                  std::vector<std::u16string>{kolvarin::codepage::FileNameToUtf16(bytes)});
    }
    whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    // A rejected open dialog yields an empty vector.
    EXPECT_TRUE(Dialogs().current().openFiles(nullptr, question, true).empty());

    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->defaultSuffix(), "kpl");
        // The typed name "mix" has no extension.
        dialog->selectFile(QString::fromStdString(dir.path().string()) + QStringLiteral("/mix"));
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    });
    // The save dialog's default suffix "kpl" is appended, giving folder + "/mix.kpl".
    EXPECT_EQ(Dialogs().current().saveFile(nullptr, question), folder + u"/mix.kpl")
        << "a name typed without an extension takes the suffix";
    whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    // A rejected save dialog yields an empty optional.
    EXPECT_FALSE(Dialogs().current().saveFile(nullptr, question).has_value());
}
