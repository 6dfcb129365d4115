#pragma once

// What SDL's disk driver wrote: interleaved 32-bit float frames.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

namespace ktest {

std::vector<float> ReadCapture(const std::filesystem::path& file);

// The output's channel count: the first of 8, 6, 4 whose extra channels are
// silent (a stereo stream plays on the front pair), else 2.
std::size_t CaptureChannels(const std::vector<float>& samples);

// Level of a tone of `hz` in `count` frames of 44.1 kHz from frame `from`,
// taking every `stride`-th float (the first channel; Goertzel).
double ToneLevel(const std::vector<float>& samples, std::size_t from, std::size_t count, std::size_t stride, double hz);

// The first frame of the first window of 2205 frames (50 ms) where the tone
// is louder than `level`; none when it is nowhere.
std::optional<std::size_t> FirstFrameOfTone(const std::vector<float>& samples, double hz, double level = 0.02);

} // namespace ktest
