#pragma once

#include <QObject>

#include "core/settings/configarea.h"

namespace kolvarin {

// The events several parts of the windows hear. Whoever causes one emits it
// here; a listener connects with itself as the context, so its connection
// ends when it goes, and any number may listen. Main thread only.
class TKWindowEvents : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // Entries were added, removed, moved or changed.
    void PlaylistChanged();
    // Apply of the configuration dialog stored an area of the settings; who
    // shows or uses that area applies it again. One emission per stored
    // area, in Apply's order.
    void ConfigurationApplied(TConfigArea area);
    // The language texts were replaced; each window shows its texts again.
    // The program's first listener puts the texts of the language table in
    // place, so later ones find them there.
    void LanguageApplied();
    // A setting the configuration dialog shows was changed elsewhere (a
    // main-window check box, a hot key): the dialog's control of that name
    // follows (a check box 0 or 1, the radio button of a choice, a track
    // bar's position) and marks its area as a change by hand would.
    void SettingChanged(const char* control, int value);
};

// The process's one hub.
TKWindowEvents& WindowEvents();

} // namespace kolvarin
