#pragma once

namespace kolvarin {

// The built-in skin's dark palette for what the skin's pictures do not draw:
// dialogs, balloons, lists. Body, panel, edge, text and accent.
namespace dialogcolors {
inline constexpr unsigned Body = 0x1D2026;
inline constexpr unsigned Panel = 0x252932;
inline constexpr unsigned Edge = 0x343A46;
inline constexpr unsigned Text = 0xE4E7EC;
inline constexpr unsigned Secondary = 0x9AA3B2;
inline constexpr unsigned Accent = 0x4CC2FF;
inline constexpr unsigned AccentPressed = 0x2E9BD6;
inline constexpr unsigned Hover = 0x2C313B;
inline constexpr unsigned Disabled = 0x5A6272;
inline constexpr unsigned Warning = 0xFF6B5B;
} // namespace dialogcolors

} // namespace kolvarin
