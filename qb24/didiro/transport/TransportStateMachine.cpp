// The transport state machine on Boost.MSM and its Boost.Serialization snapshot. This is the only
// source that sees the machine's definition.

// The transition table has more rows than the MPL sequences that come ready-made (50): the
// numbered vectors up to 70 are generated here, before anything else includes MPL.
#define BOOST_MPL_CFG_NO_PREPROCESSED_HEADERS
#define BOOST_MPL_LIMIT_VECTOR_SIZE 50
#include <boost/mpl/vector.hpp>
#include <boost/mpl/vector/vector50.hpp>
#include <boost/preprocessor/iterate.hpp>
namespace boost {
namespace mpl {
// clang-format off
#define BOOST_PP_ITERATION_PARAMS_1 (3, (51, 70, <boost/mpl/vector/aux_/numbered.hpp>))
// clang-format on
#include BOOST_PP_ITERATE()
} // namespace mpl
} // namespace boost

#include "didiro/transport/TransportStateMachine.h"

#include "didiro/transport/PlayCueControlFSMAccess.h"
#include "tables/LoggingCategories.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/msm/back/state_machine.hpp>
#include <boost/msm/front/state_machine_def.hpp>
#include <boost/serialization/base_object.hpp>

#include <QDebug>

#include <atomic>
#include <sstream>
#include <type_traits>
#include <typeinfo>

namespace msmf = boost::msm::front;
namespace mpl = boost::mpl;

namespace PlayPauseCueStutterMachine {

const char* stateName(int id)
{
    static const char* const names[StateCount] = {
        "Unloaded", "Primed", "Paused", "Analyzing", "Playing", "PausedOnCuePoint", "Cueing"};
    return id >= 0 && id < StateCount ? names[id] : "?";
}

// Base of every state: lets a visitor learn which state is current.
struct StateVisitorState
{
    typedef boost::msm::back::args<void, StateVisitor&, int> accept_sig;
    virtual ~StateVisitorState() = default;
    virtual void accept(StateVisitor&, int) const {}
};

// Active in Playing and Cueing.
struct IsRunning
{
};

template <class E>
constexpr bool isLeave = std::is_same<E, LeaveCurrentState>::value;
template <class E>
constexpr bool isReEnter = std::is_same<E, ReEnterCurrentState>::value;

#define QB_STATE_LOG(fsm, text)                                                                    \
    qCDebug(lcPlayStateMachine) << "[ Deck" << ((fsm).control->deckIndex() + 1) << "]" << text

// A flag written by the thread that drives the machine and read without locking by any other.
// Copies take the value (the back end copies its front end).
struct SharedFlag
{
    SharedFlag() = default;
    SharedFlag(const SharedFlag& other) : value(other.value.load(std::memory_order_relaxed)) {}
    SharedFlag& operator=(const SharedFlag& other)
    {
        value.store(other.value.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }
    SharedFlag& operator=(bool on)
    {
        value.store(on, std::memory_order_relaxed);
        return *this;
    }
    operator bool() const { return value.load(std::memory_order_relaxed); }

    std::atomic<bool> value{false};
};

struct Machine : msmf::state_machine_def<Machine, StateVisitorState>
{
    // Set around the actions that start playback; read by the deck's playing query.
    SharedFlag isStarting;
    // Set around the entries of the stopped states and while a stop is posted.
    SharedFlag isStopping;
    PlayCueControlFSMAccess* control = nullptr;

    template <class Derived>
    struct VisitableState : msmf::state<StateVisitorState>
    {
        void accept(StateVisitor& visitor, int) const override
        {
            visitor.stateHash = typeid(Derived).hash_code();
        }
    };

    struct Unloaded : VisitableState<Unloaded>
    {
        template <class E, class FSM>
        void on_entry(const E&, FSM& fsm)
        {
            fsm.isStopping = true;
            QB_STATE_LOG(fsm, "Unloaded");
            fsm.control->setTransportEditable(false);
            fsm.control->clearLEDs();
            fsm.control->setPlayLED(false);
            fsm.isStopping = false;
        }
        template <class E, class FSM>
        void on_exit(const E&, FSM& fsm)
        {
            fsm.control->setTransportEditable(true);
        }
    };

