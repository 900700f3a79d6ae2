#include "importers/ForeignPath.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>

ForeignPath::ForeignPath(const QStringList& roots)
{
    for (const QString& root : roots) {
        const QString canonical = QFileInfo(root).canonicalFilePath();
        if (!canonical.isEmpty() && QFileInfo(canonical).isDir() && !m_roots.contains(canonical))
            m_roots.append(canonical);
    }
}

ForeignPath::Result ForeignPath::check(const QString& path) const
{
    Result result;
    if (path.isEmpty())
        return result;
    if (!QDir::isAbsolutePath(path)) {
        result.verdict = Verdict::Relative;
        return result;
    }
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral(".."))) {
        result.verdict = Verdict::ParentReference;
        return result;
    }
    QString canonical = QFileInfo(path).canonicalFilePath();
    for (const auto form : {QString::NormalizationForm_C, QString::NormalizationForm_D}) {
        if (canonical.isEmpty())
            canonical = QFileInfo(path.normalized(form)).canonicalFilePath();
    }
    if (canonical.isEmpty()) {
        result.verdict = Verdict::Missing;
        return result;
    }
    struct stat info = {};
    const QByteArray encoded = QFile::encodeName(canonical);
    if (::stat(encoded.constData(), &info) != 0) {
        result.verdict = Verdict::Missing;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.verdict = Verdict::NotRegularFile;
        return result;
    }
    const bool inside = std::any_of(m_roots.begin(), m_roots.end(), [&](const QString& root) {
        return root == QLatin1String("/") || canonical.startsWith(root + QLatin1Char('/'));
    });
    if (!inside) {
        result.verdict = Verdict::OutsideRoots;
        return result;
    }
    result.verdict = Verdict::Accepted;
    result.canonicalPath = canonical;
    result.key = canonical.normalized(QString::NormalizationForm_C);
    return result;
}

const char* ForeignPath::reason(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Accepted: return "accepted";
    case Verdict::Empty: return "no path";
    case Verdict::Relative: return "not an absolute path";
    case Verdict::ParentReference: return "path with a \"..\" part";
    case Verdict::Missing: return "file does not exist";
    case Verdict::NotRegularFile: return "not a regular file";
    case Verdict::OutsideRoots: return "outside the registered drives";
    }
    return "refused";
}

QString ForeignPath::describe(const QString& path, Verdict verdict)
{
    return path + QStringLiteral(": ") + QLatin1String(reason(verdict));
}
