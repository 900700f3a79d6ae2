#include "didiro/Configuration.h"

#include "statemap/tree/StateMap.h"

#include <QDebug>
#include <QVariant>

#include <string>

const QString Configuration::QB21 = QStringLiteral("QB21");
const QString Configuration::QB24 = QStringLiteral("QB24");
const QString Configuration::QB31 = QStringLiteral("QB31");
const QString Configuration::ZULDJ = QStringLiteral("ZULDJ");
const QString Configuration::RV14 = QStringLiteral("RV14");
const QString Configuration::ZidedaZiz = QStringLiteral("ZidedaZiz");
const QString Configuration::LT05 = QStringLiteral("LT05");
const QString Configuration::LT09 = QStringLiteral("LT09");

namespace {

QVariant value(StateMap* map, const char* key)
{
    if (!map)
        return QVariant();
    return map->getValue(std::string("/Configuration/") + key);
}

bool nameIs(StateMap* map, const QString& model)
{
    return value(map, "Name").toString() == model;
}

} // namespace

bool Configuration::flag(StateMap* map, const char* key)
{
    const QVariant v = value(map, key);
    if (!v.isValid())
        return false;
    const QString text = v.toString();
    return !(text.isEmpty() || text == QLatin1String("0") ||
             text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

bool Configuration::hasDefaultBufferSize(StateMap* map)
{
    return value(map, "DefaultBufferSize").isValid();
}

unsigned Configuration::defaultBufferSize(StateMap* map)
{
    return value(map, "DefaultBufferSize").toString().toUInt();
}

bool Configuration::internalMixerMode(StateMap* map)
{
    return flag(map, "InternalMixerMode");
}
bool Configuration::hasMixer(StateMap* map)
{
    return flag(map, "HasMixer");
}
bool Configuration::preview(StateMap* map)
{
    return flag(map, "Preview");
}
bool Configuration::limiter(StateMap* map)
{
    return flag(map, "Limiter");
}
bool Configuration::zoneOut(StateMap* map)
{
    return flag(map, "ZoneOut");
}
bool Configuration::recorder(StateMap* map)
{
    return flag(map, "Recorder");
}
bool Configuration::autoAnalysisEnabled(StateMap* map)
{
    return flag(map, "AutoAnalysisEnabled");
}
bool Configuration::vtr6100Support(StateMap* map)
{
    return flag(map, "VTR6100Support");
}
bool Configuration::indicatePlayed(StateMap* map)
{
    return flag(map, "IndicatePlayed");
}
bool Configuration::console(StateMap* map)
{
    return flag(map, "Console");
}
bool Configuration::player(StateMap* map)
{
    return flag(map, "Player");
}

bool Configuration::isPlayerOrConsole(StateMap* map)
{
    return player(map) || console(map);
}

bool Configuration::quantizeIncludesOffState(StateMap* map)
{
    return flag(map, "QuantizeIncludesOffState");
}
bool Configuration::hideBrowserOnTrackLoad(StateMap* map)
{
    return flag(map, "HideBrowserOnTrackLoad");
}
bool Configuration::rampDownTimePerLayer(StateMap* map)
{
    return flag(map, "RampDownTimePerLayer");
}
bool Configuration::rampDownTimePerDeck(StateMap* map)
{
    return flag(map, "RampDownTimePerDeck");
}
bool Configuration::hasDeckLayers(StateMap* map)
{
    return flag(map, "HasDeckLayers");
}

unsigned Configuration::numberOfDecks(StateMap* map)
{
    return value(map, "NumberOfDecks").toString().toUInt();
}

bool Configuration::meter(StateMap* map)
{
    return flag(map, "Meter");
}
bool Configuration::forceGlobalMaster(StateMap* map)
{
    return flag(map, "ForceGlobalMaster");
}
bool Configuration::lockDeckType(StateMap* map)
{
    return flag(map, "LockDeckType");
}
bool Configuration::channelVolumeControl(StateMap* map)
{
    return flag(map, "ChannelVolumeControl");
}
bool Configuration::cueChannel(StateMap* map)
{
    return flag(map, "CueChannel");
}
bool Configuration::sweepFx(StateMap* map)
{
    return flag(map, "SweepFx");
}
QString Configuration::skin(StateMap* map)
{
    return value(map, "Skin").toString();
}
QString Configuration::name(StateMap* map)
{
    return value(map, "Name").toString();
}

// Function-local statics: initialised once, thread-safely, from the map of the first call.
bool Configuration::isQB31(StateMap* map)
{
    static const bool answer = nameIs(map, QB31);
    return answer;
}

bool Configuration::isZULDJ(StateMap* map)
{
    static const bool answer = nameIs(map, ZULDJ);
    return answer;
}

bool Configuration::isRV14(StateMap* map)
{
    static const bool answer = nameIs(map, RV14);
    return answer;
}

bool Configuration::isZidedaZiz(StateMap* map)
{
    static const bool answer = nameIs(map, ZidedaZiz);
    return answer;
}

bool Configuration::isLT05(StateMap* map)
{
    static const bool answer = nameIs(map, LT05);
    return answer;
}

bool Configuration::isLT09(StateMap* map)
{
    return nameIs(map, LT09);
}

QString Configuration::deviceSerialTemplateArgument(StateMap* map)
{
    const QVariant v = value(map, "DeviceSerialTemplateArgument");
    if (v.isValid())
        return v.toString();
    qDebug() << "static QString Configuration::deviceSerialTemplateArgument(StateMap*)"
             << "No serial found in the Configuration; Passing through wildcard serial";
    return QStringLiteral("[0-9A-F]{4}");
}
