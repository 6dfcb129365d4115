/*
 * A modal editor for a template's text, plus EditTemplate, which converts line breaks on the way
 * in and out. EditTemplate shows the template's text with CR LF reduced to LF. It runs the dialog
 * through the given hook or exec, and on OK writes the text back with CR LF and saves it. It
 * returns an error message, or an empty string after cancel or a successful save.
 */
#include "dialogs/templateeditor.h"

#include <filesystem>
#include <functional>

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/text/ktemplates.h"
#include "dialogs/captionstrip.h"

namespace kolvarin {

TfrmTemplateEditor::TfrmTemplateEditor(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmTemplateEditor"));
    setWindowTitle(QStringLiteral("Template editor"));
    ApplyDialogPalette(this);
    // The OK button's style matches its object name, btnOK, set further down, and the help label's
    // matches lblHelpText.
    setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background: #1D2026; border: 1px solid #343A46; border-radius: 4px; color: #E4E7EC; }"
        "QPushButton { background: #2C313B; border: 1px solid #343A46; border-radius: 4px; padding: 5px 16px;"
        " color: #E4E7EC; min-width: 64px; }"
        "QPushButton:hover { background: #343A46; }"
        "QPushButton#btnOK { background: #2E9BD6; border-color: #2E9BD6; color: #FFFFFF; }"
        "QLabel#lblHelpText { color: #9AA3B2; }"));
    resize(DesignedSize({334, 372}, font()));
    auto* outer = new QVBoxLayout(this);
    // The one-pixel margin leaves the dialog's edge visible around the caption strip and body.
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    auto* strip = new TCaptionStrip(this);
    strip->setFixedHeight(28);
    outer->addWidget(strip);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 12, 14, 12);
    body->setSpacing(8);
    outer->addLayout(body, 1);
    body->addWidget(new QLabel(QStringLiteral("Template text:"), this));
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("tmemTemplateText"));
    body->addWidget(memo_, 1);
    auto* help = new QLabel(QStringLiteral("Help: the placeholders are replaced where the text is shown.\n"
                                           "%FILENAME%  the file name\n%CAPTION%  the playlist caption\n"
                                           "%TIME%  the length\n%STREAMINFOS%  a line per stream"),
                            this);
    help->setObjectName(QStringLiteral("lblHelpText"));
    help->setWordWrap(true);
    body->addWidget(help);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("btnOK"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    body->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

std::u16string TfrmTemplateEditor::TemplateText() const { return memo_->toPlainText().toStdU16String(); }

void TfrmTemplateEditor::SetTemplateText(const std::u16string& text)
{
    memo_->setPlainText(QString::fromStdU16String(text));
}

std::string EditTemplate(TKTemplateLoader& tmpl, const std::string& fileName, QWidget* parent,
                         const std::function<bool(TfrmTemplateEditor&)>& runModal)
{
    TfrmTemplateEditor editor(parent);
    // The memo shows line breaks as typed; the template keeps them as CR LF.
    std::u16string shown = tmpl.Text;
    // Removes the CR of each CR LF: "a\r\nb" becomes "a\nb". The next search starts at the LF, so
    // adjacent pairs are all found; a lone CR stays.
    for (size_t at = shown.find(u"\r\n"); at != std::u16string::npos; at = shown.find(u"\r\n", at))
        shown.erase(at, 1);
    editor.SetTemplateText(shown);
    // On the middle of the screen, not of the page that opened it.
    PlaceCentred(editor, nullptr);
    // Uses the hook when one is set, else exec. On cancel the template is left untouched and an
    // empty string returned.
    if (!(runModal ? runModal(editor) : editor.exec() == QDialog::Accepted))
        return {};
    std::u16string text;
    // Every LF gets a CR before it, so a text loaded with CR LF goes back with CR LF.
    for (char16_t c : editor.TemplateText()) {
        if (c == u'\n')
            text += u'\r';
        text += c;
    }
    // The template holds the new text from here on, even if saving fails below.
    tmpl.Text = std::move(text);
    try {
        std::error_code ec;
        // A failure to create the folder is ignored here; SaveToFile then throws, and that message
        // is returned.
        std::filesystem::create_directories(std::filesystem::path(fileName).parent_path(), ec);
        tmpl.SaveToFile(fileName);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace kolvarin
