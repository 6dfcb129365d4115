/*
 * Edits one playlist entry and the tags of its file. LoadEntry fills the widgets from the entry at
 * an index and keeps that index in editIndex_, which Reload and SaveClick use again. The two ID3
 * pages are shown only for .mp3 files, and the tag page only when its reader reads the file.
 * SaveClick checks the fields, writes the tags back through the ID3 classes for .mp3 files or the
 * tag page otherwise, and reads them again so the fields show what the file now holds. It then
 * copies the entry fields into the playlist. The convert buttons copy between the two ID3 pages
 * without touching the file.
 */
#include "forms/playlistdialogs/edititemform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/ksystemtypes.h"
#include "core/system/kerrors.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "playback/kid3v1.h"
#include "playback/kid3v2.h"
#include "playback/ksystem.h"
#include "playback/ktagcaption.h"
#include "shell/dialogs.h"
#include "skin/kcontrol.h"
#include "skin/windowevents.h"
#include "video/mediainfo.h"

namespace kolvarin {

namespace {

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }
std::u16string U(const QLineEdit* edit) { return edit->text().toStdU16String(); }

// A maxLength of 0 leaves the edit's own default limit.
QLineEdit* NewEdit(QWidget* parent, int maxLength = 0)
{
    auto* edit = new QLineEdit(parent);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

// Compared in lower case, so "Song.MP3" counts as well.
bool IsMp3(const std::u16string& fileName) { return WideLowerCase(ExtractFileExtW(fileName)) == u".mp3"; }

// The largest track numbers the two tags take; WriteTags casts checked values to uint8_t and
// uint16_t.
constexpr int kID3v1TrackMax = 255;
constexpr int kID3v2TrackMax = 65535;

} // namespace

// Empty text or any non-digit gives 0, a number above max gives -1, anything else the number. The
// value is clamped at max + 1 after each digit, so long inputs cannot overflow. With max 255,
// "300" goes 3, 30, then 256 and returns -1, while "12a" returns 0.
int TrackFieldValue(const std::u16string& text, int max)
{
    if (text.empty())
        return 0;
    int64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        value = std::min<int64_t>(value * 10 + (c - u'0'), int64_t{max} + 1);
    }
    return value > max ? -1 : static_cast<int>(value);
}

