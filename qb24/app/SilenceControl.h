// SilenceControl: keeps "/Didiro/Silent" true exactly while no deck plays (no deck's "PlayState"
// is true). Observers run on the thread that changed a play state.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/Property.h"

#include <atomic>
#include <mutex>
#include <vector>

class SilenceControl : public Property::Observer, public zul::refcounted
{
public:
    explicit SilenceControl(bool silent = true) : m_silent(silent) {}
    ~SilenceControl() override;

    void setSilentProperty(const zul::refptr<Property>& property) { m_silentProperty = property; }
    // Observes a deck's "PlayState" and keeps it.
    void observePlayState(const zul::refptr<Property>& playState);
    bool isSilent() const { return m_silent.load(); }

    void stateChanged(Property* property) override;

private:
    void update();

    std::mutex m_mutex;
    zul::refptr<Property> m_silentProperty;
    std::vector<zul::refptr<Property>> m_playStates;
    std::atomic<bool> m_silent;
};
