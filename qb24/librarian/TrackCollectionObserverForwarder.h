// librarian::TrackCollectionObserverForwarder<Receiver>: observes one track collection at a
// time for a receiver that is not itself an observer (the collection controllers and models)
// and hands every report on to it; moving to another collection unregisters from the old one.
// Always owned by a std::shared_ptr (collections keep their observers weakly). Called on the
// thread that changed the collection; setTrackCollection on the receiver's thread.
#pragma once

#include "librarian/TrackCollection.h"

#include <memory>
#include <mutex>

namespace librarian {

template <class Receiver>
class TrackCollectionObserverForwarder
    : public TrackCollectionChangeObserverInterface,
      public std::enable_shared_from_this<TrackCollectionObserverForwarder<Receiver>>
{
public:
    // The receiver is not owned and must outlive the forwarder (or detach() first).
    static std::shared_ptr<TrackCollectionObserverForwarder> create(Receiver* receiver)
    {
        return std::make_shared<TrackCollectionObserverForwarder>(receiver);
    }
    explicit TrackCollectionObserverForwarder(Receiver* receiver) : m_receiver(receiver) {}

    // Leaves the observed collection (if any), observes the new one (none for an empty
    // pointer) and, when that one is complete already, reports it complete at once.
    void setTrackCollection(const std::shared_ptr<TrackCollection>& collection)
    {
        const std::shared_ptr<TrackCollectionObserverForwarder> self = this->shared_from_this();
        std::shared_ptr<TrackCollection> old;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            old = m_collection;
            m_collection = collection;
        }
        if (old)
            old->removeObserver(self);
        if (!collection)
            return;
        collection->addObserver(self);
        if (collection->isComplete())
            onComplete(collection);
    }
    std::shared_ptr<TrackCollection> trackCollection() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_collection;
    }
    // No report reaches the receiver any more.
    void detach()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_receiver = nullptr;
    }

    void onTracksInserted(const std::shared_ptr<TrackCollection>& collection, unsigned index,
                          unsigned count) override
    {
        if (Receiver* receiver = currentReceiver())
            receiver->onTracksInserted(collection, index, count);
    }
    void onChanged(const std::shared_ptr<TrackCollection>& collection) override
    {
        if (Receiver* receiver = currentReceiver())
            receiver->onChanged(collection);
    }
    void onComplete(const std::shared_ptr<TrackCollection>& collection) override
    {
        if (Receiver* receiver = currentReceiver())
            receiver->onComplete(collection);
    }

private:
    Receiver* currentReceiver() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_receiver;
    }

    mutable std::mutex m_mutex;
    Receiver* m_receiver;
    std::shared_ptr<TrackCollection> m_collection;
};

} // namespace librarian
