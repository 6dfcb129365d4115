#pragma once

#include "core/system/kerrors.h"

namespace kolvarin {

// Shows error boxes as the shell's message boxes, owned by the active window.
class TKMessageBoxDialog : public TErrorDialog {
public:
    void Show(const std::u16string& title, const std::u16string& text, Icon icon) override;
};

} // namespace kolvarin
