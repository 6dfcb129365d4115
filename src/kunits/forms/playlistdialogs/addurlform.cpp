/*
 * Lets the user type an address and append it to the playlist. Each showing puts the language's
 * default text back into the edit and focuses it. The Add button and Return both run AddClick,
 * which checks the text with IsURL, appends it as caption and file name with a zero time and
 * track, signals the change and hides.
 */
#include "forms/playlistdialogs/addurlform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/playlist/kplaylistprocs.h"
#include "core/system/kerrors.h"
#include "core/text/kfunctions.h"
#include "core/text/klanguage.h"
#include "playback/ksystem.h"
#include "skin/kcontrol.h"
#include "skin/windowevents.h"

namespace kolvarin {

namespace {

QString Text(int number) { return LanguageQText(TLanguageSection::AddURLtoPlaylist, number); }

} // namespace

TfrmAddURL::TfrmAddURL(QWidget* parent) : TKPlaylistDialog("frmAddURL", parent)
{
    setWindowTitle(Text(1));
    Edit1 = Named(new QLineEdit(this), "Edit1");
    Edit1->setMinimumWidth(320);
    Button1 = Named(new QPushButton(Text(4), this), "Button1");
    Button2 = Named(new QPushButton(Text(5), this), "Button2");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(Named(new QLabel(Text(2), this), "Label1"));
    row->addWidget(Edit1, 1);
    layout->addLayout(row);
    AddButtonRow(*layout, {Button1, Button2}, Button2);
    connect(Button1, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { AddClick(); });
}

TfrmAddURL::~TfrmAddURL() = default;

void TfrmAddURL::AddClick()
{
    const std::u16string url = Edit1->text().toStdU16String();
    // After a rejected address the dialog stays open, with the text kept for correcting.
    if (!IsURL(url)) {
        ShowError(TKErrorCode::InvalidURL, u"TKURL", url, false);
        return;
    }
    PlaylistAdd(url, url, "00:00:00", false, "00");
    emit WindowEvents().PlaylistChanged();
    hide();
}

void TfrmAddURL::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Every showing replaces what was typed before.
    Edit1->setText(Text(3));
    Edit1->setFocus();
}

} // namespace kolvarin
