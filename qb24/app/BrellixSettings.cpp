#include "app/BrellixSettings.h"

#include <QSettings>

BrellixSettings::BrellixSettings(QObject* parent) : QObject(parent) {}

QVariant BrellixSettings::getValue(const QString& key, const QVariant& defaultVlaue)
{
    QSettings settings;
    return settings.value(key, defaultVlaue);
}

void BrellixSettings::setValue(const QString& key, const QVariant& value)
{
    QSettings settings;
    settings.setValue(key, value);
}
