// The script root as the user interface uses it: property wrappers, scripted properties, small
// answers, the MIDI device objects (also when a controller script changes the device list on its
// own thread), file dialogs whose answers go into properties, file access by URL, the shell
// command, the hardware register, window placement, the tree dump and the quit protocol.
#include "GuiFixture.h"

#include "app/BrellixScriptRoot.h"
#include "app/QmlMidiDeviceObject.h"
#include "app/QuitReasons.h"
#include "statemap/qml/QObjColorProperty.h"
#include "statemap/qml/QObjProperty.h"
#include "statemap/translators/StringMapTranslator.h"
#include "statemap/tree/RedirectProperty.h"
#include "testsupport/LogCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QScreen>
#include <QWindow>

#include <thread>

using namespace guitest;

namespace {

// Dialogs that answer what the test says and remember how they were asked.
class AnsweringDialogs : public BrellixScriptRoot::Dialogs
{
public:
    QString answer;
    bool accept = true;
    QStringList asked; // "title|start|filter"

    QString saveFileName(const QString& title, const QString& start, const QString& filter) override
    {
        asked << title + QLatin1Char('|') + start + QLatin1Char('|') + filter;
        return answer;
    }
    QString openFileName(const QString& title, const QString& start, const QString& filter) override
    {
        return saveFileName(title, start, filter);
    }
    QString existingDirectory(const QString& title, const QString& start) override
    {
        return saveFileName(title, start, QString());
    }
    bool text(const QString& title, QString* text) override
    {
        asked << title;
        *text = answer;
        return accept;
    }
};

// The root with the slots the user interface reaches in its protected section opened for the test.
class OpenScriptRoot : public BrellixScriptRoot
{
public:
    using BrellixScriptRoot::BrellixScriptRoot;
    using BrellixScriptRoot::getTextFromFile;
    using BrellixScriptRoot::removeFile;
    using BrellixScriptRoot::resolvePath;
    using BrellixScriptRoot::setFileName;
    using BrellixScriptRoot::writeTextToFile;
};

class ScriptRootTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        BrellixScriptRoot::installDialogs(&dialogs);
        setCurrentQuitReason(QuitReasons::Poweroff);
        root = zul::refptr<OpenScriptRoot>(new OpenScriptRoot(map.get(), nullptr, nullptr));
    }
    void TearDown() override
    {
        root.reset();
        BrellixScriptRoot::installDialogs(nullptr);
        setCurrentQuitReason(QuitReasons::Poweroff);
        GuiFixture::TearDown();
    }

    QString text(const char* path)
    {
        auto t = translator<StringTranslator>(path);
        return t ? t->string() : QStringLiteral("<no string>");
    }
    QString unitFile(const QString& unitPath) const
    {
        return platform::PlatformPaths::map(unitPath);
    }

    AnsweringDialogs dialogs;
    zul::refptr<OpenScriptRoot> root;
};

} // namespace

// ---- Properties
// --------------------------------------------------------------------------------------

TEST_F(ScriptRootTest, OnePathGivesOneWrapperAndColourPathsNeedNoSlash)
{
    QObjProperty* play = root->getProperty(QStringLiteral("/Didiro/Deck1/Play"));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(root->getProperty(QStringLiteral("/Didiro/Deck1/Play")), play);
    EXPECT_EQ(root->getProperty(QStringLiteral("Didiro/Deck1/Play")), nullptr);
    EXPECT_EQ(root->getProperty(QString()), nullptr);
    QObjColorProperty* colour = root->getColorProperty(QStringLiteral("Didiro/Deck1/Play"));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(root->getColorProperty(QStringLiteral("Didiro/Deck1/Play")), colour);
    EXPECT_EQ(root->getColorProperty(QString()), nullptr);
    EXPECT_EQ(root->stateMap(), map.get());
}

