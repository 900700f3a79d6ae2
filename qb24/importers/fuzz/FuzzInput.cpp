#include "importers/fuzz/FuzzInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

QString FuzzInput::driveRoot()
{
    static QTemporaryDir* folder = [] {
        qInstallMessageHandler(dropMessages);
        return new QTemporaryDir(); // lives for the process
    }();
    return folder->path();
}

FuzzInput::FuzzInput(const std::uint8_t* data, std::size_t size, const QString& relativePath)
    : m_path(driveRoot() + QLatin1Char('/') + relativePath)
{
    QDir().mkpath(QFileInfo(m_path).path());
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
}
