#include "app/BrellixImageProvider.h"

#include <QImage>

BrellixImageProvider::BrellixImageProvider(std::shared_ptr<librarian::Librarian> library)
    : QQuickImageProvider(QQuickImageProvider::Texture,
                          QQmlImageProviderBase::ForceAsynchronousImageLoading),
      m_library(std::move(library))
{}

BrellixImageProvider::~BrellixImageProvider() = default;

QQuickTextureFactory* BrellixImageProvider::requestTexture(const QString&, QSize* size,
                                                           const QSize&)
{
    if (size)
        *size = QSize();
    return QQuickTextureFactory::textureFactoryForImage(QImage());
}
