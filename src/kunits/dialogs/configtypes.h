#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "core/settings/configarea.h"
#include "core/text/kowntexts.h"

namespace kolvarin {

// The pages of the configuration dialog, in the order of its tree. gcc
// takes scoped enumerators for shadows of the globals of the same name (the
// playlist's, when its header comes first); they shadow nothing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class TConfigPage : uint8_t {
    General,
    Filetypes,
    Shortcuts,
    Mouse,
    Playlist,
    AcceptedExtensions,
    Skins,
    Languages,
    Audio,
    AudioOutput,
    AudioLivestreaming,
    ReplayGain,
    Video,
    VideoFilter,
    VideoOSD,
    VideoDefault,
    VideoFullscreen,
    System,
    Notifications,
    Scrobbling,
    Count
};
#pragma GCC diagnostic pop
constexpr int kConfigPageCount = static_cast<int>(TConfigPage::Count);

// A page's notebook name and the language position of its tree text (-1:
// its tree text is OwnTreeText, one of the player's own texts); a child page
// names its parent.
struct TConfigPageInfo {
    const char* Name;
    int TreeText;
    TConfigPage Parent; // Count for a top-level page
    TOwnText OwnTreeText = TOwnText::Count;
};
const TConfigPageInfo& ConfigPageInfo(TConfigPage page);
// False for a page this build does not offer yet; its node is hidden.
bool IsConfigPageReady(TConfigPage page);

// A graph script and the file types it declares: (extension or file-name
// pattern, type caption).
struct TKGraphType {
    std::string Script;
    std::vector<std::pair<std::string, std::string>> FileTypes;
};

// The questions the dialog asks the rest of the program, each answered by
// one part; what Apply changed goes out as TKWindowEvents' signals. An
// empty hook does nothing; the program installs them when it creates the
// dialog.
struct TKConfigHooks {
    // The video window's graph types, read again from the graph scripts.
    std::function<std::vector<TKGraphType>()> GraphTypes;
    // Loads and applies a skin; returns the name now shown ("base[default]"
    // after a fall-back).
    std::function<std::string(const std::string& name)> ApplySkin;
    // Places the windows again after every setting went back to its default.
    std::function<void()> ArrangeWindows;
    // Shows the template editor modally; true when closed with OK. Empty
    // runs its own event loop.
    std::function<bool(class TfrmTemplateEditor& editor)> RunTemplateEditor;
    // The dialog became the active window: the skinned windows' caption
    // bars show inactive.
    std::function<void()> Activated;
};

} // namespace kolvarin
