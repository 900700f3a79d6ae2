#include "importers/rekordbox/SupportedFileTypesPattern.h"

QRegExp SupportedFileTypesPattern::regExp(const QStringList& extensions)
{
    QString pattern;
    if (extensions.isEmpty()) {
        pattern = QStringLiteral(".*");
    } else {
        QStringList alternatives;
        for (QString extension : extensions)
            alternatives << QStringLiteral(".*") +
                                extension.replace(QLatin1Char('.'), QStringLiteral("\\.")) +
                                QLatin1Char('$');
        pattern = QLatin1Char('(') + alternatives.join(QLatin1Char('|')) + QStringLiteral(")?$");
    }
    return QRegExp(pattern, Qt::CaseInsensitive, QRegExp::RegExp);
}
