#include "importers/rekordbox/PDBReader.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>

PDBReader::PDBReader(const QString& rootPath) : m_rootPath(rootPath)
{
    if (QFileInfo(rootPath).isDir()) {
        const QString direct = rootPath + QLatin1String(kExportPath);
        const QString relative = rootPath + QStringLiteral("/.") + QLatin1String(kExportPath);
        if (QFileInfo(direct).isFile())
            m_filePath = direct;
        else if (QFileInfo(relative).isFile())
            m_filePath = relative;
    }
    if (m_filePath.isEmpty() || !QFileInfo(m_filePath).isFile())
        return;
    m_file = std::make_unique<QFile>(m_filePath);
    if (!m_file->open(QIODevice::ReadOnly))
        return;
    QDataStream header(m_file.get());
    header.setByteOrder(QDataStream::LittleEndian);
    quint32 first = 1;
    quint32 pageLength = 0;
    header >> first >> pageLength;
    m_valid = header.status() == QDataStream::Ok && first == 0 && pageLength == kPageLength;
}

PDBReader::~PDBReader() = default;
