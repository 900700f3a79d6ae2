// A deck's node on a real state map ("/Didiro/Deck1" with its "Track" node), with the track deck
// and deck faces that the speed slider talks to recording what they are told.
#pragma once

#include "didiro/deckparts/SpeedSliderDeckInterface.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/tree/State.h"

#include <string>
#include <vector>

namespace deckparts_test {

// The deck control's and the track deck control's faces as the slider sees them.
class TestDeck : public zul::refcounted,
                 public SpeedSliderDeckInterface,
                 public SpeedSliderTrackDeckInterface
{
public:
    void handTempoToCurrentContent(double tempo) override { contentTempos.push_back(tempo); }
    void reportTempoToSync(double tempo) override { syncTempos.push_back(tempo); }
    bool hasTrackData() const override { return trackLoaded; }
    bool isRunning() const override { return running; }
    void applyTempoChange(double tempo) override { deckTempos.push_back(tempo); }

    bool trackLoaded = false;
    bool running = false;
    std::vector<double> contentTempos;
    std::vector<double> syncTempos;
    std::vector<double> deckTempos;
};

class DeckPartsFixture
{
public:
    DeckPartsFixture()
        : factory(new BrellixTranslatorFactory), map(new BrellixStateMap(factory.get())),
          didiro(zul::make_ref<RefcountedStateNode>(nullptr, "Didiro", map.get())),
          deckNode(zul::make_ref<RefcountedStateNode>(didiro.get(), "Deck1", map.get())),
          trackNode(zul::make_ref<RefcountedStateNode>(deckNode.get(), "Track", map.get()))
    {}

    zul::refptr<Property> property(const std::string& path)
    {
        return zul::refptr<Property>(map->getProperty(path));
    }
    zul::refptr<NormalizedFloatTranslator> normalized(const std::string& path)
    {
        return property(path)->translatorAs<NormalizedFloatTranslator>();
    }
    zul::refptr<TwoStateTranslator> twoState(const std::string& path)
    {
        return property(path)->translatorAs<TwoStateTranslator>();
    }
    zul::refptr<StringListTranslator> stringList(const std::string& path)
    {
        return property(path)->translatorAs<StringListTranslator>();
    }
    zul::refptr<StringTranslator> text(const std::string& path)
    {
        return property(path)->translatorAs<StringTranslator>();
    }
    bool isOn(const std::string& path)
    {
        zul::refptr<TwoStateTranslator> t = twoState(path);
        return t && t->state();
    }
    void setList(const std::string& path, int index, const QStringList& entries)
    {
        property(path)->setState(State::makeStringList(index, index, entries, false));
    }
    void setTwoState(const std::string& path, bool on)
    {
        property(path)->setState(State::makeTwoState(on, false, "Off", "On", false));
    }

    zul::refptr<TranslatorFactory> factory;
    zul::refptr<StateMap> map;
    zul::refptr<RefcountedStateNode> didiro, deckNode, trackNode;
};

} // namespace deckparts_test
