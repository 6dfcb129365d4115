/*
 * Turns one command line into option records and acts on them. Parse starts a record at each word
 * that matches kOptions and gives it the plain words that follow as its argument; plain words
 * count on their own only when no option was given. KHandleParameter2 then walks the records.
 * Play, add and DVD names go into ParameterQueue, registrations and the monitor run at once
 * through ParameterCommand, and volume and time jumps wait in g_deferred until start-up ends. The
 * quit, no-save and full-screen options are checked after the loop.
 */
#include "core/system/kcmdparameter.h"

#include <algorithm>
#include <array>

#include "core/system/kcmdline.h"
#include "core/system/kcmdnames.h"
#include "core/system/kdebug.h"
#include "core/system/kglobals.h"
#include "core/text/kstrings.h"

namespace kolvarin {

std::vector<TKCmdParameter> ParameterQueue;
std::function<void(uint8_t option, int argument)> ParameterCommand;

namespace {

// The index is the option's enum value; entry 0 is empty, so OptionOf starts at 1 and a plain word
// never matches it.
constexpr std::array<const char*, optCount> kOptions = {
    "",   "/play",   "/add", "/dvd",     "/register", "/unregister", "/setasdefault", "/exit",
    "/q", "/nosave", "/fs",  "/monitor", "/vup",      "/vdown",      "/tjforward",    "/tjbackward",
};

// Options held back until start-up ends; RunDeferredParameterActions empties it.
std::vector<uint8_t> g_deferred;

std::u16string Trim(const std::u16string& text)
{
    size_t first = 0, last = text.size();
    // Anything below 33 counts as a blank here: the space and all control characters, at both
    // ends.
    while (first < last && text[first] < 33)
        ++first;
    while (last > first && text[last - 1] < 33)
        --last;
    return text.substr(first, last - first);
}

void Run(uint8_t option, int argument = 0)
{
    if (ParameterCommand)
        ParameterCommand(option, argument);
}

// Volume and time jumps need the player: before start-up has finished they wait.
void RunWhenStarted(uint8_t option)
{
    if (AppInitialized)
        Run(option);
    else
        g_deferred.push_back(option);
}

// A monitor number: decimal digits only, one byte's worth (255, stored as
// the setting's -1, means automatic).
bool ParseMonitor(const std::u16string& text, uint8_t& value)
{
    if (text.empty())
        return false;
    unsigned number = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        // The clamp at 256 stops a long run of digits from overflowing: "300" goes 3, 30, then
        // 256, and is refused; "255" passes.
        number = std::min(number * 10 + (c - u'0'), 256u);
    }
    if (number > 255)
        return false;
    value = static_cast<uint8_t>(number);
    return true;
}

// The words a play, add or DVD record names files by: the option's words,
// or the plain words when no option was given.
bool NamesFiles(uint8_t option) { return option == optPlay || option == optAdd || option == optDVD; }

void HandleSingleParameter(uint8_t command, const std::vector<std::u16string>& words)
{
    // Indexed by the command, so only 1 to 3 are valid; callers pass only play, add or DVD.
    static constexpr const char* kLabels[] = {"", "Play Filename: ", "Add Filename: ", "DVD Filename: "};
    std::vector<std::u16string> names = FileNamesOfWords(words);
    // A record with no words still queues one entry, with an empty name.
    if (names.empty())
        names.emplace_back();
    for (std::u16string& name : names) {
        Log("KHandleParameter2.HandleSingleParameter", Utf8ToUtf16(kLabels[command]) + name);
        ParameterQueue.push_back({command, std::move(name), {}});
    }
}

} // namespace

uint8_t TKCmdParameterHandler::OptionOf(const std::u16string& word)
{
    const std::string lower = Utf16ToUtf8(WideLowerCase(word));
    for (uint8_t i = 1; i < optCount; ++i) {
        // The word is lowercased first, so "/PLAY" matches "/play".
        if (lower == kOptions[i])
            return i;
    }
    return optNone;
}

std::string TKCmdParameterHandler::OptionText(uint8_t option) { return option < optCount ? kOptions[option] : ""; }

const TKCmdParameter* TKCmdParameterHandler::Find(uint8_t option) const
{
    // With a repeated option, the first record wins.
    for (const auto& item : items_) {
        if (item.Option == option)
            return &item;
    }
    return nullptr;
}

void TKCmdParameterHandler::Update(const std::u16string& text)
{
    const char* proc = "TKCmdParameterHandler.Update";
    Log(proc, u"Enter with PStr=\"" + text + u"\"");
    Parse(SplitCommandLine(text));
    Log(proc, "Leave");
}

void TKCmdParameterHandler::UpdateFromCommandLine(const std::vector<std::u16string>& words)
{
    Update(JoinCommandLine(words));
}