TfrmEditItem::TfrmEditItem(QWidget* parent) : TKPlaylistDialog("frmEditItem", parent)
{
    using S = TLanguageSection;
    setWindowTitle(LanguageQText(S::EditPlaylistEntry, 1));

    // A label of the design's name with its language text.
    auto label = [](S section, int number, const char* name, QWidget* owner) {
        return Named(new QLabel(LanguageQText(section, number), owner), name);
    };
    edtFileName = Named(NewEdit(this), "edtFileName");
    edtIndex = Named(NewEdit(this), "edtIndex");
    // Read-only, yet SaveClick takes the file name from this edit, so it stays what LoadEntry put
    // there.
    edtFileName->setReadOnly(true);
    edtIndex->setReadOnly(true);
    auto* top = new QFormLayout;
    top->addRow(label(S::EditPlaylistEntry, 2, "lblFileName", this), edtFileName);
    top->addRow(label(S::EditPlaylistEntry, 3, "lblIndex", this), edtIndex);

    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    tabPlaylistEntry = Named(new QWidget, "tabPlaylistEntry");
    auto* entryGroup =
        Named(new QGroupBox(LanguageQText(S::EditPlaylistEntry, 13), tabPlaylistEntry), "gbPlaylistEntry");
    // Lengths 8 and 2 match the cuts SaveClick applies to time and track.
    edtPECaption = Named(NewEdit(entryGroup, 255), "edtPECaption");
    edtPETime = Named(NewEdit(entryGroup, 8), "edtPETime");
    edtPETrack = Named(NewEdit(entryGroup, 2), "edtPETrack");
    cbPESelected = Named(new QCheckBox(LanguageQText(S::EditPlaylistEntry, 9), entryGroup), "cbPESelected");
    cbPEPlayed = Named(new QCheckBox(LanguageQText(S::EditPlaylistEntry, 8), entryGroup), "cbPEPlayed");
    // Only the caption can be changed on this page; SaveClick still writes the disabled check
    // boxes' state back.
    for (QWidget* w : {static_cast<QWidget*>(edtPETime), static_cast<QWidget*>(edtPETrack),
                       static_cast<QWidget*>(cbPESelected), static_cast<QWidget*>(cbPEPlayed)})
        w->setEnabled(false);
    edtPETime->setReadOnly(true);
    edtPETrack->setReadOnly(true);
    auto* entryLayout = new QFormLayout(entryGroup);
    entryLayout->addRow(label(S::EditPlaylistEntry, 5, "lblPECaption", entryGroup), edtPECaption);
    entryLayout->addRow(label(S::EditPlaylistEntry, 6, "lblPETime", entryGroup), edtPETime);
    entryLayout->addRow(label(S::EditPlaylistEntry, 7, "lblPETrack", entryGroup), edtPETrack);
    auto* flags = new QHBoxLayout;
    flags->addWidget(cbPESelected);
    flags->addWidget(cbPEPlayed);
    entryLayout->addRow(flags);
    auto* infoGroup = Named(new QGroupBox(LanguageQText(S::EditPlaylistEntry, 14), tabPlaylistEntry), "gbFileInfo");
    memFileInfo = Named(new QPlainTextEdit(infoGroup), "memFileInfo");
    memFileInfo->setReadOnly(true);
    (new QVBoxLayout(infoGroup))->addWidget(memFileInfo);
    auto* entryPage = new QVBoxLayout(tabPlaylistEntry);
    entryPage->addWidget(entryGroup);
    entryPage->addWidget(infoGroup, 1);

    tsID3v1 = Named(new QWidget, "tsID3v1");
    cbID3V1_Exists = Named(new QCheckBox(LanguageQText(S::EditID3Tag, 3), tsID3v1), "cbID3V1_Exists");
    // The ID3v1 edits are held to that tag's fixed widths: 3 digits of track, 30 characters of
    // text and 4 of year.
    edtID3V1_Track = NewEdit(tsID3v1, 3);
    edtID3V1_Title = NewEdit(tsID3v1, 30);
    edtID3V1_Artist = NewEdit(tsID3v1, 30);
    edtID3V1_Album = NewEdit(tsID3v1, 30);
    edtID3V1_Year = NewEdit(tsID3v1, 4);
    cbID3V1_Genre = new QComboBox(tsID3v1);
    // Filled in list order, so the combo index is the genre ID that ReadTags and WriteTags use.
    for (const char* genre : ID3v1Genres)
        cbID3V1_Genre->addItem(QString::fromLatin1(genre));
    edtID3V1_Comment = NewEdit(tsID3v1, 30);
    btnID3Tagv1_Convert = Named(new QPushButton(LanguageQText(S::EditID3Tag, 17), tsID3v1), "btnID3Tagv1_Convert");
    auto* v1 = new QFormLayout(tsID3v1);
    v1->addRow(cbID3V1_Exists);
    // Each field's text and the label's design name.
    struct TRow {
        int Text;
        const char* Label;
        QWidget* Field;
    };
    const TRow v1Rows[] = {{5, "Label1", edtID3V1_Track},   {6, "Label2", edtID3V1_Title},
                           {7, "Label3", edtID3V1_Artist},  {8, "Label4", edtID3V1_Album},
                           {9, "Label5", edtID3V1_Year},    {10, "Label6", cbID3V1_Genre},
                           {11, "Label7", edtID3V1_Comment}};
    for (const TRow& row : v1Rows)
        v1->addRow(label(S::EditID3Tag, row.Text, row.Label, tsID3v1), row.Field);
    v1->addRow(btnID3Tagv1_Convert);

    tsID3v2 = Named(new QWidget, "tsID3v2");
    cbID3V2_Exists = Named(new QCheckBox(LanguageQText(S::EditID3Tag, 4), tsID3v2), "cbID3V2_Exists");
    edtID3V2_Track = NewEdit(tsID3v2);
    edtID3V2_Title = NewEdit(tsID3v2);
    edtID3V2_Artist = NewEdit(tsID3v2);
    edtID3V2_Album = NewEdit(tsID3v2);
    edtID3V2_Year = NewEdit(tsID3v2);
    edtID3V2_Genre = NewEdit(tsID3v2);
    edtID3V2_Comment = NewEdit(tsID3v2, 30);
    edtID3V2_Composer = NewEdit(tsID3v2);
    edtID3V2_Language = NewEdit(tsID3v2);
    edtID3V2_Copyright = NewEdit(tsID3v2);
    edtID3V2_URL = NewEdit(tsID3v2);
    edtID3V2_Encoder = NewEdit(tsID3v2);
    btnID3Tagv2_Convert = Named(new QPushButton(LanguageQText(S::EditID3Tag, 18), tsID3v2), "btnID3Tagv2_Convert");
    auto* v2 = new QFormLayout(tsID3v2);
    v2->addRow(cbID3V2_Exists);
    const TRow v2Rows[] = {
        {5, "Label8", edtID3V2_Track},       {6, "Label9", edtID3V2_Title},      {7, "Label10", edtID3V2_Artist},
        {8, "Label11", edtID3V2_Album},      {9, "Label12", edtID3V2_Year},      {10, "Label13", edtID3V2_Genre},
        {11, "Label14", edtID3V2_Comment},   {12, "Label15", edtID3V2_Composer}, {13, "Label16", edtID3V2_Language},
        {14, "Label17", edtID3V2_Copyright}, {15, "Label18", edtID3V2_URL},      {16, "Label19", edtID3V2_Encoder}};
    for (const TRow& row : v2Rows)
        v2->addRow(label(S::EditID3Tag, row.Text, row.Label, tsID3v2), row.Field);
    v2->addRow(btnID3Tagv2_Convert);

    tsTag = Named(new QWidget, "tsTag");
    auto* tagRows = new QFormLayout(tsTag);
    // One row per TTagField value, in the enum's order; ReadTagLibTag and WriteTagLibTag use the
    // same index.
    for (size_t i = 0; i < kTagFieldCount; ++i) {
        tagLabels_[i] = new QLabel(tsTag);
        edtTag[i] = NewEdit(tsTag);
        tagRows->addRow(tagLabels_[i], edtTag[i]);
    }
    ApplyTagLabels();
    // The language table knows the design's labels only; these follow it here.
    connect(&WindowEvents(), &TKWindowEvents::LanguageApplied, this, [this] { ApplyTagLabels(); });

    // The order matters: LoadEntry hides the ID3 pages by their indexes 1 and 2.
    PageControl1->addTab(tabPlaylistEntry, LanguageQText(S::EditPlaylistEntry, 4));
    PageControl1->addTab(tsID3v1, LanguageQText(S::EditID3Tag, 1));
    PageControl1->addTab(tsID3v2, LanguageQText(S::EditID3Tag, 2));
    // Given a title when a tag is read: the tag's kind.
    PageControl1->addTab(tsTag, QString());

    btnEdit = Named(new QPushButton(LanguageQText(S::EditPlaylistEntry, 10), this), "btnEdit");
    btnCancel = Named(new QPushButton(LanguageQText(S::EditPlaylistEntry, 11), this), "btnCancel");
    btnReload = Named(new QPushButton(LanguageQText(S::EditPlaylistEntry, 12), this), "btnReload");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);
    AddButtonRow(*layout, {btnEdit, btnCancel, btnReload}, btnCancel);
    resize(420, 520);

    connect(btnEdit, &QPushButton::clicked, this, [this] { SaveClick(); });
    // Rereads the playlist entry and the file, dropping unsaved edits.
    connect(btnReload, &QPushButton::clicked, this, [this] { LoadEntry(editIndex_); });
    connect(btnID3Tagv1_Convert, &QPushButton::clicked, this, [this] { ConvertID3v1ToID3v2(); });
    connect(btnID3Tagv2_Convert, &QPushButton::clicked, this, [this] { ConvertID3v2ToID3v1(); });
}

