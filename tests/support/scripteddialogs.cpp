/*
 * Stands in for the shell's dialogs while the object lives. Each call appends a Prompt recording
 * what it was asked. Calls that answer also take the next answer from that kind's deque, or a
 * value-initialised answer when the test queued none. Messages and Of read the record back.
 */
#include "scripteddialogs.h"

namespace ktest {

using namespace kolvarin::shell;

namespace {

template <class Answer>
Answer Next(std::deque<Answer>& answers)
{
    // The value-initialised answer is false for confirm, no value for the optional answers, and an
    // empty list for open.
    if (answers.empty())
        return Answer{};
    // Moved out so that a queued vector or string is not copied.
    Answer answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

} // namespace

ScriptedDialogs::ScriptedDialogs() { Dialogs().install(this); }

ScriptedDialogs::~ScriptedDialogs() { Dialogs().install(nullptr); }

QStringList ScriptedDialogs::Messages() const
{
    QStringList texts;
    for (const Prompt& prompt : Of(Kind::Message))
        texts << QString::fromStdU16String(prompt.text);
    return texts;
}

std::vector<ScriptedDialogs::Prompt> ScriptedDialogs::Of(Kind kind) const
{
    std::vector<Prompt> found;
    // Keeps the order in which the prompts were asked.
    for (const Prompt& prompt : prompts)
        if (prompt.kind == kind)
            found.push_back(prompt);
    return found;
}

void ScriptedDialogs::message(QWidget* owner, const std::u16string& title, const std::u16string& text, MessageIcon icon)
{
    // Designated initializers must name Prompt's fields in declaration order, so a field added to
    // Prompt must keep that order here.
    prompts.push_back({.kind = Kind::Message, .title = title, .text = text, .icon = icon, .owner = owner});
}

bool ScriptedDialogs::confirm(QWidget* owner, const std::u16string& title, const std::u16string& question,
                              MessageIcon icon)
{
    // The question goes into text; with no answer queued, the question counts as No.
    prompts.push_back({.kind = Kind::Confirm, .title = title, .text = question, .icon = icon, .owner = owner});
    return Next(confirmAnswers);
}

std::optional<std::u16string> ScriptedDialogs::askText(QWidget* owner, const std::u16string& title,
                                                       const std::u16string& prompt, const std::u16string& text)
{
    // The prompt goes into text and the starting line into initial.
    prompts.push_back({.kind = Kind::AskText, .title = title, .text = prompt, .initial = text, .owner = owner});
    return Next(textAnswers);
}

std::vector<std::u16string> ScriptedDialogs::openFiles(QWidget* owner, const FileQuestion& question, bool several)
{
    // The caption goes into title; several records whether more than one file could be picked.
    prompts.push_back({.kind = Kind::OpenFiles,
                       .title = question.caption,
                       .folder = question.folder,
                       .filter = question.filter,
                       .suffix = question.suffix,
                       .several = several,
                       .owner = owner});
    return Next(openAnswers);
}

std::optional<std::u16string> ScriptedDialogs::saveFile(QWidget* owner, const FileQuestion& question)
{
    prompts.push_back({.kind = Kind::SaveFile,
                       .title = question.caption,
                       .folder = question.folder,
                       .filter = question.filter,
                       .suffix = question.suffix,
                       .owner = owner});
    return Next(saveAnswers);
}

std::optional<std::u16string> ScriptedDialogs::browseForFolder(QWidget* owner, const std::u16string& caption,
                                                               const std::u16string& startFolder)
{
    // The caption becomes the title and the start folder goes into folder.
    prompts.push_back({.kind = Kind::Folder, .title = caption, .folder = startFolder, .owner = owner});
    return Next(folderAnswers);
}

ListChoice ScriptedDialogs::chooseFromList(QWidget* owner, const std::u16string& caption, const std::u16string& label,
                                           const std::vector<std::u16string>& items)
{
    // The label goes into text and the items are copied, so a test can check the list that was
    // offered.
    prompts.push_back({.kind = Kind::List, .title = caption, .text = label, .items = items, .owner = owner});
    return Next(listAnswers);
}

} // namespace ktest
