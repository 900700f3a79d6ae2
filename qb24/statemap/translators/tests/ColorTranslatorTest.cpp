#include "NumericTranslatorsFixture.h"

#include <QtCore/QJsonObject>

namespace trnum {
namespace {

class ColorTranslatorTest : public NumericTranslatorsTest
{
protected:
    zul::refptr<ColorTranslator> colour(const QColor& initial = QColor(0, 0, 255))
    {
        return create<ColorTranslator>("/C", State::createColor(initial));
    }
};

TEST_F(ColorTranslatorTest, TextsAreReadAsArgbOrByName)
{
    struct Case
    {
        const char* text;
        uint8_t bytes[4]; // alpha, red, green, blue
        const char* readBack;
    } cases[] = {
        {"#80ff0000", {0x80, 0xff, 0x00, 0x00}, "#80ff0000"},
        {"#FF00FF00", {0xff, 0x00, 0xff, 0x00}, "#ff00ff00"},
        {"#ff00ff00", {0xff, 0x00, 0xff, 0x00}, "#ff00ff00"},
        {"red", {0xff, 0xff, 0x00, 0x00}, "#ffff0000"},
        {"#00f", {0xff, 0x00, 0x00, 0xff}, "#ff0000ff"},
        {"#123456", {0xff, 0x12, 0x34, 0x56}, "#ff123456"},
    };
    auto t = colour();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        t->setProperty("string", QString::fromLatin1(c.text));
        const State s = stateOf("/C");
        ASSERT_EQ(s.size(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.read<uint8_t>(i), c.bytes[i]) << i;
        EXPECT_EQ(t->toString(), QLatin1String(c.readBack));
    }
    const QColor c = t->color();
    EXPECT_EQ(c.rgba(), qRgba(0x12, 0x34, 0x56, 0xff));
    t->setProperty("string", QStringLiteral("#80ff0000"));
    EXPECT_EQ(t->property("color").value<QColor>(), QColor(255, 0, 0, 128));
}

TEST_F(ColorTranslatorTest, UnreadableTextsLeaveTheColourAlone)
{
    for (const char* text : {"", "nonsense", "#80ff0000zz", "#12345g78"}) {
        SCOPED_TRACE(text);
        auto t = colour(QColor(1, 2, 3, 4));
        LogCapture log;
        startLog();
        t->setString(QString::fromLatin1(text));
        EXPECT_TRUE(m_log.requests("/C").empty());
        EXPECT_EQ(t->toString(), QStringLiteral("#04010203"));
        EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("Color: no colour in the text")), 1);
    }
}

TEST_F(ColorTranslatorTest, EqualColourIsStillSent)
{
    auto t = colour(QColor(10, 20, 30));
    SignalCounter spy(t.get(), &ColorTranslator::valueChanged);
    startLog();
    t->setColor(QColor(10, 20, 30));
    EXPECT_EQ(m_log.requests("/C").size(), 1u);
    EXPECT_EQ(m_log.requests("/C")[0].type, ColorTranslator::TypeCode);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(ColorTranslatorTest, OnlyCompleteColourRequestsApply)
{
    auto t = colour(QColor(10, 20, 30));
    m_map->request("/C", State::makeDouble(1.0));
    uint8_t* p = nullptr;
    State shortColour(ColorTranslator::TypeCode, 3, p);
    p[0] = p[1] = p[2] = 0;
    m_map->request("/C", shortColour);
    EXPECT_EQ(t->toString(), QStringLiteral("#ff0a141e"));
}

TEST_F(ColorTranslatorTest, Json)
{
    auto t = colour(QColor(0, 255, 0));
    QJsonObject json;
    t->toJson(json, t->getState());
    EXPECT_EQ(json.value(QStringLiteral("color")).toString(), QStringLiteral("#ff00ff00"));

    startLog();
    t->fromJson(json); // the current colour: nothing sent
    EXPECT_TRUE(m_log.requests("/C").empty());
    t->fromJson(QJsonObject()); // no entry: nothing sent
    EXPECT_TRUE(m_log.requests("/C").empty());

    auto other = create<ColorTranslator>("/D", State::createColor(QColor(1, 1, 1)));
    other->fromJson(json);
    EXPECT_TRUE(stateOf("/C").sameContent(stateOf("/D")));
}

} // namespace
} // namespace trnum
