#include "core/stream/kreadln.h"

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
    for (auto c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
        any = true;
        if (c == '\n')
            return true;
        if (line.size() < kMostLineBytes)
            line.push_back(static_cast<char>(c));
    }
    file.setstate(std::ios::eofbit);
    return any;
}

} // namespace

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
