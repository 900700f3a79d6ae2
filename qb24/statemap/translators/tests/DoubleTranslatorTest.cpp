#include "NumericTranslatorsFixture.h"

#include <QtCore/QJsonObject>

#include <limits>

namespace trnum {
namespace {

using DoubleTranslatorTest = NumericTranslatorsTest;

TEST_F(DoubleTranslatorTest, UnnormalizedCutsTowardZero)
{
    const struct
    {
        double value;
        int expected;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {0.0, 0},
        {1e12, std::numeric_limits<int>::max()},
        {-1e12, std::numeric_limits<int>::min()},
    };
    auto t = create<DoubleTranslator>("/D", State::makeDouble());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        t->setValue(c.value);
        EXPECT_EQ(t->property("unnormalized").toInt(), c.expected);
        EXPECT_DOUBLE_EQ(t->property("value").toDouble(), c.value);
    }
    t->setProperty("unnormalized", 7);
    EXPECT_DOUBLE_EQ(t->value(), 7.0);
}

TEST_F(DoubleTranslatorTest, EveryWriteNotifiesButJsonSendsOnlyChanges)
{
    auto t = create<DoubleTranslator>("/D", State::makeDouble(1.5));
    SignalCounter spy(t.get(), &DoubleTranslator::valueChanged);
    t->setValue(1.5); // equal, still a new state
    EXPECT_EQ(spy.count(), 1);

    QJsonObject json;
    t->toJson(json, t->getState());
    EXPECT_DOUBLE_EQ(json.value(QStringLiteral("value")).toDouble(), 1.5);
    t->fromJson(json); // the current value: nothing is sent
    EXPECT_EQ(spy.count(), 1);

    auto other = create<DoubleTranslator>("/E", State::makeDouble());
    other->fromJson(json);
    EXPECT_DOUBLE_EQ(other->value(), 1.5);

    // Requests leave a Double state unchanged.
    startLog();
    m_map->request("/D", State::createColor(QColor(1, 2, 3)));
    EXPECT_DOUBLE_EQ(t->value(), 1.5);
}

TEST_F(DoubleTranslatorTest, ForeignStateReadsZeroAndSetsNothing)
{
    zul::refptr<DoubleTranslator> t(new DoubleTranslator(nullptr));
    t->replaceState(State::makeInteger(0, 10));
    LogCapture log;
    EXPECT_DOUBLE_EQ(t->value(), 0.0);
    QJsonObject json;
    t->toJson(json, t->getState());
    EXPECT_DOUBLE_EQ(json.value(QStringLiteral("value")).toDouble(-1), 0.0);
    EXPECT_GE(log.count(QtDebugMsg, QStringLiteral("Double: Wrong Type")), 2);
}

} // namespace
} // namespace trnum
