#include "app/Configuration.h"

#include "statemap/tree/StateMap.h"

#include <QVariant>

namespace Configuration {
namespace {

QString text(StateMap* map, const char* key) {
  if (!map)
    return QString();
  return map->getValue(std::string("/Configuration/") + key).toString();
}

}  // namespace

QString name(StateMap* map) {
  return text(map, "Name");
}

bool flag(StateMap* map, const char* key) {
  const QString value = text(map, key).trimmed();
  return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
         value == QLatin1String("1");
}

int numberOfDecks(StateMap* map) {
  bool ok = false;
  const int decks = text(map, "NumberOfDecks").trimmed().toInt(&ok);
  return ok ? decks : 0;
}

bool isPlayerOrConsole(StateMap* map) {
  return flag(map, "Player") || flag(map, "Console");
}

bool isRV14(StateMap* map) {
  return name(map) == QLatin1String("RV14");
}

bool isZidedaZiz(StateMap* map) {
  return name(map) == QLatin1String("ZidedaZiz");
}

bool isZULDJ(StateMap* map) {
  return name(map) == QLatin1String("ZULDJ");
}

bool isLT05(StateMap* map) {
  return name(map) == QLatin1String("LT05");
}

bool isLT09(StateMap* map) {
  return name(map) == QLatin1String("LT09");
}

bool isQB31(StateMap* map) {
  return name(map) == QLatin1String("QB31");
}

bool hasDeckLayers(StateMap* map) {
  return flag(map, "HasDeckLayers");
}

bool hasRecorder(StateMap* map) {
  return flag(map, "Recorder");
}

bool forceGlobalMaster(StateMap* map) {
  return flag(map, "ForceGlobalMaster");
}

bool hasDefaultBufferSize(StateMap* map) {
  return !text(map, "DefaultBufferSize").trimmed().isEmpty();
}

unsigned int defaultBufferSize(StateMap* map) {
  return text(map, "DefaultBufferSize").trimmed().toUInt();
}

QString skin(StateMap* map) {
  return text(map, "Skin");
}

}  // namespace Configuration
