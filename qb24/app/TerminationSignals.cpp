#include "app/TerminationSignals.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_quitUnderWay = 0;
struct sigaction g_previousInt;
struct sigaction g_previousTerm;

void onTerminationSignal(int)
{
    if (g_quitUnderWay) {
        static const char kMessage[] = "The quit is under way: the state is being saved.\n";
        const ssize_t written = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
        static_cast<void>(written);
        return;
    }
    const char byte = 1;
    // Only async-signal-safe calls here; a full pipe means a request is already pending.
    const ssize_t written = ::write(g_pipe[0], &byte, 1);
    static_cast<void>(written);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onSignal);

    struct sigaction action
    {
    };
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &g_previousInt);
    sigaction(SIGTERM, &action, &g_previousTerm);
}

void TerminationSignals::setQuitUnderWay()
{
    g_quitUnderWay = 1;
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    sigaction(SIGINT, &g_previousInt, nullptr);
    sigaction(SIGTERM, &g_previousTerm, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::onSignal()
{
    char byte = 0;
    const ssize_t read = ::read(g_pipe[1], &byte, 1);
    static_cast<void>(read);
    if (QCoreApplication* app = QCoreApplication::instance())
        QCoreApplication::postEvent(app, new QCloseEvent);
}
