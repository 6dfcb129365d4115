/*
 * Shows the hot-key table in a three-column list and edits it through the editor below: an action
 * combo, a key field that captures the pressed key with its modifiers, and a system-wide check
 * box. Choosing a row copies its record into selected_, typedKey_ and typedShift_, and pressing a
 * key overwrites the last two. UpdateButtons then enables Add, Edit and Delete and colours the
 * rows that conflict with the typed key. The buttons change the shared HotKeys table directly and
 * refill the list from it. List and combo signals are blocked while the code itself changes them,
 * so RowSelected and UpdateButtons run only for the user's own choices.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

#include "core/settings/khotkeys.h"
#include "core/text/kstrings.h"
#include "dialogs/configpages.h"
#include "keyhook/keycodes.h"

namespace kolvarin {

namespace {

// The modifiers' text ("Ctrl + ") before the key's name; the modifiers alone
// while only they are held.
QString keyText(uint16_t key, uint8_t shift)
{
    // A zero key or zero shift drops that part, so (0, 0) yields an empty string; the key field
    // shows its own placeholder for that case instead.
    return QString::fromStdU16String(
        AnsiToUtf16((shift ? ShiftStateText(shift) : std::string()) + (key ? KeyName(key) : std::string())));
}

// Reports the key pressed with the modifiers held; a modifier key alone is
// no key, with its own modifier held (the window system may report a
// modifier's press before it counts as held). Every key, Tab included, is
// taken, none typed.
class THotKeyEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Called on every key press with the virtual key (0 for a modifier alone) and the modifier
    // bits; while unset, presses are swallowed with no effect.
    std::function<void(uint16_t key, uint8_t shift)> OnKey;

protected:
    bool event(QEvent* event) override
    {
        // Key presses are taken here before QLineEdit::event, whose base handling would move focus
        // on Tab and Backtab; returning true consumes them, so no character is ever inserted.
        if (event->type() == QEvent::KeyPress) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
        return QLineEdit::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int qtKey = event->key();
        // The modifier key being pressed itself is or'ed into shift below, since the reported
        // modifiers may not include it yet; Meta counts as a modifier but has no bit.
        const uint8_t own = qtKey == Qt::Key_Control ? hkCtrl
                            : qtKey == Qt::Key_Alt   ? hkAlt
                            : qtKey == Qt::Key_Shift ? hkShift
                                                     : 0;
        const bool modifierOnly = own != 0 || qtKey == Qt::Key_Meta;
        const Qt::KeyboardModifiers held = event->modifiers();
        // For Ctrl+Shift+F, held carries Shift and Control and own is 0, so shift is
        // hkShift|hkCtrl and OnKey gets F's virtual key; for Ctrl alone, own is hkCtrl and the key
        // is 0.
        const uint8_t shift = (held & Qt::ShiftModifier ? hkShift : 0) | (held & Qt::AltModifier ? hkAlt : 0) |
                              (held & Qt::ControlModifier ? hkCtrl : 0) | own;
        if (OnKey)
            OnKey(modifierOnly ? 0 : keyhook::VirtualKeyFromQtKey(qtKey), shift);
    }
};

// The shortcut page edits the hot-key table at once: Add, Edit, Delete and
// Reset change HotKeys without Apply (it is saved at shutdown).
class THotKeysPage : public TConfigPageWidget {
public:
    explicit THotKeysPage(MarkFunction mark) : TConfigPageWidget(TConfigPage::Shortcuts, std::move(mark))
    {
        QGroupBox* g = AddGroup(nullptr, -1);
        g->setTitle(Text(134));
        list_ = new QTreeWidget(g);
        list_->setObjectName(QStringLiteral("lvHotkeys"));
        list_->setColumnCount(3);
        list_->setHeaderLabels({Text(389), Text(390), Text(396)});
        list_->setRootIsDecorated(false);
        list_->setItemDelegate(new TListRowDelegate(list_));
        // All three columns in view: the list is as wide as they are, and the
        // editor stands under it, so the page fits the dialog's width.
        constexpr int kColumns[] = {230, 110, 60};
        for (int column = 0; column < 3; ++column)
            list_->header()->resizeSection(column, kColumns[column]);
        // The 400 pixels of sections, plus the frame on both sides and a vertical scroll bar, so
        // all three columns stay in view even when the rows overflow.
        list_->setMinimumSize(230 + 110 + 60 + 2 * list_->frameWidth() + list_->verticalScrollBar()->sizeHint().width(),
                              150);
        AddRow(g, {}, list_);

        g = AddGroup(nullptr, -1);
        g->setTitle(Text(394));
        actions_ = new QComboBox(g);
        actions_->setObjectName(QStringLiteral("cbHotkeyPrograms"));
        actions_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        actions_->setMinimumContentsLength(10);
        AddRow(g, Text(389), actions_);
        auto* keyField = new QWidget(g);
        auto* keyRow = new QHBoxLayout(keyField);
        keyRow->setContentsMargins(0, 0, 0, 0);
        edit_ = new THotKeyEdit(keyField);
        edit_->setObjectName(QStringLiteral("editHotkey"));
        keyRow->addWidget(edit_, 1);
        global_ = new QCheckBox(Text(397), keyField);
        global_->setObjectName(QStringLiteral("cbHKeySystemwide"));
        keyRow->addWidget(global_);
        AddRow(g, Text(390), keyField);
        auto* buttons = new QWidget(g);
        auto* buttonRow = new QHBoxLayout(buttons);
        buttonRow->setContentsMargins(0, 0, 0, 0);
        add_ = Button(*buttonRow, "btnAddHotkey", 392);
        change_ = Button(*buttonRow, "btnEditHotkey", 394);
        delete_ = Button(*buttonRow, "btnDelHotkey", 393);
        reset_ = Button(*buttonRow, "btnDefaultHotkey", 391);
        AddRow(g, {}, buttons);
        FinishColumns();

        // Only modifiers are also stored; Add and Edit stay off then, because both need typedKey_
        // above 0.
        edit_->OnKey = [this](uint16_t key, uint8_t shift) {
            typedKey_ = key;
            typedShift_ = shift;
            edit_->setText(key || shift ? keyText(key, shift) : Text(395));
            UpdateButtons();
        };
        connect(actions_, &QComboBox::currentIndexChanged, this, [this] { UpdateButtons(); });
        connect(list_, &QTreeWidget::currentItemChanged, this, [this] { RowSelected(); });
        connect(add_, &QPushButton::clicked, this, [this] {
            // Add appends a new record and clears the editor, which also refills the list with no
            // row chosen.
            HotKeys->Add(typedKey_, typedShift_, ChosenAction(), global_->isChecked());
            ResetEditor();
        });
        connect(change_, &QPushButton::clicked, this, [this] {
            // Edit rewrites the chosen record in place; Fill keeps selected_ and reselects that
            // row with the list's signals blocked, so the editor keeps what was typed.
            HotKeys->SetItem(selected_, typedKey_, typedShift_, ChosenAction(), global_->isChecked());
            Fill();
        });
        // Del and Reset refill the list; the editor keeps the typed key, the
        // action and the flag. The rows are new: none is chosen.
        connect(delete_, &QPushButton::clicked, this, [this] {
            HotKeys->Delete(selected_);
            selected_ = -1;
            Fill();
        });
        connect(reset_, &QPushButton::clicked, this, [this] {
            HotKeys->SetDefaults();
            selected_ = -1;
            Fill();
        });
        // Called from the constructor, where it resolves to this class's Load, so the factory
        // below does not call it again.
        Load();
    }

    void Load() override
    {
        // Blocked so that UpdateButtons does not run for each added name.
        const QSignalBlocker block(actions_);
        actions_->clear();
        for (const std::u16string& name : TKHotKeys::GetActionNames())
            actions_->addItem(QString::fromStdU16String(name));
        // With no hot-key table the whole page is disabled, and Fill shows an empty list.
        setEnabled(HotKeys != nullptr);
        ResetEditor();
    }

private:
    QPushButton* Button(QHBoxLayout& row, const char* name, int caption)
    {
        auto* button = new QPushButton(Text(caption));
        button->setObjectName(QString::fromLatin1(name));
        row.addWidget(button);
        return button;
    }

    uint8_t ChosenAction() const
    {
        return static_cast<uint8_t>(TKHotKeys::ActionFromName(actions_->currentText().toStdU16String()));
    }

    // The rows of other records bound to the typed key.
    bool IsConflict(int row) const
    {
        const THotKeyEntry entry = HotKeys->GetItem(row);
        return row != selected_ && typedKey_ != 0 && entry.Key == typedKey_ && entry.Shift == typedShift_;
    }

    void ResetEditor()
    {
        selected_ = -1;
        typedKey_ = 0;
        typedShift_ = 0;
        {
            // Blocked so that resetting to index 0 does not run UpdateButtons against the old
            // rows; Fill calls it once at the end.
            const QSignalBlocker block(actions_);
            actions_->setCurrentIndex(0);
        }
        edit_->setText(Text(395));
        global_->setChecked(false);
        Fill();
    }

    void Fill()
    {
        const QSignalBlocker block(list_);
        list_->clear();
        for (int i = 0; HotKeys && i < HotKeys->Count(); ++i) {
            const THotKeyEntry entry = HotKeys->GetItem(i);
            auto* row = new QTreeWidgetItem(list_);
            row->setText(0, QString::fromStdU16String(TKHotKeys::ActionName(entry.Action)));
            row->setText(1, keyText(entry.Key, entry.Shift));
            row->setText(2, entry.Global ? QStringLiteral("X") : QString());
        }
        // Restored with signals blocked, so RowSelected does not overwrite the editor with the
        // stored record.
        if (selected_ >= 0 && selected_ < list_->topLevelItemCount())
            list_->setCurrentItem(list_->topLevelItem(selected_));
        UpdateButtons();
    }

    void RowSelected()
    {
        QTreeWidgetItem* row = list_->currentItem();
        // No current row means the choice is gone, and the editor starts over.
        selected_ = row ? list_->indexOfTopLevelItem(row) : -1;
        if (selected_ < 0) {
            ResetEditor();
            return;
        }
        const THotKeyEntry entry = HotKeys->GetItem(selected_);
        typedKey_ = entry.Key;
        typedShift_ = entry.Shift;
        const QSignalBlocker block(actions_);
        // The action is found by the row's shown text; an unknown name falls back to index 0,
        // which UpdateButtons does not count as an action.
        actions_->setCurrentIndex(std::max(0, actions_->findText(row->text(0))));
        edit_->setText(keyText(entry.Key, entry.Shift));
        global_->setChecked(entry.Global != 0);
        UpdateButtons();
    }

    // Add needs a typed key no record has and an action; Edit an action and
    // a key no other record has; the rows of those other records turn red.
    void UpdateButtons()
    {
        bool conflict = false;
        int bound = 0;
        for (int i = 0; i < list_->topLevelItemCount(); ++i) {
            const THotKeyEntry entry = HotKeys->GetItem(i);
            // bound counts every row with the typed key and modifiers, the chosen row included,
            // while conflict comes only from the other rows.
            bound += entry.Key == typedKey_ && entry.Shift == typedShift_ ? 1 : 0;
            const bool red = IsConflict(i);
            conflict = conflict || red;
            for (int column = 0; column < 3; ++column)
                list_->topLevelItem(i)->setData(column, Qt::ForegroundRole,
                                                red ? QVariant(QBrush(QColor(255, 0, 0))) : QVariant());
        }
        const bool action = actions_->currentIndex() > 0;
        // Example: row 2 holds Ctrl+F and is chosen, and Ctrl+F is typed: bound is 1 and no row
        // conflicts, so Add is off while Edit and Delete stay on, given an action.
        add_->setEnabled(HotKeys && typedKey_ > 0 && action && bound == 0);
        change_->setEnabled(selected_ >= 0 && typedKey_ > 0 && action && !conflict);
        delete_->setEnabled(selected_ >= 0 && action && !conflict);
    }

    QTreeWidget* list_;
    QComboBox* actions_;
    THotKeyEdit* edit_;
    QCheckBox* global_;
    QPushButton* add_;
    QPushButton* change_;
    QPushButton* delete_;
    QPushButton* reset_;
    // Index of the row being edited, or -1; it is also the record's index in HotKeys, because Fill
    // adds the rows in table order.
    int selected_ = -1;
    uint16_t typedKey_ = 0;
    uint8_t typedShift_ = 0;
};

} // namespace

TConfigPageWidget* CreateHotKeysConfigPage(TConfigPageWidget::MarkFunction mark)
{
    return new THotKeysPage(std::move(mark));
}

} // namespace kolvarin
