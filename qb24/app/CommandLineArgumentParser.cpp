#include "app/CommandLineArgumentParser.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QVariant>

#include <atomic>
#include <mutex>

namespace {

struct OptionSpec
{
    const char* name;
    const char* valueName; // empty for a switch
    const char* description;
};

// Declaration order is part of the help text; keep it.
const OptionSpec kOptions[] = {
    {"d", "address:port", "Sends debug output to the DebugSocketServer."},
    {"d0", "", "Sends debug output to the console."},
    {"dchart", "", "Enables chart debug messages. Requires -d."},
    {"dhideNoise", "", "Removes certain noise from debug output. Requires -d0 or -d."},
    {"dthreadid", "", "Shows thread id in debug output. Requires -d0 or -d."},
    {"dthreadname", "", "Shows thread name in debug output. Requires -d0 or -d."},
    {"aaa", "", "Enables the Access All Areas mode."},
    {"disableElastiqueOnTrackDeck", "", "Disables elastique for track decks."},
    {"forceEnableShortcuts", "", "Enables shortcuts via QWERTY keyboard on embedded."},
    {"frameTimer", "", "Shows a frame timer."},
    {"freezeCheckThreadPools", "",
     "Checks whether the asynchronous librarian runner or main thread pool are frozen."},
    {"onlyOneAnalyzer", "", "Will spawn only a single offline analyzer."},
    {"noAnalyzerOutput", "", "...."},
    {"packMissingFiles", "", "Packs files even if the audio file is missing."},
    {"pageCacheSize", "bytes", "Sets the page cache size."},
    {"activeFocusItem", "", "Shows the item with active focus."},
    {"dimensionInfo", "", "Shows the width and height of the application."},
    {"renderInfo", "", "Shows the render times in milliseconds."},
    {"simulateMixer", "number of channels", "Simulates a network mixer."},
    {"dumpBigLog", "", "Writes a one off 16 MB of log file data."},
    {"watchdog", "", "..."},
    {"discoPort", "port", "Sets the network discovery port."},
    {"ecoMode", "", "Locks the UI update rate to 30 fps."},
    {"gigTimer", "", "Shows the gig timer"},
    {"laser", "", "Just try that yourself."},
    {"noSplashScreen", "", "Hides the splash screen."},
    // Beyond the unit's table: a skin from a folder, a device configuration from a file.
    {"skindir", "path", "Loads the skin from this folder (or from a file inside it)."},
    {"configuration", "name",
     "Loads the device configuration Configurations/<name>.txt beside the program."},
};

// The published parser as the static accessors see it. Only a parser that was found is kept, so
// that a look-up before publishing does not hide the parser for the rest of the run; the parser's
// destructor withdraws it.
std::mutex g_lookupMutex;
std::atomic<CommandLineArgumentParser*> g_published{nullptr};

CommandLineArgumentParser* publishedParser()
{
    if (CommandLineArgumentParser* known = g_published.load(std::memory_order_acquire))
        return known;
    std::lock_guard<std::mutex> lock(g_lookupMutex);
    if (CommandLineArgumentParser* known = g_published.load(std::memory_order_relaxed))
        return known;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    auto* found = app->property(CommandLineArgumentParser::kApplicationProperty)
                      .value<CommandLineArgumentParser*>();
    if (found)
        g_published.store(found, std::memory_order_release);
    return found;
}

} // namespace

CommandLineArgumentParser::CommandLineArgumentParser(QObject* parent) : QObject(parent) {}

CommandLineArgumentParser::~CommandLineArgumentParser()
{
    std::lock_guard<std::mutex> lock(g_lookupMutex);
    CommandLineArgumentParser* self = this;
    g_published.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (app->property(kApplicationProperty).value<CommandLineArgumentParser*>() == this)
            app->setProperty(kApplicationProperty, QVariant());
    }
}

void CommandLineArgumentParser::configureAndParse(const QStringList& arguments)
{
    if (m_parsed)
        return;
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption versionOption = m_parser.addVersionOption();
    for (const QString& name : versionOption.names())
        m_declaredNames.insert(name);
    for (const OptionSpec& spec : kOptions) {
        const QString name = QString::fromLatin1(spec.name);
        m_parser.addOption(QCommandLineOption(name, QString::fromLatin1(spec.description),
                                              QString::fromLatin1(spec.valueName), QString()));
        m_declaredNames.insert(name);
    }
    // Unknown options and missing values are not errors for this program.
    (void)m_parser.parse(arguments);
    m_parsed = true;
}

void CommandLineArgumentParser::publish()
{
    qRegisterMetaType<CommandLineArgumentParser*>();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    std::lock_guard<std::mutex> lock(g_lookupMutex);
    app->setProperty(kApplicationProperty, QVariant::fromValue(this));
    g_published.store(this, std::memory_order_release);
}

bool CommandLineArgumentParser::isSet(const QString& name) const
{
    return m_parsed && m_declaredNames.contains(name) && m_parser.isSet(name);
}

QString CommandLineArgumentParser::value(const QString& name) const
{
    if (!m_parsed || !m_declaredNames.contains(name))
        return QString();
    return m_parser.value(name);
}

bool CommandLineArgumentParser::isOptionSet(const QString& name)
{
    const CommandLineArgumentParser* parser = publishedParser();
    return parser && parser->isSet(name);
}

QString CommandLineArgumentParser::optionValue(const QString& name)
{
    const CommandLineArgumentParser* parser = publishedParser();
    return parser ? parser->value(name) : QString();
}
