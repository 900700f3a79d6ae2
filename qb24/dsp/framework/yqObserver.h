// yqObserver: receiver of a module's notifications (parameter set, parameter changed by the
// module, data changed, module going away). notify may be called on any thread; idle runs on the
// main thread.
#pragma once

class yqDSP;

class yqObserver
{
public:
    // Notification kinds.
    enum Kind : int {
        ModuleGone = 0,       // index -1, value 0
        ParameterSet = 1,     // index (or 'mute'/'solo'), new value
        ParameterChanged = 2, // the module changed one of its own parameters
        DataChanged = 5,      // index is the data code
    };

    yqObserver() = default;
    yqObserver(const yqObserver&) = delete;
    yqObserver& operator=(const yqObserver&) = delete;

    // One notification; the last two words are 0.
    virtual void notify(yqDSP* module, int kind, int index, float value, int a, int b) = 0;
    // Delivers what is pending (main thread).
    virtual void idle() = 0;
    // Whether parameter changes raised off the main thread reach this observer at once (on that
    // thread) instead of at the next idle pass.
    virtual bool wantsImmediateDelivery() const { return false; }
    virtual ~yqObserver() = default;
};
