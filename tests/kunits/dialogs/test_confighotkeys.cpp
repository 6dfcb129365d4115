/*
 * Drives the shortcut page of the configuration form against a hot-key table owned by the fixture,
 * checking both the table and what the page shows. SetUp points the global HotKeys at that table,
 * opens the form and finds the key list, the key editor and the action box by object name. Each
 * test then types keys with QTest, picks an action by its display name and clicks buttons looked
 * up by name. Add, Edit and Del are enabled according to the typed key, the chosen action and the
 * chosen row, and their edits reach the table at once rather than waiting for Apply. Two tests
 * grab the list's viewport as an image to check how rows are coloured.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "configfixture.h"
#include "core/settings/khotkeys.h"

using namespace kolvarin;

namespace {

class HotKeyEditorTest : public ktest::ConfigPageTest {
protected:
    void SetUp() override
    {
        ConfigPageTest::SetUp();
        // The tests compare the form's list with table_ and expect its edits to land there, so the
        // global must point at this table before open().
        HotKeys = &table_;
        open();
        form_->ShowPage(TConfigPage::Shortcuts);
        list_ = form_->findChild<QTreeWidget*>(QStringLiteral("lvHotkeys"));
        edit_ = form_->findChild<QLineEdit*>(QStringLiteral("editHotkey"));
        actions_ = form_->findChild<QComboBox*>(QStringLiteral("cbHotkeyPrograms"));
    }
    void TearDown() override
    {
        ConfigPageTest::TearDown();
        // Cleared so the global does not keep the address of table_, which is destroyed with the
        // fixture.
        HotKeys = nullptr;
    }
    QPushButton* button(const char* name) const { return form_->findChild<QPushButton*>(QString::fromLatin1(name)); }
    // Selects by the action's display text, so the test does not depend on the box's index
    // matching the action number; on a non-editable combo box, text that matches no entry leaves
    // the choice unchanged.
    void action(int number) { actions_->setCurrentText(QString::fromStdU16String(TKHotKeys::ActionName(number))); }
    // The part of a row that the list's picture shows.
    QRect Shown(int row, const QImage& shown) const
    {
        // visualItemRect is in viewport coordinates, which matches a grab of the viewport;
        // clipping to the image keeps the pixel loops inside the picture when a row runs past the
        // visible area.
        return list_->visualItemRect(list_->topLevelItem(row)).intersected(shown.rect());
    }

    TKHotKeys table_;
    QTreeWidget* list_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QComboBox* actions_ = nullptr;
};

TEST_F(HotKeyEditorTest, ShowsTheTableAndAddsATypedKey)
{
    // Asserted because the later checks index rows and rely on one list row per table entry.
    ASSERT_EQ(list_->topLevelItemCount(), table_.Count());
    EXPECT_EQ(edit_->text(), QStringLiteral("No key pressed"));
    EXPECT_FALSE(button("btnAddHotkey")->isEnabled());

    // A modifier alone is no key, but it shows, whether the window system
    // counts it as held at its own press or not.
    QTest::keyPress(edit_, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(edit_->text(), QStringLiteral("Ctrl + "));
    EXPECT_FALSE(button("btnAddHotkey")->isEnabled());
    // The text is rebuilt from each press rather than added to, so Ctrl is dropped here because
    // this press carries no Ctrl flag.
    QTest::keyPress(edit_, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(edit_->text(), QStringLiteral("Shift + "));
    // The pressed modifier comes first and the held ones follow, so Alt pressed with Ctrl held
    // gives "Alt + Ctrl + ".
    QTest::keyPress(edit_, Qt::Key_Alt, Qt::ControlModifier);
    EXPECT_EQ(edit_->text(), QStringLiteral("Alt + Ctrl + "));
    QTest::keyClick(edit_, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    // Built from ShiftStateText and KeyName so the check follows their formatting instead of
    // spelling out the text.
    EXPECT_EQ(edit_->text(), QString::fromStdString(ShiftStateText(hkCtrl | hkAlt) + KeyName('J')));
    EXPECT_FALSE(button("btnAddHotkey")->isEnabled()); // no action chosen yet
    action(5);
    ASSERT_TRUE(button("btnAddHotkey")->isEnabled());
    const int before = table_.Count();
    button("btnAddHotkey")->click();
    ASSERT_EQ(table_.Count(), before + 1);
    // The new entry is appended, so it sits at the old count.
    const THotKeyEntry added = table_.GetItem(before);
    EXPECT_EQ(added.Key, 'J');
    EXPECT_EQ(added.Shift, hkCtrl | hkAlt);
    EXPECT_EQ(added.Action, 5);
    EXPECT_EQ(list_->topLevelItemCount(), before + 1);
    EXPECT_FALSE(form_->btnApply()->isEnabled()); // the table changed at once, nothing waits for Apply
}

TEST_F(HotKeyEditorTest, AKeyInUseIsShownAndCannotBeAddedAgain)
{
    // Row 0 is kept so its action and Global flag survive when its key is rebound below.
    const THotKeyEntry taken = table_.GetItem(0);
    action(7);
    QTest::keyClick(edit_, Qt::Key_J);
    // Plain J is bound by no row at this point, so Add is on.
    ASSERT_TRUE(button("btnAddHotkey")->isEnabled());
    // The table is changed directly, not through the page, so the page only knows of it once it
    // loads the table again.
    table_.SetItem(0, 'J', 0, taken.Action, taken.Global);
    // The form goes to another page and through a hide and show before returning, after which the
    // editor works from the changed table.
    form_->ShowPage(TConfigPage::General);
    form_->hide();
    form_->show();
    form_->ShowPage(TConfigPage::Shortcuts);
    // The action is chosen again because returning to the page starts the editor afresh, as the
    // third test checks.
    action(7);
    QTest::keyClick(edit_, Qt::Key_J);
    EXPECT_FALSE(button("btnAddHotkey")->isEnabled());
    // The other row bound to the key is drawn in red, the rest in black on white.
    list_->setCurrentItem(nullptr);
    const QImage shown = list_->viewport()->grab().toImage();
    // Whether a row has text of that colour (the letters' cores, smoothed edges aside).
    auto inks = [&](int row, QColor ink) {
        const QRect rect = Shown(row, shown);
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                // Each channel must be within 59 of the ink, so a letter's core at (230, 30, 20)
                // counts as red while a smoothed edge at (200, 110, 110) does not.
                if (std::abs(c.red() - ink.red()) < 60 && std::abs(c.green() - ink.green()) < 60 &&
                    std::abs(c.blue() - ink.blue()) < 60)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(inks(0, QColor(255, 0, 0)));
    EXPECT_FALSE(inks(1, QColor(255, 0, 0)));
    EXPECT_TRUE(inks(1, Qt::black));
    // The bottom-right corner of a row lies past its text, so it shows only the row's background.
    EXPECT_EQ(shown.pixelColor(Shown(1, shown).bottomRight()), QColor(Qt::white));
}

TEST_F(HotKeyEditorTest, TheChosenRowIsNavyAndChoosingTheNodeStartsTheEditorAfresh)
{
    list_->setCurrentItem(list_->topLevelItem(1));
    const QImage shown = list_->viewport()->grab().toImage();
    // The bottom-right corner avoids the text, so it shows the chosen row's background.
    EXPECT_EQ(shown.pixelColor(Shown(1, shown).bottomRight()), QColor(0, 0, 128));
    EXPECT_TRUE(button("btnDelHotkey")->isEnabled());
    form_->ShowPage(TConfigPage::General);
    form_->ShowPage(TConfigPage::Shortcuts);
    EXPECT_EQ(list_->currentItem(), nullptr);
    EXPECT_EQ(edit_->text(), QStringLiteral("No key pressed"));
    // Index 0 is the entry that counts as no action; the next test shows it switches Del off.
    EXPECT_EQ(actions_->currentIndex(), 0);
    EXPECT_FALSE(button("btnDelHotkey")->isEnabled());
    EXPECT_FALSE(button("btnEditHotkey")->isEnabled());
}

// "Del" and "Edit" need a chosen row and an action.
TEST_F(HotKeyEditorTest, DelNeedsAChosenAction)
{
    list_->setCurrentItem(list_->topLevelItem(1));
    EXPECT_TRUE(button("btnDelHotkey")->isEnabled());
    actions_->setCurrentIndex(0);
    EXPECT_FALSE(button("btnDelHotkey")->isEnabled());
    EXPECT_FALSE(button("btnEditHotkey")->isEnabled());
    // Choosing the row's own action again brings Del back.
    action(table_.GetItem(1).Action);
    EXPECT_TRUE(button("btnDelHotkey")->isEnabled());
}

TEST_F(HotKeyEditorTest, EditsDeletesAndResets)
{
    list_->setCurrentItem(list_->topLevelItem(2));
    // Choosing a row loads its action into the box and its key into the editor.
    EXPECT_EQ(actions_->currentText(), QString::fromStdU16String(TKHotKeys::ActionName(table_.GetItem(2).Action)));
    EXPECT_FALSE(button("btnAddHotkey")->isEnabled()) << "its own key is bound";
    QTest::keyClick(edit_, Qt::Key_F9, Qt::ShiftModifier);
    action(9);
    EXPECT_TRUE(button("btnAddHotkey")->isEnabled()) << "a key no record has, with a row chosen too";
    ASSERT_TRUE(button("btnEditHotkey")->isEnabled());
    button("btnEditHotkey")->click();
    // F9 typed with Shift replaces the row's key, modifiers and action in place.
    EXPECT_EQ(table_.GetItem(2).Key, 0x78); // F9
    EXPECT_EQ(table_.GetItem(2).Shift, hkShift);
    EXPECT_EQ(table_.GetItem(2).Action, 9);

    // Del and Reset refill the list only: the editor keeps what it shows, so
    // the deleted key can be added back under another action.
    const int count = table_.Count();
    // Choosing row 0 loads its key into the editor, and deletedKey captures that text.
    list_->setCurrentItem(list_->topLevelItem(0));
    const THotKeyEntry deleted = table_.GetItem(0);
    const QString deletedKey = edit_->text();
    button("btnDelHotkey")->click();
    EXPECT_EQ(table_.Count(), count - 1);
    EXPECT_EQ(list_->topLevelItemCount(), count - 1);
    EXPECT_EQ(list_->currentItem(), nullptr) << "the chosen row is gone";
    EXPECT_EQ(edit_->text(), deletedKey);
    EXPECT_EQ(actions_->currentText(), QString::fromStdU16String(TKHotKeys::ActionName(deleted.Action)));
    EXPECT_FALSE(button("btnDelHotkey")->isEnabled());
    EXPECT_TRUE(button("btnAddHotkey")->isEnabled()) << "no record has the key any more";

    // Ctrl+F11 and action 4 are set up before Reset to show that Reset leaves the editor alone.
    QTest::keyClick(edit_, Qt::Key_F11, Qt::ControlModifier);
    action(4);
    button("btnDefaultHotkey")->click();
    // A freshly built TKHotKeys supplies the default table size that Reset must reach.
    EXPECT_EQ(table_.Items().size(), TKHotKeys().Items().size());
    EXPECT_EQ(list_->topLevelItemCount(), table_.Count());
    EXPECT_EQ(edit_->text(), QString::fromStdString(ShiftStateText(hkCtrl) + KeyName(0x7A)));
    EXPECT_EQ(actions_->currentText(), QString::fromStdU16String(TKHotKeys::ActionName(4)));
}

} // namespace
