#include "app/BrellixFileIconProvider.h"

#include "app/BrellixTextureFactory.h"

#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMutexLocker>
#include <QPainter>

BrellixFileIconProvider::BrellixFileIconProvider()
    : QQuickImageProvider(QQuickImageProvider::Texture,
                          QQmlImageProviderBase::ForceAsynchronousImageLoading)
{}

BrellixFileIconProvider::~BrellixFileIconProvider() = default;

QQuickTextureFactory* BrellixFileIconProvider::requestTexture(const QString& id, QSize* size,
                                                              const QSize& requestedSize)
{
    QIcon icon;
    {
        QMutexLocker lock(&m_mutex);
        icon = m_icons.icon(QFileInfo(id));
    }
    if (icon.isNull())
        return nullptr;
    if (size)
        *size = QSize(kIconSide, kIconSide);
    const bool requested = requestedSize.width() >= 0 && requestedSize.height() >= 0;
    const QSize drawing = requested ? requestedSize : QSize(kIconSide, kIconSide);
    QImage image(drawing, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter painter(&image);
        icon.paint(&painter, image.rect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }
    return new BrellixTextureFactory(image, requestedSize);
}
