/*
 * Shows the error dialog's boxes through the shell's message dialogs.
 */
#include "kerrordialog.h"

#include <QApplication>
#include <QWidget>

#include "shell/dialogs.h"

namespace kolvarin {

void TKMessageBoxDialog::Show(const std::u16string& title, const std::u16string& text, Icon icon)
{
    QWidget* owner = QApplication::activeWindow();
    // A minimized active window is restored first, so the box appears over an owner that can be
    // seen.
    if (owner && owner->isMinimized())
        owner->showNormal();
    shell::Dialogs().current().message(
        owner, title, text, icon == Icon::Error ? shell::MessageIcon::Critical : shell::MessageIcon::Warning);
}

} // namespace kolvarin
