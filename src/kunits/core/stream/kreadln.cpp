/*
 * Reads text line by line while keeping at most kMostLineBytes of each line: SplitLines cuts a
 * decoded UTF-16 text into views, and ReadLnSkipComments pulls lines from a stream through a
 * bounded reader, dropping CR, empty lines and '/' lines.
 */
#include "core/stream/kreadln.h"

#include <algorithm>

namespace kolvarin {

namespace {

// std::getline with a bound: false when the file had nothing left.
bool ReadBoundedLine(std::istream& file, std::string& line)
{
    line.clear();
    std::streambuf* buffer = file.rdbuf();
    if (!file.good() || !buffer)
        return false;
    bool any = false;
    // Bytes come straight from the stream buffer, so those past the cap are consumed and dropped,
    // not stored.
    for (auto c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
        any = true;
        if (c == '\n')
            return true;
        if (line.size() < kMostLineBytes)
            line.push_back(static_cast<char>(c));
    }
    // Setting eofbit makes good() fail, so the next call returns false; any is true when a last
    // line had no LF.
    file.setstate(std::ios::eofbit);
    return any;
}

} // namespace

std::vector<std::u16string_view> SplitLines(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string_view::npos)
            end = text.size();
        size_t length = std::min(end - start, kMostLineBytes);
        // A cut landing just after a high surrogate drops it too: a 70,000-unit line whose
        // 65,536th unit is a high surrogate keeps 65,535 units.
        if (length < end - start && length > 0 && text[start + length - 1] >= 0xD800 &&
            text[start + length - 1] <= 0xDBFF)
            --length;
        lines.push_back(text.substr(start, length));
        if (end == text.size())
            break;
        start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
    return lines;
}

void ReadLnSkipComments(std::istream& file, std::string& line)
{
    while (ReadBoundedLine(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '/')
            return;
    }
    line.clear();
}

} // namespace kolvarin
