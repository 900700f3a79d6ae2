// The offline analyzer program: started by the player's analysis manager with the name of the
// manager's local socket and "-token" with a one-time token (further options are ignored); it
// connects back and analyses the tracks the player sends until it is told to quit.
#include "AnalyzerSession.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString server;
    QString token;
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("-token") && i + 1 < args.size())
            token = args.at(++i);
        else if (args.at(i) == QLatin1String("-discoPort") && i + 1 < args.size())
            ++i;
        else if (server.isEmpty() && !args.at(i).startsWith(QLatin1Char('-')))
            server = args.at(i);
    }
    if (server.isEmpty() || token.isEmpty()) {
        std::fprintf(stderr, "usage: OfflineAnalyzer <server name> -token <token>\n");
        return 2;
    }
    AnalyzerSession session(server, token);
    return session.run();
}
