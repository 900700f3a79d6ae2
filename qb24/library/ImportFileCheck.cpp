#include "library/ImportFileCheck.h"

#include "didiro/readers/zulFileFormats.h"
#include "librarian/Database.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/Librarian.h"

#include <QDir>
#include <QFileInfo>

QStringList ImportFileCheck::decoderFileTypes()
{
    QStringList types;
    for (const zulFileFormats::Format& format : zulFileFormats::formats()) {
        for (const std::string& extension : format.extensions)
            types << QLatin1Char('.') + QString::fromStdString(extension);
    }
    return types;
}

bool ImportFileCheck::hasSupportedType(const QString& path, const QStringList& fileTypes)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return false;
    const QString suffix = name.mid(dot + 1);
    const QStringList& types = fileTypes.isEmpty() ? decoderFileTypes() : fileTypes;
    for (QString type : types) {
        if (type.startsWith(QLatin1Char('.')))
            type.remove(0, 1);
        if (!type.isEmpty() && type.compare(suffix, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

ImportFileCheck::Result ImportFileCheck::checkUrl(const QUrl& url, librarian::Librarian& librarian,
                                                  const QStringList& fileTypes)
{
    Result result;
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty()) {
        result.refusal = NotALocalFileUrl;
        return result;
    }
    return checkPath(url.toLocalFile(), librarian, fileTypes);
}

ImportFileCheck::Result ImportFileCheck::checkPath(const QString& path,
                                                   librarian::Librarian& librarian,
                                                   const QStringList& fileTypes)
{
    Result result;
    const QFileInfo info(path);
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !info.exists()) {
        result.refusal = Missing;
        return result;
    }
    if (!info.isFile()) {
        result.refusal = NotARegularFile;
        return result;
    }
    const QString canonical = info.canonicalFilePath();
    if (!hasSupportedType(canonical, fileTypes)) {
        result.refusal = UnsupportedType;
        return result;
    }
    // The drive whose root, links resolved, holds the file.
    for (const std::shared_ptr<librarian::Device>& device : librarian.getDeviceList()) {
        const QString root = QString::fromStdString(device->rootPath());
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        if (canonicalRoot.isEmpty() || canonicalRoot == QLatin1String("/") ||
            !canonical.startsWith(canonicalRoot + QLatin1Char('/')))
            continue;
        std::shared_ptr<librarian::Database> database =
            device->getDatabase(librarian::MainDatabase);
        if (!database)
            continue;
        result.path = root + canonical.mid(canonicalRoot.size());
        result.database = std::move(database);
        return result;
    }
    result.refusal = OutsideRegisteredDrive;
    return result;
}

QString ImportFileCheck::refusalText(Refusal refusal)
{
    switch (refusal) {
    case Accepted: return QStringLiteral("accepted");
    case NotALocalFileUrl: return QStringLiteral("not a local file URL");
    case Missing: return QStringLiteral("no such file");
    case NotARegularFile: return QStringLiteral("not a regular file");
    case UnsupportedType: return QStringLiteral("not a supported file type");
    case OutsideRegisteredDrive:
        return QStringLiteral("not on a drive registered with the library");
    }
    return QString();
}