TfrmEditItem::~TfrmEditItem() = default;

// An index without an entry returns false and leaves the dialog as it was, shown or hidden.
bool TfrmEditItem::LoadEntry(int index)
{
    const TKPlaylistEntry* entry = PlaylistGetItem(index);
    if (!entry)
        return false;
    editIndex_ = index;
    // The page on view is kept so it can be shown again if it stays visible for the new file.
    QWidget* page = PageControl1->currentWidget();
    edtFileName->setText(Q(entry->FileName));
    edtIndex->setText(QString::number(index));
    edtPECaption->setText(Q(entry->Caption));
    edtPETime->setText(QString::fromStdString(entry->Time));
    edtPETrack->setText(QString::fromStdString(entry->Track));
    cbPEPlayed->setChecked(entry->PlayState);
    cbPESelected->setChecked(entry->Selected);
    memFileInfo->setPlainText(Q(video::MediaInformationText(entry->FileName)));
    const bool mp3 = IsMp3(entry->FileName);
    PageControl1->setTabVisible(1, mp3);
    PageControl1->setTabVisible(2, mp3);
    // Cleared first, so tags of the previously loaded file do not remain when this one has none.
    ClearTagFields();
    if (mp3)
        ReadTags(entry->FileName);
    // Hidden here and shown again only by a successful ReadTagLibTag.
    PageControl1->setTabVisible(PageControl1->indexOf(tsTag), false);
    if (IsTagLibTag(TagReaderOfFileName(entry->FileName)))
        ReadTagLibTag(entry->FileName);
    // When the ID3v1 page was on view and the new file is not .mp3, that page is hidden, so the
    // entry page is shown instead.
    PageControl1->setCurrentWidget(PageControl1->isTabVisible(PageControl1->indexOf(page)) ? page : tabPlaylistEntry);
    show();
    return true;
}

