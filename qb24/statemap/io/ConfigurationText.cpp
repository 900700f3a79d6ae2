#include "statemap/io/ConfigurationText.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "statemap/translators/StringTranslator.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <mutex>

static void initStateMapIoResources()
{
    Q_INIT_RESOURCE(statemap_io);
}

void registerStateMapIoResources()
{
    static std::once_flag once;
    std::call_once(once, initStateMapIoResources);
}

bool loadConfigurationText(const QString& filePath, StateMap* map, const QString& prefix)
{
    registerStateMapIoResources();
    if (!map)
        return false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;

    QTextStream in(&file);
    in.setCodec("UTF-8"); // configuration texts are ASCII; a byte-order mark is still honoured
    in.setAutoDetectUnicode(true);
    static const QRegularExpression blank(QStringLiteral("\\s|\\t"));

    while (!in.atEnd()) {
        const QString raw = in.readLine();
        if (raw.startsWith(QLatin1Char('#')))
            continue;
        const QString line = raw.trimmed();
        const int split = line.indexOf(blank);
        const QString key = (split < 0 ? line : line.left(split)).trimmed();
        if (key.isEmpty())
            continue;
        const QString value = split < 0 ? QString() : line.mid(split + 1).trimmed();

        const std::string path = (prefix + key).toStdString();
        zul::refptr<Property> property(map->getProperty(path));
        if (!property)
            continue;
        if (property->getType() != 8)
            property->requestState(State::createEmptyString(), true);
        zul::refptr<StringTranslator> text = property->translatorAs<StringTranslator>();
        if (!text) {
            // A filter on the property refused the text kind; the line cannot be stored.
            qCWarning(lcStatemap) << "Configuration: cannot store" << key
                                  << "(the property refuses text)";
            continue;
        }
        text->setString(value);
    }
    return true;
}
