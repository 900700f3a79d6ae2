#include "app/StreamingImageProvider.h"

#include "app/AppPaths.h"
#include "app/ApplicationProperties.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QQuickImageResponse>
#include <QTimer>

namespace {

// A response that has nothing to deliver: finished as soon as the event loop runs.
class EmptyImageResponse : public QQuickImageResponse
{
public:
    EmptyImageResponse()
    {
        QTimer::singleShot(0, this, [this] { emit finished(); });
    }
    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(QImage());
    }
};

} // namespace

StreamingImageProvider::StreamingImageProvider() = default;

StreamingImageProvider::~StreamingImageProvider()
{
    m_pool.waitForDone();
}

QQuickImageResponse* StreamingImageProvider::requestImageResponse(const QString&, const QSize&)
{
    return new EmptyImageResponse;
}

QString StreamingImageProvider::imagesPath()
{
    const QString userData =
        appDataUserPath(appUserFileFolder(), QCoreApplication::organizationName());
    return QDir(userData).filePath(QStringLiteral("Streaming/images"));
}
