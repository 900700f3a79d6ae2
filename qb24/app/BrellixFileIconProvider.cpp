#include "app/BrellixFileIconProvider.h"

#include <QImage>

BrellixFileIconProvider::BrellixFileIconProvider()
    : QQuickImageProvider(QQuickImageProvider::Texture,
                          QQmlImageProviderBase::ForceAsynchronousImageLoading)
{}

BrellixFileIconProvider::~BrellixFileIconProvider() = default;

QQuickTextureFactory* BrellixFileIconProvider::requestTexture(const QString&, QSize* size,
                                                              const QSize&)
{
    if (size)
        *size = QSize();
    return QQuickTextureFactory::textureFactoryForImage(QImage());
}
