#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/serviceslot.h"

class QWidget;

namespace kolvarin::shell {

// What the list dialog with its "don't ask again" box returned.
struct ListChoice {
    bool accepted = false;
    std::u16string chosen; // the selected item; empty when cancelled
    bool dontAskAgain = false;
};

// The picture beside a message or question.
enum class MessageIcon { Information, Warning, Critical, Question };

// What a file dialog shows: its caption, the folder it opens in (empty: the
// working folder) and its filter in Qt's "name (*.a *.b);;..." form (empty:
// every file). A save dialog adds suffix (without its dot) to a name typed
// without an extension; empty adds none.
struct FileQuestion {
    std::u16string caption = {};
    std::u16string folder = {};
    std::u16string filter = {};
    std::u16string suffix = {};
};

// Every modal prompt of the program: messages, questions, a line of text,
// files, a folder, a choice from a list. Each call blocks until the user
// closes the dialog; main thread only. Owner may be null. File and folder
// names come back in the lossless form of codepage::FileNameToUtf16 (see
// NameFromQt), so a name of any bytes survives.
class ShellDialogs {
public:
    virtual ~ShellDialogs() = default;
    // A message with an OK button.
    virtual void message(QWidget* owner, const std::u16string& title, const std::u16string& text, MessageIcon icon) = 0;
    // A question with Yes and No buttons; true for Yes.
    virtual bool confirm(QWidget* owner, const std::u16string& title, const std::u16string& question,
                         MessageIcon icon) = 0;
    // A line of text, starting as text; nothing when cancelled.
    virtual std::optional<std::u16string> askText(QWidget* owner, const std::u16string& title,
                                                  const std::u16string& prompt, const std::u16string& text) = 0;
    // Existing files to open, one or (several) any number; none when cancelled.
    virtual std::vector<std::u16string> openFiles(QWidget* owner, const FileQuestion& question, bool several) = 0;
    // The file to save to; nothing when cancelled.
    virtual std::optional<std::u16string> saveFile(QWidget* owner, const FileQuestion& question) = 0;
    // The chosen folder, or nothing when cancelled. Opens at startFolder.
    virtual std::optional<std::u16string> browseForFolder(QWidget* owner, const std::u16string& caption,
                                                          const std::u16string& startFolder) = 0;
    // A list of items to pick one from, with the "Dont ask again for this
    // extension" check box; the first item starts selected.
    virtual ListChoice chooseFromList(QWidget* owner, const std::u16string& caption, const std::u16string& label,
                                      const std::vector<std::u16string>& items) = 0;
};

// The dialogs in use: Qt's own unless a test installed others. The one
// place the program asks the user anything.
ServiceSlot<ShellDialogs>& Dialogs();

} // namespace kolvarin::shell
