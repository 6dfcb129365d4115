/*
 * Checks NextChecked on a menu of "Off", a separator, "A" and "B": it returns nothing when no item
 * is ticked, the item after the ticked one otherwise, and wraps from the last item back to the
 * first.
 */
#include "forms/video/videomenus.h"

#include <gtest/gtest.h>

using namespace kolvarin;

TEST(VideoMenus, NextItemWrapsAndStepsOverSeparators)
{
    QMenu menu;
    for (const char* caption : {"Off", "-", "A", "B"}) {
        if (caption[0] == '-')
            menu.addSeparator();
        else
            menu.addAction(caption)->setCheckable(true);
    }
    const auto items = MenuItems(menu);
    EXPECT_EQ(NextChecked(menu), nullptr) << "nothing ticked: nothing happens";
    items[0]->setChecked(true);
    EXPECT_EQ(NextChecked(menu), items[1]);
    items[0]->setChecked(false);
    items[2]->setChecked(true);
    EXPECT_EQ(NextChecked(menu), items[0]);
}
