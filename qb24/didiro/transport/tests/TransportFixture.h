// A track deck's transport on a real state map: the play/cue control under a track node, a deck
// stand-in with a real event manager, and a recorder of the deck events the transport posts.
#pragma once

#include "didiro/events/BeatGridEvents.h"
#include "didiro/events/CueEvents.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/JumpEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/transport/PlayCueControl.h"
#include "didiro/transport/ScratchControlAudioInterface.h"
#include "didiro/transport/TrackDeckControlInterface.h"
#include "didiro/transport/TrackDeckInterface.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <functional>
#include <string>
#include <vector>

namespace transport_test {

// The deck's audio side as the transport sees it: a real event manager; transport states reported
// to the scratch side are recorded.
class TestDeck : public zul::refcounted,
                 public TrackDeckInterface,
                 public ScratchControlAudioInterface
{
public:
    EventManager& eventManager() override { return manager; }
    std::shared_ptr<BeatAudioReaderBase> beatReader() const override { return {}; }
    ScratchControlAudioInterface* scratchControlAudioInterface() override { return this; }
    double syncAdjustedCuePosition(double beat) override { return beat; }
    void setTransportState(int state) override
    {
        states.push_back(state);
        if (onState)
            onState();
    }

    EventManager manager;
    std::vector<int> states;
    std::function<void()> onState;
};

// The track node "/Didiro/Deck1/Track" as the track deck control provides it.
class TestTrackNode : public RefcountedStateNode, public TrackDeckControlInterface
{
public:
    TestTrackNode(zul::INode* parent, StateMap* map) : RefcountedStateNode(parent, "Track", map) {}
    bool isSlipModeOn() const override { return slipMode; }
    bool isSlipModePaused() const override { return false; }
    zul::refptr<BeatGrid> beatGridControlGrid() const override { return {}; }
    bool slipMode = false;
};

// Records, in dispatch order, the names of the deck events posted to the manager.
class EventRecorder
{
public:
    explicit EventRecorder(EventManager& manager) : m(manager)
    {
        add<PlaybackEvents::Play>("Play");
        add<PlaybackEvents::Stop>("Stop");
        add<PlaybackEvents::StopImmediately>("StopImmediately");
        add<CueEvents::RequestCue>("RequestCue");
        add<CueEvents::TriggerCue>("TriggerCue");
        add<CueEvents::PlayStutter>("PlayStutter");
        add<CueEvents::TriggerQuickCue>("TriggerQuickCue");
        add<CueEvents::ReleaseQuickCue>("ReleaseQuickCue");
        add<CueEvents::ReleaseCue>("ReleaseCue");
        add<JumpEvents::Jump>("Jump");
    }
    // Dispatches and completes what is queued; returns the names dispatched.
    std::vector<std::string> drain()
    {
        m.tryProcessEvents();
        m.processEvents();
        std::vector<std::string> out;
        out.swap(names);
        return out;
    }
    std::vector<double> values;

private:
    template <class E>
    void add(const char* name)
    {
        m.addHandler(this, &EventRecorder::record<E>);
        labels[typeid(E).name()] = name;
    }
    template <class E>
    void record(E& event)
    {
        names.push_back(labels[typeid(E).name()]);
        recordValue(event);
    }
    template <class E>
    auto recordValue(E& e) -> decltype(e.value, void())
    {
        values.push_back(static_cast<double>(e.value));
    }
    void recordValue(...) {}

    EventManager& m;
    std::map<std::string, std::string> labels;
    std::vector<std::string> names;
};

class TransportFixture
{
public:
    TransportFixture()
        : factory(new BrellixTranslatorFactory), map(new BrellixStateMap(factory.get())),
          didiro(zul::make_ref<RefcountedStateNode>(nullptr, "Didiro", map.get())),
          deckNode(zul::make_ref<RefcountedStateNode>(didiro.get(), "Deck1", map.get())),
          track(zul::make_ref<TestTrackNode>(deckNode.get(), map.get())),
          deck(zul::make_ref<TestDeck>()), recorder(deck->manager)
    {
        twoState("/Didiro/Deck1/Track/SongLoading", "No", "Yes");
        twoState("/Didiro/Deck1/Track/LoadButtonPressed", "No", "Yes");
        twoState("/Client/Preferences/Profile/Application/LockPlayingDeck", "Off", "On");
        twoState("/Client/Preferences/Profile/Application/PausedHotCueBehaviour", "Momentary",
                 "Trigger");
        map->getProperty(prefPath)->setState(
            State::makeStringList(1, 1, QStringList{"Cue Position", "Track Start"}, false));
        control = zul::make_ref<PlayCueControl>(track.get(), map.get(), 0, deck,
                                                zul::refptr<AutoPlayControlInterface>());
    }

    void twoState(const std::string& path, const char* off, const char* on)
    {
        map->getProperty(path)->setState(State::makeTwoState(false, false, off, on, false));
    }
    zul::refptr<TwoStateTranslator> button(const std::string& name)
    {
        return map->getProperty(path(name))->translatorAs<TwoStateTranslator>();
    }
    static std::string path(const std::string& name)
    {
        return name[0] == '/' ? name : "/Didiro/Deck1/Track/" + name;
    }
    void set(const std::string& name, bool on) { button(name)->setState(on); }
    bool isOn(const std::string& name) { return button(name)->state(); }
    void setCueDefault(bool cuePosition)
    {
        map->getProperty(prefPath)->translatorAs<StringListTranslator>()->setIndex(cuePosition ? 0
                                                                                               : 1);
    }
    int state() const { return control->currentMachineState(); }

    const std::string prefPath = "/Client/Preferences/Profile/Application/DefaultPlayBackPosition";
    zul::refptr<BrellixTranslatorFactory> factory;
    zul::refptr<StateMap> map;
    zul::refptr<RefcountedStateNode> didiro;
    zul::refptr<RefcountedStateNode> deckNode;
    zul::refptr<TestTrackNode> track;
    zul::refptr<TestDeck> deck;
    EventRecorder recorder;
    zul::refptr<PlayCueControl> control;
};

// Loads a track and finishes its analysis, as the deck does before the transport may play.
inline void loadAndAnalyse(TransportFixture& f)
{
    f.control->processEventOnStateMachine(PlayPauseCueStutterMachine::LoadTrack());
    f.control->processEventOnStateMachine(PlayPauseCueStutterMachine::AnalysisFinished());
    f.recorder.drain();
}

} // namespace transport_test
