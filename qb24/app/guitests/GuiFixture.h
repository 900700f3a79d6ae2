// Shared set-up of the main-window tests: a temporary unit root, user settings in a temporary
// folder, the program's state map with the device configuration, and helpers that build the
// didiro and the main window the way the start-up sequence does.
#pragma once

#include "didiro/core/BrellixDidiro.h"
#include "app/BrellixDidiroBuilder.h"
#include "app/BrellixGUI.h"
#include "app/CommandLineArgumentParser.h"
#include "platform/PlatformPaths.h"
#include "statemap/io/ConfigurationText.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/State.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/RunOnDisplay.h"
#include "testsupport/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace guitest {

// Runs the event loop until `done` holds; false when it never does (a safety net, not a timing
// assertion).
inline bool processUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    return qbtest::processEventsUntil(done, timeoutMs);
}

using qbtest::runOnDisplay;
using qbtest::runTestInChild;

class GuiFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("Vekmora"));
        QCoreApplication::setApplicationName(QStringLiteral("QB24GuiTest"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
        QCoreApplication::instance()->setProperty("Version", QStringLiteral("1.4.2"));
        QCoreApplication::instance()->setProperty("ApplicationDisplayName",
                                                  QStringLiteral("RK7300V Kestra"));
        QCoreApplication::instance()->setProperty("UserFileFolder", QStringLiteral("QB24"));
        platform::PlatformPaths::setRoot(dir.filePath(QStringLiteral("unit")));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           dir.filePath(QStringLiteral("settings")));
        qunsetenv("BRELLIX_GUI_SKINS_DIRECTORY");

        map->setIdleThread(QThread::currentThreadId());
        registerStateMapIoResources();
        ASSERT_TRUE(
            loadConfigurationText(QStringLiteral(":/Configuration.txt"), map.get(), QString()));
        ASSERT_TRUE(QDir().mkpath(statePath()));
        setString("/Client/Locations/StatePath", statePath());
        property("/Client/Quit")->setState(State::makeTwoState(false, false, "No", "Yes", false));
    }

    void TearDown() override
    {
        gui.reset();
        didiro.reset();
        parser.reset();
        platform::PlatformPaths::setRoot(QString());
    }

    QString statePath() const { return dir.filePath(QStringLiteral("State")); }

    // Publishes a command line (options without the program name).
    void setOptions(const QStringList& options)
    {
        parser.reset();
        parser = std::make_unique<CommandLineArgumentParser>();
        parser->configureAndParse(QStringList{QStringLiteral("QB24")} + options);
        parser->publish();
    }

    Property* property(const char* path) { return map->getProperty(path); }
    void setString(const char* path, const QString& text)
    {
        property(path)->setState(State::makeString(text));
    }

    template <class T>
    zul::refptr<T> translator(const char* path)
    {
        return property(path)->translatorAs<T>();
    }

    void buildDidiro()
    {
        BrellixDidiroBuilder::Inputs inputs;
        inputs.stateMap = map.get();
        inputs.audioInfo = &audioInfo;
        didiro = BrellixDidiroBuilder::build(inputs).didiro;
        ASSERT_TRUE(didiro);
    }

    void createGui()
    {
        gui = zul::refptr<BrellixGUI>(
            new BrellixGUI(map.get(), nullptr, nullptr, nullptr, didiro.get(),
                           std::shared_ptr<librarian::Librarian>(), nullptr));
        ASSERT_TRUE(gui->setUpContextObjects());
    }

    // Loads the skin and waits until the view shows something.
    void loadUi()
    {
        gui->loadBrellixUI();
        ASSERT_TRUE(processUntil([this] { return gui->rootObject() != nullptr; }));
    }

    QQuickItem* item(const char* objectName)
    {
        QQuickItem* root = gui ? gui->rootObject() : nullptr;
        if (!root)
            return nullptr;
        if (root->objectName() == QLatin1String(objectName))
            return root;
        return root->findChild<QQuickItem*>(QLatin1String(objectName));
    }
    QString textOf(const char* objectName)
    {
        QQuickItem* i = item(objectName);
        return i ? i->property("text").toString()
                 : QStringLiteral("<no item %1>").arg(QLatin1String(objectName));
    }

public:
    qbtest::TempDir dir;
    zul::refptr<TranslatorFactory> factory{new BrellixTranslatorFactory};
    zul::refptr<StateMap> map{new BrellixStateMap(factory.get())};
    BrellixAudioInfo audioInfo;
    std::unique_ptr<CommandLineArgumentParser> parser;
    zul::refptr<BrellixDidiro> didiro;
    zul::refptr<BrellixGUI> gui;
};

} // namespace guitest
