/*
 * Tests how skinned windows dock, move together and snap while being dragged. On WMEnterSizeMove,
 * a window tagged master retags as docked each free window that touches it, either directly or
 * through another docked window. WMWindowPosChanging on the master then moves those windows by the
 * same offset, and WMExitSizeMove frees them again. Holding shift during the move drops the
 * docking and skips snapping.
 */
#include <gtest/gtest.h>

#include "skin/kform.h"

using namespace kolvarin;

namespace {

// A skinned window on a fixed work area.
class TestForm : public TKForm {
public:
    TestForm(int tag, QRect geometry) : TKForm(tag)
    {
        setGeometry(geometry);
        show();
    }
    // A fixed work area makes snapping to the screen edges the same on every machine.
    QRect WorkArea() const override { return {0, 0, 1280, 800}; }
};

} // namespace

TEST(KFormTest, TheMasterCarriesItsDockedWindowsThroughAMove)
{
    TestForm main(kTagMaster, {100, 100, 300, 100});
    // The playlist's top at 200 meets the master's bottom (100 + 100), and the controls' top at
    // 400 meets the playlist's bottom (200 + 200), so the controls dock through the playlist; the
    // loose window at x 900 touches neither.
    TestForm playlist(kTagFree, {100, 200, 300, 200});
    TestForm controls(kTagFree, {100, 400, 300, 100});
    TestForm loose(kTagFree, {900, 100, 100, 100});
    main.WMEnterSizeMove();
    EXPECT_TRUE(main.Moving());
    EXPECT_EQ(playlist.Tag(), kTagDocked);
    EXPECT_EQ(controls.Tag(), kTagDocked);
    EXPECT_EQ(loose.Tag(), kTagFree);

    bool handled = false;
    const QRect target = main.WMWindowPosChanging({140, 130, 300, 100}, false, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(target, QRect(140, 130, 300, 100));
    // The master moved by (40, 30), so the playlist goes from (100, 200) to (140, 230) and the
    // controls from (100, 400) to (140, 430).
    EXPECT_EQ(playlist.pos(), QPoint(140, 230));
    EXPECT_EQ(controls.pos(), QPoint(140, 430));
    // A docked window ignores proposals of its own while the master moves it.
    playlist.WMWindowPosChanging({0, 0, 300, 200}, false, handled);
    EXPECT_FALSE(handled);

    main.WMExitSizeMove();
    EXPECT_FALSE(main.Moving());
    EXPECT_EQ(playlist.Tag(), kTagFree);
    EXPECT_EQ(controls.Tag(), kTagFree);
}

TEST(KFormTest, ShiftLeavesTheDockedWindowsBehindAndStopsSnapping)
{
    TestForm main(kTagMaster, {100, 100, 300, 100});
    TestForm playlist(kTagFree, {100, 200, 300, 200});
    main.WMEnterSizeMove();
    bool handled = false;
    const QRect target = main.WMWindowPosChanging({5, 130, 300, 100}, true, handled);
    EXPECT_EQ(target.topLeft(), QPoint(5, 130)) << "no snapping to the work area";
    EXPECT_EQ(playlist.pos(), QPoint(100, 200));
    EXPECT_EQ(playlist.Tag(), kTagFree);
    // Shift ends the move at once, so no WMExitSizeMove call is needed here.
    EXPECT_FALSE(main.Moving());
}

TEST(KFormTest, FreeWindowsSnapToTheWorkAreaAndToEachOther)
{
    TestForm playlist(kTagFree, {500, 500, 300, 200});
    TestForm controls(kTagFree, {100, 100, 200, 100});
    bool handled = false;
    // A left edge 8 pixels from the work area's left edge snaps to 0.
    EXPECT_EQ(controls.WMWindowPosChanging({8, 100, 200, 100}, false, handled).topLeft(), QPoint(0, 100));
    // The proposed bottom at 495 snaps to the playlist's top at 500, giving y 400, and x 505 lines
    // up with the playlist's left edge at 500.
    EXPECT_EQ(controls.WMWindowPosChanging({505, 395, 200, 100}, false, handled).topLeft(), QPoint(500, 400));
    // A window that is not visible is not snapped to.
    playlist.hide();
    EXPECT_EQ(controls.WMWindowPosChanging({505, 395, 200, 100}, false, handled).topLeft(), QPoint(505, 395));
}
