// ScratchControlBase: the common part of a deck's scratch controls (touch, mouse, jog wheel,
// motorised platter): the interaction state with the receiver operations that end the old state
// and begin the new one, and the deck's scratch connection, which one control at a time holds.
// ScratchConnectionRegistry is the record the deck's scratch controls share: the deck's receiver
// and the control holding the connection. The controls run on the thread that delivers their input
// (the controller's MIDI thread or the idle thread); the registry is guarded by its own mutex. The
// per-block operations that ScratchControl passes on run on the audio thread and do nothing here.
// The gesture tracking of the kinds comes later.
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
    // True when this control holds the deck's connection afterwards; false while another holds it.
    bool acquireConnection();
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
    // Tracking values the kinds keep; cleared by resetState.
    std::array<uint32_t, 8> m_tracking{};
    zul::refptr<zul::refcounted> m_pendingGesture;

private:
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
};