    struct Primed : VisitableState<Primed>
    {
        template <class E, class FSM>
        void on_entry(const E&, FSM& fsm)
        {
            QB_STATE_LOG(fsm, "Primed");
        }
    };

    struct Paused : VisitableState<Paused>
    {
        template <class E, class FSM>
        void on_entry(const E&, FSM& fsm)
        {
            if (isLeave<E>)
                return;
            fsm.isStopping = true;
            QB_STATE_LOG(fsm, "Paused");
            fsm.control->setPauseLED(true);
            fsm.control->setPlayLED(false);
            fsm.isStopping = false;
        }
        template <class E, class FSM>
        void on_exit(const E&, FSM& fsm)
        {
            if (isReEnter<E>)
                return;
            fsm.control->setPauseLED(false);
        }
    };

    struct Analyzing : VisitableState<Analyzing>
    {
        template <class E, class FSM>
        void on_entry(const E&, FSM& fsm)
        {
            QB_STATE_LOG(fsm, "Analyzing");
            fsm.control->setCueLEDFlashing(true);
            fsm.control->setPlayLED(false);
        }
        template <class E, class FSM>
        void on_exit(const E&, FSM& fsm)
        {
            fsm.control->setCueLEDFlashing(false);
        }
    };

    struct Playing : VisitableState<Playing>
    {
        typedef mpl::vector1<IsRunning> flag_list;

        template <class E, class FSM>
        void on_entry(const E&, FSM& fsm)
        {
            if (fsm.control->wasRunningOnQuickCueDown() || isLeave<E>)
                return;
            fsm.isStarting = true;
            QB_STATE_LOG(fsm, "Playing");
            fsm.control->setPlayLED(true);
            fsm.control->startPlayback(false);
            fsm.isStarting = false;
        }
        template <class E, class FSM>
        void on_exit(const E&, FSM& fsm)
        {
            if (fsm.control->wasRunningOnQuickCueDown())
                return;
            QB_STATE_LOG(fsm, "WantsToStopPlaying");
        }
    };

    struct PausedOnCuePoint : VisitableState<PausedOnCuePoint>
    {
        template <class E, class FSM>
        void on_entry(const E&, FSM& fsm)
        {
            if (isLeave<E>)
                return;
            fsm.isStopping = true;
            QB_STATE_LOG(fsm, "PausedOnCuePoint");
            fsm.control->setPlayLED(false);
            fsm.control->setPauseLED(true);
            fsm.isStopping = false;
            fsm.control->setCueLEDFlashing(true);
        }
        template <class E, class FSM>
        void on_exit(const E&, FSM& fsm)
        {
            if (isReEnter<E>)
                return;
            fsm.control->setPauseLED(false);
            fsm.control->setCueLEDFlashing(false);
        }
    };

    struct Cueing : VisitableState<Cueing>
    {
        typedef mpl::vector1<IsRunning> flag_list;

        template <class E, class FSM>
        void on_entry(const E&, FSM& fsm)
        {
            if (isLeave<E>)
                return;
            QB_STATE_LOG(fsm, "Cueing");
            fsm.isStarting = true;
            fsm.control->setCueLED(true);
            fsm.control->setPlayLED(false);
            fsm.isStarting = false;
        }
        template <class E, class FSM>
        void on_exit(const E&, FSM& fsm)
        {
            if (isReEnter<E>)
                return;
            fsm.control->setCueLED(false);
        }
    };

    typedef Unloaded initial_state;