TEST_F(ScriptRootTest, ScriptedPropertyRefusalsAreLoggedWithTheirPaths)
{
    buildDidiro();
    createGui();
    BrellixScriptRoot* guiRoot = gui->scriptRoot();
    qbtest::LogCapture log;
    EXPECT_TRUE(guiRoot->createProperty(QStringLiteral("ShowHelp"), true, 1));
    EXPECT_FALSE(guiRoot->createProperty(QStringLiteral("ShowHelp"), true, 1));
    EXPECT_FALSE(guiRoot->createProperty(QStringLiteral("Mode/Sub"), true, 1));
    EXPECT_FALSE(guiRoot->createProperty(QStringLiteral("Hold"), false, 2));
    EXPECT_TRUE(log.containsWarning(QStringLiteral(
        "The path /GUI/Scripted/ShowHelp could not be created because it already exists")));
    EXPECT_TRUE(log.containsWarning(
        QStringLiteral("The path Mode/Sub could not be created, all properties have to start with "
                       "/GUI/Scripted/!")));
    EXPECT_TRUE(log.containsWarning(
        QStringLiteral("Couldn't create state of type 2 for path /GUI/Scripted/Hold")));
    EXPECT_EQ(property("/GUI/Scripted/Hold")->getType(), -1);
    EXPECT_EQ(property("/GUI/Scripted/Mode/Sub")->getType(), -1);
}

TEST_F(ScriptRootTest, SmallAnswers)
{
    EXPECT_EQ(root->debugValue(QStringLiteral("x")), QStringLiteral("not set"));
    QSignalSpy debugChanged(root.get(), &BrellixScriptRoot::debugValueChanged);
    root->setDebugValue(QStringLiteral("x"), QStringLiteral("1"));
    root->setDebugValue(QStringLiteral("x"), QStringLiteral("1"));
    EXPECT_EQ(debugChanged.count(), 2);
    EXPECT_EQ(root->debugValue(QStringLiteral("x")), QStringLiteral("1"));

    EXPECT_FALSE(root->contains({QString(), QStringLiteral("a")}, QString()));
    EXPECT_FALSE(root->contains({QStringLiteral("A")}, QStringLiteral("a")));
    EXPECT_TRUE(root->contains({QStringLiteral("a")}, QStringLiteral("a")));

    EXPECT_EQ(root->removeFileTypesFromList({QStringLiteral(".mp3")},
                                            {QStringLiteral("x.MP3"), QStringLiteral("y.wav")}),
              QStringList{QStringLiteral("y.wav")});
    EXPECT_EQ(root->removeFileTypesFromList({}, {QStringLiteral("x.MP3")}),
              QStringList{QStringLiteral("x.MP3")});

    const std::tuple<double, int, const char*> rounding[] = {
        {3.14159, 2, "3.14"}, {3.14159, 0, "3"}, {2.5, 0, "2"}, {-1.25, 1, "-1.2"}, {7, -3, "7"}};
    for (const auto& [number, decimals, expected] : rounding)
        EXPECT_EQ(root->roundNumber(number, decimals), QLatin1String(expected)) << expected;

    EXPECT_EQ(root->configurationName(), QStringLiteral("QB24"));
    EXPECT_FALSE(root->isZULDJ());
    EXPECT_TRUE(root->isBetaBuild());
    EXPECT_EQ(root->getOperatingSystem(), QStringLiteral("Linux"));
    EXPECT_EQ(root->getKeyIndex(QStringLiteral("not a key")), -1);
    EXPECT_GE(root->getKeyIndex(QStringLiteral("8A")), 0);

    // A text that fits is returned as it is, blanks and all.
    const QFont font;
    EXPECT_EQ(root->abbreviate(QStringLiteral("  a  b "), 100000, font), QStringLiteral("  a  b "));
    EXPECT_EQ(root->abbreviate(QStringLiteral(" Deep  House "), 0, font), QStringLiteral("Dps"));

    qbtest::LogCapture log(QStringLiteral("zul.brellix.syncmanager.debug=true"));
    EXPECT_FALSE(root->getSyncManagerFeature());
    EXPECT_TRUE(log.contains(QtDebugMsg, QStringLiteral(": off")));
}

TEST_F(ScriptRootTest, TrackDataAndToolTips)
{
    QSignalSpy deck3(root.get(), &BrellixScriptRoot::trackDataDeck3Changed);
    root->setTrackDataDeck3(nullptr);
    root->setTrackDataDeck3(nullptr);
    EXPECT_EQ(deck3.count(), 2);
    EXPECT_EQ(root->trackDataDeck3(), nullptr);

    QSignalSpy tip(root.get(), &BrellixScriptRoot::toolTipChanged);
    root->setToolTip(QStringLiteral("Play"));
    root->setToolTip(QStringLiteral("Play"));
    root->setToolTipPos(QPoint(3, 4));
    root->setToolTipPos(QPoint(3, 4));
    EXPECT_EQ(tip.count(), 2);
    EXPECT_EQ(root->toolTip(), QStringLiteral("Play"));

    QSignalSpy bypass(root.get(), &BrellixScriptRoot::bypassQuitFilterChanged);
    root->setBypassQuitFilter(true);
    root->setBypassQuitFilter(true);
    EXPECT_EQ(bypass.count(), 1);
}

