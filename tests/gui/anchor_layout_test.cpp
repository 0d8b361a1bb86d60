// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QWidget>

#include "ui/anchor_layout.h"

namespace tavrin {
namespace {

TEST(AnchorLayout, MovesAndStretchesByTheGrowthBeyondTheAttachedSize) {
    struct Case {
        int flags;
        QRect after; // the control starts at (10, 10, 50, 20) in a 200 x 100 owner
    } cases[] = {
        {0, QRect(10, 10, 50, 20)}, {1, QRect(60, 10, 50, 20)},  {2, QRect(10, 40, 50, 20)},
        {3, QRect(60, 40, 50, 20)}, {4, QRect(10, 10, 100, 20)}, {6, QRect(10, 40, 100, 20)},
        {8, QRect(10, 10, 50, 50)}, {10, QRect(10, 40, 50, 50)}, {12, QRect(10, 10, 100, 50)},
    };
    for (const Case& c : cases) {
        QWidget owner;
        owner.resize(200, 100);
        QWidget* control = new QWidget(&owner);
        control->setGeometry(10, 10, 50, 20);
        CAnchorLayout layout;
        layout.attach(&owner);
        ASSERT_TRUE(layout.add(control, c.flags));
        // Growth here is 50 x 30: flags 10 (2 + 8) shift y from 10 to 40 and stretch the height
        // from 20 to 50.
        owner.resize(250, 130);
        layout.apply();
        EXPECT_EQ(control->geometry(), c.after) << "flags " << c.flags;
    }
}

TEST(AnchorLayout, ShrinkingBelowTheAttachedSizeMovesNothing) {
    QWidget owner;
    owner.resize(200, 100);
    QWidget* control = new QWidget(&owner);
    control->setGeometry(10, 10, 50, 20);
    CAnchorLayout layout;
    layout.attach(&owner);
    layout.add(control, 3 + 12);
    owner.resize(180, 90);
    layout.apply();
    EXPECT_EQ(control->geometry(), QRect(10, 10, 50, 20));
    owner.resize(200, 100);
    layout.apply();
    EXPECT_EQ(control->geometry(), QRect(10, 10, 50, 20));
    // Growing from below the attached size counts only the part above it.
    owner.resize(150, 80);
    layout.apply();
    // Measured from 200 x 100, the growth is 10 and 5, not the 60 and 25 since the last apply;
    // with all four bits set it goes into both position and size.
    owner.resize(210, 105);
    layout.apply();
    EXPECT_EQ(control->geometry(), QRect(20, 15, 60, 25));
}

TEST(AnchorLayout, RegistersOnlyExistingControlsOfAnOwner) {
    QWidget owner;
    QWidget* edit = new QWidget(&owner);
    edit->setObjectName("1009");
    CAnchorLayout noOwner;
    EXPECT_FALSE(noOwner.add(edit, 4));
    EXPECT_FALSE(noOwner.addById("1009", 4));
    noOwner.apply(); // no owner: nothing happens
    CAnchorLayout layout(&owner);
    layout.attach(&owner);
    EXPECT_FALSE(layout.add(nullptr, 4));
    EXPECT_FALSE(layout.addById("4711", 4));
    EXPECT_TRUE(layout.addById("1009", 4));
    // Refused calls leave no entry behind, so only the successful addById counts.
    EXPECT_EQ(layout.anchorCount(), 1);
}

} // namespace
} // namespace tavrin
