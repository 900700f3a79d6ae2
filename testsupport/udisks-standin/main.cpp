// The UDisks 1 stand-in of the tests: a program that a private D-Bus daemon starts on demand
// (its activation file names it) and that serves "org.freedesktop.UDisks" on that bus.
// Arguments: --media <folder> (where mounted devices appear). It ends when its bus goes away.
#include "UDisksStandInService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    const QStringList arguments = app.arguments();
    const int media = arguments.indexOf(QStringLiteral("--media"));
    if (media < 0 || media + 1 >= arguments.size()) {
        std::fprintf(stderr, "usage: %s --media <folder>\n", argv[0]);
        return 2;
    }
    QString address = qEnvironmentVariable("DBUS_STARTER_ADDRESS");
    if (address.isEmpty())
        address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("standin"));
    if (!bus.isConnected()) {
        std::fprintf(stderr, "qb_udisks_standin: no bus at %s\n", qPrintable(address));
        return 1;
    }
    UDisksStandInService service(bus, arguments.at(media + 1));
    bus.registerVirtualObject(QStringLiteral("/org/freedesktop/UDisks"), &service,
                              QDBusConnection::SubPath);
    // The bus daemon of a test ends with the test: so does the stand-in.
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), &app,
                SLOT(quit()));
    if (!bus.registerService(QStringLiteral("org.freedesktop.UDisks"))) {
        std::fprintf(stderr, "qb_udisks_standin: the name is taken\n");
        return 1;
    }
    return app.exec();
}
