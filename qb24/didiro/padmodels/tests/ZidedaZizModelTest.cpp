// The compact interface's model tree over a real property tree and in a QML engine: decks from
// the configuration, toolbar buttons flipping the panels, library loads and the analysis monitor.

#include "didiro/padmodels/AnalyzerModel.h"
#include "didiro/padmodels/ButtonModel.h"
#include "didiro/padmodels/DeckModel.h"
#include "didiro/padmodels/LibraryControlModel.h"
#include "didiro/mixer/MixerControlModel.h"
#include "didiro/padmodels/ToolbarModel.h"
#include "didiro/padmodels/ZidedaZizModel.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ZidedaZiz : public ::testing::Test
{
protected:
    ZidedaZiz() : map(new BrellixStateMap(new BrellixTranslatorFactory))
    {
        map->getProperty("/Configuration/NumberOfDecks")->setState(State::makeString("2"));
        for (int d = 1; d <= 2; ++d)
            map->getProperty("/Didiro/Deck" + std::to_string(d) + "/LoadToDeck")
                ->setState(State::makeString(""));
        analyzer("AnalysisIsRunning")
            ->setState(State::makeTwoState(false, false, "No", "Yes", false));
        analyzer("StopAnalysis")->setState(State::makeTwoState(false, false, "No", "Yes", false));
        analyzer("TracksToAnalyze")->setState(State::createIntegerWithValue(0, 0, 100000));
        analyzer("AnalyzedTracksCount")->setState(State::createIntegerWithValue(0, 0, 100000));
    }
    Property* analyzer(const char* name)
    {
        return map->getProperty(std::string("/Client/Librarian/Analyzer/") + name);
    }
    QString loaded(int deck)
    {
        return map->getProperty("/Didiro/Deck" + std::to_string(deck) + "/LoadToDeck")
            ->translatorAs<StringTranslator>()
            ->string();
    }

    zul::refptr<StateMap> map;
};

TEST_F(ZidedaZiz, DecksPanelsLibraryAndAnalyzerFollowTheirProperties)
{
    ZidedaZizModel model(map.get());
    ASSERT_EQ(model.decks().size(), 2);
    EXPECT_TRUE(model.decks().at(1)->transportControls());
    EXPECT_TRUE(model.decks().at(1)->trackInfo());

    // Each toggle of a toolbar button flips its panel.
    model.toolbar()->mixer()->onToggled();
    EXPECT_TRUE(model.mixerControl()->visible());
    EXPECT_FALSE(model.crossfaderControl()->visible());
    model.toolbar()->mixer()->onToggled();
    EXPECT_FALSE(model.mixerControl()->visible());

    // Loads go to the selected deck; a deck index outside the decks loads nothing.
    const struct
    {
        int deckIndex;
        const char* path;
        QString deck1, deck2;
    } loads[] = {{1, "/media/a.mp3", "/media/a.mp3", ""},
                 {2, "/media/b.mp3", "/media/a.mp3", "/media/b.mp3"},
                 {0, "/media/c.mp3", "/media/a.mp3", "/media/b.mp3"},
                 {3, "/media/d.mp3", "/media/a.mp3", "/media/b.mp3"}};
    for (const auto& l : loads) {
        model.libraryControl()->setDeckIndex(l.deckIndex);
        model.libraryControl()->onTrackLoadRequested(QString::fromLatin1(l.path));
        EXPECT_EQ(loaded(1), l.deck1) << l.deckIndex;
        EXPECT_EQ(loaded(2), l.deck2) << l.deckIndex;
    }

    AnalyzerModel* monitor = model.analyzer();
    QSignalSpy running(monitor, &AnalyzerModel::isRunningChanged);
    analyzer("AnalysisIsRunning")->translatorAs<TwoStateTranslator>()->setState(true);
    analyzer("TracksToAnalyze")->translatorAs<IntegerTranslator>()->setUnnormalized(40);
    EXPECT_TRUE(monitor->isRunning());
    EXPECT_EQ(monitor->tracksToAnalyze(), 40);
    EXPECT_EQ(running.count(), 1);
    monitor->onToggled();
    EXPECT_TRUE(analyzer("StopAnalysis")->translatorAs<TwoStateTranslator>()->state());
}

TEST_F(ZidedaZiz, QmlReachesThePadsOfEveryDeck)
{
    ZidedaZizModel::registerQmlTypes();
    ZidedaZizModel model(map.get());
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("ZidedaZizModel", &model);
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\n"
                      "QtObject {\n"
                      "  property int decks: ZidedaZizModel.deckList.length\n"
                      "  property int pads: ZidedaZizModel.deckList[1].padsControl"
                      ".padButtonList.length\n"
                      "  property int mode: ZidedaZizModel.deckList[0].performancePadsMode\n"
                      "  property int button: ZidedaZizModel.toolbar.mixerButton.state\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("decks").toInt(), 2);
    EXPECT_EQ(object->property("pads").toInt(), 8);
    EXPECT_EQ(object->property("mode").toInt(), int(DeckModel::Cue));
    EXPECT_EQ(object->property("button").toInt(), int(ButtonModel::Off));
}

} // namespace
