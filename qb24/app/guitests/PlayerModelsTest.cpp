// The player's QML models as the main window publishes them: on the ZidedaZiz configuration the
// module "ZidedaZiz" 1.0 (types not creatable) and the root model "ZidedaZizModel" in the
// window's context, whose deck list QML reads and follows; on any other configuration neither.
// The configuration is read once per process, so each one runs in a child process of its own.
#include "GuiFixture.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

using namespace guitest;

namespace {

constexpr char kConfigurationVariable[] = "QB_TEST_CONFIGURATION_NAME";
constexpr char kTestName[] = "PlayerModelsTest.PublishedOnlyOnTheirConfiguration";

struct ConfigurationCase
{
    const char* name;
    bool published;
};
const ConfigurationCase kCases[] = {
    {"ZidedaZiz", true},
    {"QB24", false},
};

class PlayerModelsTest : public GuiFixture
{
protected:
    // Creates `document` in the window's root context; null (with the errors in `errors`) when
    // it does not build.
    std::unique_ptr<QObject> create(const QByteArray& document)
    {
        QQmlComponent component(gui->engine());
        component.setData(document, QUrl(QStringLiteral("qrc:/PlayerModelsTest.qml")));
        std::unique_ptr<QObject> object(component.create(gui->rootContext()));
        errors = component.errorString();
        return object;
    }

    void runConfiguration(const ConfigurationCase& c)
    {
        setString("/Configuration/Name", QString::fromLatin1(c.name));
        // The models hold the translators the properties have when they are built: a loaded,
        // analysed track whose name comes later.
        for (const char* flag :
             {"/Didiro/Deck2/Track/SongLoaded", "/Didiro/Deck2/Track/SongAnalyzed"})
            property(flag)->setState(State::makeTwoState(true, true, "No", "Yes", false));
        setString("/Didiro/Deck2/Track/SongName", QString());
        createGui();

        // The root model through the context property, without the module's import (its type
        // name would hide the property).
        std::unique_ptr<QObject> reader = create(R"(import QtQuick 2.0
QtObject {
    property bool published: typeof ZidedaZizModel !== "undefined" && ZidedaZizModel !== null
    property int decks: published ? ZidedaZizModel.deckList.length : -1
    property string secondSong: published ? ZidedaZizModel.deckList[1].trackInfo.songName : ""
    property bool panels: published && ZidedaZizModel.toolbar !== null
                          && ZidedaZizModel.mixerControl !== null
                          && ZidedaZizModel.libraryControl !== null
                          && ZidedaZizModel.analyzer !== null
}
)");
        ASSERT_TRUE(reader) << errors.toStdString();
        EXPECT_EQ(reader->property("published").toBool(), c.published);
        EXPECT_EQ(reader->property("decks").toInt(), c.published ? 2 : -1);
        EXPECT_EQ(reader->property("panels").toBool(), c.published);

        // The module: enumerations read as numbers, no type can be made from QML.
        std::unique_ptr<QObject> enums = create(R"(import QtQuick 2.0
import ZidedaZiz 1.0 as ZZ
QtObject {
    property var states: [ZZ.ButtonState.Off, ZZ.ButtonState.On, ZZ.ButtonState.Disabled]
}
)");
        if (c.published) {
            ASSERT_TRUE(enums) << errors.toStdString();
            EXPECT_EQ(enums->property("states").toList(),
                      (QVariantList{QVariant(0), QVariant(1), QVariant(2)}));
            for (const char* type :
                 {"ButtonState", "ZidedaZizModel", "DeckModel", "PadButtonModel"}) {
                EXPECT_FALSE(create(QByteArray("import ZidedaZiz 1.0\n") + type + " {}\n")) << type;
                EXPECT_TRUE(errors.contains(QStringLiteral("Not creatable")))
                    << type << ": " << errors.toStdString();
            }
            // The deck models follow their properties.
            setString("/Didiro/Deck2/Track/SongName", QStringLiteral("Harbour Lights"));
            EXPECT_TRUE(processUntil([&reader] {
                return reader->property("secondSong").toString() == QLatin1String("Harbour Lights");
            })) << reader->property("secondSong").toString().toStdString();
            // A second set-up replaces the model; QML moves to the new one.
            ASSERT_TRUE(gui->setUpContextObjects());
            std::unique_ptr<QObject> again =
                create("import QtQuick 2.0\nQtObject { property int decks: "
                       "ZidedaZizModel.deckList.length }\n");
            ASSERT_TRUE(again) << errors.toStdString();
            EXPECT_EQ(again->property("decks").toInt(), 2);
        } else {
            EXPECT_FALSE(enums);
            EXPECT_TRUE(errors.contains(QStringLiteral("ZidedaZiz"))) << errors.toStdString();
        }
    }

    QString errors;
};

TEST_F(PlayerModelsTest, PublishedOnlyOnTheirConfiguration)
{
    const QByteArray chosen = qgetenv(kConfigurationVariable);
    if (!chosen.isEmpty()) {
        for (const ConfigurationCase& c : kCases) {
            if (chosen == c.name)
                runConfiguration(c);
        }
        return;
    }
    for (const ConfigurationCase& c : kCases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kConfigurationVariable), QLatin1String(c.name));
        SCOPED_TRACE(c.name);
        runTestInChild(kTestName, env);
    }
}

} // namespace
