// StateChannel: the base of the state map. Declares the value operations by path and holds the
// optional link, a message sink that receives every operation as a byte message. The link is
// attached once at set-up; the operations run on any thread.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/tree/State.h"

#include <atomic>
#include <string>

class StateChannel : public zul::refcounted
{
public:
    // Kinds of message; 1 and 2 are also the operation types that filters receive.
    enum MessageType : int32_t {
        Set = 1,      // a full state for a path
        Request = 2,  // a change request for a path
        Register = 3, // a path came into existence
        Changed = 4,  // a path has a new full state
    };

    // Receives whole messages; the bytes are valid only during the call.
    class Link
    {
    public:
        virtual ~Link() = default;
        virtual void write(const char* bytes, int length) = 0;
    };

    StateChannel() = default;
    ~StateChannel() override = default;

    // The link is not owned; it must outlive the channel or be detached first.
    void setLink(Link* link) { m_link.store(link, std::memory_order_release); }
    Link* link() const { return m_link.load(std::memory_order_acquire); }

    // Offers a full state to the property of the path; true when accepted.
    virtual bool setState(const std::string& path, const State& state) = 0;
    // Sends a change request to the property of the path.
    virtual void request(const std::string& path, const State& change) = 0;
    // The current state of the property of the path.
    virtual void getState(const std::string& path, State& out) = 0;
    // Sets the state directly (no filters) and notifies.
    virtual void set(const std::string& path, const State& state) = 0;

private:
    std::atomic<Link*> m_link{nullptr};
};
