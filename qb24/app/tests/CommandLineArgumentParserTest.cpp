// Command-line options: parsing of real argument lists, and the process-wide accessors through
// the application property.
#include "app/ApplicationProperties.h"
#include "app/CommandLineArgumentParser.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QVariant>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace {

// Every option of the table, in declaration order, with a sample value for value options.
const std::vector<std::pair<QString, QString>> kTableOptions = {
    {"d", "192.168.0.10:50000"},
    {"d0", ""},
    {"dchart", ""},
    {"dhideNoise", ""},
    {"dthreadid", ""},
    {"dthreadname", ""},
    {"aaa", ""},
    {"disableElastiqueOnTrackDeck", ""},
    {"forceEnableShortcuts", ""},
    {"frameTimer", ""},
    {"freezeCheckThreadPools", ""},
    {"onlyOneAnalyzer", ""},
    {"noAnalyzerOutput", ""},
    {"packMissingFiles", ""},
    {"pageCacheSize", "1048576"},
    {"activeFocusItem", ""},
    {"dimensionInfo", ""},
    {"renderInfo", ""},
    {"simulateMixer", "3"},
    {"dumpBigLog", ""},
    {"watchdog", ""},
    {"discoPort", "51338"},
    {"ecoMode", ""},
    {"gigTimer", ""},
    {"laser", ""},
    {"noSplashScreen", ""},
};

QStringList withProgram(const QStringList& args)
{
    return QStringList{QStringLiteral("QB24")} + args;
}

// Captures warnings that Qt writes while a scope runs.
class WarningCapture
{
public:
    WarningCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&WarningCapture::handle);
    }
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_lines << text;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

} // namespace