// ---- MIDI device objects
// -------------------------------------------------------------------------------

namespace {

void setDevices(StateMap* map, const QStringList& names, int selected)
{
    map->getProperty("/Client/Assignments/MidiDevices")
        ->setState(State::makeStringList(selected, 0, names, false));
}

} // namespace

TEST_F(ScriptRootTest, TheSelectedDeviceHasAnObjectThatFollowsItsAssignments)
{
    property("/Client/Assignments/DJ-1/Assignment/SimpleAssignments")
        ->setState(StringMapTranslator::makeState(
            {QStringLiteral("/Pad1"), QStringLiteral("/Didiro/Deck1/Play")}, 0, -1));
    QSignalSpy changed(root.get(), &BrellixScriptRoot::qmlMidiDeviceObjectChanged);
    setDevices(map.get(), {QStringLiteral("DJ-1"), QStringLiteral("DJ-2")}, 0);
    EXPECT_EQ(changed.count(), 1);
    QmlMidiDeviceObject* device = root->qmlMidiDeviceObject();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->deviceName(), QStringLiteral("DJ-1"));
    QmlMidiDeviceObjectObserver* pad = device->getObjectObserver(QStringLiteral("/Pad1"));
    EXPECT_TRUE(pad->isAssigned());
    EXPECT_EQ(pad->assignmentPath(), QStringLiteral("/Didiro/Deck1/Play"));
    EXPECT_EQ(root->midiDeviceNames(),
              (QStringList{QStringLiteral("DJ-1"), QStringLiteral("DJ-2")}));

    // No selection, or a selection that names no entry: no object.
    setDevices(map.get(), {QStringLiteral("DJ-1")}, -1);
    EXPECT_EQ(root->qmlMidiDeviceObject(), nullptr);
    setDevices(map.get(), {QStringLiteral("DJ-1")}, 5);
    EXPECT_EQ(root->qmlMidiDeviceObject(), nullptr);
}

TEST_F(ScriptRootTest, ADeviceListChangedOnAnotherThreadIsRebuiltOnTheGuiThread)
{
    QThread* notifiedOn = nullptr;
    QObject::connect(
        root.get(), &BrellixScriptRoot::qmlMidiDeviceObjectChanged, root.get(),
        [&notifiedOn] { notifiedOn = QThread::currentThread(); }, Qt::DirectConnection);
    // The list exists (its translator is made on the idle thread); a script changes it.
    setDevices(map.get(), {QStringLiteral("DJ-1")}, 0);
    notifiedOn = nullptr;
    std::thread script([this] { setDevices(map.get(), {QStringLiteral("DJ-3")}, 0); });
    script.join();
    ASSERT_TRUE(processUntil([&] { return notifiedOn != nullptr; }));
    EXPECT_EQ(notifiedOn, QThread::currentThread());
    ASSERT_NE(root->qmlMidiDeviceObject(), nullptr);
    EXPECT_EQ(root->qmlMidiDeviceObject()->deviceName(), QStringLiteral("DJ-3"));
    EXPECT_EQ(root->qmlMidiDeviceObject()->thread(), QThread::currentThread());
}

// ---- Dialogs into properties
// -----------------------------------------------------------------------------