    // ---- Actions ------------------------------------------------------------------------------
    template <class E>
    void start(const E&)
    {
        isStarting = true;
        control->enableSyncIfAlone();
        control->startPlayback(false);
        isStarting = false;
    }
    template <class E>
    void stutterStart(const E&)
    {
        isStarting = true;
        control->enableSyncIfAlone();
        control->stutterPlay();
        isStarting = false;
    }
    template <class E>
    void cueStart(const E&)
    {
        isStarting = true;
        control->enableSyncIfAlone();
        control->startPlaybackInSync(false);
        isStarting = false;
    }
    void hotCueStart(const QuickCueDown& e)
    {
        control->triggerQuickCueAgain(e.index, e.position);
        isStarting = true;
        control->enableSyncIfAlone();
        control->startPlayback(true);
        isStarting = false;
    }
    template <class E>
    void stop(const E&)
    {
        control->stopPlayback(false);
    }
    template <class E>
    void immediateStop(const E&)
    {
        control->stopPlayback(true);
    }
    template <class E>
    void requestCue(const E&)
    {
        control->requestCue();
    }
    template <class E>
    void returnToCue(const E&)
    {
        control->returnToCue();
    }
    template <class E>
    void stutterRestart(const E&)
    {
        control->stutterRestart();
    }
    template <class E>
    void triggerCueStutter(const E&)
    {
        control->triggerCue(true);
    }
    template <class E>
    void jumpToTrackStart(const E&)
    {
        control->jumpToTrackStart();
    }
    void triggerQuickCue(const QuickCueDown& e) { control->triggerQuickCue(e.index, e.position); }
    void releaseQuickCue(const QuickCueUp& e) { control->releaseQuickCue(e.index, e.position); }
    void stopAndReleaseQuickCue(const QuickCueUp& e)
    {
        control->stopAndReleaseQuickCue(e.index, e.position);
    }

    // ---- Guards -------------------------------------------------------------------------------
    template <class E>
    bool loadPending(const E&)
    {
        return control->isLoadPending();
    }
    template <class E>
    bool notLoadPending(const E&)
    {
        return !control->isLoadPending();
    }
    bool analysisToPaused(const AnalysisFinished&)
    {
        return !control->isScratching() && !control->isCuePositionDefault();
    }
    bool cuePositionDefault(const AnalysisFinished&) { return control->isCuePositionDefault(); }
    bool notScratching(const CueDown&) { return !control->isScratching(); }
    bool trackKept(const LoadFailed& e) { return e.trackKept; }
    bool noTrackKept(const LoadFailed& e) { return !e.trackKept; }

    typedef Machine M;
    // Rows of one source and event are tried from the last one upwards, so such pairs are listed
    // in the reverse of the order in which they are meant to be tried.
    struct transition_table
        : mpl::vector61<
              //      Source            Event                     Target            Action / Guard
              g_row<Unloaded, PlayPause, Primed, &M::loadPending<PlayPause>>,
              _row<Primed, PlayPause, Analyzing>,
              row<Paused, PlayPause, Playing, &M::start<PlayPause>, &M::notLoadPending<PlayPause>>,
              g_row<Paused, PlayPause, Primed, &M::loadPending<PlayPause>>,
              a_row<Analyzing, PlayPause, Playing, &M::start<PlayPause>>,
              row<Playing, PlayPause, Paused, &M::stop<PlayPause>, &M::notLoadPending<PlayPause>>,
              row<Playing, PlayPause, Primed, &M::stop<PlayPause>, &M::loadPending<PlayPause>>,
              row<PausedOnCuePoint, PlayPause, Playing, &M::start<PlayPause>,
                  &M::notLoadPending<PlayPause>>,
              g_row<PausedOnCuePoint, PlayPause, Primed, &M::loadPending<PlayPause>>,
              _row<Cueing, PlayPause, Playing>,

              row<Playing, PlayPauseImmediately, Paused, &M::immediateStop<PlayPauseImmediately>,
                  &M::notLoadPending<PlayPauseImmediately>>,

              a_row<Paused, SetCuePoint, PausedOnCuePoint, &M::requestCue<SetCuePoint>>,
              a_row<Playing, SetCuePoint, Playing, &M::requestCue<SetCuePoint>>,
              a_row<Cueing, SetCuePoint, Cueing, &M::requestCue<SetCuePoint>>,

