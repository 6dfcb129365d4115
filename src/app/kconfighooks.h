#pragma once

namespace kolvarin {

class TKForms;
class TfrmConfig;

// Answers the configuration dialog's questions (the skin change, the graph
// types, the window arrangement) on the windows it belongs to, and connects
// the play system and the analyzer to its Apply. Runs when the windows build
// the dialog, which they outlive.
void InstallConfigHooks(TfrmConfig& form, TKForms& forms);

} // namespace kolvarin
