/*
 * Qt's implementation of the program's modal prompts, installed by default in the Dialogs slot.
 * Each call builds its Qt dialog on the stack, runs it with exec and turns the result into the
 * interface's types. File and folder names come back through NameFromQt.
 */
#include "shell/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "shell/dontaskagaindialog.h"
#include "shell/names.h"

namespace kolvarin::shell {

namespace {

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

QMessageBox::Icon BoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Critical: return QMessageBox::Critical;
    // Question, like any value outside the enum, falls through to the Question icon after the
    // switch.
    case MessageIcon::Question: break;
    }
    return QMessageBox::Question;
}

class QtDialogs : public ShellDialogs {
public:
    void message(QWidget* owner, const std::u16string& title, const std::u16string& text, MessageIcon icon) override
    {
        QMessageBox box(BoxIcon(icon), Q(title), Q(text), QMessageBox::Ok, owner);
        box.exec();
    }

    bool confirm(QWidget* owner, const std::u16string& title, const std::u16string& question, MessageIcon icon) override
    {
        QMessageBox box(BoxIcon(icon), Q(title), Q(question), QMessageBox::Yes | QMessageBox::No, owner);
        return box.exec() == QMessageBox::Yes;
    }

    std::optional<std::u16string> askText(QWidget* owner, const std::u16string& title, const std::u16string& prompt,
                                          const std::u16string& text) override
    {
        bool ok = false;
        const QString answer = QInputDialog::getText(owner, Q(title), Q(prompt), QLineEdit::Normal, Q(text), &ok);
        // ok is false only when cancelled; an accepted empty line still comes back as an empty
        // string.
        return ok ? std::optional<std::u16string>(answer.toStdU16String()) : std::nullopt;
    }

    std::vector<std::u16string> openFiles(QWidget* owner, const FileQuestion& question, bool several) override
    {
        QFileDialog dialog(owner, Q(question.caption), Q(question.folder), Q(question.filter));
        // Every chosen name must already exist; several lifts the limit of one.
        dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        std::vector<std::u16string> names;
        if (dialog.exec() == QDialog::Accepted)
            for (const QString& file : dialog.selectedFiles())
                names.push_back(NameFromQt(file));
        return names;
    }

    std::optional<std::u16string> saveFile(QWidget* owner, const FileQuestion& question) override
    {
        QFileDialog dialog(owner, Q(question.caption), Q(question.folder), Q(question.filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // An empty suffix leaves the dialog's default, which adds none.
        if (!question.suffix.empty())
            dialog.setDefaultSuffix(Q(question.suffix));
        // Only the first selected file is used.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return NameFromQt(dialog.selectedFiles().constFirst());
    }

    std::optional<std::u16string> browseForFolder(QWidget* owner, const std::u16string& caption,
                                                  const std::u16string& startFolder) override
    {
        QFileDialog dialog(owner, Q(caption), Q(startFolder));
        dialog.setFileMode(QFileDialog::Directory);
        // Folders only, with no files listed inside them.
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return NameFromQt(dialog.selectedFiles().constFirst());
    }

    ListChoice chooseFromList(QWidget* owner, const std::u16string& caption, const std::u16string& label,
                              const std::vector<std::u16string>& items) override
    {
        DontAskAgainDialog dialog(owner, caption, label, items);
        ListChoice choice;
        // dontAskAgain is read even on cancel, so the box's state is reported either way; chosen
        // stays empty then.
        choice.accepted = dialog.exec() == QDialog::Accepted;
        if (choice.accepted)
            choice.chosen = dialog.chosen();
        choice.dontAskAgain = dialog.dontAskAgain();
        return choice;
    }
};

// One instance for the whole program, the default for the slot below.
QtDialogs qtDialogs;

} // namespace

ServiceSlot<ShellDialogs>& Dialogs()
{
    // Made on the first call holding Qt's dialogs; tests can install others through the slot.
    static ServiceSlot<ShellDialogs> slot(qtDialogs);
    return slot;
}

} // namespace kolvarin::shell
