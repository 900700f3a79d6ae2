// The gig timer on a real state map with a hand-driven clock: counting a duration down, counting
// down to a time of day on a 24-hour clock, the overtime after the end, the flashing, the
// normalising of a typed time, and the reset.
#include "didiro/core/GigTimerControl.h"
#include "statemap/base/GarbageCollection.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

namespace {

class GigTimerTest : public ::testing::Test
{
protected:
    GigTimerTest()
        : factory(new BrellixTranslatorFactory), map(new BrellixStateMap(factory.get())),
          didiro(zul::make_ref<RefcountedStateNode>(nullptr, "Didiro", map.get()))
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // a 24-hour clock
        now = QDateTime(QDate(2026, 6, 5), QTime(21, 10, 0)).toMSecsSinceEpoch();
        timer = zul::make_ref<GigTimerControl>(didiro.get(), map.get(), [this]() { return now; });
    }
    ~GigTimerTest() override
    {
        QLocale::setDefault(QLocale::c());
        // The control goes here, on this thread, before its parent node: left to the garbage
        // collector, a Qt object would be deleted later, after the node.
        zul::refptr<zul::Irefcounted> last(timer.get());
        timer.reset();
        zul::GarbageCollection::destroyObject(last, true);
    }

    zul::refptr<Property> property(const char* name)
    {
        return zul::refptr<Property>(map->getProperty(std::string("/Didiro/GigTimer/") + name));
    }
    QString text() { return property("TimeValue")->translatorAs<StringTranslator>()->string(); }
    void type(const char* value)
    {
        property("TimeValue")
            ->translatorAs<StringTranslator>()
            ->setString(QString::fromUtf8(value));
    }
    bool isOn(const char* name)
    {
        return property(name)->translatorAs<TwoStateTranslator>()->state();
    }
    void trigger(const char* name)
    {
        property(name)->translatorAs<TwoStateTranslator>()->setState(true);
        EXPECT_FALSE(isOn(name)) << name << " goes back to Idle";
    }
    void tick(int64_t ms)
    {
        now += ms;
        timer->timeUpdate();
    }

    zul::refptr<TranslatorFactory> factory;
    zul::refptr<StateMap> map;
    zul::refptr<RefcountedStateNode> didiro;
    int64_t now = 0;
    zul::refptr<GigTimerControl> timer;
};

} // namespace

TEST_F(GigTimerTest, TypedTimesAreWrittenOutAndDurationsCountDownIntoOvertime)
{
    EXPECT_EQ(text(), QStringLiteral("00:00:00"));
    const std::pair<const char*, const char*> typed[] = {
        {"5:7", "05:07:00"}, {" 1 : 30 ", "01:30:00"}, {"x:3", "00:03:00"}, {"5", "5"}};
    for (const auto& t : typed) {
        type(t.first);
        EXPECT_EQ(text(), QString::fromUtf8(t.second)) << t.first;
    }

    type("0:0");
    trigger("StartTimer");
    EXPECT_FALSE(isOn("IsCounting"));
    EXPECT_FALSE(timer->isTimerRunning());

    type("01:30");
    trigger("StartTimer");
    EXPECT_TRUE(isOn("IsCounting"));
    EXPECT_TRUE(timer->isTimerRunning());
    tick(1000);
    EXPECT_EQ(text(), QStringLiteral("01:29:59"));
    EXPECT_FALSE(isOn("IsFlashing"));
    tick(90 * 60 * 1000 - 2000); // one second before the end
    EXPECT_EQ(text(), QStringLiteral("00:00:01"));
    EXPECT_TRUE(isOn("IsFlashing"));
    tick(6000);
    EXPECT_EQ(text(), QStringLiteral("00:00:05")) << "after the end the display counts up";
    EXPECT_TRUE(isOn("IsFlashing"));

    // Editing holds the display.
    property("IsEditing")->translatorAs<TwoStateTranslator>()->setState(true);
    tick(3000);
    EXPECT_EQ(text(), QStringLiteral("00:00:05"));
    property("IsEditing")->translatorAs<TwoStateTranslator>()->setState(false);

    trigger("ResetTimer");
    EXPECT_FALSE(isOn("IsCounting"));
    EXPECT_FALSE(isOn("IsFlashing"));
    EXPECT_FALSE(timer->isTimerRunning());
    EXPECT_EQ(text(), QStringLiteral("00:00:00"));

    // A reset while idle stops the timer and leaves the text and the trigger as they are.
    type("02:00");
    property("ResetTimer")->translatorAs<TwoStateTranslator>()->setState(true);
    EXPECT_TRUE(isOn("ResetTimer"));
    EXPECT_EQ(text(), QStringLiteral("02:00:00"));
}

TEST_F(GigTimerTest, EndTimerCountsDownToATimeOfDay)
{
    // At 21:10: 22:00 is 50 minutes away, 20:00 is tomorrow, 21:10 itself is now.
    const std::pair<const char*, int64_t> cases[] = {
        {"22:00", 50}, {"20:00", 22 * 60 + 50}, {"23:45", 2 * 60 + 35}, {"0:15", 3 * 60 + 5}};
    for (const auto& c : cases) {
        type(c.first);
        trigger("EndTimer");
        EXPECT_TRUE(isOn("IsCounting")) << c.first;
        EXPECT_EQ(timer->endTime() - now, c.second * 60 * 1000) << c.first;
        trigger("ResetTimer");
    }
    type("22:00");
    trigger("EndTimer");
    EXPECT_EQ(text(), QStringLiteral("00:50:00")) << "shown at once";
    tick(50 * 60 * 1000);
    EXPECT_EQ(text(), QStringLiteral("00:00:00"));
    EXPECT_TRUE(isOn("IsFlashing"));
}
