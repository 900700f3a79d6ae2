// ScratchControlBase: the common part of a deck's scratch controls (touch, mouse, jog wheel,
// motorised platter): the interaction state with the receiver operations that end the old state
// and begin the new one, and the deck's scratch connection, which one control at a time holds.
// ScratchConnectionRegistry is the record the deck's scratch controls share: the deck's receiver
// and the control holding the connection. The controls run on the thread that delivers their input
// (the controller's MIDI thread or the idle thread); the registry is guarded by its own mutex. The
// per-block operations that ScratchControl passes on run on the audio thread. State changes made
// there (setStateFromAudio) take effect at once for the audio side; the receiver calls they ask
// for, and the connection given back on going idle, wait in a fixed single-producer ring that the
// idle thread empties in order (applyPendingTransitions), so the audio thread never locks,
// allocates or posts.
#pragma once

#include "didiro/deckparts/ScratchReceiver.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class Property;
class ScratchControlBase;
class StateMap;

class ScratchConnectionRegistry : public zul::refcounted
{
public:
    ScratchConnectionRegistry() = default;
    ~ScratchConnectionRegistry() override;

    void setReceiver(const zul::refptr<ScratchReceiver>& receiver);
    zul::refptr<ScratchReceiver> receiver() const;
    zul::refptr<ScratchControlBase> holder() const;

private:
    friend class ScratchControlBase;

    mutable std::mutex m_mutex;
    zul::refptr<ScratchReceiver> m_receiver;
    // Observed, not owned: the holding control owns the registry, so a strong reference here
    // would keep both alive for ever; a holder that goes frees the connection.
    zul::weakptr<ScratchControlBase> m_holder;
};

class ScratchControlBase : public zul::refcounted
{
public:
    // Interaction states.
    enum State : int {
        Idle = 0,
        Nudge = 1,
        MovePaused = 2,
        Interaction3 = 3,
        Interaction4 = 4,
        Interaction5 = 5,
        Scratch = 6,
        ScratchVariant7 = 7,
        ScratchVariant8 = 8,
        RampUp = 9,
        RampDown = 10,
        Silent11 = 11,
        Silent12 = 12,
    };

    ScratchControlBase(StateMap* map, zul::refptr<ScratchConnectionRegistry> registry);
    ~ScratchControlBase() override;

    // ---- State and connection (the control's input thread) ------------------------------------
    // Ends the current state and begins `state` through the held receiver; nothing without a held
    // connection or when the state does not change. Leaving the scratch (6) for anything but 0, 7
    // or 8 is ignored; 6, 7 and 8 switch among each other without receiver operations. Back at 0
    // the connection is given back and the control re-initialises.
    void setState(int state);
    int state() const { return m_state.load(); }
    // Clears the tracking values and returns to state 0.
    void resetState();

    // ---- State changes on the audio thread ----------------------------------------------------
    // The rules of setState for the audio thread: nothing without a held connection; the new
    // state holds at once, the receiver calls follow on the idle thread. Back at 0 the control
    // re-initialises at once and gives the connection back on the idle thread.
    void setStateFromAudio(int state);
    // Audio thread: an idle control gives the connection back (on the idle thread).
    void requestReleaseFromAudio() { m_releaseRequested.store(true, std::memory_order_release); }
    // Audio thread: the nudge factor the deck should play at (handed on by the idle thread).
    void requestNudge(double factor);
    // Idle thread, from the hub's idle step: the pending receiver calls (and what a kind adds).
    virtual void idle() { applyPendingTransitions(); }
    // Idle thread: makes the receiver calls the audio thread asked for, in order; then, when the
    // control is idle and no input waits, gives the connection back. Returns the calls made.
    int applyPendingTransitions();
    // State changes whose receiver calls were lost because the ring was full (never expected).
    uint32_t droppedTransitions() const { return m_droppedTransitions.load(); }
    // Audio thread: whether a connection is held (the lock-free mirror of holdsConnection).
    bool connectedForAudio() const { return m_connected.load(std::memory_order_acquire); }
    // Audio thread: this block's platter movements (degrees per frame) for the deck's scratch
    // modifier, or null when the control does not move the deck in this block.
    virtual const double* blockMovements(uint32_t& count) const
    {
        count = 0;
        return nullptr;
    }
    // True when this control holds the deck's connection afterwards; false while another holds it.
    bool acquireConnection();
    // The audio thread's form: never waits for a lock (false while a lock is busy, too).
    bool tryAcquireConnection();
    // Gives the connection back when this control holds it. Refused (false, logged critically)
    // while nudging, moving paused or scratching; then nothing changes.
    bool releaseConnection();
    bool holdsConnection() const;
    // The property at `path`, created when missing, observed by nothing here (the kinds observe).
    zul::refptr<Property> observeProperty(const std::string& path);

