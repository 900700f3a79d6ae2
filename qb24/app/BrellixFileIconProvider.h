// BrellixFileIconProvider: the QML image provider "icon": the system icon of a file-system entry,
// asked for as "image://icon/<local path>", painted into a square picture of the requested size
// (64 x 64 without one). Requests run on QML's image-loading threads, several at once.
#pragma once

#include <QFileIconProvider>
#include <QMutex>
#include <QQuickImageProvider>

class BrellixFileIconProvider : public QQuickImageProvider
{
public:
    // The size reported for every icon and painted when none is requested.
    static constexpr int kIconSide = 64;

    BrellixFileIconProvider();
    ~BrellixFileIconProvider() override;

    // A factory with the painted icon; null when the entry has no icon.
    QQuickTextureFactory* requestTexture(const QString& id, QSize* size,
                                         const QSize& requestedSize) override;

private:
    // The toolkit's provider is not made for several threads at once.
    QMutex m_mutex;
    QFileIconProvider m_icons;
};
