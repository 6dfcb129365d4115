#pragma once

// The media information of a file as the entry editor shows it: the length
// and one line per stream, read by the media framework's media detector.

#include <string>

namespace kolvarin::video {

// One "\r\n"-ended line per stream after the length line; fixed messages
// when the file cannot be read.
std::u16string MediaInformationText(const std::u16string& fileName);

} // namespace kolvarin::video
