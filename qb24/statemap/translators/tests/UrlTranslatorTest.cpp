#include "NumericTranslatorsFixture.h"

#include <QtCore/QJsonObject>

namespace trnum {
namespace {

using UrlTranslatorTest = NumericTranslatorsTest;

TEST_F(UrlTranslatorTest, DefaultState)
{
    auto t = create<UrlTranslator>("/U", m_factory->createDefaultState(UrlTranslator::TypeCode));
    EXPECT_EQ(t->property("string").toString(), QString());
    EXPECT_TRUE(t->property("editable").toBool());
    EXPECT_FALSE(t->property("isLocalFile").toBool());
    EXPECT_TRUE(t->url().isEmpty());
    EXPECT_STREQ(t->valueType(), "DiscreteValue");
}

TEST_F(UrlTranslatorTest, SetUrlKeepsTheFlags)
{
    auto t = create<UrlTranslator>("/U", State::makeUrl(QUrl(), true, false));
    const QUrl track(QStringLiteral("file:///media/usb/track.mp3"));
    t->setProperty("url", track);
    EXPECT_TRUE(t->isLocalFile());
    EXPECT_EQ(t->toString(), QStringLiteral("file:///media/usb/track.mp3"));
    const State s = stateOf("/U");
    const QByteArray text("file:///media/usb/track.mp3");
    ASSERT_EQ(s.size(), text.size() + 2);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(s.data()), text.size()), text);
    EXPECT_EQ(s.read<uint8_t>(text.size()), 1);     // resend flag kept
    EXPECT_EQ(s.read<uint8_t>(text.size() + 1), 0); // editable flag kept

    t->setEditable(true);
    EXPECT_TRUE(t->editable());
    EXPECT_EQ(t->url(), track);
}

TEST_F(UrlTranslatorTest, ResendFlagDecidesWhetherAnEqualUrlNotifies)
{
    const QUrl url(QStringLiteral("https://example.org/a"));
    for (bool resend : {true, false}) {
        SCOPED_TRACE(resend);
        const std::string path = resend ? "/Resend" : "/Once";
        auto t = create<UrlTranslator>(path, State::makeUrl(url, resend, true));
        SignalCounter spy(t.get(), &UrlTranslator::urlChanged);
        t->setUrl(url);
        EXPECT_EQ(spy.count(), resend ? 1 : 0);
        t->setUrl(QUrl(QStringLiteral("https://example.org/b")));
        EXPECT_EQ(spy.count(), resend ? 2 : 1);
    }
}

TEST_F(UrlTranslatorTest, Json)
{
    auto t = create<UrlTranslator>("/U", State::makeUrl(QUrl(QStringLiteral("file:///a b.wav"))));
    QJsonObject json;
    t->toJson(json, t->getState());
    const QString saved = json.value(QStringLiteral("url")).toString();
    EXPECT_EQ(saved, QStringLiteral("file:///a b.wav"));

    auto other = create<UrlTranslator>("/V", State::makeUrl(QUrl()));
    other->fromJson(json);
    EXPECT_EQ(other->url(), t->url());
    EXPECT_TRUE(stateOf("/U").sameContent(stateOf("/V")));

    // An object without "url" sets the empty URL.
    auto counter = countNotifications("/V");
    other->fromJson(QJsonObject());
    EXPECT_TRUE(other->url().isEmpty());
    EXPECT_EQ(counter->count, 1);
    other->fromJson(QJsonObject()); // already empty: nothing
    EXPECT_EQ(counter->count, 1);
}

TEST_F(UrlTranslatorTest, ForeignStateReadsEmptyAndWritesNothing)
{
    zul::refptr<UrlTranslator> t(new UrlTranslator(nullptr));
    t->replaceState(State::makeDouble(2.0));
    LogCapture log;
    EXPECT_TRUE(t->url().isEmpty());
    EXPECT_FALSE(t->editable());
    t->setEditable(true);
    EXPECT_EQ(t->getState().type(), DoubleTranslator::TypeCode);
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("Url: Wrong Type")), 3);
}

} // namespace
} // namespace trnum
