#include "GuiFixture.h"

#include "tables/ShellConstants.h"

#include <QQmlEngine>
#include <QQmlError>
#include <QTest>

using namespace guitest;

namespace {

const QByteArray kGoodSkin =
    "import QtQuick 2.0\nRectangle { width: 1280; height: 800; color: \"black\" }\n";
const QByteArray kBrokenSkin =
    "import QtQuick 2.0\nRectangle { width: 1280; height: 800; nonsense: }\n";

// Skins in a folder of their own, chosen through the environment and the configuration.
class ErrorPageTest : public GuiFixture
{
protected:
    void useSkin(const QByteArray& qml)
    {
        ASSERT_TRUE(dir.writeFile(QStringLiteral("skins/Test/main.qml"), qml));
        qputenv("BRELLIX_GUI_SKINS_DIRECTORY", dir.filePath(QStringLiteral("skins")).toUtf8());
        setString("/Configuration/Skin", QStringLiteral("Test"));
    }
    void TearDown() override
    {
        GuiFixture::TearDown();
        qunsetenv("BRELLIX_GUI_SKINS_DIRECTORY");
    }
    bool showsErrorPage() { return gui->source() == tables::qmlErrorView() && gui->rootObject(); }
    void start(const QStringList& options, const QByteArray& skin)
    {
        setOptions(options);
        useSkin(skin);
        buildDidiro();
        createGui();
        gui->loadBrellixUI();
    }
    static QQmlError message(const QString& text, QtMsgType type)
    {
        QQmlError error;
        error.setDescription(text);
        error.setMessageType(type);
        return error;
    }
};

TEST_F(ErrorPageTest, BrokenSkinShowsTheErrorPageWithTheErrorText)
{
    start({QStringLiteral("-aaa")}, kBrokenSkin);
    ASSERT_TRUE(processUntil([this] { return showsErrorPage(); }));
    EXPECT_TRUE(gui->qmlErrorString().contains(QLatin1String("main.qml")));
    const QString shown = textOf("errorText");
    EXPECT_EQ(shown, gui->qmlErrorString());
    EXPECT_TRUE(shown.contains(QLatin1String("nonsense")) ||
                shown.contains(QLatin1String("Syntax")))
        << shown.toStdString();
    EXPECT_NE(item("reloadButton"), nullptr);
    // The error page: 1280 x 800 on a dark background.
    EXPECT_EQ(gui->rootObject()->width(), 1280);
    EXPECT_EQ(gui->rootObject()->property("color").value<QColor>(),
              QColor(QStringLiteral("#282828")));
}

TEST_F(ErrorPageTest, ReloadButtonLoadsTheMendedSkin)
{
    start({QStringLiteral("-aaa")}, kBrokenSkin);
    ASSERT_TRUE(processUntil([this] { return showsErrorPage(); }));
    useSkin(kGoodSkin);
    QQuickItem* button = item("reloadButton");
    ASSERT_NE(button, nullptr);
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(gui.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    ASSERT_TRUE(processUntil([this] {
        return gui->source().fileName() == QLatin1String("main.qml") && gui->rootObject();
    }));
    EXPECT_TRUE(gui->qmlErrorString().isEmpty());
}

TEST_F(ErrorPageTest, LoadingErrorOutsideAccessAllAreasKeepsTheSkin)
{
    start({}, kBrokenSkin);
    QCoreApplication::processEvents();
    EXPECT_NE(gui->source(), tables::qmlErrorView());
    EXPECT_TRUE(gui->qmlErrorString().isEmpty());
}

// Messages reported by the engine while the UI runs.
struct MessageCase
{
    const char* name;
    bool accessAllAreas;
    QtMsgType type;
    const char* text;
    bool errorPage;
    const char* collectedWarning; // expected text of "/GUI/QmlWarnings"
};

void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.name;
}

class EngineMessageTest : public ErrorPageTest, public ::testing::WithParamInterface<MessageCase>
{
};

TEST_P(EngineMessageTest, DecidesBetweenErrorPageAndWarnings)
{
    const MessageCase& c = GetParam();
    start(c.accessAllAreas ? QStringList{QStringLiteral("-aaa")} : QStringList{}, kGoodSkin);
    ASSERT_TRUE(processUntil([this] { return gui->rootObject() != nullptr; }));
    emit gui->engine()->warnings({message(QString::fromLatin1(c.text), c.type)});
    if (c.errorPage) {
        ASSERT_TRUE(processUntil([this] { return showsErrorPage(); }));
        EXPECT_TRUE(textOf("errorText").contains(QLatin1String(c.text)));
    } else {
        QCoreApplication::processEvents();
        EXPECT_NE(gui->source(), tables::qmlErrorView());
        const QString warnings = translator<StringTranslator>("/GUI/QmlWarnings")->string();
        EXPECT_TRUE(QString::fromLatin1(c.collectedWarning).isEmpty()
                        ? warnings.isEmpty()
                        : warnings.contains(QLatin1String(c.collectedWarning)))
            << warnings.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Messages, EngineMessageTest,
    ::testing::Values(MessageCase{"CriticalShowsErrorPage", false, QtCriticalMsg,
                                  "binding loop exploded", true, ""},
                      MessageCase{"CriticalShowsErrorPageInAaa", true, QtCriticalMsg,
                                  "binding loop exploded", true, ""},
                      MessageCase{"WarningCollectedInAaa", true, QtWarningMsg,
                                  "TypeError: x is undefined", false, "TypeError: x is undefined"},
                      MessageCase{"WarningNotCollectedOutsideAaa", false, QtWarningMsg,
                                  "TypeError: x", false, ""},
                      MessageCase{"UnsupportedImageNeverCollected", true, QtWarningMsg,
                                  "Unsupported image format", false, ""},
                      MessageCase{"FilteredEvenWhenCritical", false, QtCriticalMsg,
                                  "Image: Network access is disabled", false, ""}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

} // namespace
