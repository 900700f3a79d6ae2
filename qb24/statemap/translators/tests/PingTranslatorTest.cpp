#include "NumericTranslatorsFixture.h"

#include <QtCore/QJsonObject>

namespace trnum {
namespace {

using PingTranslatorTest = NumericTranslatorsTest;

TEST_F(PingTranslatorTest, PingSetsBothCounters)
{
    auto t = create<PingTranslator>("/Ping", PingTranslator::makeState());
    SignalCounter spy(t.get(), &PingTranslator::timeChanged);
    startLog();
    ASSERT_TRUE(QMetaObject::invokeMethod(t.get(), "ping"));
    const auto requests = m_log.requests("/Ping");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].type, PingTranslator::PingRequest);
    EXPECT_EQ(requests[0].at<int32_t>(0), -1);
    EXPECT_EQ(t->property("toTime").toInt(), 0);
    EXPECT_EQ(t->property("fromTime").toInt(), 1);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(t->toString(), QString());
}

TEST_F(PingTranslatorTest, RequestsAndNegativeFromTime)
{
    auto t = create<PingTranslator>("/Ping", PingTranslator::makeState(5, 6));
    m_map->request("/Ping", State::makeDouble(1.0)); // another request: nothing changes
    EXPECT_EQ(t->toTime(), 5);
    EXPECT_EQ(t->fromTime(), 6);

    m_map->request("/Ping", [] {
        uint8_t* p = nullptr;
        State r(PingTranslator::PingRequest, 4, p);
        const int32_t v = 41;
        std::memcpy(p, &v, 4);
        return r;
    }());
    EXPECT_EQ(t->toTime(), ~41);
    EXPECT_EQ(t->fromTime(), 1);

    m_map->set("/Ping", PingTranslator::makeState(0, -3));
    EXPECT_EQ(t->fromTime(), -4);
}

TEST_F(PingTranslatorTest, SerialisingIsRefusedWithoutStopping)
{
    auto t = create<PingTranslator>("/Ping", PingTranslator::makeState(2, 3));
    LogCapture log;
    QJsonObject json;
    t->toJson(json, t->getState());
    EXPECT_TRUE(json.isEmpty());
    json[QStringLiteral("value")] = 1;
    t->fromJson(json);
    EXPECT_EQ(t->toTime(), 2);
    EXPECT_EQ(log.count(QtCriticalMsg,
                        QStringLiteral("PingTranslator::toJson()  was not implemented properly")),
              1);
    EXPECT_EQ(log.count(QtCriticalMsg,
                        QStringLiteral("PingTranslator::fromJson()  was not implemented properly")),
              1);
}

} // namespace
} // namespace trnum
