// File icons for the file browser: an existing folder gets a painted icon of the requested size
// (64 x 64 without one), always reported as 64 x 64.
#include "app/BrellixFileIconProvider.h"
#include "testsupport/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <set>

TEST(FileIconProvider, PaintsTheIconOfAFolderAtTheRequestedSize)
{
    const qbtest::TempDir dir;
    BrellixFileIconProvider provider;
    QSize size;
    std::unique_ptr<QQuickTextureFactory> factory(
        provider.requestTexture(dir.path(), &size, QSize(32, 32)));
    ASSERT_TRUE(factory);
    EXPECT_EQ(size, QSize(64, 64));
    EXPECT_EQ(factory->image().size(), QSize(32, 32));
    EXPECT_EQ(factory->textureSize(), QSize(32, 32));

    std::unique_ptr<QQuickTextureFactory> unsized(
        provider.requestTexture(dir.path(), &size, QSize(-1, -1)));
    ASSERT_TRUE(unsized);
    const QImage image = unsized->image();
    EXPECT_EQ(image.size(), QSize(64, 64));
    // Something was painted into the transparent picture.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 1u);
}
