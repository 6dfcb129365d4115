/*
 * SearchPlaylist walks the playlist, case-folds each caption and keeps those holding every keyword
 * and passing the kind filter. TfrmSearch reruns it whenever the keyword text or the checked radio
 * button changes, and lists the captions. Choosing a result looks its caption up in the playlist
 * again, then selects, scrolls to and plays that entry. The list holds captions only, so the
 * caption is the sole link back to an entry.
 */
#include "forms/playlistdialogs/searchform.h"

#include <unordered_set>

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/text/klanguage.h"
#include "forms/commands/commands.h"
#include "forms/commands/useractions.h"
#include "playback/ksystem.h"
#include "skin/kcontrol.h"

namespace kolvarin {

namespace {

// Audio covers the BASS file and stream routes, DirectX audio and CD tracks. Video covers DirectX
// video and stream and DVD. All, and any other value, passes everything.
bool PassesFilter(TSystemType type, TSearchFilter filter)
{
    switch (filter) {
    case TSearchFilter::Audio:
        return type == TSystemType::BassFile || type == TSystemType::BassStream || type == TSystemType::DirectXAudio ||
               type == TSystemType::CDTrack;
    case TSearchFilter::Video:
        return type == TSystemType::DirectXVideo || type == TSystemType::DirectXStream || type == TSystemType::DVD;
    default: return true;
    }
}

} // namespace

std::vector<std::u16string> SearchPlaylist(const std::u16string& keywords, TSearchFilter filter)
{
    // Case folding on the UTF-16 text, so captions in any script are found.
    const QStringList words =
        QString::fromStdU16String(keywords).toCaseFolded().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Splitting drops empty parts, so " rock  live " gives the two words "rock" and "live". A
    // blank text gives no words, and every caption matches.
    std::vector<std::u16string> results;
    std::unordered_set<std::u16string> listed;
    for (int i = 0, count = PlaylistCount(); i < count; ++i) {
        const TKPlaylistEntry& entry = *PlaylistGetItem(i);
        const QString caption = QString::fromStdU16String(entry.Caption).toCaseFolded();
        bool match = true;
        for (const QString& word : words)
            match = match && caption.contains(word);
        // Duplicates are compared on the unfolded caption, so "Song" and "song" are both listed.
        if (!match || listed.count(entry.Caption))
            continue;
        // The route is looked up only for the Audio or Video filter and only when a play system
        // exists. Without one the type is None, which both filters reject.
        if (filter != TSearchFilter::All &&
            !PassesFilter(PlaySystem ? KnownRouteOfMedium(entry.FileName).Type : TSystemType::None, filter))
            continue;
        listed.insert(entry.Caption);
        results.push_back(entry.Caption);
    }
    return results;
}

TfrmSearch::TfrmSearch(QWidget* parent) : TKPlaylistDialog("frmSearch", parent)
{
    using S = TLanguageSection;
    setWindowTitle(LanguageQText(S::PlaylistSearch, 1));
    resize(258, 316);
    Label1 = Named(new QLabel(LanguageQText(S::PlaylistSearch, 2), this), "Label1");
    edtKeyword = Named(new QLineEdit(this), "edtKeyword");
    Label2 = Named(new QLabel(LanguageQText(S::PlaylistSearch, 3), this), "Label2");
    lbResults = Named(new QListWidget(this), "lbResults");
    RadioGroup1 = Named(new QGroupBox(LanguageQText(S::PlaylistSearch_For, 1), this), "RadioGroup1");
    rbAll = new QRadioButton(RadioGroup1);
    rbAudio = new QRadioButton(RadioGroup1);
    rbVideo = new QRadioButton(RadioGroup1);
    rbAll->setChecked(true);
    btnSelect = Named(new QPushButton(LanguageQText(S::PlaylistSearch, 5), this), "btnSelect");
    btnCancel = Named(new QPushButton(LanguageQText(S::PlaylistSearch, 4), this), "btnCancel");
    btnSelect->setEnabled(false);

    auto* groupLayout = new QHBoxLayout(RadioGroup1);
    for (QRadioButton* b : {rbAll, rbAudio, rbVideo}) {
        groupLayout->addWidget(b);
        // toggled fires for the button turning off as well as the one turning on; reacting only to
        // on runs one search per change.
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                UpdateResults();
        });
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(edtKeyword);
    layout->addWidget(Label2);
    layout->addWidget(lbResults, 1);
    layout->addWidget(RadioGroup1);
    // btnCancel is both in the row and passed as the cancel button, so it and Esc hide the window
    // through the base class.
    AddButtonRow(*layout, {btnSelect, btnCancel}, btnCancel);

    connect(edtKeyword, &QLineEdit::textChanged, this, [this] { UpdateResults(); });
    connect(lbResults, &QListWidget::itemSelectionChanged, this,
            [this] { btnSelect->setEnabled(!lbResults->selectedItems().isEmpty()); });
    connect(lbResults, &QListWidget::itemDoubleClicked, this, [this] { SelectResult(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { SelectResult(); });
    edtKeyword->installEventFilter(this);
    lbResults->installEventFilter(this);
}

TfrmSearch::~TfrmSearch() = default;

void TfrmSearch::UpdateResults()
{
    const TSearchFilter filter = rbAudio->isChecked()   ? TSearchFilter::Audio
                                 : rbVideo->isChecked() ? TSearchFilter::Video
                                                        : TSearchFilter::All;
    lbResults->setUpdatesEnabled(false);
    lbResults->clear();
    for (const std::u16string& caption : SearchPlaylist(edtKeyword->text().toStdU16String(), filter))
        lbResults->addItem(QString::fromStdU16String(caption));
    lbResults->setUpdatesEnabled(true);
    btnSelect->setEnabled(!lbResults->selectedItems().isEmpty());
}

void TfrmSearch::SelectResult()
{
    const QListWidgetItem* item = lbResults->currentItem();
    if (!item)
        return;
    // With duplicate captions, the first entry in playlist order is played. A caption no longer in
    // the playlist does nothing.
    const int index = PlaylistIndexOfCaption(item->text().toStdU16String());
    if (index < 0)
        return;
    PlaylistDeselectAll();
    PlaylistGetItem(index)->Selected = true;
    if (UserActionHooks().ScrollPlaylistTo)
        UserActionHooks().ScrollPlaylistTo(index);
    RunCommand(TKCommand::PlayEntry, index);
    if (Config && Config->SearchHideOnPlay)
        hide();
}

void TfrmSearch::showEvent(QShowEvent* event)
{
    // Every show starts from an empty keyword and a fresh search, so entries added or removed
    // since the last opening are reflected.
    QWidget::showEvent(event);
    // The filter's items are read where they are shown; the language
    // texts give only the group its caption.
    rbAll->setText(LanguageQText(TLanguageSection::PlaylistSearch_For, 2));
    rbAudio->setText(LanguageQText(TLanguageSection::PlaylistSearch_For, 3));
    rbVideo->setText(LanguageQText(TLanguageSection::PlaylistSearch_For, 4));
    edtKeyword->clear();
    UpdateResults();
    edtKeyword->setFocus();
}

bool TfrmSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        hide();
        return true;
    }
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || lbResults->count() == 0)
        return QWidget::eventFilter(watched, event);
    // From the keyword edit, Enter plays the first result. From the list it plays the current row,
    // or the first when none is current; e.g. three results for "live" and Enter in the edit plays
    // the top one.
    if (watched == edtKeyword || !lbResults->currentItem())
        lbResults->setCurrentRow(0);
    SelectResult();
    return true;
}

} // namespace kolvarin
