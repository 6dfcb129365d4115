/*
 * Base of the playlist's tool windows. Each is a Qt::Tool window named for lookup, and hiding it
 * asks the play system, when there is one, to swap memory. AddButtonRow lays out the bottom
 * buttons and wires the cancel button and Esc.
 */
#include "forms/playlistdialogs/playlistformdialog.h"

#include <QBoxLayout>
#include <QPushButton>

#include "dialogs/captionstrip.h"
#include "playback/ksystem.h"

namespace kolvarin {

TKPlaylistDialog::TKPlaylistDialog(const char* name, QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QString::fromLatin1(name));
}

void TKPlaylistDialog::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (PlaySystem)
        PlaySystem->SwapMemory();
}

void TKPlaylistDialog::AddButtonRow(QBoxLayout& layout, std::initializer_list<QPushButton*> buttons,
                                    QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* button : buttons)
        row->addWidget(button);
    layout.addLayout(row);
    // An empty list adds only the stretch and sets no default button.
    if (buttons.size() > 0)
        (*buttons.begin())->setDefault(true);
    if (cancel) {
        connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
        CloseOnEscape(*this, [cancel] { cancel->click(); });
    }
}

} // namespace kolvarin
