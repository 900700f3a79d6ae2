// Renders the main window with the default skin and checks the picture is not blank. Rendering
// needs OpenGL, which only a display gives (Xvfb in the test run): with a display the test runs
// itself again on the "xcb" platform; without one it is skipped.
#include "GuiFixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>

#include <set>

#include <QSGRendererInterface>

using namespace guitest;

namespace {

class WindowGrabTest : public GuiFixture
{
};

// Number of different colours in a grid of sample points.
int distinctColours(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 8) {
        for (int x = 0; x < image.width(); x += 8)
            colours.insert(image.pixel(x, y));
    }
    return static_cast<int>(colours.size());
}

TEST_F(WindowGrabTest, DefaultSkinRendersSomething)
{
    const bool onDisplay = QGuiApplication::platformName() == QLatin1String("xcb");
    if (!onDisplay) {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no display";
        // Again, as a child process on the display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The OpenGL driver is unloaded at exit, so its own allocations cannot be told apart
        // from ours in a leak report: the child checks memory errors but not leaks.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan.isEmpty()
                                                       ? QStringLiteral("detect_leaks=0")
                                                       : asan + QStringLiteral(":detect_leaks=0"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=WindowGrabTest.DefaultSkinRendersSomething")});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }
    // The test main asks for the software renderer; on the display the real (OpenGL) one is used.
    // Nothing has created the scene graph yet in this process, so this still applies.
    qunsetenv("QT_QUICK_BACKEND");
    buildDidiro();
    createGui();
    loadUi();
    setString("/Didiro/Deck1/Track/SongName", QStringLiteral("Night Drive"));
    ASSERT_TRUE(processUntil([this] { return gui->isExposed(); }));
    EXPECT_EQ(gui->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
    const QImage picture = gui->grabWindow();
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 1280);
    // Background, panels, texts and buttons: many colours, not one.
    EXPECT_GT(distinctColours(picture), 4);
}

} // namespace
