#include "importers/ForeignXml.h"

#include <QFile>
#include <QXmlStreamReader>

bool ForeignXml::check(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot be opened: ") + file.errorString();
        return false;
    }
    QXmlStreamReader xml(&file);
    bool root = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD &&
            (!xml.entityDeclarations().isEmpty() || !xml.notationDeclarations().isEmpty())) {
            error = QStringLiteral("declares entities, which are not accepted");
            return false;
        }
        if (token == QXmlStreamReader::EntityReference) {
            error = QStringLiteral("refers to an undeclared entity");
            return false;
        }
        if (token == QXmlStreamReader::StartElement)
            root = true;
    }
    if (xml.hasError()) {
        error = QStringLiteral("not well-formed XML (line %1): %2")
                    .arg(xml.lineNumber())
                    .arg(xml.errorString());
        return false;
    }
    if (!root) {
        error = QStringLiteral("holds no XML element");
        return false;
    }
    return true;
}