void TfrmEditItem::ClearTagFields()
{
    cbID3V1_Exists->setChecked(false);
    cbID3V2_Exists->setChecked(false);
    for (QLineEdit* e :
         {edtID3V1_Track, edtID3V1_Title, edtID3V1_Artist, edtID3V1_Album, edtID3V1_Year, edtID3V1_Comment,
          edtID3V2_Track, edtID3V2_Title, edtID3V2_Artist, edtID3V2_Album, edtID3V2_Year, edtID3V2_Genre,
          edtID3V2_Comment, edtID3V2_Composer, edtID3V2_Language, edtID3V2_Copyright, edtID3V2_URL, edtID3V2_Encoder})
        e->clear();
    // -1 leaves no genre chosen.
    cbID3V1_Genre->setCurrentIndex(-1);
    for (QLineEdit* e : edtTag) {
        e->clear();
        // Re-enabled because ReadTagLibTag disables fields the previous file's tag could not hold.
        e->setEnabled(true);
    }
}

// Field i gets text 5 + i of the ID3 section, the numbering of the ID3v2 rows, so field 0 is
// labelled with text 5.
void TfrmEditItem::ApplyTagLabels()
{
    // The fields' texts are the ID3v2 page's, from "Track #" on.
    for (size_t i = 0; i < kTagFieldCount; ++i)
        tagLabels_[i]->setText(LanguageQText(TLanguageSection::EditID3Tag, 5 + static_cast<int>(i)));
}

void TfrmEditItem::ReadTagLibTag(const std::u16string& fileName)
{
    TKTagLibTag tag;
    const bool read = tag.ReadFromFile(fileName);
    const int page = PageControl1->indexOf(tsTag);
    // The page's visibility follows the read result.
    PageControl1->setTabVisible(page, read);
    if (!read)
        return;
    PageControl1->setTabText(page, Q(tag.Kind()));
    for (size_t i = 0; i < kTagFieldCount; ++i) {
        const auto field = static_cast<TTagField>(i);
        edtTag[i]->setText(Q(tag.Field(field)));
        // Fields the tag cannot hold are disabled, and WriteTagLibTag skips disabled fields.
        edtTag[i]->setEnabled(tag.Holds(field));
    }
}

void TfrmEditItem::WriteTagLibTag(const std::u16string& fileName)
{
    TKTagLibTag tag;
    // Only enabled fields are set on the tag as read from the file; disabled fields keep what was
    // read.
    bool ok = tag.ReadFromFile(fileName);
    for (size_t i = 0; i < kTagFieldCount; ++i)
        if (edtTag[i]->isEnabled())
            tag.SetField(static_cast<TTagField>(i), U(edtTag[i]));
    // When the read failed, the save is not attempted; a failed read or a failed save shows the
    // error.
    if (!ok || !tag.SaveToFile(fileName))
        ShowError(TKErrorCode::TagNotSaved, u"TKTagLibTag", fileName, false);
}

