#pragma once

class QWidget;

namespace kolvarin::shell {

// Restores a minimised window, raises it and asks for it to become the
// active window. True when it is the active window on return; window systems
// confirm activation asynchronously, so false may still end in front.
// Main thread only; a null window gives false.
bool RaiseWindow(QWidget* window);

// Minimises the window as its taskbar entry would: on X11 the window manager
// is asked and the toolkit learns the state from its answer, so that a
// restore by the window manager is reported however soon it follows.
// Main thread only; a null window is ignored.
void MinimizeWindow(QWidget* window);

// One taskbar entry for the whole program: from now on every other
// top-level window asks the taskbar and the pager to leave it out each time
// it shows, as docked tool windows do. The carrier's own entry follows
// SetTaskbarEntry. Main thread only.
void CarryTaskbarEntry(QWidget* carrier);

// Shows or hides the window's entry in the taskbar and the pager, at once
// and each time the window shows again. The window keeps its kind and place.
void SetTaskbarEntry(QWidget* window, bool show);

} // namespace kolvarin::shell
