#include "network/services/zulAutoUpdater.h"

#include "statemap/base/FutureForward.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

zulAutoUpdater::zulAutoUpdater(QObject* parent) : QObject(parent) {}

zulAutoUpdater::~zulAutoUpdater() = default;

namespace {

QByteArray readDescriptionFile(const QString& path)
{
    // A drive's file can be anything: only a regular file of a plausible size is read whole.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > zulAutoUpdater::kMaxDescriptionSize)
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = file.read(zulAutoUpdater::kMaxDescriptionSize + 1);
    return bytes.size() > zulAutoUpdater::kMaxDescriptionSize ? QByteArray() : bytes;
}

} // namespace

QByteArray zulAutoUpdater::readXMLFromFile(const QString& path) const
{
    return readDescriptionFile(path);
}

void zulAutoUpdater::checkForUpdates(const char* xmlData)
{
    m_lastDescription = QByteArray(xmlData);
}

void zulAutoUpdater::checkForUpdates(QString path)
{
    if (path.isEmpty())
        return;
    // The task holds a copy of the path, not the updater, which may be gone before it ends.
    const QFuture<QByteArray> future = QtConcurrent::run(
        QThreadPool::globalInstance(), [path] { return readDescriptionFile(path); });
    zulUtils::future::FutureForward<QByteArray>::forward(
        future, this, "onReadXMLFromFileFinished(QByteArray)");
}

void zulAutoUpdater::onReadXMLFromFileFinished(QByteArray byteArray)
{
    if (!byteArray.isEmpty())
        checkForUpdates(byteArray.constData());
}
