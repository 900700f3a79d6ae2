// Byte array, 64-bit integer array and buffer translators.
#include "TextTranslatorsFixture.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <limits>

namespace trtext {
namespace {

class RawDataTranslatorsTest : public TextTranslatorsTest
{
};

TEST_F(RawDataTranslatorsTest, ByteArrayValuesAndTheirJson)
{
    struct Case
    {
        QByteArray bytes;
        QString base64;
    };
    const Case cases[] = {
        {QByteArray("\x01\x02\x03", 3), "AQID"},
        {QByteArray(), ""},
        {QByteArray("\0\xff", 2), "AP8="},
    };
    auto t =
        create<ByteArrayTranslator>("/Test/Bytes", ByteArrayTranslator::makeState(QByteArray("x")));
    auto other =
        create<ByteArrayTranslator>("/Test/Copy", ByteArrayTranslator::makeState(QByteArray()));
    for (const Case& c : cases) {
        SignalLog log;
        log.watch(t.get(), &ByteArrayTranslator::valueChanged, "value");
        t->setProperty("bytearray", c.bytes);
        EXPECT_EQ(log.count("value"), 1);
        EXPECT_EQ(t->bytearray(), c.bytes);
        EXPECT_EQ(t->property("size").toULongLong(), qulonglong(c.bytes.size()));
        EXPECT_EQ(stateOf("/Test/Bytes").hasPayload(), !c.bytes.isEmpty());

        QJsonObject json;
        t->toJson(json, t->getState());
        EXPECT_EQ(json.value("state").toString(), c.base64);
        other->fromJson(json);
        EXPECT_EQ(other->bytearray(), c.bytes);
    }

    // Set again even when unchanged.
    auto recorder = record("/Test/Bytes");
    t->setBytearray(t->bytearray());
    EXPECT_EQ(recorder->states.size(), 1u);

    // Invalid characters are skipped by the decoder.
    other->fromJson(QJsonObject{{"state", "A*QID"}});
    EXPECT_EQ(other->bytearray(), QByteArray("\x01\x02\x03", 3));
    other->fromJson(QJsonObject());
    EXPECT_TRUE(other->bytearray().isEmpty());
}

TEST_F(RawDataTranslatorsTest, Int64ArrayValuesAndTheirJson)
{
    auto t = create<Int64ArrayTranslator>("/Test/Ids", Int64ArrayTranslator::makeState({}));
    SignalLog log;
    log.watch(t.get(), &Int64ArrayTranslator::arrayChanged, "array");
    t->setArray({1, -1});
    EXPECT_EQ(log.count("array"), 1);
    EXPECT_EQ(bytes(stateOf("/Test/Ids")),
              QByteArray("\x01\0\0\0\0\0\0\0", 8) + QByteArray(8, '\xff'));
    QJsonObject json;
    t->toJson(json, t->getState());
    EXPECT_EQ(json, QJsonObject({{"data", QJsonArray{1, -1}}}));

    struct Case
    {
        QJsonArray data;
        QVector<int64_t> values;
    };
    const Case cases[] = {
        {{2.9, -2.9}, {2, -2}},
        {{9007199254740992.0}, {int64_t(1) << 53}},
        {{1e300, -1e300},
         {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()}},
        {{"text", true}, {0, 0}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        t->fromJson(QJsonObject{{"data", c.data}});
        EXPECT_EQ(t->array(), c.values);
    }
    // A remainder of size mod 8 bytes is ignored.
    t->replaceState(raw(Int64ArrayTranslator::StateType, QByteArray("\x05\0\0\0\0\0\0\0\x09", 9)));
    EXPECT_EQ(t->array(), QVector<int64_t>{5});
    EXPECT_EQ(t->property("array").value<QVector<int64_t>>(), QVector<int64_t>{5});
}

TEST_F(RawDataTranslatorsTest, BufferSubType)
{
    struct Case
    {
        QByteArray payload;
        int subType;
    };
    const Case cases[] = {
        {QByteArray("\x05\0\0\0rest", 8), 5},
        {QByteArray("\x05\0\0", 3), 0},
        {QByteArray(), 0},
    };
    for (const Case& c : cases) {
        auto t =
            create<BufferTranslator>("/Test/Buffer", raw(BufferTranslator::StateType, c.payload));
        EXPECT_EQ(t->subType(), c.subType);
        EXPECT_EQ(t->property("subType").toInt(), c.subType);
    }
    auto t = create<BufferTranslator>("/Test/Buffer",
                                      raw(BufferTranslator::StateType, QByteArray(4, '\0')));
    EXPECT_STREQ(t->valueType(), "DiscreteValue");
    MessageCatcher messages;
    QJsonObject json;
    t->toJson(json, t->getState());
    t->fromJson(json);
    EXPECT_TRUE(json.isEmpty());
    EXPECT_TRUE(messages.contains(QtCriticalMsg,
                                  "BufferTranslator::toJson()  was not implemented properly"));
    EXPECT_TRUE(messages.contains(QtCriticalMsg,
                                  "BufferTranslator::fromJson()  was not implemented properly"));
}

TEST_F(RawDataTranslatorsTest, AnotherKindStillConvertsButSendsNothing)
{
    auto bytesT =
        create<ByteArrayTranslator>("/Test/Bytes", ByteArrayTranslator::makeState(QByteArray("x")));
    auto ids = create<Int64ArrayTranslator>("/Test/Ids", Int64ArrayTranslator::makeState({7}));
    auto buffer = create<BufferTranslator>("/Test/Buffer",
                                           raw(BufferTranslator::StateType, QByteArray(4, '\0')));
    const State foreign = raw(10, QByteArray("\x02\0\0\0\0\0\0\0", 8));
    bytesT->replaceState(foreign);
    ids->replaceState(foreign);
    buffer->replaceState(foreign);
    auto r1 = record("/Test/Bytes");
    auto r2 = record("/Test/Ids");
    MessageCatcher messages;

    EXPECT_EQ(bytesT->bytearray().size(), 8);
    EXPECT_EQ(ids->array(), QVector<int64_t>{2});
    EXPECT_EQ(buffer->subType(), 2);
    bytesT->setBytearray("new");
    ids->setArray({1});
    EXPECT_TRUE(r1->states.empty());
    EXPECT_TRUE(r2->states.empty());
    for (const char* text :
         {"ByteArray: Wrong Type", "Int64Array: Wrong Type", "Buffer: Wrong Type"})
        EXPECT_TRUE(messages.contains(QtDebugMsg, text)) << text;
}

} // namespace
} // namespace trtext
