// The configuration dialog under a window manager, clicked through the X
// server: the page tree highlights the page it shows.
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "core/settings/kconfig.h"
#include "core/settings/khotkeys.h"
#include "core/system/kpaths.h"
#include "core/text/klanguage.h"
#include "core/text/ktemplates.h"
#include "desktop.h"
#include "dialogs/configform.h"
#include "dialogs/templateeditor.h"
#include "temphome.h"

using namespace kolvarin;

namespace {

class ConfigDialogDesktopTest : public ktest::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        UserPath = home().string() + "/";
        ApplicationPath = (dir().path() / "app").string() + "/";
        config_.SetDefaults();
        Config = &config_;
        SetDefaultLanguage(Language);
        form_ = std::make_unique<TfrmConfig>();
        form_->ShowOn(nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }
    void TearDown() override
    {
        form_.reset();
        Config = nullptr;
        TempHomeTest::TearDown();
    }

    QTreeWidgetItem* Node(const QString& text) const
    {
        const auto found = form_->tvConfigNodes()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    // A click on the middle of the node's row, through the X server.
    void Click(QTreeWidgetItem* node) const
    {
        QTreeWidget& tree = *form_->tvConfigNodes();
        const QPoint at = tree.viewport()->mapTo(form_.get(), tree.visualItemRect(node).center());
        ktest::Desktop().Click(form_->winId(), at.x(), at.y());
    }

    TKConfig config_;
    std::unique_ptr<TfrmConfig> form_;
};

// Choosing a page opens its branch and closes the others, which moves the
// rows under the mouse while its button is down: the row released on is
// still the one pressed.
TEST_F(ConfigDialogDesktopTest, TheTreeHighlightsThePageAClickShows)
{
    const std::pair<TConfigPage, const char*> clicks[] = {
        {TConfigPage::Playlist, "Audio"},
        {TConfigPage::Audio, "Video"},
        {TConfigPage::VideoOSD, "General"},
        {TConfigPage::General, "Playlist"},
    };
    for (const auto& click : clicks) {
        const char* const to = click.second;
        form_->ShowPage(click.first);
        QTest::qWait(100);
        QTreeWidgetItem* node = Node(QString::fromLatin1(to));
        ASSERT_NE(node, nullptr) << to;
        Click(node);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form_->lblBookTitle()->text() == QString::fromLatin1(to); }, 3000))
            << to << ": " << form_->lblBookTitle()->text().toStdString();
        QTest::qWait(200);
        QTreeWidget& tree = *form_->tvConfigNodes();
        ASSERT_NE(tree.currentItem(), nullptr);
        EXPECT_EQ(tree.currentItem()->text(0).toStdString(), to);
        const auto selected = tree.selectedItems();
        ASSERT_EQ(selected.size(), 1) << to;
        EXPECT_EQ(selected.front()->text(0).toStdString(), to);
        // Then its branch alone stands open.
        const QTreeWidgetItem* branch = node->parent() ? node->parent() : node;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            EXPECT_EQ(tree.topLevelItem(i)->isExpanded(), tree.topLevelItem(i) == branch)
                << to << ": " << tree.topLevelItem(i)->text(0).toStdString();
    }
}

// The hot-key list shows its three columns whole, "Global" too, in a
// dialog that keeps its size.
TEST_F(ConfigDialogDesktopTest, TheHotKeyListShowsItsThreeColumns)
{
    TKHotKeys table;
    HotKeys = &table;
    const QSize size = form_->size();
    form_->ShowPage(TConfigPage::Shortcuts);
    auto* list = form_->findChild<QTreeWidget*>(QStringLiteral("lvHotkeys"));
    ASSERT_NE(list, nullptr);
    QTest::qWait(200);
    EXPECT_EQ(list->header()->sectionSize(0), 230);
    EXPECT_EQ(list->header()->sectionSize(1), 110);
    EXPECT_GE(list->header()->sectionSize(2), 60);
    EXPECT_LE(list->header()->sectionViewportPosition(2) + 60, list->viewport()->width());
    EXPECT_EQ(form_->size(), size);
    auto* page = list->window()->findChild<QScrollArea*>(QStringLiteral("Shortcuts"));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->verticalScrollBar()->isVisible()) << "the page shows whole";
    // For a person to look at.
    ktest::Desktop().Screenshot(std::filesystem::path(KOLVARIN_JOURNEY_SHOTS) / "ConfigDialog-shortcuts.png",
                                form_->winId());
    form_.reset();
    HotKeys = nullptr;
}

// The template editor comes in the middle of the screen, wherever the
// dialog that opens it stands.
TEST_F(ConfigDialogDesktopTest, TheTemplateEditorComesCentredOnTheScreen)
{
    form_->move(0, 0);
    TKTemplateLoader balloon;
    QRect shown;
    EditTemplate(balloon, (home() / "balloon.ktpl").string(), form_.get(), [&](TfrmTemplateEditor& editor) {
        editor.show();
        if (QTest::qWaitForWindowExposed(&editor) && QTest::qWaitFor([&] { return editor.pos() != QPoint(); }, 1000))
            QTest::qWait(200);
        shown = editor.frameGeometry();
        ktest::Desktop().Screenshot(std::filesystem::path(KOLVARIN_JOURNEY_SHOTS) / "ConfigDialog-templateeditor.png");
        return false;
    });
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((shown.center() - screen.center()).manhattanLength(), 4)
        << shown.x() << "," << shown.y() << " " << shown.width() << " x " << shown.height();
}

} // namespace
