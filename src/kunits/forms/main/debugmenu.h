#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QMenu>

namespace kolvarin {

class TKFormatDatabase;

// The developer's data generators. Each writes one file (the folders end in
// "/") and throws std::runtime_error when it cannot; an old file is then
// kept. Main thread.

// "filetypes.txt": the descriptions of the format tables' built-in types,
// then the others.
void CreateFiletypeFile(const std::string& userPath);
// "format_Audio_export.csv", "format_Video_export.csv" and
// "format_Playlists_export.csv": the rows of the tables of each group.
void CreateFiletypeFeatureFiles(const std::string& userPath);
// "iconswofehlen.txt": the icon files missing below data/icons/.
void CheckIcons(const std::string& applicationPath, const std::string& userPath);
// data/db/videoformats.xml from the built-in FourCC names: the codec table
// is walked (each code once, its first name), so the file is the one a
// look-up of every code below 2^31 would give, in the same order.
void GenVideoFormatsDB(const std::string& applicationPath);
// data/db/audioformats.xml from the built-in wave-format tag names.
void GenAudioFormatsDB(const std::string& applicationPath);
// One "  AddEntry(code, 'name');" line per database entry, in its order.
void GenDefaultFormatsCode(const TKFormatDatabase& db, const std::string& fileName);

// The eight generators as items of the main menu's "Debug" submenu
// (Debug1), on the process-wide folders, databases and language texts. The
// menu owns this object. A generator that fails says why in a message;
// nothing else changes.
class TKDebugMenu : public QObject {
public:
    explicit TKDebugMenu(QMenu& menu);

    QAction* CreateFiletypefile1;
    QAction* Createfiletypeforfeaturesdebug1;
    QAction* Checkicons1;
    QAction* Genvideoformatsdb1;
    QAction* Genaudioformatsdb1;
    QAction* Gendefaultvideoformatsdb1;
    QAction* Getdefaultaudioformatsdbcode1;
    QAction* Savecurrentlanguagetoxml1;

private:
    QAction* AddItem(const QString& caption, std::function<void()> run);
    void Message(const QString& text);

    QMenu& menu_;
};

} // namespace kolvarin