TEST_F(ScriptRootTest, SaveDialogAnswersGetTheFiltersExtension)
{
    struct Case
    {
        QString filter;
        QString answer;
        bool fileNameOnly;
        QString stored;
    } cases[] = {
        {QStringLiteral("*.json"), QStringLiteral("/media/usb/set"), false,
         QStringLiteral("/media/usb/set.json")},
        {QStringLiteral("*.json"), QStringLiteral("/media/usb/set.JSON"), false,
         QStringLiteral("/media/usb/set.JSON")},
        {QStringLiteral("*.json"), QStringLiteral("/media/usb/set"), true,
         QStringLiteral("set.json")},
        {QString(), QStringLiteral("/media/usb/set"), false, QStringLiteral("/media/usb/set")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        setString("/Test/Answer", QString());
        dialogs.answer = c.answer;
        root->setSaveFileName(QStringLiteral("/Test/Answer"), c.filter, QStringLiteral("/media"),
                              c.fileNameOnly);
        EXPECT_EQ(text("/Test/Answer"), c.stored);
    }
    // The folder of the last answer is remembered.
    EXPECT_EQ(QSettings().value(QStringLiteral("DialogFolder")).toString(),
              QStringLiteral("/media/usb"));

    // The filter shown: a bare extension becomes a pattern.
    dialogs.asked.clear();
    dialogs.answer.clear();
    root->getSaveFileName(QStringLiteral("wav"), QStringLiteral("/m"));
    root->getSaveFileName(QStringLiteral(".wav"), QStringLiteral("/m"));
    root->getSaveFileName(QString(), QString());
    EXPECT_EQ(dialogs.asked, (QStringList{QStringLiteral("Save File|/m|*wav"),
                                          QStringLiteral("Save File|/m|*.wav"),
                                          QStringLiteral("Save File|/media/usb|")}));
}

TEST_F(ScriptRootTest, OpenAndFolderDialogsAndTheirFailures)
{
    // An open dialog never adds an extension; a property without value gets a string.
    dialogs.answer = QStringLiteral("/media/usb/set");
    EXPECT_TRUE(
        root->setOpenFileName(QStringLiteral("/Test/Fresh"), QStringLiteral("*.json"), QString()));
    EXPECT_EQ(property("/Test/Fresh")->getType(), StringTranslator::StateType);
    EXPECT_EQ(text("/Test/Fresh"), QStringLiteral("/media/usb/set"));

    // A folder dialog remembers the folder itself.
    dialogs.answer = QStringLiteral("/media/usb/Crates");
    root->setExistingDirectory(QStringLiteral("/Test/Folder"), true, false, nullptr);
    EXPECT_EQ(text("/Test/Folder"), QStringLiteral("/media/usb/Crates"));
    EXPECT_EQ(QSettings().value(QStringLiteral("DialogFolder")).toString(),
              QStringLiteral("/media/usb/Crates"));

    // A cancelled dialog stores nothing and keeps the pending path; completing without a pending
    // path is refused.
    dialogs.answer.clear();
    EXPECT_FALSE(root->setOpenFileName(QStringLiteral("/Test/Fresh"), QString(), QString()));
    EXPECT_EQ(text("/Test/Fresh"), QStringLiteral("/media/usb/set"));

    // A property of another kind is left alone, with a warning.
    property("/Test/Number")->setState(State::createIntegerWithValue(3, 0, 10));
    qbtest::LogCapture log;
    dialogs.answer = QStringLiteral("/media/usb/x");
    EXPECT_TRUE(root->setOpenFileName(QStringLiteral("/Test/Number"), QString(), QString()));
    EXPECT_TRUE(log.containsWarning(QStringLiteral("error: string type expected")));
    EXPECT_EQ(property("/Test/Number")->getType(), 10);

    // The text dialog stores accepted non-empty text only.
    dialogs.answer = QStringLiteral("My Crate");
    root->textDialogToProperty(QStringLiteral("/Test/Name"), QStringLiteral("Name"));
    EXPECT_EQ(text("/Test/Name"), QStringLiteral("My Crate"));
    dialogs.accept = false;
    dialogs.answer = QStringLiteral("Other");
    root->textDialogToProperty(QStringLiteral("/Test/Name"), QStringLiteral("Name"));
    EXPECT_EQ(text("/Test/Name"), QStringLiteral("My Crate"));
}

// ---- Files and the shell command
// ----------------------------------------------------------------------

TEST_F(ScriptRootTest, UrlsToLocalPaths)
{
    const std::pair<QUrl, QString> cases[] = {
        {QUrl(QStringLiteral("qrc:/Skins/QB21/main.qml")), QStringLiteral(":/Skins/QB21/main.qml")},
        {QUrl(QStringLiteral("vfs:/Devices/a%20b.xml")), QStringLiteral("vfs:/Devices/a b.xml")},
        {QUrl::fromLocalFile(QStringLiteral("/media/usb/a b.mp3")),
         QStringLiteral("/media/usb/a b.mp3")},
        {QUrl(QStringLiteral("/media/usb/a%20b")), QStringLiteral("/media/usb/a b")},
        {QUrl(QStringLiteral("http://example.org/x")), QString()},
    };
    for (const auto& [url, path] : cases)
        EXPECT_EQ(BrellixScriptRoot::urlToLocalPath(url), path) << url.toString().toStdString();
    EXPECT_TRUE(root->urlExists(QUrl(QStringLiteral("qrc:/Skins/QB21/main.qml"))));
    EXPECT_FALSE(root->urlExists(QUrl(QStringLiteral("qrc:/Skins/QB21/none.qml"))));
    EXPECT_FALSE(root->urlExists(QUrl(QStringLiteral("http://example.org/x"))));
    EXPECT_TRUE(root->isDirectory(QUrl::fromLocalFile(dir.path())));
    EXPECT_FALSE(root->isDirectory(QUrl(QStringLiteral("qrc:/Skins"))));
}

TEST_F(ScriptRootTest, FolderListingsVisitEachFolderOnce)
{
    const QString top = dir.filePath(QStringLiteral("list"));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("list/b.txt"), "b"));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("list/A.txt"), "a"));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("list/Sub/c.txt"), "c"));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("list/.hidden/d.txt"), "d"));
    // A link that leads back up to the listed folder.
    ASSERT_TRUE(QFile::link(top, top + QStringLiteral("/Sub/loop")));

    const QStringList flat =
        root->entryList(QUrl::fromLocalFile(top), {QStringLiteral("*.txt")}, false);
    EXPECT_EQ(flat, (QStringList{top + QStringLiteral("/A.txt"), top + QStringLiteral("/b.txt")}));

    const QStringList deep =
        root->entryList(QUrl::fromLocalFile(top), {QStringLiteral("*.txt")}, true);
    EXPECT_EQ(deep, (QStringList{top + QStringLiteral("/Sub/c.txt"), top + QStringLiteral("/A.txt"),
                                 top + QStringLiteral("/b.txt")}));

    const QStringList all = root->entryList(QUrl::fromLocalFile(top), {QStringLiteral("*")}, false);
    // "." and ".." come as the absolute paths they name.
    EXPECT_TRUE(all.contains(top));
    EXPECT_TRUE(all.contains(dir.path()));
    EXPECT_TRUE(
        root->entryList(QUrl::fromLocalFile(top + QStringLiteral("/none")), {}, true).isEmpty());
}

