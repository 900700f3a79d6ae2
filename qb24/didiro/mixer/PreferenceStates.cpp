#include "didiro/mixer/PreferenceStates.h"

#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

#include <string>

State PreferenceStates::twoState(bool on, const char* offLabel, const char* onLabel)
{
    return State::makeTwoState(on, on, offLabel, onLabel, true);
}

State PreferenceStates::holdButton(const char* offLabel, const char* onLabel)
{
    return State::createHoldButton(false, false, offLabel, onLabel, false);
}

State PreferenceStates::list(int index, int defaultIndex, const QStringList& entries)
{
    return State::makeStringList(index, defaultIndex, entries, true);
}

State PreferenceStates::normalized(float stored, float minimum, float maximum, float grid,
                                   const char* format, int curve)
{
    return State::createNormalizedFloatWithCurve(format, curve, 0, stored, stored, minimum, maximum,
                                                 grid);
}

QString PreferenceStates::configurationText(StateMap* map, const char* key)
{
    if (!map)
        return QString();
    return map->getValue(std::string("/Configuration/") + key).toString();
}

bool PreferenceStates::configurationFlag(StateMap* map, const char* key)
{
    const QString text = configurationText(map, key).trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("1") ||
           text == QLatin1String("on");
}

unsigned PreferenceStates::configurationNumber(StateMap* map, const char* key)
{
    return configurationText(map, key).trimmed().toUInt();
}

bool PreferenceStates::isPlayerOrConsole(StateMap* map)
{
    return configurationFlag(map, "Player") || configurationFlag(map, "Console");
}

bool PreferenceStates::isIgnoredControllerChange(Property* property)
{
    if (!property)
        return true;
    zul::refptr<Translator> translator = property->translator();
    auto* external = dynamic_cast<ExternalControllerTranslator*>(translator.get());
    return external && external->lastChangeType() > 4;
}

void PreferenceStates::setToDefault(Property* property)
{
    if (!property)
        return;
    zul::refptr<Translator> translator = property->translator();
    if (auto* external = dynamic_cast<ExternalControllerTranslator*>(translator.get()))
        external->setValueToDefault();
}
