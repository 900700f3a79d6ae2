#include "tables/ShellConstants.h"

#include "platform/PlatformPaths.h"

namespace tables {

QString instanceKeyBase()
{
    const QString fromEnvironment = qEnvironmentVariable(kInstanceKeyVariable);
    return fromEnvironment.isEmpty() ? QString::fromLatin1(kDefaultInstanceKeyBase)
                                     : fromEnvironment;
}

QUrl quitReasonFile()
{
    return QUrl::fromLocalFile(
        platform::PlatformPaths::map(QString::fromLatin1(kQuitReasonFileUnitPath)));
}

const QStringList& baseNetworkServices()
{
    static const QStringList services{QStringLiteral("StateMap"), QStringLiteral("Broadcast")};
    return services;
}

const QUrl& qmlErrorView()
{
    static const QUrl view(QStringLiteral("qrc:/QmlError.qml"), QUrl::TolerantMode);
    return view;
}

} // namespace tables
