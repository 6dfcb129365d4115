/*
 * Expands script text line by line. A Preprocessor holds the defines, a running work count and the
 * pending errors while ProcessText walks each line of a text. It acts on #define, #undef, #ifdef,
 * #ifndef, #else, #endif and #include, calling itself on the text of an included file. Every other
 * line that is not skipped is written with CR LF after its macros are replaced, and each written
 * line past the prefix adds a line-map entry. Errors wait in pendingErrors_ until Finish, which
 * must run after all ProcessText calls and gives each error its own map entry.
 */
#include "script/lumopreproc.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

#include "script/lumosupport.h"

namespace kolvarin::script {

namespace {

// ASCII only: a byte of 128 or more never counts as part of an identifier.
bool IsIdentChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// substr clamps its length, so a text shorter than PREFIX gives a shorter piece that compares
// unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A leading digit is accepted, so "9x y" gives "9x"; the result is empty when the first byte is
// not an identifier character.
std::string LeadingIdentifier(std::string_view text)
{
    size_t n = 0;
    while (n < text.size() && IsIdentChar(text[n]))
        ++n;
    return std::string(text.substr(0, n));
}

// Drops spaces and control bytes; the unsigned cast keeps bytes of 128 and more.
std::string TrimLeft(std::string_view text)
{
    size_t n = 0;
    while (n < text.size() && static_cast<unsigned char>(text[n]) < 33)
        ++n;
    return std::string(text.substr(n));
}

// The lines of a text, split at LF, one at a time: each without its LF and
// one trailing CR.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    // A text that ends in LF yields no empty last line: after "a\n" the position equals the size.
    // An empty text yields no lines.
    bool More() const { return from_ < text_.size(); }
    std::string_view Next()
    {
        size_t end = text_.find('\n', from_);
        if (end == std::string_view::npos)
            end = text_.size();
        std::string_view line = text_.substr(from_, end - from_);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Past an unterminated last line this lands one beyond the size, which More also reports
        // as done.
        from_ = end + 1;
        return line;
    }

private:
    std::string_view text_;
    size_t from_ = 0;
};

// Replaces every whole-word NAME in one left-to-right sweep (linear, so a
// runaway macro reaches the length bound quickly). Returns the count.
size_t ReplaceWords(std::string& text, std::string_view name, std::string_view value)
{
    // The code reads FindWholeWord's result as a position plus one, with 0 for no match, so a
    // match at index 0 comes back as 1.
    size_t at = FindWholeWord(text, name, 1);
    if (!at)
        return 0;
    std::string out;
    size_t from = 0, count = 0;
    while (at) {
        // The output is built apart from TEXT and each search resumes past the match, so VALUE is
        // never searched. A value that holds NAME again waits for the next pass of ReplaceMacros.
        out.append(text, from, at - 1 - from);
        out += value;
        from = at - 1 + name.size();
        ++count;
        at = FindWholeWord(text, name, from + 1);
    }
    out.append(text, from);
    text = std::move(out);
    return count;
}

// The work of one replacement beyond the bytes it builds, as much as
// scanning this many bytes takes.
constexpr size_t kReplacementWork = 32;

class Preprocessor {
public:
    // outputLine_ starts at minus the prefix count, so the first prefixLineCount written lines get
    // no line-map entry. A name given twice in DEFINES keeps its first entry.
    Preprocessor(const std::vector<TDefineEntry>& defines, int32_t prefixLineCount, const TIncludeReader& readFile)
        : prefix_(prefixLineCount), outputLine_(-prefixLineCount), readFile_(readFile)
    {
        for (const TDefineEntry& d : defines)
            if (!Find(d.name))
                defines_.push_back(d);
    }

    void ProcessText(std::string_view text, const std::string& fileName, int32_t lineOffset, int depth);
    TPreprocessResult Finish()
    {
        // Error positions get their entries past the written lines.
        for (auto& [error, entry] : pendingErrors_) {
            if (error.line >= prefix_) {
                error.line = prefix_ + int32_t(result_.lineMap.size());
                result_.lineMap.push_back(entry);
            }
            result_.errors.push_back(error);
        }
        // result_ is moved out, so Finish is meant to run once.
        return std::move(result_);
    }

private:
    struct File {
        int32_t index;
        int32_t line; // the current source line
    };
    // A linear search. An entry cleared by #undef has an empty name and never matches, so its slot
    // stays but is unseen.
    TDefineEntry* Find(const std::string& name)
    {
        for (TDefineEntry& d : defines_)
            if (!d.name.empty() && d.name == name)
                return &d;
        return nullptr;
    }
    // Records the output line reached so far, shifted by the prefix as Finish expects, together
    // with the source position that Finish turns into a map entry.
    void Fail(const File& file) { pendingErrors_.push_back({{outputLine_ + prefix_}, {file.line, file.index}}); }
    // Adds to the run's work; false once it is over the bound.
    bool Spend(size_t units)
    {
        // spent_ keeps growing after the bound is passed, so Spent stays true for the rest of the
        // run.
        spent_ += units;
        return spent_ <= kMaxWork;
    }
    bool Spent() const { return spent_ > kMaxWork; }
    // The one error of a run that went over its bound, at the line it reached.
    void FailSpent(const File& file)
    {
        if (!spentFailed_)
            Fail(file);
        spentFailed_ = true;
    }
    // A line from a macro (MACRO) may hold line feeds; the others have none.
    void Write(std::string_view line, const File& file, bool lineEnd = true, bool macro = false);
    void Define(std::string_view rest, Lines& lines, File& file);
    // Whether a line may hold a macro: most lines hold none, and are then
    // written as they stand.
    bool MayHoldMacro(std::string_view line) const;
    bool ReplaceMacros(std::string& line);
    bool ReplaceCalls(std::string& line, const TDefineEntry& d, bool& replaced);

