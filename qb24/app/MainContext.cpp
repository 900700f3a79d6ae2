#include "app/MainContext.h"

#include "app/BrellixApp.h"
#include "app/BrellixApplication.h"
#include "app/BrellixQmlTypes.h"
#include "app/BrellixThreadInitializer.h"
#include "app/HighPerformanceTimerDebug.h"
#include "app/TerminationSignals.h"
#include "statemap/base/GarbageCollection.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "tables/LoggingCategories.h"

#include <QThread>

MainContext::MainContext(int& argcRef, char** argvRef) : argc(argcRef), argv(argvRef) {}

MainContext::~MainContext() = default;

int MainContext::run()
{
    HighPerformanceTimerDebug lifetime(QStringLiteral("Lifetime"));
    auto* app = new BrellixApp;
    QThread::currentThread()->setObjectName(QStringLiteral("Main Thread"));
    app->createProbes();
    registerBrellixQmlTypes();
    registerLibraryMetaTypes();
    app->setUp();

    if (application && app->stateMap())
        application->setQuitProperty(app->stateMap()->getProperty("/Client/Quit"));

    int result = 0;
    // The signals stay handled until the state is saved: a second SIGTERM while the player shuts
    // down must not end it before that.
    const TerminationSignals terminationSignals;
    result = QApplication::exec();
    TerminationSignals::setQuitUnderWay();

    qCInfo(lcBrellix) << "Brellix shutting down...";
    if (zul::GarbageCollection* collector = zul::GarbageCollection::instance())
        collector->stop();
    delete app;
    if (application)
        application->setQuitProperty(nullptr);
    qCInfo(lcBrellix).noquote() << "Brellix shut down."
                                << QStringLiteral("Return code %1").arg(result);
    return result;
}
