#pragma once

#include <cstdint>

namespace kolvarin {

// What a control's change marks. Apply stores and re-applies only the areas
// marked, in its fixed order.
enum class TConfigArea : uint8_t {
    TagReading,
    TimeReading,
    PlaylistDrawing,
    ValidFileCheck,
    PlayMode,
    Analyzer,
    MemoryManagement,
    CrossFader,
    VolumeFader,
    VideoBehaviour,
    LiveStreams,
    TrayAndScrollLabel,
    FileTypes,
    TimeJump,
    OnScreenText,
    SearchWindow,
    LiveUpdate,
    OutputDevice,
    LastPlayed,
    StatusBar,
    VideoColour,
    DefaultAudioLanguage,
    DefaultSubtitle,
    Speakers,
    PlaylistFiles,
    ContextMenu,
    FullscreenControl,
    DragAndDrop,
    DVDGraph,
    GraphScriptTable,
    NewsOnStartup,
    FreshNewsOnly,
    DVDContextMenu,
    MediaKeys,
    AcceptedExtensions,
    AcceptAllFiles,
    ForcedMonitor,
    WheelControl,
    DirectMove,
    Notifications,
    AudioPriority,
    Logging,
    Splash,
    Scrobbling,
    ReplayGain,
    // Not a change mark: the skin page's colour blend, stored with the skin.
    SkinColorBlend,
    Count
};
constexpr int kConfigAreaCount = static_cast<int>(TConfigArea::Count);

} // namespace kolvarin
