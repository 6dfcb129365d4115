#pragma once

// The program's prompts answered by the test: every dialog of
// shell::Dialogs() is recorded and answered from the fields below instead of
// being shown. Installed for the object's life (Qt's dialogs again after).

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <QStringList>

#include "shell/dialogs.h"

namespace ktest {

class ScriptedDialogs : public kolvarin::shell::ShellDialogs {
public:
    enum class Kind { Message, Confirm, AskText, OpenFiles, SaveFile, Folder, List };
    // One prompt as it was asked: its title or caption, its text (message,
    // question, prompt, list label), and what the kind adds.
    struct Prompt {
        Kind kind = Kind::Message;
        std::u16string title = {};
        std::u16string text = {};
        std::u16string initial = {}; // the line an ask-text starts with
        kolvarin::shell::MessageIcon icon = kolvarin::shell::MessageIcon::Information;
        std::u16string folder = {}; // a file dialog's or the folder dialog's start
        std::u16string filter = {};
        std::u16string suffix = {};
        bool several = false;
        std::vector<std::u16string> items = {};
        QWidget* owner = nullptr;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Every prompt so far, in order.
    std::vector<Prompt> prompts;
    // The texts of the messages only.
    QStringList Messages() const;
    // The prompts of one kind.
    std::vector<Prompt> Of(Kind kind) const;

    // The answers, taken in turn; a prompt with none left is cancelled (a
    // question answered No).
    std::deque<bool> confirmAnswers;
    std::deque<std::optional<std::u16string>> textAnswers;
    std::deque<std::vector<std::u16string>> openAnswers;
    std::deque<std::optional<std::u16string>> saveAnswers;
    std::deque<std::optional<std::u16string>> folderAnswers;
    std::deque<kolvarin::shell::ListChoice> listAnswers;

    void message(QWidget* owner, const std::u16string& title, const std::u16string& text,
                 kolvarin::shell::MessageIcon icon) override;
    bool confirm(QWidget* owner, const std::u16string& title, const std::u16string& question,
                 kolvarin::shell::MessageIcon icon) override;
    std::optional<std::u16string> askText(QWidget* owner, const std::u16string& title, const std::u16string& prompt,
                                          const std::u16string& text) override;
    std::vector<std::u16string> openFiles(QWidget* owner, const kolvarin::shell::FileQuestion& question,
                                          bool several) override;
    std::optional<std::u16string> saveFile(QWidget* owner, const kolvarin::shell::FileQuestion& question) override;
    std::optional<std::u16string> browseForFolder(QWidget* owner, const std::u16string& caption,
                                                  const std::u16string& startFolder) override;
    kolvarin::shell::ListChoice chooseFromList(QWidget* owner, const std::u16string& caption,
                                               const std::u16string& label,
                                               const std::vector<std::u16string>& items) override;
};

} // namespace ktest