TEST_F(ScriptRootTest, TextFilesReadWrittenAndRemovedByUrl)
{
    const QString path = dir.filePath(QStringLiteral("note.txt"));
    const QUrl url = QUrl::fromLocalFile(path);
    EXPECT_EQ(root->getTextFromFile(url), QStringLiteral("Couldn't find ") + path);
    EXPECT_EQ(root->writeTextToFile(url, QStringLiteral("one ü")), QString());
    EXPECT_EQ(root->writeTextToFile(url, QStringLiteral(" two"), true), QString());
    EXPECT_EQ(root->getTextFromFile(url), QStringLiteral("one ü two"));
    EXPECT_TRUE(dir.writeFile(QStringLiteral("nul.txt"), QByteArray("before\0after", 12)));
    EXPECT_EQ(root->getTextFromFile(QUrl::fromLocalFile(dir.filePath(QStringLiteral("nul.txt")))),
              QStringLiteral("before"));

    const QUrl web(QStringLiteral("http://example.org/x"));
    EXPECT_EQ(root->writeTextToFile(web, QStringLiteral("x")),
              QStringLiteral("Unable to write to file: http://example.org/x does not match file "
                             "scheme"));
    EXPECT_EQ(root->getTextFromFile(web), QStringLiteral("Couldn't find http://example.org/x"));
    EXPECT_TRUE(root->writeTextToFile(QUrl::fromLocalFile(dir.filePath(QStringLiteral("no/x"))),
                                      QStringLiteral("x"))
                    .startsWith(QStringLiteral("Unable to write text to file: ")));

    EXPECT_EQ(root->removeFile(web),
              QStringLiteral("Unable to remove file: http://example.org/x does not match file "
                             "scheme"));
    EXPECT_EQ(root->removeFile(url), QString());
    EXPECT_EQ(root->removeFile(url),
              QStringLiteral("Unable to remove file: %1 does not exist").arg(path));

    qbtest::LogCapture log;
    root->writeToFile(dir.filePath(QStringLiteral("no/such/file")), QStringLiteral("x"));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Could not open file for writing:")));
    root->writeToFile(dir.filePath(QStringLiteral("plain.txt")), QStringLiteral("plain"));
    EXPECT_EQ(dir.readFile(QStringLiteral("plain.txt")), QByteArray("plain"));

    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("plain.txt")),
                            dir.filePath(QStringLiteral("link.txt"))));
    EXPECT_EQ(root->resolvePath(dir.filePath(QStringLiteral("link.txt"))),
              QFileInfo(dir.filePath(QStringLiteral("plain.txt"))).canonicalFilePath());
    EXPECT_TRUE(root->resolvePath(dir.filePath(QStringLiteral("gone"))).isEmpty());
}

