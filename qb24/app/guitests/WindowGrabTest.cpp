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
    if (!runOnDisplay("WindowGrabTest.DefaultSkinRendersSomething"))
        return;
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
