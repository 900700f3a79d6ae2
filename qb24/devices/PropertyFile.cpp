#include "devices/PropertyFile.h"

#include "statemap/tree/StateMap.h"

#include <QFile>
#include <QTextStream>

bool writePropertyFile(const QString& filePath, StateMap& map, const QString& propertyPath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    const bool written = map.dumpTree(stream, propertyPath.toStdString());
    stream.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}
