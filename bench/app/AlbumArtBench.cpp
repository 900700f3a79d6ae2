// An album-art request of the user interface for a track whose cover is a 1000 x 1000 JPEG in its
// drive's library, against decoding the same bytes alone.
#include "app/BrellixImageProvider.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Librarian.h"
#include "librarian/LibrarySchema.h"
#include "librarian/Track.h"
#include "network/files/zulFileFactory.h"
#include "platform/PlatformPaths.h"
#include "testsupport/TempDir.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QByteArray benchCoverJpeg()
{
    QImage image(1000, 1000, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QPainter painter(&image);
    for (int i = 0; i < 1000; i += 50)
        painter.fillRect(i, 0, 25, 1000, QColor(i % 255, 80, 160));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

void BM_AlbumArtRequest(benchmark::State& state)
{
    const qbtest::TempDir dir;
    platform::PlatformPaths::setRoot(dir.path());
    QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
    auto librarian = std::make_shared<librarian::Librarian>(
        librarian::LoggingObject::LogCallback(), std::make_shared<zulFileFactory>(), 7,
        dir.filePath(QStringLiteral("tmp")).toStdString());
    librarian->setSchemaCreator(&librarian::createLibrarySchema);
    QDir().mkpath(dir.filePath(QStringLiteral("media/USB")));
    const auto database = librarian->getOrCreateDatabaseForDatabaseRootPath(
        dir.filePath(QStringLiteral("media/USB")).toStdString());
    const QByteArray cover = benchCoverJpeg();
    auto track = librarian::Track::create();
    track->path.setValue("Cover.mp3");
    track->filename.setValue("Cover.mp3");
    track->title.setValue("Cover");
    track->setAlbumArt(
        std::vector<unsigned char>(cover.begin(), cover.end()),
        QCryptographicHash::hash(cover, QCryptographicHash::Md5).toHex().toStdString());
    if (!database) {
        state.SkipWithError("no library");
        return;
    }
    const auto lease = database->getMetaDataConnection();
    int code = librarian::resolveAlbumArtIds(*lease, {track});
    if (code == 0)
        code = track->insert(*lease);
    if (code != 0) {
        state.SkipWithError(("track not stored: " + std::to_string(code)).c_str());
        return;
    }
    const QString id = QString::number(track->getUniversalId()) + QStringLiteral("/h");
    BrellixImageProvider provider(librarian);
    platform::PlatformPaths::setRoot(QString());
    for (auto _ : state) {
        QSize size;
        std::unique_ptr<QQuickTextureFactory> factory(
            provider.requestTexture(id, &size, QSize(200, 200)));
        if (size != QSize(1000, 1000))
            state.SkipWithError("no cover");
        benchmark::DoNotOptimize(factory.get());
    }
}

void BM_AlbumArtRequest_baseline(benchmark::State& state)
{
    const QByteArray cover = benchCoverJpeg();
    for (auto _ : state) {
        QImage image;
        image.loadFromData(cover);
        benchmark::DoNotOptimize(image.bits());
    }
}

} // namespace

BENCHMARK(BM_AlbumArtRequest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlbumArtRequest_baseline)->Unit(benchmark::kMillisecond);