              row<Paused, PlayStutter, Playing, &M::stutterStart<PlayStutter>,
                  &M::notLoadPending<PlayStutter>>,
              g_row<Paused, PlayStutter, Primed, &M::loadPending<PlayStutter>>,
              a_row<Analyzing, PlayStutter, Playing, &M::start<PlayStutter>>,
              a_row<Playing, PlayStutter, Playing, &M::stutterRestart<PlayStutter>>,
              a_row<PausedOnCuePoint, PlayStutter, Playing, &M::cueStart<PlayStutter>>,
              _row<Cueing, PlayStutter, Playing>,

              a_row<Playing, Pause, Paused, &M::stop<Pause>>,
              a_row<Cueing, Pause, Paused, &M::stop<Pause>>,

              _row<Analyzing, MovePaused, Paused>, _row<PausedOnCuePoint, MovePaused, Paused>,

              _row<Unloaded, LoadTrack, Analyzing>,
              a_row<Primed, LoadTrack, Playing, &M::start<LoadTrack>>,

              // A pending play whose load failed is dropped, so that a later load does not start
              // by itself.
              g_row<Primed, LoadFailed, Unloaded, &M::noTrackKept>,
              g_row<Primed, LoadFailed, Paused, &M::trackKept>,

              _row<Paused, UnloadTrack, Unloaded>, _row<Analyzing, UnloadTrack, Unloaded>,
              a_row<Playing, UnloadTrack, Unloaded, &M::stop<UnloadTrack>>,
              _row<PausedOnCuePoint, UnloadTrack, Unloaded>,
              a_row<Cueing, UnloadTrack, Unloaded, &M::stop<UnloadTrack>>,

              row<Analyzing, AnalysisFinished, PausedOnCuePoint,
                  &M::triggerCueStutter<AnalysisFinished>, &M::cuePositionDefault>,
              row<Analyzing, AnalysisFinished, Paused, &M::jumpToTrackStart<AnalysisFinished>,
                  &M::analysisToPaused>,

              a_row<Analyzing, NewCuePointFromOtherDeck, PausedOnCuePoint,
                    &M::triggerCueStutter<NewCuePointFromOtherDeck>>,
              _row<PausedOnCuePoint, NewCuePointFromOtherDeck, Paused>,

              a_row<Paused, CueDown, PausedOnCuePoint, &M::requestCue<CueDown>>,
              a_row<Analyzing, CueDown, Cueing, &M::cueStart<CueDown>>,
              a_row<Playing, CueDown, PausedOnCuePoint, &M::returnToCue<CueDown>>,
              row<PausedOnCuePoint, CueDown, Cueing, &M::cueStart<CueDown>, &M::notScratching>,

              a_row<Cueing, CueUp, PausedOnCuePoint, &M::returnToCue<CueUp>>,

              a_row<Paused, QuickCueDown, Cueing, &M::hotCueStart>,
              a_row<Analyzing, QuickCueDown, Cueing, &M::hotCueStart>,
              a_row<Playing, QuickCueDown, Playing, &M::triggerQuickCue>,
              a_row<PausedOnCuePoint, QuickCueDown, Cueing, &M::hotCueStart>,
              a_row<Cueing, QuickCueDown, Cueing, &M::triggerQuickCue>,

              a_row<Paused, QuickCueUp, Paused, &M::stopAndReleaseQuickCue>,
              a_row<Playing, QuickCueUp, Playing, &M::releaseQuickCue>,
              a_row<Cueing, QuickCueUp, Paused, &M::stopAndReleaseQuickCue>,

              a_row<Playing, EndOfFile, Paused, &M::stop<EndOfFile>>,
              a_row<Cueing, EndOfFile, Paused, &M::stop<EndOfFile>>,

              _row<Paused, CloseToCue, PausedOnCuePoint>,

              _row<Paused, ReEnterCurrentState, Paused>,
              _row<Playing, ReEnterCurrentState, Playing>,
              _row<PausedOnCuePoint, ReEnterCurrentState, PausedOnCuePoint>,
              _row<Cueing, ReEnterCurrentState, Cueing>, _row<Paused, LeaveCurrentState, Paused>,
              _row<Playing, LeaveCurrentState, Playing>,
              _row<PausedOnCuePoint, LeaveCurrentState, PausedOnCuePoint>,
              _row<Cueing, LeaveCurrentState, Cueing>>
    {
    };

