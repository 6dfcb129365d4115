#pragma once

namespace kolvarin {

class TfrmConfig;

// Answers the configuration dialog's questions (the skin change, the graph
// types, the window arrangement, messages) and connects the play system and
// the analyzer to its Apply. Runs when the dialog is built.
void InstallConfigHooks(TfrmConfig& form);

} // namespace kolvarin
