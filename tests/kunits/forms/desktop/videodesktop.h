#pragma once

// The player's main, video and full-screen bar windows in process on the
// desktop test server, with the built-in skin and the hot keys as the program
// wires them, and a clip to play.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "core/settings/kconfig.h"
#include "core/settings/khotkeys.h"
#include "core/system/kglobals.h"
#include "desktop.h"
#include "forms/commands/useractions.h"
#include "forms/main/mainform.h"
#include "forms/video/fullscreencontrol.h"
#include "forms/video/videoform.h"
#include "keyhook/keyhook.h"
#include "media_fixtures.h"
#include "playback/ksystem.h"
#include "skin/kskinapply.h"
#include "skin/kskinload.h"
#include "videoplay_fixture.h"
#include "zip/ziphandler.h"

namespace ktest {

using namespace kolvarin;

class VideoDesktopTest : public VideoPlayFixture {
protected:
    void SetUp() override
    {
        VideoPlayFixture::SetUp();
        InitGUI(GUI);
        TZipHandler zip;
        ASSERT_EQ(LoadSkinByName(GUI, kDefaultSkinName, true, zip), kSkinLoaded);
        main = std::make_unique<TfrmMain>();
        SetActionView(main.get());
        bar = std::make_unique<TfrmVideoFullscreenControl>();
        form = &StartSystem(std::make_unique<TfrmVideo>());
        form->SetFullscreenBar(bar.get());
        TKSkinWindows windows;
        windows.Main = main.get();
        windows.Video = form;
        ApplySkin(windows);
        bar->ApplySkin();
        main->FollowPlaySystem(*system);
        PlaySystem = system.get();
        Config->VideoFSControlActive = true;
        // The hot keys as the program wires them.
        HotKeys = new TKHotKeys();
        HotKeys->OnAction = RunHotKeyAction;
        HotKeys->KeyFocus = [] { return TKKeyFocus{PlaylistFocused(), IsPlayerForeground(0)}; };
        keyhook::KSetKolvHandler(main.get());
        keyhook::KEnableHook();
        main->show();
    }
    void TearDown() override
    {
        keyhook::KDisableHook();
        keyhook::KSetKolvHandler(nullptr);
        delete HotKeys;
        HotKeys = nullptr;
        Close();
        bar.reset();
        SetActionView(nullptr);
        main.reset();
        FreeGUI(GUI);
        GUI.Loaded = false;
        VideoPlayFixture::TearDown();
    }

    // Plays a clip long enough to outlast the test.
    void PlayClip()
    {
        system->Play(Add(media::TimedClip("fullscreen.mp4", 60, 320, 240, 25)));
        ASSERT_TRUE(SysActive);
        ASSERT_TRUE(WaitFor([&] { return form->isVisible() && !form->Controller().VideoSize().isEmpty(); }, 5000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    // A double click in the middle of the video, wherever it shows.
    void DoubleClickTheVideo() const
    {
        const QWidget& display = form->VideoDisplay();
        const QPoint at = display.mapTo(display.window(), display.rect().center());
        Desktop().DoubleClick(display.window()->winId(), at.x(), at.y());
    }
    // The share of a window's pixels that the screen shows as it draws them.
    static double ShownShare(QWidget& window)
    {
        const QImage own = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect at = window.geometry();
        const QImage screen = QGuiApplication::primaryScreen()
                                  ->grabWindow(0, at.x(), at.y(), at.width(), at.height())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        if (own.size() != screen.size() || own.isNull())
            return 0;
        int same = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x)
                same += own.pixel(x, y) == screen.pixel(x, y);
        return double(same) / (own.width() * own.height());
    }
    double BarShownShare() const { return ShownShare(*bar); }

    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmVideoFullscreenControl> bar;
    TfrmVideo* form = nullptr;
};

} // namespace ktest