    // An event the current state has no row for is ignored silently.
    template <class FSM, class E>
    void no_transition(const E&, FSM&, int)
    {}
    // An exception of a guard or action ends the event; the state stays the last one stored.
    template <class FSM, class E>
    void exception_caught(const E&, FSM&, std::exception&)
    {}
};

#undef QB_STATE_LOG

typedef boost::msm::back::state_machine<Machine> Backend;

} // namespace PlayPauseCueStutterMachine

using namespace PlayPauseCueStutterMachine;

struct TransportStateMachine::Impl
{
    Backend machine;
};

TransportStateMachine::TransportStateMachine() : d(std::make_unique<Impl>()) {}

TransportStateMachine::~TransportStateMachine() = default;

void TransportStateMachine::setControl(PlayCueControlFSMAccess* control)
{
    d->machine.control = control;
}

void TransportStateMachine::start()
{
    d->machine.start();
}

#define QB_PROCESS(E)                                                                              \
    int TransportStateMachine::process(const E& e)                                                 \
    {                                                                                              \
        return static_cast<int>(d->machine.process_event(e));                                      \
    }
QB_PROCESS(PlayPause)
QB_PROCESS(PlayPauseImmediately)
QB_PROCESS(PlayStutter)
QB_PROCESS(Pause)
QB_PROCESS(SetCuePoint)
QB_PROCESS(CueDown)
QB_PROCESS(CueUp)
QB_PROCESS(QuickCueDown)
QB_PROCESS(QuickCueUp)
QB_PROCESS(LoadTrack)
QB_PROCESS(LoadFailed)
QB_PROCESS(UnloadTrack)
QB_PROCESS(AnalysisFinished)
QB_PROCESS(NewCuePointFromOtherDeck)
QB_PROCESS(MovePaused)
QB_PROCESS(CloseToCue)
QB_PROCESS(EndOfFile)
QB_PROCESS(LeaveCurrentState)
QB_PROCESS(ReEnterCurrentState)
#undef QB_PROCESS

void TransportStateMachine::visitCurrentState(StateVisitor& visitor) const
{
    const_cast<Backend&>(d->machine).visit_current_states(boost::ref(visitor), 0);
}

std::size_t TransportStateMachine::stateHash(int stateId)
{
    switch (stateId) {
    case UnloadedId: return typeid(Machine::Unloaded).hash_code();
    case PrimedId: return typeid(Machine::Primed).hash_code();
    case PausedId: return typeid(Machine::Paused).hash_code();
    case AnalyzingId: return typeid(Machine::Analyzing).hash_code();
    case PlayingId: return typeid(Machine::Playing).hash_code();
    case PausedOnCuePointId: return typeid(Machine::PausedOnCuePoint).hash_code();
    case CueingId: return typeid(Machine::Cueing).hash_code();
    default: return 0;
    }
}

int TransportStateMachine::currentState() const
{
    return d->machine.current_state()[0];
}

bool TransportStateMachine::isRunning() const
{
    return d->machine.is_flag_active<IsRunning>();
}

bool TransportStateMachine::isStarting() const
{
    return d->machine.isStarting;
}

bool TransportStateMachine::isStopping() const
{
    return d->machine.isStopping;
}

void TransportStateMachine::setStopping(bool stopping)
{
    d->machine.isStopping = stopping;
}

std::string TransportStateMachine::snapshot() const
{
    std::ostringstream stream;
    {
        boost::archive::text_oarchive archive(stream);
        const Backend& machine = d->machine;
        archive << machine;
    }
    return stream.str();
}

std::unique_ptr<TransportStateMachine> TransportStateMachine::fromSnapshot(const std::string& text)
{
    auto result = std::make_unique<TransportStateMachine>();
    std::istringstream stream(text);
    boost::archive::text_iarchive archive(stream);
    archive >> result->d->machine;
    // Not serialised: the restored machine starts with these cleared.
    result->d->machine.isStarting = false;
    result->d->machine.isStopping = false;
    return result;
}