void TfrmEditItem::ReadTags(const std::u16string& fileName)
{
    TID3v1 v1;
    // Fields are filled only when a tag exists; otherwise they stay cleared and the check box
    // stays off.
    if (v1.ReadFromFile(fileName) && v1.Exists()) {
        // ID3v1 text is held in the ANSI code page and is converted for display.
        const auto ansi = [](const std::string& text) { return Q(AnsiToUtf16(text)); };
        cbID3V1_Exists->setChecked(true);
        edtID3V1_Track->setText(QString::number(v1.Track()));
        edtID3V1_Title->setText(ansi(v1.Title()));
        edtID3V1_Artist->setText(ansi(v1.Artist()));
        edtID3V1_Album->setText(ansi(v1.Album()));
        edtID3V1_Year->setText(ansi(v1.Year()));
        edtID3V1_Comment->setText(ansi(v1.Comment()));
        // A genre ID outside the list, such as 255, leaves no genre chosen.
        cbID3V1_Genre->setCurrentIndex(v1.GenreID() < ID3v1Genres.size() ? v1.GenreID() : -1);
    }
    TID3v2 v2;
    if (v2.ReadFromFile(fileName) && v2.Exists()) {
        cbID3V2_Exists->setChecked(true);
        edtID3V2_Track->setText(Q(v2.TrackString()));
        edtID3V2_Title->setText(Q(v2.Title()));
        edtID3V2_Artist->setText(Q(v2.Artist()));
        edtID3V2_Album->setText(Q(v2.Album()));
        edtID3V2_Year->setText(Q(v2.Year()));
        edtID3V2_Genre->setText(Q(v2.Genre()));
        edtID3V2_Comment->setText(Q(v2.Comment()));
        edtID3V2_Composer->setText(Q(v2.Composer()));
        edtID3V2_Language->setText(Q(v2.Language()));
        edtID3V2_Copyright->setText(Q(v2.Copyright()));
        edtID3V2_URL->setText(Q(v2.Link()));
        edtID3V2_Encoder->setText(Q(v2.Encoder()));
    }
}

// The message box carries the dialog's title.
void TfrmEditItem::ShowMessage(const std::u16string& text)
{
    shell::Dialogs().current().message(this, windowTitle().toStdU16String(), text, shell::MessageIcon::Information);
}

bool TfrmEditItem::CheckTrackFields()
{
    // Only a tag whose check box is on is checked: with it on, "256" in the ID3v1 track gives -1
    // and stops the save.
    if (cbID3V1_Exists->isChecked() && TrackFieldValue(U(edtID3V1_Track), kID3v1TrackMax) < 0) {
        ShowMessage(u"The ID3v1 track must be a number from 0 to 255.");
        return false;
    }
    if (cbID3V2_Exists->isChecked() && TrackFieldValue(U(edtID3V2_Track), kID3v2TrackMax) < 0) {
        ShowMessage(u"The ID3v2 track must be a number from 0 to 65535.");
        return false;
    }
    return true;
}

