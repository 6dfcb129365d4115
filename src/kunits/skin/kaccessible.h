#pragma once

namespace kolvarin {

// Makes the skinned controls known to assistive technology: every control
// with a role (skin/kcontrol.h, TKAccess) is described by it (a button as a
// push button, a check box with its state, a slider with its range and
// value, which the reader may set, a label with its text, a list with one
// item per row and its caption); the others stay plain parts of their
// window. Qt hands the descriptions to the desktop's accessibility bus
// (AT-SPI on Linux). Installed once, by the first control made; main thread
// only.
void InstallControlAccessibility();

} // namespace kolvarin
