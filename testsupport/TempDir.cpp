#include "testsupport/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qbtest {
namespace {
QString templatePath()
{
    QString base = qEnvironmentVariable("QB_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    QDir().mkpath(base);
    return base + QStringLiteral("/qbtest-XXXXXX");
}
} // namespace

TempDir::TempDir() : m_dir(templatePath()) {}

bool TempDir::writeFile(const QString& relative, const QByteArray& content) const
{
    const QString path = filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(content) == content.size();
}

QByteArray TempDir::readFile(const QString& relative) const
{
    QFile f(filePath(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace qbtest
