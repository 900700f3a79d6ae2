#include "app/ApplicationProperties.h"

#include "app/CommandLineArgumentParser.h"

#include <QCoreApplication>
#include <QVariant>

namespace {

QVariant applicationProperty(const char* name)
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app ? app->property(name) : QVariant();
}

// A default from the application properties, which an "enable" option can turn on and a
// "disable" option off. The option table does not declare these options, so with it the
// default alone decides.
bool switchedDefault(const char* property, const char* enableOption, const char* disableOption)
{
    const bool on = applicationProperty(property).toBool() ||
                    CommandLineArgumentParser::isOptionSet(QString::fromLatin1(enableOption));
    return on && !CommandLineArgumentParser::isOptionSet(QString::fromLatin1(disableOption));
}

} // namespace

QString appUserFileFolder()
{
    return applicationProperty("UserFileFolder").toString();
}

QString applicationVersion()
{
    return applicationProperty("Version").toString();
}

bool isNetworkEnabled()
{
    if (qEnvironmentVariable(kNetworkOffVariable) == QLatin1String("1"))
        return false;
    return switchedDefault("EnableNetworkDefault", "enableNetwork", "disableNetwork");
}

bool isFileTransferEnabled()
{
    return switchedDefault("EnableFiletransferDefault", "enableFileTransfer",
                           "disableFileTransfer") &&
           isNetworkEnabled();
}

bool isSyncingOverNetworkEnabled()
{
    return switchedDefault("EnableSyncingOverNetworkDefault", "enableSyncingOverNetwork",
                           "disableSyncingOverNetwork");
}
