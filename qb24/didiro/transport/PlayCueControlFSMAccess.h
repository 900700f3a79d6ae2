// PlayCueControlFSMAccess: the operations through which a deck's transport state machine acts on
// its play/cue control: posting deck events, setting LED and button properties, keeping tempo
// sync informed, and the guards' questions. Called on the thread that drives the machine, under
// the control's machine mutex.
#pragma once

class PlayCueControlFSMAccess
{
public:
    virtual ~PlayCueControlFSMAccess() = default;

    virtual int deckIndex() const = 0;
    // Unless playEventAlreadySent, posts PlaybackEvents::Play; then tells the sync side.
    virtual void startPlayback(bool playEventAlreadySent) = 0;
    // Aligns to a playing synced deck first, then startPlayback.
    virtual void startPlaybackInSync(bool playEventAlreadySent) = 0;
    // Posts PlaybackEvents::Stop, or StopImmediately with the immediate-stop report.
    virtual void stopPlayback(bool immediately) = 0;
    virtual void jumpToTrackStart() = 0;
    // Posts CueEvents::PlayStutter (stutter) or CueEvents::TriggerCue at the cue point.
    virtual void triggerCue(bool stutter) = 0;
    virtual void stutterRestart() = 0;
    virtual void returnToCue() = 0;
    virtual void stutterPlay() = 0;
    virtual void stopAndReleaseQuickCue(int index, double position) = 0;
    virtual void triggerQuickCue(int index, double position) = 0;
    virtual void releaseQuickCue(int index, double position) = 0;
    virtual void requestCue() = 0;
    virtual void setTransportEditable(bool editable) = 0;
    virtual void clearLEDs() = 0;
    virtual void setPlayStutterLED(bool on) = 0;
    virtual void setPauseLED(bool on) = 0;
    virtual void setPlayLED(bool on) = 0;
    virtual void setCueLED(bool on) = 0;
    virtual void setCueLEDFlashing(bool flashing) = 0;
    virtual void enableSyncIfAlone() = 0;
    virtual bool isCuePositionDefault() = 0;
    virtual bool isRunning() = 0;
    virtual bool isLoadPending() = 0;
    virtual void triggerQuickCueAgain(int index, double position) = 0;
    virtual void leaveSlicerAndReleaseQuickCue(int index, double position) = 0;
    virtual bool isScratching() = 0;
    virtual bool wasRunningOnQuickCueDown() = 0;
};
