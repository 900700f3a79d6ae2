// Entry point of the player program.
#include "QB24Version.h"
#include "platform/PlatformPaths.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Vekmora"));
    QCoreApplication::setApplicationName(QStringLiteral("QB24"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QB24_VERSION_REVISION));
    const QByteArray displayName = "RK7300V Kestra";

    bool version = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-v") == 0 || std::strcmp(argv[i], "--version") == 0 ||
            std::strcmp(argv[i], "-version") == 0)
            version = true;
    }
    QTextStream out(stdout);
    out << displayName << " - " << QB24_VERSION_REVISION << Qt::endl;
    if (version)
        return 0;

    QCoreApplication app(argc, argv);
    const QString root = platform::PlatformPaths::root();
    out << "Unit root: " << (root.isEmpty() ? QStringLiteral("/") : root) << Qt::endl;
    out << "The player's user interface is not built yet; nothing more to run." << Qt::endl;
    return 0;
}
