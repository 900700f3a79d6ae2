#include "TextTranslatorsFixture.h"

#include "testsupport/TempDir.h"

#include <QtCore/QDir>
#include <QtCore/QJsonObject>

namespace trtext {
namespace {

class StringTranslatorTest : public TextTranslatorsTest
{
protected:
    zul::refptr<StringTranslator> text(const State& initial = State::createEmptyString())
    {
        return create<StringTranslator>("/Test/Text", initial);
    }
};

TEST_F(StringTranslatorTest, SetStringBuildsThePayloadAndEmitsEachSignalOnceInOrder)
{
    auto t = text();
    SignalLog log;
    log.watch(t.get(), &StringTranslator::stringChanged, "string");
    log.watch(t.get(), &StringTranslator::editableChanged, "editable");
    log.watch(t.get(), &Translator::stateChanged, "state");

    t->setString(QStringLiteral("abc"));

    EXPECT_EQ(bytes(stateOf("/Test/Text")), QByteArray("abc\0\1", 5));
    EXPECT_EQ(log.names, (std::vector<std::string>{"string", "editable", "state"}));
    EXPECT_EQ(t->toString(), QStringLiteral("abc"));
    EXPECT_EQ(t->property("string").toString(), QStringLiteral("abc"));
}

TEST_F(StringTranslatorTest, SameTextIsSentAgainOnlyWithTheResendFlag)
{
    struct Case
    {
        bool resend;
        size_t announced;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        auto t = text(State::makeString("abc", c.resend));
        auto recorder = record("/Test/Text");
        t->setString(QStringLiteral("abc"));
        EXPECT_EQ(recorder->states.size(), c.announced) << "resend " << c.resend;
        // A different text keeps the resend flag.
        t->setString(QStringLiteral("xy"));
        EXPECT_EQ(bytes(stateOf("/Test/Text")), QByteArray("xy", 2) + char(c.resend) + char(1));
        m_map->getProperty("/Test/Text")->removeObserver(recorder.get());
    }
}

TEST_F(StringTranslatorTest, EditableFlagIsKeptByLaterTexts)
{
    auto t = text(State::makeString("abc"));
    t->setEditable(false);
    EXPECT_EQ(t->toString(), QStringLiteral("abc"));
    EXPECT_FALSE(t->editable());
    t->setString(QStringLiteral("de"));
    EXPECT_EQ(bytes(stateOf("/Test/Text")), QByteArray("de\0\0", 4));

    // Sent even when the flag does not change.
    auto recorder = record("/Test/Text");
    t->setEditable(false);
    EXPECT_EQ(recorder->states.size(), 1u);
}

TEST_F(StringTranslatorTest, TextStopsAtAZeroByteWhileJsonKeepsAllBytes)
{
    auto t = text(State::makeStringFromBytes("a\0b", 3, false));
    EXPECT_EQ(t->toString(), QStringLiteral("a"));
    QJsonObject json;
    t->toJson(json, t->getState());
    EXPECT_EQ(json.value("string").toString(), QString::fromUtf8("a\0b", 3));
}

TEST_F(StringTranslatorTest, JsonForms)
{
    struct Case
    {
        const char* name;
        State state;
        QString expected;
    };
    const Case cases[] = {
        {"empty text", State::createEmptyString(), QString()},
        {"text", State::makeString("abc", true), QStringLiteral("abc")},
        {"another kind", State::makeInteger(0, 10), QString()},
        {"flags only, no room", raw(8, QByteArray("\0", 1)), QString()},
    };
    auto t = text();
    for (const Case& c : cases) {
        QJsonObject json;
        t->toJson(json, c.state);
        ASSERT_TRUE(json.value("string").isString()) << c.name;
        EXPECT_EQ(json.value("string").toString(), c.expected) << c.name;
    }
}

TEST_F(StringTranslatorTest, FromJsonSendsOnlyADifferentText)
{
    auto t = text();
    auto recorder = record("/Test/Text");
    t->fromJson(QJsonObject());
    EXPECT_TRUE(recorder->states.empty());

    t->fromJson(QJsonObject{{"string", "hello"}});
    ASSERT_EQ(recorder->states.size(), 1u);
    EXPECT_EQ(t->toString(), QStringLiteral("hello"));

    t->fromJson(QJsonObject{{"string", "hello"}});
    EXPECT_EQ(recorder->states.size(), 1u);

    // Round trip through the JSON form.
    QJsonObject json;
    t->toJson(json, t->getState());
    auto other = create<StringTranslator>("/Test/Other", State::createEmptyString());
    other->fromJson(json);
    EXPECT_EQ(other->toString(), QStringLiteral("hello"));
}

TEST_F(StringTranslatorTest, FileSystemTests)
{
    qbtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(dir.writeFile("file.txt", "x"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));

    struct Case
    {
        QString text;
        bool path;
        bool file;
    };
    const Case cases[] = {
        {dir.path(), true, true},
        {dir.path() + "/", true, true},
        {dir.path() + "//sub", true, true},
        {dir.path() + "/sub/../sub/", true, true},
        {dir.filePath("file.txt"), false, true},
        {dir.filePath("missing"), false, false},
        {QString(), false, false},
    };
    auto t = text();
    for (const Case& c : cases) {
        t->setString(c.text);
        EXPECT_EQ(t->isExistingPath(), c.path) << c.text.toStdString();
        EXPECT_EQ(t->isExistingFile(), c.file) << c.text.toStdString();
        EXPECT_EQ(t->property("isExistingPath").toBool(), c.path) << c.text.toStdString();
    }
}

TEST_F(StringTranslatorTest, TranslatedStringWithoutCatalogueIsTheLabel)
{
    auto t = text(State::makeString("Anything"));
    EXPECT_EQ(t->translatedString(), QStringLiteral("StateTranslator"));
    EXPECT_STREQ(t->valueType(), "DiscreteValue");
}

TEST_F(StringTranslatorTest, AnotherKindReadsNeutralAndSendsNothing)
{
    auto t = text(State::makeString("abc"));
    t->replaceState(State::makeInteger(0, 5));
    auto recorder = record("/Test/Text");
    MessageCatcher messages;

    EXPECT_EQ(t->toString(), QString());
    EXPECT_FALSE(t->editable());
    t->setString(QStringLiteral("new"));
    t->setEditable(true);

    EXPECT_TRUE(recorder->states.empty());
    EXPECT_TRUE(messages.contains(QtDebugMsg, "String: Wrong Type"));
}

TEST_F(StringTranslatorTest, NullCTextIsEmpty)
{
    auto t = text(State::makeString("abc"));
    t->setString(static_cast<const char*>(nullptr));
    EXPECT_EQ(bytes(stateOf("/Test/Text")), QByteArray("\0\1", 2));
    t->setString("\xC3\x84rger");
    EXPECT_EQ(t->toString(), QString::fromUtf8("\xC3\x84rger"));
}

} // namespace
} // namespace trtext
