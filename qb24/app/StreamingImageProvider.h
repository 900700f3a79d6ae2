// StreamingImageProvider: the QML image provider "streaming" (cover pictures of streaming
// services), asynchronous on a thread pool of its own. Until the streaming services are added
// every request finishes at once with an empty image. The streaming image folder is prepared by
// the main window.
#pragma once

#include <QQuickAsyncImageProvider>
#include <QThreadPool>

class StreamingImageProvider : public QQuickAsyncImageProvider
{
public:
    StreamingImageProvider();
    ~StreamingImageProvider() override;

    QQuickImageResponse* requestImageResponse(const QString& id,
                                              const QSize& requestedSize) override;

    // The folder of downloaded pictures: the streaming data folder followed by "/images".
    static QString imagesPath();

private:
    QThreadPool m_pool;
};
