// BrellixImageProvider: the QML image provider "brellix" (album art of library tracks). Built
// over the library, which may be absent; serving the pictures is added with the library's image
// work, until then every request gives an empty texture. Requests run on QML's loader threads.
#pragma once

#include <QQuickImageProvider>

#include <memory>

namespace librarian {
class Librarian;
}

class BrellixImageProvider : public QQuickImageProvider
{
public:
    explicit BrellixImageProvider(std::shared_ptr<librarian::Librarian> library);
    ~BrellixImageProvider() override;

    QQuickTextureFactory* requestTexture(const QString& id, QSize* size,
                                         const QSize& requestedSize) override;

private:
    std::shared_ptr<librarian::Librarian> m_library;
};
