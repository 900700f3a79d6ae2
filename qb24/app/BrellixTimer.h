// BrellixTimer: the client's timer that the didiro, the decks and the master section schedule
// repeated work on. The didiro subsystem fills in the per-deck tables and the time receivers;
// this is the seam it plugs into. Lives on the idle thread; its QTimer is not started here.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/Property.h"

#include <QObject>
#include <QTimer>

#include <atomic>

class StateMap;

class BrellixTimer : public QObject, public Property::Observer, public zul::refcounted
{
    Q_OBJECT

public:
    BrellixTimer(StateMap* stateMap, int numberOfDecks);
    ~BrellixTimer() override;

    int numberOfDecks() const { return m_numberOfDecks; }
    // Set by the didiro initialisation once the didiro runs.
    void setEnabled(bool enabled) { m_enabled.store(enabled); }
    bool isEnabled() const { return m_enabled.load(); }
    QTimer* timer() { return &m_timer; }

private:
    zul::refptr<StateMap> m_stateMap;
    int m_numberOfDecks;
    std::atomic<bool> m_enabled{false};
    QTimer m_timer;
};