void TfrmEditItem::WriteTags(const std::u16string& fileName)
{
    // Each failed step shows its own error, so one save can show two.
    const auto failed = [&fileName] { ShowError(TKErrorCode::TagNotSaved, u"TKID3Tag", fileName, false); };
    TID3v1 v1;
    // The setters act on the tag as read from the file; whether the read worked is not checked
    // here.
    v1.ReadFromFile(fileName);
    if (cbID3V1_Exists->isChecked()) {
        const auto ansi = [](const QLineEdit* e) { return Utf16ToAnsi(U(e)); };
        // CheckTrackFields already rejected -1, so the cast gets 0 to 255.
        v1.SetTrack(static_cast<uint8_t>(TrackFieldValue(U(edtID3V1_Track), kID3v1TrackMax)));
        v1.SetTitle(ansi(edtID3V1_Title));
        v1.SetArtist(ansi(edtID3V1_Artist));
        v1.SetAlbum(ansi(edtID3V1_Album));
        v1.SetYear(ansi(edtID3V1_Year));
        v1.SetComment(ansi(edtID3V1_Comment));
        // With no genre chosen, 255 is written.
        v1.SetGenreID(cbID3V1_Genre->currentIndex() >= 0 ? static_cast<uint8_t>(cbID3V1_Genre->currentIndex()) : 255);
        if (!v1.SaveToFile(fileName))
            failed();
    } else if (!v1.RemoveFromFile(fileName)) {
        failed();
    }
    TID3v2 v2;
    v2.ReadFromFile(fileName);
    if (cbID3V2_Exists->isChecked()) {
        v2.SetTrack(static_cast<uint16_t>(TrackFieldValue(U(edtID3V2_Track), kID3v2TrackMax)));
        v2.SetTitle(U(edtID3V2_Title));
        v2.SetArtist(U(edtID3V2_Artist));
        v2.SetAlbum(U(edtID3V2_Album));
        v2.SetYear(U(edtID3V2_Year));
        v2.SetGenre(U(edtID3V2_Genre));
        v2.SetComment(U(edtID3V2_Comment));
        v2.SetComposer(U(edtID3V2_Composer));
        v2.SetLanguage(U(edtID3V2_Language));
        v2.SetCopyright(U(edtID3V2_Copyright));
        v2.SetURL(U(edtID3V2_URL));
        v2.SetEncoder(U(edtID3V2_Encoder));
        if (!v2.SaveToFile(fileName))
            failed();
    } else if (v2.Exists() && !v2.RemoveFromFile(fileName)) {
        failed();
    }
}

bool TfrmEditItem::SaveClick()
{
    TKPlaylistEntry* entry = PlaylistGetItem(editIndex_);
    if (!entry)
        return false;
    // An empty caption, time or track ends the save before anything is written.
    if (edtPECaption->text().isEmpty() || edtPETime->text().isEmpty() || edtPETrack->text().isEmpty()) {
        ShowMessage(u"Caption, Time or Track can\u00B4t have a empty string !");
        return false;
    }
    const std::u16string fileName = U(edtFileName);
    if (IsMp3(fileName)) {
        // A rejected track number ends the save before the file or the entry changes.
        if (!CheckTrackFields())
            return false;
        WriteTags(fileName);
        // Clearing and reading again shows what the file holds after the write.
        ClearTagFields();
        ReadTags(fileName);
    } else if (PageControl1->isTabVisible(PageControl1->indexOf(tsTag))) {
        WriteTagLibTag(fileName);
        ClearTagFields();
        ReadTagLibTag(fileName);
    }
    // The entry is updated even when a tag write showed an error.
    entry->PlayState = cbPEPlayed->isChecked();
    entry->Selected = cbPESelected->isChecked();
    entry->FileName = fileName;
    entry->Caption = U(edtPECaption);
    // Cut to the edits' lengths of 8 and 2.
    entry->Time = edtPETime->text().left(8).toStdString();
    entry->Track = edtPETrack->text().left(2).toStdString();
    emit WindowEvents().PlaylistChanged();
    return true;
}

// The six fields both ID3 pages hold, as pairs of ID3v1 and ID3v2 edits. Genre is left out because
// ID3v1 keeps it as a list index.
std::array<std::pair<QLineEdit*, QLineEdit*>, 6> TfrmEditItem::SharedTagFields() const
{
    return {{{edtID3V1_Track, edtID3V2_Track},
             {edtID3V1_Title, edtID3V2_Title},
             {edtID3V1_Artist, edtID3V2_Artist},
             {edtID3V1_Album, edtID3V2_Album},
             {edtID3V1_Year, edtID3V2_Year},
             {edtID3V1_Comment, edtID3V2_Comment}}};
}

void TfrmEditItem::ConvertID3v1ToID3v2()
{
    for (const auto& [v1, v2] : SharedTagFields())
        v2->setText(v1->text());
    // With no genre chosen, the combo's text is empty, which clears the ID3v2 genre.
    edtID3V2_Genre->setText(cbID3V1_Genre->currentText());
}

void TfrmEditItem::ConvertID3v2ToID3v1()
{
    for (const auto& [v1, v2] : SharedTagFields())
        v1->setText(v2->text());
    // findText gives -1 for a name not in the list; max turns that into the first genre.
    cbID3V1_Genre->setCurrentIndex(std::max(cbID3V1_Genre->findText(edtID3V2_Genre->text()), 0));
}

} // namespace kolvarin