    int32_t prefix_;
    int32_t outputLine_;
    const TIncludeReader& readFile_;
    std::vector<TDefineEntry> defines_;
    TPreprocessResult result_;
    std::vector<std::pair<TPreprocessError, TLineMapEntry>> pendingErrors_;
    size_t spent_ = 0;
    bool spentFailed_ = false;
};

// LINEEND is false only for an unterminated last line of the top text. That line still counts as
// one output line.
void Preprocessor::Write(std::string_view line, const File& file, bool lineEnd, bool macro)
{
    result_.text += line;
    if (lineEnd)
        result_.text += "\r\n";
    // A multi-line macro value makes several lines of one source line.
    const auto written = static_cast<int32_t>(1 + (macro ? std::count(line.begin(), line.end(), '\n') : 0));
    for (int32_t k = 0; k < written; ++k)
        if (++outputLine_ > 0)
            result_.lineMap.push_back({file.line, file.index});
}

// Parses NAME, an optional parameter list and a value. A name that is empty or already defined is
// only parsed and never redefined, and raises no error when malformed, so the first definition
// always stays.
void Preprocessor::Define(std::string_view rest, Lines& lines, File& file)
{
    std::string body = Trim(rest);
    std::string name = LeadingIdentifier(body);
    body = Trim(std::string_view(body).substr(name.size()));
    bool known = name.empty() || Find(name);
    TDefineEntry entry{ShortName(name), {}, {}};
    // The body is trimmed before this check, so "NAME (a)" with a blank also opens a parameter
    // list.
    if (!body.empty() && body[0] == '(') {
        size_t close = body.find(')');
        if (close == std::string::npos) {
            if (!known)
                Fail(file);
            return;
        }
        std::string_view list = std::string_view(body).substr(1, close - 1);
        // The loop ends only by break or return. "()" has an empty list, adds no parameters, and
        // the define then replaces like a parameterless one.
        for (size_t from = 0; !Trim(list).empty();) {
            size_t comma = list.find(',', from);
            std::string parameter = Trim(list.substr(from, comma == std::string_view::npos ? list.npos : comma - from));
            // Each parameter must be exactly one identifier: "(a,)" gives an empty one and "(a b)"
            // a longer one, and both fail.
            if (parameter.empty() || LeadingIdentifier(parameter) != parameter) {
                if (!known)
                    Fail(file);
                return;
            }
            entry.parameters.push_back(ShortName(parameter));
            if (comma == std::string_view::npos)
                break;
            from = comma + 1;
        }
        body = Trim(std::string_view(body).substr(close + 1));
    }
    // Continuation lines belong to the directive even when it is ignored.
    if (!body.empty() && body.back() == '\\') {
        body.pop_back();
        while (lines.More()) {
            // Next has already stripped the CR, so a backslash before CR LF is still found.
            std::string line(lines.Next());
            // Consumed continuation lines are counted, so later lines keep their source numbers
            // even though no output line is written for them.
            ++file.line;
            // An empty line ends the directive and is swallowed with it.
            if (line.empty())
                break;
            bool more = line.back() == '\\';
            if (more)
                line.pop_back();
            body += "\r\n" + line;
            if (!more)
                break;
        }
    }
    if (known)
        return;
    // The value may be empty. MayHoldMacro and ReplaceMacros skip such defines, so they only serve
    // #ifdef and #ifndef.
    entry.value = body;
    defines_.push_back(std::move(entry));
}

// Replaces every call of the parameterised define D. False on a malformed call.
bool Preprocessor::ReplaceCalls(std::string& line, const TDefineEntry& d, bool& replaced)
{
    size_t at = FindWholeWord(line, d.name, 1);
    while (at) {
        size_t start = at - 1;
        // The name is erased before the call is checked, so a malformed call returns with REPLACED
        // already set and the line already changed.
        line.erase(start, d.name.size());
        replaced = true;
        // The "(" must follow the name directly, with no blank between them.
        if (start >= line.size() || line[start] != '(')
            return false;
        std::vector<std::string> arguments;
        size_t pos = start + 1;
        for (;;) {
            // Arguments end at the next comma or ")" with no nesting, so an argument cannot hold
            // either.
            size_t end = line.find_first_of(",)", pos);
            if (end == std::string::npos)
                return false;
            std::string argument = TrimLeft(std::string_view(line).substr(pos, end - pos));
            // Empty arguments are dropped, so "f(a,,b)" has two arguments and fails against three
            // parameters.
            if (!argument.empty())
                arguments.push_back(argument);
            pos = end + 1;
            if (line[end] == ')')
                break;
        }
        if (arguments.size() != d.parameters.size())
            return false;
        if (!Spend(kReplacementWork + line.size() + d.value.size() * (1 + arguments.size())))
            return false;
        std::string value = d.value;
        for (size_t k = 0; k < arguments.size(); ++k)
            ReplaceWords(value, d.parameters[k], arguments[k]);
        // pos is one past the ")", so the whole call, name to closing parenthesis, gives way to
        // the value.
        line.replace(start, pos - start, value);
        if (line.size() > kMaxLineLength)
            return false;
        // The search resumes after the inserted value, so a call that the value itself produces is
        // left for the next pass.
        at = FindWholeWord(line, d.name, start + value.size() + 1);
    }
    return true;
}

// A plain substring test, so it also matches names inside longer words. It only serves as a
// filter: a false result means no define could replace anything in the line.
bool Preprocessor::MayHoldMacro(std::string_view line) const
{
    return std::any_of(defines_.begin(), defines_.end(), [&](const TDefineEntry& d) {
        return !d.value.empty() && !d.name.empty() && line.find(d.name) != std::string_view::npos;
    });
}

bool Preprocessor::ReplaceMacros(std::string& line)
{
    // Each pass applies the defines in list order, so a later define sees what earlier ones made
    // in the same pass. The line is done once a full pass replaces nothing.
    for (int pass = 0; pass < kMaxMacroPasses; ++pass) {
        bool replaced = false;
        for (size_t k = 0; k < defines_.size(); ++k) {
            const TDefineEntry& d = defines_[k];
            if (d.value.empty() || d.name.empty())
                continue;
            // Every define with a value costs one scan of the line, even when the scan finds
            // nothing.
            if (!Spend(line.size()))
                return false;
            if (d.parameters.empty()) {
                const size_t count = ReplaceWords(line, d.name, d.value);
                if (!count)
                    continue;
                replaced = true;
                if (!Spend(count * kReplacementWork + line.size()))
                    return false;
                if (line.size() > kMaxLineLength)
                    return false;
            } else if (!ReplaceCalls(line, d, replaced)) {
                return false;
            }
        }
        if (!replaced)
            return true;
    }
    // "#define A A+1" replaces once on every pass, so it reaches here after 64 passes.
    return false; // a macro that keeps producing itself
}

void Preprocessor::ProcessText(std::string_view text, const std::string& fileName, int32_t lineOffset, int depth)
{
    File file{int32_t(result_.fileNames.size()), -lineOffset};
    result_.fileNames.push_back(fileName);
    Lines lines(text);
    // Reading the text counts as work; the result is checked before each line.
    Spend(text.size());
    if (depth == 0) {
        // What the text makes at least: each line with CR LF.
        const auto count = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        result_.text.reserve(text.size() + count);
        result_.lineMap.reserve(count);
    }
    // level counts the open conditionals. skipLevel is the level just outside the block being
    // skipped.
    int level = 0, skipLevel = 0;
    bool skipping = false;
    std::string replaced;
    while (lines.More()) {
        if (Spent())
            break;
        std::string_view line = lines.Next();
        ++file.line;
        const std::string_view trimmed = TrimView(line);
        // Skipped lines write nothing and get no map entry. Nested conditionals are only counted,
        // so theirs do not end the skip: skipping from level 1 at skipLevel 0, a nested #ifdef
        // makes level 2, its #else is ignored, its #endif returns to 1, and only the outer #endif
        // (0) or outer #else (level 1) resumes output.
        if (skipping) {
            if (StartsWith(trimmed, "#ifdef") || StartsWith(trimmed, "#ifndef")) {
                ++level;
            } else if (StartsWith(trimmed, "#else")) {
                if (level == skipLevel + 1)
                    skipping = false;
            } else if (StartsWith(trimmed, "#endif")) {
                if (--level == skipLevel)
                    skipping = false;
            }
            continue;
        }
        // A directive looks its name up among the defines; other lines are
        // searched for each of them.
        Spend(defines_.size());
        if (trimmed.empty() || trimmed[0] != '#') {
            Spend(line.size() * defines_.size());
            const bool macro = MayHoldMacro(line);
            if (macro) {
                replaced.assign(line);
                // An overrun of the work bound is not reported here but once by FailSpent at the
                // end. After a failure the partly replaced line is still written.
                if (!ReplaceMacros(replaced) && !Spent())
                    Fail(file);
                line = replaced;
            }
            // An unterminated last line stays so, and an error at the end of the
            // text names that line instead of one past the line map.
            Write(line, file, depth > 0 || lines.More() || (!text.empty() && text.back() == '\n'), macro);
        } else if (StartsWith(trimmed, "#define")) {
            // StartsWith needs no blank after the directive name, so "#defineX 1" defines X. The
            // same holds for the other directives.
            Define(trimmed.substr(7), lines, file);
        } else if (StartsWith(trimmed, "#undef")) {
            // The entry is cleared in place rather than removed. A later #define of that name
            // appends a new entry. An unknown name is ignored.
            if (TDefineEntry* d = Find(LeadingIdentifier(Trim(trimmed.substr(6)))))
                *d = {};
        } else if (StartsWith(trimmed, "#ifdef") || StartsWith(trimmed, "#ifndef")) {
            bool negate = StartsWith(trimmed, "#ifndef");
            bool defined = Find(LeadingIdentifier(Trim(trimmed.substr(negate ? 7 : 6)))) != nullptr;
            ++level;
            // This is true when the condition fails: #ifdef of an unknown name or #ifndef of a
            // known one. The matching #endif brings level back to skipLevel and ends the skip.
            if (defined == negate) {
                skipping = true;
                skipLevel = level - 1;
            }
        } else if (StartsWith(trimmed, "#else")) {
            // Reaching #else while not skipping means the taken branch is over, so the else branch
            // is skipped. An #else outside any block is ignored.
            if (level > 0) {
                skipping = true;
                skipLevel = level - 1;
            }
        } else if (StartsWith(trimmed, "#endif")) {
            // An #endif with no open block is ignored.
            if (level > 0)
                --level;
        } else if (StartsWith(trimmed, "#include")) {
            bool once = StartsWith(trimmed, "#includeonce");
            // "#includeonce" also starts with "#include", so it is tested first to pick the right
            // offset.
            std::string name = Trim(trimmed.substr(once ? 12 : 8));
            if (name.size() >= 2 &&
                ((name.front() == '<' && name.back() == '>') || (name.front() == '"' && name.back() == '"')))
                name = name.substr(1, name.size() - 2);
            if (name.empty())
                continue;
            // The directive keeps one empty output line and its map entry. It is written before
            // the checks below, so even a repeated or refused include keeps it.
            Write("", file);
            // The names are compared as written, the top file's name included, against every file
            // read so far in this run.
            if (once && std::find(result_.fileNames.begin(), result_.fileNames.end(), name) != result_.fileNames.end())
                continue;
            if (depth + 1 >= kMaxIncludeDepth || result_.fileNames.size() >= kMaxIncludedFiles) {
                Fail(file); // a file that includes itself
                continue;
            }
            // A missing file comes back empty. It adds its name and no lines, and raises no error.
            // Included lines count from 1.
            ProcessText(readFile_(name), name, 0, depth + 1);
        }
    }
    // Both a nested call and the calls around it end up here, but spentFailed_ keeps it to one
    // error.
    if (Spent())
        FailSpent(file);
}

} // namespace

std::string ReadIncludeFile(const std::string& name)
{
    std::error_code error;
    // The error_code overload does not throw; on failure it reports false and the result is empty.
    if (!std::filesystem::is_regular_file(name, error))
        return {};
    std::ifstream file(name, std::ios::binary);
    std::string text;
    std::array<char, 1 << 16> chunk;
    // Reads in 64 KiB chunks until end of file or until the text passes kMaxWork, so the text
    // holds at most kMaxWork + 65536 bytes. gcount covers a short final read.
    while (file && text.size() <= kMaxWork) {
        file.read(chunk.data(), chunk.size());
        text.append(chunk.data(), static_cast<size_t>(file.gcount()));
    }
    return text;
}

TPreprocessResult Preprocess(std::string_view source, const std::vector<TDefineEntry>& defines,
                             const std::string& fileName, int32_t prefixLineCount, const TIncludeReader& readFile)
{
    Preprocessor p(defines, prefixLineCount, readFile);
    // The whole source is given the prefix as its line offset, so its first prefixLineCount lines
    // are the prefix.
    p.ProcessText(source, fileName, prefixLineCount, 0);
    return p.Finish();
}

} // namespace kolvarin::script