    // ---- Kind settings -------------------------------------------------------------------------
    // Frame length of the kind's tracking at 44100 Hz (0: the kind keeps none) and its second
    // constant.
    virtual int frameLengthAt44100() const { return 0; }
    virtual int secondConstant() const { return 0; }
    // Stores the output rate, its inverse and the rate-scaled frame length, then re-initialises.
    virtual void setSampleRate(double rate);
    double sampleRate() const { return m_sampleRate; }
    double inverseSampleRate() const { return m_inverseSampleRate; }
    int lengthFrames() const { return m_lengthFrames; }
    // Runs after the connection is given back and after a rate change.
    virtual void reinitialise();

    // ---- Calls from the deck's ScratchControl ---------------------------------------------------
    // Audio thread (no allocation, no lock): the transport state, the per-block call and the pair.
    virtual void setTransportState(int state) { (void)state; }
    // The deck's speed factor (1.0 normal speed); any thread.
    virtual void setSpeedFactor(double factor) { (void)factor; }
    virtual void processBlock(void* context, int frameCount, double beatPosition)
    {
        (void)context;
        (void)frameCount;
        (void)beatPosition;
    }
    virtual void forwardPair(int first, int second)
    {
        (void)first;
        (void)second;
    }
    // Any thread: the shared value and a notice for every mode.
    virtual void setSharedValue(double& value) { m_sharedValue = value; }
    virtual void notifyMode(int value) { (void)value; }
    double sharedValue() const { return m_sharedValue; }

    zul::refptr<ScratchConnectionRegistry> registry() const { return m_registry; }

protected:
    // A two-state (or controller) property's value, a controller value unnormalised (the
    // fallback without one), and writing a two-state property when it differs.
    static bool isOn(Property* property);
    static double unnormalized(Property* property, double fallback);
    static void setOn(const zul::refptr<Property>& property, bool on);

    // Whether input waits that the audio thread has not taken yet (keeps the connection).
    virtual bool hasPendingInput() const { return false; }
    // The re-initialisation of going idle on the audio thread (by default at once).
    virtual void reinitialiseFromAudio() { reinitialise(); }

    // Tracking values the kinds keep; cleared by resetState.
    std::array<uint32_t, 8> m_tracking{};
    zul::refptr<zul::refcounted> m_pendingGesture;

private:
    // What a change from `previous` to `state` does: refused, a silent switch, or the end and
    // begin calls of the two states.
    enum class Change { Refused, Silent, Calls };
    static Change classify(int previous, int state);
    struct PendingTransition
    {
        int16_t previous;
        int16_t next;
        bool calls;
    };
    static constexpr uint32_t kPendingCapacity = 64;

    void endState(ScratchReceiver& receiver, int state);
    void beginState(ScratchReceiver& receiver, int state, int previous);
    void dropConnectionIfHolder();

    StateMap* m_map;
    zul::refptr<ScratchConnectionRegistry> m_registry;
    zul::refptr<ScratchReceiver> m_connection;
    std::atomic<int> m_state{Idle};
    double m_sampleRate = 44100.0;
    double m_inverseSampleRate = 1.0 / 44100.0;
    int m_lengthFrames = 0;
    double m_sharedValue = 1.0;
    mutable std::mutex m_connectionMutex;
    std::atomic<bool> m_connected{false};
    // Written by the audio thread only (tail), read by the idle thread only (head).
    std::array<PendingTransition, kPendingCapacity> m_pending{};
    std::atomic<uint32_t> m_pendingHead{0};
    std::atomic<uint32_t> m_pendingTail{0};
    std::atomic<uint32_t> m_droppedTransitions{0};
    std::atomic<double> m_nudgeFactor{1.0};
    std::atomic<bool> m_nudgePending{false};
    std::atomic<bool> m_releaseRequested{false};
};
