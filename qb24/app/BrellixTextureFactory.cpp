#include "app/BrellixTextureFactory.h"

#include <QQuickWindow>

BrellixTextureFactory::BrellixTextureFactory(const QImage& image, const QSize& requestedSize)
    : m_image(image), m_requestedWidth(requestedSize.width()),
      m_requestedHeight(requestedSize.height())
{}

BrellixTextureFactory::~BrellixTextureFactory() = default;

QSGTexture* BrellixTextureFactory::createTexture(QQuickWindow* window) const
{
    if (!window)
        return nullptr;
    if (hasRequestedSize())
        return window->createTextureFromImage(
            m_image.scaled(QSize(m_requestedWidth, m_requestedHeight), Qt::KeepAspectRatio,
                           Qt::SmoothTransformation));
    return window->createTextureFromImage(m_image);
}

QSize BrellixTextureFactory::textureSize() const
{
    return hasRequestedSize() ? QSize(m_requestedWidth, m_requestedHeight) : m_image.size();
}

int BrellixTextureFactory::textureByteCount() const
{
    const QSize size = textureSize();
    return size.width() * size.height() * 3;
}

QImage BrellixTextureFactory::image() const
{
    return m_image;
}
