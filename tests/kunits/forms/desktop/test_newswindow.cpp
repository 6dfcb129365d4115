// The news window as a user sees it under a window manager: centred on the
// desktop, its title bars running their whole gradient, and the news lines
// readable on the skin's dark list.
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "core/system/kpaths.h"
#include "desktop.h"
#include "dialogs/captionstrip.h"
#include "dialogs/newsform.h"
#include "htmllist/markuplistbox.h"
#include "loopback_server.h"
#include "temphome.h"

using namespace kolvarin;

namespace {

const char* const News = R"(<?xml version="1.0" encoding="UTF-8"?>
<kolvarin><onlinenews id="news-1"><config/>
  <entries><entry title="Version 2 is out"><lines>
    <line><![CDATA[Faster start and a new skin]]></line>
    <line><![CDATA[<FONT color="#000080">Dark blue for a light list</FONT>]]></line>
  </lines></entry></entries>
  <images/>
</onlinenews></kolvarin>)";

class NewsWindowDesktopTest : public ktest::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        UserPath = home().string() + "/";
        config.SetDefaults();
        const std::string url = server.url("/news.xml");
        const std::string authority = url.substr(std::string("http://").size());
        config.NewsServer = {"127.0.0.1", std::stoi(authority.substr(authority.find(':') + 1)), "/news.xml"};
        Config = &config;
        // The program's palette: the skin's dark one.
        saved = QApplication::palette();
        QApplication::setPalette(DialogPalette());
        news = std::make_unique<TfrmNews>();
        news->IsConnected = [] { return true; };
    }
    void TearDown() override
    {
        news.reset();
        QApplication::setPalette(saved);
        Config = nullptr;
        TempHomeTest::TearDown();
    }

    // The list's picture of one item, as the screen shows it.
    QImage ItemOnScreen(int index) const
    {
        TMarkupListBox& list = *news->lbNews();
        const gdi::Rect r = list.ItemRect(index);
        const QPoint at = list.viewport()->mapToGlobal(QPoint(r.left, r.top));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), r.right - r.left, r.bottom - r.top)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    ktest::LoopbackServer server{[](int fd, const std::string&, const std::atomic<bool>&) {
        const std::string body = News;
        ktest::LoopbackServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                            "\r\n\r\n" + body);
    }};
    TKConfig config;
    QPalette saved;
    std::unique_ptr<TfrmNews> news;
};

} // namespace

TEST_F(NewsWindowDesktopTest, CentredWithItsGradientAndReadableLines)
{
    // Another window in the middle, where a window manager's own placement
    // would not put a new one.
    QWidget other;
    other.setGeometry(
        QRect(QPoint(), QSize(500, 400))
            .translated(QGuiApplication::primaryScreen()->availableGeometry().center() - QPoint(250, 200)));
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    news->ShowNews(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return news->State() == TfrmNews::TNewsState::Showing; }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(news.get()));
    ASSERT_EQ(news->lbNews()->Count(), 3);
    QTest::qWait(200);
    std::filesystem::create_directories(KOLVARIN_JOURNEY_SHOTS);
    ktest::Desktop().Screenshot(std::filesystem::path(KOLVARIN_JOURNEY_SHOTS) / "NewsWindow.png");

    // Where the window manager put it: the middle of the screen.
    const ktest::TXRect frame = ktest::Desktop().Geometry(news->winId());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_NEAR(frame.X + frame.Width / 2, screen.center().x(), 2);
    EXPECT_NEAR(frame.Y + frame.Height / 2, screen.center().y(), 2);

    // The title's gradient runs from grey to near white across the list.
    const QImage title = ItemOnScreen(0);
    EXPECT_LT(qGray(title.pixel(8, title.height() - 2)), 140);
    EXPECT_GT(qGray(title.pixel(title.width() - 3, title.height() - 2)), 230);

    // Both lines have text lighter than the dark list: the one written in
    // black and the one in dark blue.
    for (int index : {1, 2}) {
        const QImage line = ItemOnScreen(index);
        int light = 0;
        for (int y = 0; y < line.height(); ++y)
            for (int x = 0; x < line.width(); ++x)
                light += qGray(line.pixel(x, y)) > 110;
        EXPECT_GT(light, 30) << "line " << index;
    }
}
