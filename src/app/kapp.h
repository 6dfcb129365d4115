#pragma once

#include <string>

namespace kolvarin {

class TKForms;
class TKSkinnedMain;

// The program's main sequence: folders, single-instance decision, trace log,
// settings, command line, splash, windows, initialisation, message loop,
// shutdown and cleanup. Returns the process exit code.
int KolvarinMain(int argc, char** argv);

// Shows the text in the splash window and repaints it at once, when there is one.
void SetSplashText(const std::string& text);

// Reads the settings: defaults, then UserPath + "config.xml" over them.
void KLoadConfiguration();

// Everything that needs the windows, on these windows. False when a fatal
// step aborted it.
bool KInitialize(TKForms& forms);

// Moves the queued command-line entries into the playlist and, when one was
// to be played, starts the main window's command-play timer; a skin package
// is applied to the windows. Main thread.
bool KLoadParameter(TKForms& forms);

// The analyzer painter and the main window's analyzer take the skin's
// analyzer and the spectrum settings (at start-up, after a skin change and
// an Apply).
void ApplySpectrumSettings(TKSkinnedMain& main);

// The orderly release of what KInitialize made for these windows, saving
// the user's files unless NoSave. The windows stay.
void KKill(TKForms& forms);

} // namespace kolvarin
