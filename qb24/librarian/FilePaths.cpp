#include "librarian/FilePaths.h"

#include <QSet>

namespace librarian {

namespace {

// Collects into `files`; answers true when the stop callback ended the collection.
bool collectInto(const QDir& directory, const QRegExp& pattern, bool recursive,
                 const StopCallback& stop, QSet<QString>& visited, QStringList& files)
{
    // Links can lead back into a folder already being collected; each real folder is walked once.
    const QString canonical = directory.canonicalPath();
    if (!canonical.isEmpty()) {
        if (visited.contains(canonical))
            return false;
        visited.insert(canonical);
    }
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
    if (recursive)
        filters |= QDir::Dirs;
    const QFileInfoList entries = directory.entryInfoList(filters, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (stop && stop())
            return true;
        if (entry.isDir()) {
            if (recursive && collectInto(QDir(entry.absoluteFilePath()), pattern, recursive, stop,
                                         visited, files))
                return true;
        } else if (pattern.exactMatch(entry.fileName())) {
            files.append(entry.absoluteFilePath());
        }
    }
    return false;
}

// The lexical normal form of a path: repeated separators collapse, "." elements go, ".." removes
// the element before it (never the first one, which holds a scheme such as "net:").
std::string lexicallyNormal(const std::string& path)
{
    const bool absolute = !path.empty() && path.front() == '/';
    const bool trailing = path.size() > 1 && path.back() == '/';
    std::vector<std::string> elements;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string element = path.substr(start, slash - start);
        if (element == "..") {
            if (elements.size() > 1 || (absolute && !elements.empty()))
                elements.pop_back();
        } else if (!element.empty() && element != ".") {
            elements.push_back(element);
        }
        start = slash + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i)
            out += '/';
        out += elements[i];
    }
    if (trailing && !elements.empty())
        out += '/';
    return out;
}

} // namespace

QString deviceRootPathForPath(const QString& path)
{
    if (path.startsWith(QLatin1String("/net:/"))) {
        const int i = path.indexOf(QLatin1Char('/'), 7);
        return path.left(path.indexOf(QLatin1Char('/'), i + 1));
    }
    if (path.startsWith(QLatin1String("net:"))) {
        const int i = path.indexOf(QLatin1Char('/'), 5);
        return path.left(path.indexOf(QLatin1Char('/'), i + 1));
    }
    if (path.startsWith(QLatin1String("/media")))
        return path.left(path.indexOf(QLatin1Char('/'), 7));
    return QStringLiteral("/");
}

std::string networkRootOfPath(const std::string& path)
{
    if (path.compare(0, 6, "net://") != 0)
        return path;
    std::size_t cut = std::string::npos;
    std::size_t position = 0;
    for (int slashes = 0; slashes < 4; ++slashes) {
        position = path.find('/', slashes == 0 ? 0 : position + 1);
        if (position == std::string::npos)
            break;
        if (slashes == 3)
            cut = position;
    }
    std::string root = lexicallyNormal(cut == std::string::npos ? path : path.substr(0, cut));
    // The normal form writes "net:/host"; the scheme gets its second slash back.
    if (root.size() >= 4)
        root.insert(4, "/");
    return root;
}

QString urlToPath(const QUrl& url)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    if (!url.scheme().isEmpty())
        return url.toString();
    return url.path(QUrl::FullyDecoded);
}

QRegExp supportedFileTypesRegExp(const QStringList& suffixes)
{
    if (suffixes.isEmpty())
        return QRegExp(QStringLiteral(".*"), Qt::CaseInsensitive);
    QStringList alternatives;
    alternatives.reserve(suffixes.size());
    for (const QString& suffix : suffixes)
        alternatives.append(QStringLiteral(".*") + QRegExp::escape(suffix) + QLatin1Char('$'));
    return QRegExp(QLatin1Char('(') + alternatives.join(QLatin1Char('|')) + QStringLiteral(")?$"),
                   Qt::CaseInsensitive);
}

QStringList collectFilesInDirectory(const QDir& directory, const QRegExp& pattern, bool recursive,
                                    const StopCallback& stop)
{
    QStringList files;
    QSet<QString> visited;
    collectInto(directory, pattern, recursive, stop, visited, files);
    return files;
}

QStringList collectFilesFromUrls(const QList<QUrl>& urls, const QRegExp& pattern, bool recursive,
                                 const StopCallback& stop)
{
    QStringList files;
    QSet<QString> visited;
    for (const QUrl& url : urls) {
        if (stop && stop())
            break;
        const QString path = urlToPath(url);
        if (path.isEmpty())
            continue;
        if (recursive && QFileInfo(path).isDir()) {
            if (collectInto(QDir(path), pattern, true, stop, visited, files))
                break;
        } else if (pattern.exactMatch(path)) {
            files.append(path);
        }
    }
    return files;
}

bool fileInfoPathLess(const QFileInfo& a, const QFileInfo& b)
{
    QString pathA = a.canonicalFilePath();
    if (pathA.size() < 2)
        pathA = a.absoluteFilePath();
    QString pathB = b.canonicalFilePath();
    if (pathB.size() < 2)
        pathB = b.absoluteFilePath();
    return pathA < pathB;
}

std::vector<std::string> toStdStringVector(const QStringList& list)
{
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const QString& text : list)
        out.push_back(text.toStdString());
    return out;
}

} // namespace librarian
