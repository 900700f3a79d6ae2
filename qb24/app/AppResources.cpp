#include "app/AppResources.h"

#include <QtGlobal>

#include <mutex>

static void initAppResources()
{
    Q_INIT_RESOURCE(qb_app_resources);
}

void registerAppResources()
{
    static std::once_flag once;
    std::call_once(once, initAppResources);
}
