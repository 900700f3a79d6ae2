#include "importers/serato/Database.h"

#include "tables/LoggingCategories.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTextStream>

#include <utility>
#include <vector>

namespace SeratoDB {

Database::Database(const QDir& seratoFolder, const QDir& baseDirectory)
    : m_seratoFolder(seratoFolder), m_baseDirectory(baseDirectory),
      m_root(std::make_unique<CrateNode>())
{}

Database Database::open(const QDir& seratoFolder, const QDir& baseDirectory)
{
    Database database(seratoFolder, baseDirectory);
    if (!seratoFolder.exists())
        return database;
    database.readCrates();
    database.m_hasTracks = database.tracks().isValid();
    return database;
}

TrackIterator Database::tracks() const
{
    const QString path = m_seratoFolder.filePath(QLatin1String(kTracksFileName));
    if (!QFileInfo(path).isFile()) {
        qCCritical(lcSeratoDB) << "Main tracks collection doesn't exist" << m_seratoFolder.path();
        return TrackIterator(nullptr);
    }
    return TrackIterator(
        std::make_unique<StreamReader>(std::make_unique<QFile>(path), m_baseDirectory));
}

CrateTrackIterator Database::readCrateFile(const QString& crateFilePath, const QDir& baseDirectory)
{
    return CrateTrackIterator(
        std::make_unique<StreamReader>(std::make_unique<QFile>(crateFilePath), baseDirectory));
}

void Database::readCrates()
{
    const QDir crateFolder(m_seratoFolder.filePath(QStringLiteral("Subcrates")));
    if (!crateFolder.exists()) {
        qCCritical(lcSeratoDB) << "Subcrates directory doesn't exist" << crateFolder.path();
        return;
    }
    QFile order(m_seratoFolder.filePath(QStringLiteral("neworder.pref")));
    if (!order.open(QIODevice::ReadOnly)) {
        qCCritical(lcSeratoDB) << "No crates info found at" << order.fileName();
        return;
    }
    const QString prefix = QStringLiteral("[crate]");
    std::vector<std::pair<QString, QString>> found; // name, crate file
    QTextStream text(&order);
    text.setCodec("UTF-16BE");
    QString line;
    while (text.readLineInto(&line)) {
        if (!line.startsWith(prefix))
            continue;
        const QString name = crateFolder.relativeFilePath(
            line.mid(prefix.size()).normalized(QString::NormalizationForm_C));
        // A name that leads out of "Subcrates" names no crate of this library.
        if (name.isEmpty() || name == QLatin1String("..") ||
            name.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(name)) {
            qCWarning(lcSeratoDB) << "Referenced crate" << name << "lies outside"
                                  << crateFolder.path();
            continue;
        }
        const QFileInfo file(crateFolder.filePath(name + QStringLiteral(".crate")));
        if (!file.isFile()) {
            qCWarning(lcSeratoDB) << "Referenced crate" << name << "does not exist" << file.path();
            continue;
        }
        found.emplace_back(name, file.absoluteFilePath().normalized(QString::NormalizationForm_C));
    }
    const QDir base = m_baseDirectory;
    for (const auto& crate : found) {
        const QString path = crate.second;
        m_root->insert(crate.first, [path, base] { return readCrateFile(path, base); });
    }
}

} // namespace SeratoDB
