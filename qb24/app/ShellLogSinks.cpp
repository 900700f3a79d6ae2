#include "app/ShellLogSinks.h"

#include "library/LibraryLogSink.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QDebug>

void brellixLibraryLogSink(librarian::LoggingObject::Level level, const std::string& scope,
                           const std::string& message)
{
    if (level == librarian::LoggingObject::Fatal) {
        qCCritical(lcBrellixLibrarian, "Librarian: (%s) %s", scope.c_str(), message.c_str());
        return;
    }
    libraryLogSink(level, scope, message);
}

void reportFrozenProbes(const QList<zulFreezeDetector::ProbePtr>& probes,
                        const zul::weakptr<StateMap>& stateMap)
{
    const zul::refptr<StateMap> map = stateMap.lock();
    qCritical().noquote() << probes.size() << "probes have frozen:";
    for (const zulFreezeDetector::ProbePtr& probe : probes)
        qCritical() << "*" << (probe ? probe->objectName() : QString());
    const zul::refptr<Property> crash =
        map ? map->findProperty("/Client/Preferences/CrashOnFreeze") : zul::refptr<Property>();
    const zul::refptr<TwoStateTranslator> on =
        crash ? crash->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    if (on && on->state())
        qFatal("Terminating application due to freeze");
}