void TKCmdParameterHandler::Parse(const std::vector<std::u16string>& words)
{
    // Everything is cleared so that a second Update does not mix with the last command line.
    wholeText_.clear();
    plainText_.clear();
    plainWords_.clear();
    items_.clear();
    std::u16string collected;
    std::vector<std::u16string> collectedWords;
    // Plain words that come before the first option have no record to join, so they are dropped.
    auto closeRecord = [&] {
        if (!items_.empty() && !collected.empty()) {
            items_.back().Argument = Trim(collected);
            items_.back().Words = std::move(collectedWords);
        }
        collected.clear();
        collectedWords.clear();
    };
    // Starts at 1 to skip the program's own word.
    for (size_t i = 1; i < words.size(); ++i) {
        const std::u16string& word = words[i];
        // Option words go into the whole text too, each quoted as needed.
        wholeText_ += QuoteCommandLineWord(word) + u" ";
        if (uint8_t option = OptionOf(word)) {
            closeRecord();
            items_.push_back({option, {}, {}});
        } else {
            collected += word + u" ";
            collectedWords.push_back(word);
        }
    }
    if (items_.empty()) {
        plainText_ = Trim(collected);
        // Words that trim to nothing leave PlainWords empty, matching the empty PlainText.
        if (!plainText_.empty())
            plainWords_ = std::move(collectedWords);
    } else {
        closeRecord();
    }
    wholeText_ = Trim(wholeText_);
}

std::vector<std::u16string> TKCmdParameterHandler::HandOverWords() const
{
    std::vector<std::u16string> words;
    for (const TKCmdParameter& item : items_) {
        words.push_back(Utf8ToUtf16(kOptions[item.Option]));
        // Only records that name files are resolved; the other options' words go on unchanged.
        const std::vector<std::u16string> names = NamesFiles(item.Option) ? FileNamesOfWords(item.Words) : item.Words;
        words.insert(words.end(), names.begin(), names.end());
    }
    // Empty whenever an option was given, so this adds words only to an option-free line.
    const std::vector<std::u16string> names = FileNamesOfWords(plainWords_);
    words.insert(words.end(), names.begin(), names.end());
    return words;
}

void KHandleParameter2(const TKCmdParameterHandler& handler, bool& quitRequested)
{
    const char* proc = "KHandleParameter2";
    Log(proc, "Enter");
    Log(proc, "Parameter count: " + std::to_string(handler.Count()));
    for (int i = 0; i < handler.Count(); ++i) {
        const TKCmdParameter& p = handler.Items(i);
        Log(proc,
            Utf8ToUtf16("Parameter[" + std::to_string(i) + "]: " + TKCmdParameterHandler::OptionText(p.Option) + ": ") +
                p.Argument);
        switch (p.Option) {
        case optPlay:
        case optAdd:
        // Records are queued in the order they appeared on the line.
        case optDVD: HandleSingleParameter(p.Option, p.Words); break;
        case optRegister:
            Log(proc, "Handle register filetypes");
            Log(proc, "Handle register context menu");
            Run(optRegister);
            break;
        case optUnregister:
            Log(proc, "Handle unregister filetypes");
            Log(proc, "Handle unregister context menu");
            Run(optUnregister);
            break;
        case optSetAsDefault:
            Log(proc, "Handle set default media player");
            Run(optSetAsDefault);
            break;
        case optVolumeUp:
            Log(proc, "Handle volume up");
            RunWhenStarted(optVolumeUp);
            break;
        case optVolumeDown:
            Log(proc, "Handle volume down");
            RunWhenStarted(optVolumeDown);
            break;
        case optTimeJumpForward:
            Log(proc, "Handle timejump forward");
            RunWhenStarted(optTimeJumpForward);
            break;
        case optTimeJumpBackward:
            Log(proc, "Handle timejump backward");
            RunWhenStarted(optTimeJumpBackward);
            break;
        case optMonitor: {
            Log(proc, "Handle monitor output");
            const std::u16string check = u"Check parameter \"" + p.Argument + u"\"";
            Log(proc, check + u"...");
            uint8_t monitor = 0;
            // A bad monitor argument is only logged; no command runs.
            if (ParseMonitor(p.Argument, monitor)) {
                Log(proc, check + u" ok");
                Run(optMonitor, monitor);
            } else {
                Log(proc, check + u" failed!");
            }
            break;
        }
        // Exit, quit-after-play, no-save and full screen are read after the loop.
        default: break;
        }
    }
    // Plain words are queued as play, after every option's entries.
    if (!handler.PlainText().empty()) {
        Log(proc, "Add filename parameter as play to queue");
        HandleSingleParameter(optPlay, handler.PlainWords());
    }
    Log(proc, "Set quit parameter");
    // Unlike the two flags below, this one is set on each call and can go back to false.
    quitRequested = handler.Find(optExit) != nullptr;
    QuitAfterPlay = QuitAfterPlay || handler.Find(optQuitAfterPlay);
    NoSave = NoSave || handler.Find(optNoSave);
    if (handler.Find(optFullscreen))
        Run(optFullscreen);
    Log(proc, "Leave");
}

void RunDeferredParameterActions()
{
    // The loop works on a local copy, so an option deferred while Run executes is not lost and
    // does not upset the loop. The clear makes the moved-from vector certainly empty.
    auto deferred = std::move(g_deferred);
    g_deferred.clear();
    for (const uint8_t option : deferred)
        Run(option);
}

} // namespace kolvarin
