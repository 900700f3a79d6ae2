// BrellixTextureFactory: the answer of the "brellix" and "icon" image providers: one decoded image
// and the size the requesting item asked for, from which the scene graph makes a texture of that
// size on its render thread. Built on QML's loader thread, used on the render thread; never changed
// after construction.
#pragma once

#include <QImage>
#include <QQuickTextureFactory>
#include <QSize>

class BrellixTextureFactory : public QQuickTextureFactory
{
public:
    // requestedSize with a negative dimension: no size was requested.
    BrellixTextureFactory(const QImage& image, const QSize& requestedSize);
    ~BrellixTextureFactory() override;

    // The image scaled to the requested size (aspect ratio kept, smooth) when one was requested,
    // else the image as it is.
    QSGTexture* createTexture(QQuickWindow* window) const override;
    // The requested size when one was requested, else the image's size.
    QSize textureSize() const override;
    // Width x height x 3 of the texture size.
    int textureByteCount() const override;
    // The unscaled image.
    QImage image() const override;

private:
    bool hasRequestedSize() const { return m_requestedWidth >= 0 && m_requestedHeight >= 0; }

    QImage m_image;
    int m_requestedWidth;
    int m_requestedHeight;
};