TEST_F(ScriptRootTest, ShellCommandsAnswerTheirTrimmedOutputAndStopAtTheTimeLimit)
{
    EXPECT_EQ(root->executeCommand(QStringLiteral("printf '  ok\\n'; echo ignored >&2")),
              QStringLiteral("ok"));
    EXPECT_EQ(root->executeCommand(QStringLiteral("exit 3")), QString());
    // The command reads nothing from the user interface: standard input is closed.
    EXPECT_EQ(root->executeCommand(QStringLiteral("cat; echo done")), QStringLiteral("done"));

    root->setCommandTimeout(300);
    qbtest::LogCapture log;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(root->executeCommand(QStringLiteral("echo started; exec sleep 30")),
              QStringLiteral("started"));
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_TRUE(log.containsWarning(QStringLiteral("was killed")));
}

TEST_F(ScriptRootTest, TheHardwareRegisterIsReadOnlyOnTheUnitsBoard)
{
    qbtest::LogCapture log;
    // Not the unit's board: the failure value, without touching "/dev/mem".
    EXPECT_EQ(root->getHardwareCheckRegisterValue(), 0xFFFFFFFFu);

    ASSERT_TRUE(dir.writeFile(QStringLiteral("unit/proc/device-tree/compatible"),
                              QByteArray("vekmora,wm55\0", 13)));
    // The board without access to the memory device.
    EXPECT_EQ(root->getHardwareCheckRegisterValue(), 0xFFFFFFFFu);
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("[Stage 1]")));

    // A memory device too short to reach the register.
    ASSERT_TRUE(dir.writeFile(QStringLiteral("unit/dev/mem"), "short"));
    EXPECT_EQ(root->getHardwareCheckRegisterValue(), 0xFFFFFFFFu);
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("[Stage 2]")));

    // A memory image (sparse) with the register's word.
    QFile memory(unitFile(QStringLiteral("/dev/mem")));
    ASSERT_TRUE(memory.open(QIODevice::ReadWrite));
    ASSERT_TRUE(memory.resize(0xFF7E1000LL));
    ASSERT_TRUE(memory.seek(0xFF7E0050LL));
    const quint32 word = 0x12345678u;
    ASSERT_EQ(memory.write(reinterpret_cast<const char*>(&word), 4), 4);
    memory.close();
    EXPECT_EQ(root->getHardwareCheckRegisterValue(), 0x12345678u);
}

// ---- Windows
// ------------------------------------------------------------------------------------------------

TEST_F(ScriptRootTest, AWindowIsPlacedOnItsScreenOnce)
{
    QWindow window;
    window.setFlags(Qt::FramelessWindowHint);
    window.resize(200, 100);
    root->fullscreenWindowOnScreen(&window, 0, QWindow::Windowed);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window.position(), available.topLeft());
    EXPECT_EQ(window.visibility(), QWindow::Windowed);
    window.setPosition(available.topLeft() + QPoint(40, 30));
    root->fullscreenWindowOnScreen(&window, 2, QWindow::Hidden);
    EXPECT_EQ(window.position(), available.topLeft() + QPoint(40, 30));
    EXPECT_TRUE(window.isVisible());
}

// ---- Tree dump
// --------------------------------------------------------------------------------------------

