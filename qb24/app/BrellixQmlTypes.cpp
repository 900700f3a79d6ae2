#include "app/BrellixQmlTypes.h"

#include "app/BrellixScriptRoot.h"
#include "app/BrellixSettings.h"
#include "devices/PowerStatusControl.h"
#include "statemap/qml/StateMapQmlTypes.h"

#include <QtQml>

#include <mutex>

void registerBrellixQmlTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerStateMapQmlTypes();
        qRegisterMetaType<PowerStatusControl*>("PowerStatusControl*");
        qRegisterMetaType<BrellixSettings*>("BrellixSettings*");
        qRegisterMetaType<BrellixScriptRoot*>("BrellixScriptRoot*");
    });
}