TEST(CommandLineArgumentParser, ParsesArgumentLists)
{
    struct Case
    {
        QStringList args;
        std::map<QString, QString> expected; // options that must be set, with their values
    };
    const Case cases[] = {
        {{}, {}},
        {{"-aaa"}, {{"aaa", ""}}},
        {{"--aaa"}, {{"aaa", ""}}},
        {{"-d0"}, {{"d0", ""}}}, // a long option, not "d" with the value 0
        {{"-discoPort", "51338"}, {{"discoPort", "51338"}}},
        {{"--discoPort=51339"}, {{"discoPort", "51339"}}},
        {{"-discoPort", "abc"}, {{"discoPort", "abc"}}},
        {{"-foo", "-aaa"}, {{"aaa", ""}}}, // unknown options are ignored
        {{"-aaa", "-foo", "-ecoMode"}, {{"aaa", ""}, {"ecoMode", ""}}},
        {{"-v"}, {{"v", ""}, {"version", ""}}},
        {{"--version"}, {{"v", ""}, {"version", ""}}},
        {{"-version"}, {{"v", ""}, {"version", ""}}},
        {{"-simulateMixer", "3", "-pageCacheSize", "1048576"},
         {{"simulateMixer", "3"}, {"pageCacheSize", "1048576"}}},
        {{"-d", "192.168.0.10:50000", "-noSplashScreen"},
         {{"d", "192.168.0.10:50000"}, {"noSplashScreen", ""}}},
        {{"-renderInfo", "-discoPort"}, {{"renderInfo", ""}, {"discoPort", ""}}}, // value missing
        {{"positional", "-laser"}, {{"laser", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        CommandLineArgumentParser parser;
        parser.configureAndParse(withProgram(c.args));
        for (const auto& [name, value] : c.expected) {
            EXPECT_TRUE(parser.isSet(name)) << name.toStdString();
            EXPECT_EQ(parser.value(name), value) << name.toStdString();
        }
        for (const auto& option : kTableOptions) {
            if (c.expected.count(option.first) == 0) {
                EXPECT_FALSE(parser.isSet(option.first)) << option.first.toStdString();
            }
        }
    }
}

TEST(CommandLineArgumentParser, DeclaresTheWholeTable)
{
    QStringList args;
    for (const auto& [name, value] : kTableOptions) {
        args << QLatin1Char('-') + name;
        if (!value.isEmpty())
            args << value;
    }
    CommandLineArgumentParser parser;
    parser.configureAndParse(withProgram(args));
    EXPECT_TRUE(parser.parser().unknownOptionNames().isEmpty())
        << parser.parser().unknownOptionNames().join(QLatin1Char(' ')).toStdString();
    for (const auto& [name, value] : kTableOptions) {
        EXPECT_TRUE(parser.isSet(name)) << name.toStdString();
        EXPECT_EQ(parser.value(name), value) << name.toStdString();
    }
    EXPECT_TRUE(
        parser.parser().helpText().contains(QStringLiteral("Enables the Access All Areas mode.")));
}

TEST(CommandLineArgumentParser, UndeclaredNamesAreNotSetAndQuiet)
{
    CommandLineArgumentParser parser;
    parser.configureAndParse(withProgram({"-foo", "-enableNetwork"}));
    WarningCapture warnings;
    EXPECT_FALSE(parser.isSet(QStringLiteral("foo")));
    EXPECT_FALSE(parser.isSet(QStringLiteral("enableNetwork")));
    EXPECT_TRUE(parser.value(QStringLiteral("configuration")).isEmpty());
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join('\n').toStdString();

    CommandLineArgumentParser unparsed;
    EXPECT_FALSE(unparsed.isSet(QStringLiteral("aaa")));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join('\n').toStdString();
}

TEST(CommandLineArgumentParser, AccessorsFollowThePublishedParser)
{
    QCoreApplication* app = QCoreApplication::instance();
    ASSERT_NE(app, nullptr);
    // Nothing published: false and empty, and asking early does not hide a later parser.
    EXPECT_FALSE(CommandLineArgumentParser::isOptionSet(QStringLiteral("aaa")));
    EXPECT_TRUE(CommandLineArgumentParser::optionValue(QStringLiteral("discoPort")).isEmpty());

    {
        CommandLineArgumentParser parser;
        parser.configureAndParse(withProgram({"-aaa", "-discoPort", "51338"}));
        parser.publish();
        EXPECT_EQ(app->property(CommandLineArgumentParser::kApplicationProperty)
                      .value<CommandLineArgumentParser*>(),
                  &parser);

        // Any thread may ask, including for the first time at once.
        std::atomic<int> agreed{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([&] {
                if (CommandLineArgumentParser::isOptionSet(QStringLiteral("aaa")) &&
                    CommandLineArgumentParser::optionValue(QStringLiteral("discoPort")) ==
                        QStringLiteral("51338") &&
                    !CommandLineArgumentParser::isOptionSet(QStringLiteral("ecoMode")))
                    ++agreed;
            });
        }
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(agreed.load(), 8);
        EXPECT_FALSE(CommandLineArgumentParser::isOptionSet(QStringLiteral("notAnOption")));
    }

    // The destroyed parser is withdrawn rather than left dangling.
    EXPECT_FALSE(app->property(CommandLineArgumentParser::kApplicationProperty).isValid());
    EXPECT_FALSE(CommandLineArgumentParser::isOptionSet(QStringLiteral("aaa")));

    CommandLineArgumentParser next;
    next.configureAndParse(withProgram({"-ecoMode"}));
    next.publish();
    EXPECT_TRUE(CommandLineArgumentParser::isOptionSet(QStringLiteral("ecoMode")));
    EXPECT_FALSE(CommandLineArgumentParser::isOptionSet(QStringLiteral("aaa")));
}

TEST(ApplicationProperties, NetworkSwitchesFollowTheDefaults)
{
    QCoreApplication* app = QCoreApplication::instance();
    ASSERT_NE(app, nullptr);
    struct Case
    {
        QVariant network, fileTransfer, syncing;
        bool expectNetwork, expectFileTransfer, expectSyncing;
    };
    const Case cases[] = {
        {true, true, true, true, true, true},
        {true, false, true, true, false, true},
        {false, true, true, false, false, true}, // file transfer needs the network
        {true, true, false, true, true, false},
        {QVariant(), QVariant(), QVariant(), false, false, false}, // properties not set
    };
    for (const Case& c : cases) {
        app->setProperty("EnableNetworkDefault", c.network);
        app->setProperty("EnableFiletransferDefault", c.fileTransfer);
        app->setProperty("EnableSyncingOverNetworkDefault", c.syncing);
        EXPECT_EQ(isNetworkEnabled(), c.expectNetwork);
        EXPECT_EQ(isFileTransferEnabled(), c.expectFileTransfer);
        EXPECT_EQ(isSyncingOverNetworkEnabled(), c.expectSyncing);
    }
    app->setProperty("EnableNetworkDefault", QVariant());
    app->setProperty("EnableFiletransferDefault", QVariant());
    app->setProperty("EnableSyncingOverNetworkDefault", QVariant());

    app->setProperty("UserFileFolder", QStringLiteral("QB24"));
    app->setProperty("Version", QStringLiteral("1.4.2"));
    EXPECT_EQ(appUserFileFolder(), QStringLiteral("QB24"));
    EXPECT_EQ(applicationVersion(), QStringLiteral("1.4.2"));
    app->setProperty("UserFileFolder", QVariant());
    app->setProperty("Version", QVariant());
    EXPECT_TRUE(appUserFileFolder().isEmpty());
}
