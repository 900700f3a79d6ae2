// A scratch receiver for the scratch tests that sends the deck's real scratch and nudge events
// through a real event manager, and the record of the events the deck's handlers received.
#pragma once

#include "didiro/deckparts/ScratchReceiver.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/NudgeEvents.h"
#include "didiro/events/ScratchEvents.h"
#include "statemap/base/refcounted.h"

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace deckparts_test {

// The deck side: each operation sends the deck's event synchronously, as the track deck control
// does.
class EventReceiver : public zul::refcounted, public ScratchReceiver
{
public:
    explicit EventReceiver(EventManager& m) : events(m) {}
    void nudgeStart() override { send<NudgeEvents::Start>(); }
    void nudgeStop() override { send<NudgeEvents::Stop>(); }
    void startMovePaused() override { send<ScratchEvents::StartMovePaused>(); }
    void stopMovePaused() override { send<ScratchEvents::StopMovePaused>(); }
    void scratchStart() override { send<ScratchEvents::Start>(); }
    void scratchStop() override { send<ScratchEvents::Stop>(); }
    void rampUpStart() override { send<ScratchEvents::RampUpStart>(); }
    void rampUpStop() override { send<ScratchEvents::RampUpStop>(); }
    void rampDownStart() override { send<ScratchEvents::RampDownStart>(); }
    void rampDownStop() override { send<ScratchEvents::RampDownStop>(); }
    void setNudge(double factor) override { nudges.push_back(factor); }
    std::vector<double> nudges;

private:
    template <class E>
    void send()
    {
        E event;
        events.dispatchEvent(event);
    }
    EventManager& events;
};

// Names of the events the deck's handlers received, in order.
class DeckEvents
{
public:
    explicit DeckEvents(EventManager& m)
    {
        add<ScratchEvents::Start>(m, "Start");
        add<ScratchEvents::Stop>(m, "Stop");
        add<ScratchEvents::StartMovePaused>(m, "StartMovePaused");
        add<ScratchEvents::StopMovePaused>(m, "StopMovePaused");
        add<ScratchEvents::RampUpStart>(m, "RampUpStart");
        add<ScratchEvents::RampUpStop>(m, "RampUpStop");
        add<ScratchEvents::RampDownStart>(m, "RampDownStart");
        add<ScratchEvents::RampDownStop>(m, "RampDownStop");
        add<NudgeEvents::Start>(m, "NudgeStart");
        add<NudgeEvents::Stop>(m, "NudgeStop");
    }
    std::vector<std::string> names;

private:
    template <class E>
    void add(EventManager& m, const char* name)
    {
        m.addHandler(this, &DeckEvents::record<E>);
        labels[typeid(E).name()] = name;
    }
    template <class E>
    void record(E&)
    {
        names.push_back(labels[typeid(E).name()]);
    }
    std::map<std::string, std::string> labels;
};

} // namespace deckparts_test
