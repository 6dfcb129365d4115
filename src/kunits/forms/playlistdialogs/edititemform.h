#pragma once

#include <array>
#include <string>
#include <utility>

#include "forms/playlistdialogs/playlistformdialog.h"
#include "playback/ktaglibtag.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace kolvarin {

// The tool window that edits one playlist entry: its caption and flags,
// the media information of its file and, for ".mp3" files, the ID3v1 and
// ID3v2 tags; for the formats TagLib reads (FLAC, Ogg, Opus, MP4 audio,
// Windows Media) the one tag of the file on a page of its own. Main thread
// only.
class TfrmEditItem : public TKPlaylistDialog {
public:
    explicit TfrmEditItem(QWidget* parent = nullptr);
    ~TfrmEditItem() override;

    QLineEdit* edtFileName;
    QLineEdit* edtIndex;
    QTabWidget* PageControl1;
    QWidget* tabPlaylistEntry;
    QLineEdit* edtPECaption;
    QLineEdit* edtPETime;
    QLineEdit* edtPETrack;
    QCheckBox* cbPESelected;
    QCheckBox* cbPEPlayed;
    QPlainTextEdit* memFileInfo;

    QWidget* tsID3v1;
    QCheckBox* cbID3V1_Exists;
    QLineEdit* edtID3V1_Track;
    QLineEdit* edtID3V1_Title;
    QLineEdit* edtID3V1_Artist;
    QLineEdit* edtID3V1_Album;
    QLineEdit* edtID3V1_Year;
    QComboBox* cbID3V1_Genre;
    QLineEdit* edtID3V1_Comment;
    QPushButton* btnID3Tagv1_Convert;

    QWidget* tsID3v2;
    QCheckBox* cbID3V2_Exists;
    QLineEdit* edtID3V2_Track;
    QLineEdit* edtID3V2_Title;
    QLineEdit* edtID3V2_Artist;
    QLineEdit* edtID3V2_Album;
    QLineEdit* edtID3V2_Year;
    QLineEdit* edtID3V2_Genre;
    QLineEdit* edtID3V2_Comment;
    QLineEdit* edtID3V2_Composer;
    QLineEdit* edtID3V2_Language;
    QLineEdit* edtID3V2_Copyright;
    QLineEdit* edtID3V2_URL;
    QLineEdit* edtID3V2_Encoder;
    QPushButton* btnID3Tagv2_Convert;

    // The tag of a file TagLib reads, titled by its kind ("Vorbis comment",
    // "MP4", "ASF"); one edit per field, in the order of TTagField. A field
    // the kind of tag cannot hold is disabled.
    QWidget* tsTag;
    std::array<QLineEdit*, kTagFieldCount> edtTag{};

    QPushButton* btnEdit;
    QPushButton* btnCancel;
    QPushButton* btnReload;

    // The playlist index being edited; -1 before the first load.
    int EditIndex() const { return editIndex_; }
    // Fills the window from entry `index` (and its file) and shows it;
    // false, with the window unchanged, when there is no such entry.
    bool LoadEntry(int index);
    // Writes the tags (".mp3" and the TagLib formats) and stores the fields in the entry; false
    // when a field is refused (message shown, nothing stored).
    bool SaveClick();
    void ConvertID3v1ToID3v2();
    void ConvertID3v2ToID3v1();

private:
    // A message under the window's title.
    void ShowMessage(const std::u16string& text);
    // The edits both tags have, ID3v1 first.
    std::array<std::pair<QLineEdit*, QLineEdit*>, 6> SharedTagFields() const;
    void ClearTagFields();
    void ReadTags(const std::u16string& fileName);
    // False with a message when a track text does not fit its tag.
    bool CheckTrackFields();
    void WriteTags(const std::u16string& fileName);
    // The TagLib page: shown with the file's tag when TagLib reads the file.
    void ReadTagLibTag(const std::u16string& fileName);
    void WriteTagLibTag(const std::u16string& fileName);
    void ApplyTagLabels();

    std::array<QLabel*, kTagFieldCount> tagLabels_{};
    int editIndex_ = -1;
};

// A tag's track text as a number: its value when it is all digits and at
// most `max`, 0 for a text that is not all digits (or empty), -1 for a
// number above `max`.
int TrackFieldValue(const std::u16string& text, int max);

} // namespace kolvarin
