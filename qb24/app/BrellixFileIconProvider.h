// BrellixFileIconProvider: the QML image provider "icon" (icons of files and folders). Until the
// icon work is added every request gives an empty texture. Requests run on QML's loader threads.
#pragma once

#include <QQuickImageProvider>

class BrellixFileIconProvider : public QQuickImageProvider
{
public:
    BrellixFileIconProvider();
    ~BrellixFileIconProvider() override;

    QQuickTextureFactory* requestTexture(const QString& id, QSize* size,
                                         const QSize& requestedSize) override;
};
