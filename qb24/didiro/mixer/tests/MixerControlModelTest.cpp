// The mixer panel's model: visibleChanged only on a change, and toggling always announcing.
#include "didiro/mixer/MixerControlModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(MixerControlModel, AnnouncesChangesOnlyAndTogglesAlwaysAnnounce)
{
    MixerControlModel model;
    QSignalSpy spy(&model, &MixerControlModel::visibleChanged);
    model.setVisible(false);
    EXPECT_EQ(spy.count(), 0);
    model.setVisible(true);
    model.setVisible(true);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    model.toggleVisible();
    model.toggleVisible();
    ASSERT_EQ(spy.count(), 3);
    EXPECT_FALSE(spy.at(1).at(0).toBool());
    EXPECT_TRUE(spy.at(2).at(0).toBool());
    // The Qt property writes through setVisible.
    EXPECT_TRUE(model.setProperty("visible", false));
    EXPECT_FALSE(model.visible());
    EXPECT_EQ(spy.count(), 4);
    EXPECT_STREQ(model.metaObject()->className(), "MixerControlModel");
}
