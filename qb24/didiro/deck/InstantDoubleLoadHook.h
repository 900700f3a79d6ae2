// InstantDoubleLoadHook: the track-loaded side of a deck double. A deck double asks the deck to
// load the track of another unit's deck and waits for it: the hook holds the URI of that pending
// track and, when a track with the same URI finishes loading, finishes the double with it through
// a zero-delay call on the hook's thread. The rest of the instant double control comes later.
// Idle thread.
#pragma once

#include "didiro/deck/DeckLoadListener.h"
#include "statemap/base/refcounted.h"

#include <QObject>
#include <QString>

#include <functional>
#include <mutex>

class InstantDoubleLoadHook : public QObject, public DeckLoadListener, public zul::refcounted
{
    Q_OBJECT

public:
    using Finish = std::function<void(const zul::refptr<ITrackData>&)>;

    explicit InstantDoubleLoadHook(Finish finish);
    ~InstantDoubleLoadHook() override;

    // The URI of the track the pending double waits for (empty: none pending).
    void setPendingUri(const QString& uri);
    QString pendingUri() const;

    // Only with a pending URI and a track whose URI equals it: queues the finish (zero delay).
    void onTrackLoaded(const zul::refptr<ITrackData>& trackData) override;

private:
    Finish m_finish;
    mutable std::mutex m_mutex;
    QString m_pendingUri;
};