TEST_F(ScriptRootTest, TheTreeDumpWritesOneLinePerPropertyToTheChosenFile)
{
    setString("/Test/Name", QStringLiteral("Crate"));
    property("/Test/Bare");
    map->getRedirectProperty("/Test/Redirect")->redirect("/Test/Name");
    property("/Test/Children")->setState(State::makeEmptyChildList());

    const QString file = dir.filePath(QStringLiteral("dump.txt"));
    dialogs.answer = file;
    root->debugPrintAllProperties();
    EXPECT_EQ(dialogs.asked.value(0), QStringLiteral("Save Property Dump to ...||"));
    const QStringList lines =
        QString::fromUtf8(dir.readFile(QStringLiteral("dump.txt"))).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("/Test/Bare Type: -1")));
    EXPECT_TRUE(lines.filter(QStringLiteral("/Test/Name Type: 8 {")).size() == 1)
        << lines.join('\n').toStdString();
    EXPECT_TRUE(
        lines.filter(QStringLiteral("/Test/Redirect(redirected => /Test/Name) Type: 8")).size() ==
        1);
    EXPECT_TRUE(lines.filter(QStringLiteral("/Test/Children")).isEmpty());
    EXPECT_EQ(lines.last(), QString());

    // A cancelled dialog writes nothing; a file that cannot be opened is reported.
    ASSERT_TRUE(QFile::remove(file));
    dialogs.answer.clear();
    root->debugPrintAllProperties();
    EXPECT_FALSE(QFile::exists(file));
    qbtest::LogCapture log;
    dialogs.answer = dir.filePath(QStringLiteral("no/dump.txt"));
    root->debugPrintAllProperties();
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Couldn't open")));
}

// ---- Quit protocol
// -------------------------------------------------------------------------------------

TEST_F(ScriptRootTest, QuitWritesTheReasonForTheStartScripts)
{
    const QString reasonFile = unitFile(QStringLiteral("/tmp/korvel-quit-reason"));
    const auto fileText = [&reasonFile] {
        QFile f(reasonFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("-");
    };

    // A quit without reason at start writes nothing; quitStarted writes "Poweroff".
    root->quit();
    EXPECT_FALSE(QFile::exists(reasonFile));
    EXPECT_TRUE(translator<TwoStateTranslator>("/Client/Quit")->state());
    root->quitStarted();
    EXPECT_EQ(fileText(), QStringLiteral("Poweroff"));

    // A new reason is written at once; the same reason again writes nothing.
    root->quit(QuitReasons::TestApp);
    EXPECT_EQ(fileText(), QStringLiteral("TestApp"));
    EXPECT_EQ(root->quitReason(), QuitReasons::TestApp);
    ASSERT_TRUE(QFile::remove(reasonFile));
    root->quit(QuitReasons::TestApp);
    EXPECT_FALSE(QFile::exists(reasonFile));

    // Forcing announces the bypass every time.
    QSignalSpy bypass(root.get(), &BrellixScriptRoot::bypassQuitFilterChanged);
    root->quit(QuitReasons::TestApp, true);
    root->quit(QuitReasons::TestApp, true);
    EXPECT_EQ(bypass.count(), 2);
    EXPECT_TRUE(root->bypassQuitFilter());

    root->quit(QuitReasons::Reboot);
    root->quitCancelled();
    EXPECT_EQ(root->quitReason(), QuitReasons::Poweroff);
    EXPECT_FALSE(QFile::exists(reasonFile));
    qbtest::LogCapture log;
    root->quitCancelled();
    EXPECT_TRUE(log.warnings().isEmpty());
    EXPECT_TRUE(root->bypassQuitFilter());
}

TEST_F(ScriptRootTest, AReasonSetBeforeTheScriptRootIsWrittenWhenItIsBuilt)
{
    const QString reasonFile = unitFile(QStringLiteral("/tmp/korvel-quit-reason"));
    root.reset();
    setScriptRootConstructed(false);
    EXPECT_FALSE(requestQuit(nullptr, QuitReasons::ControllerMode));
    EXPECT_FALSE(QFile::exists(reasonFile));
    root = zul::refptr<OpenScriptRoot>(new OpenScriptRoot(map.get(), nullptr, nullptr));
    QFile file(reasonFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("ControllerMode"));

    // Poweroff set that way never is.
    file.close();
    ASSERT_TRUE(QFile::remove(reasonFile));
    root.reset();
    setScriptRootConstructed(false);
    setCurrentQuitReason(QuitReasons::Poweroff);
    root = zul::refptr<OpenScriptRoot>(new OpenScriptRoot(map.get(), nullptr, nullptr));
    EXPECT_FALSE(QFile::exists(reasonFile));
}
