// Two network namespaces of the test's own joined by a veth pair (10.77.0.1 and 10.77.0.2), so
// that two units in one process greet each other over Ethernet-type interfaces and send nothing
// beyond them. Made with `ip` (needs root); the namespaces go with the object. Sockets belong to
// the namespace of the thread that makes them, and a thread started inside a namespace stays
// there: make a unit's sockets and threads inside an Inside scope. Test thread.
#pragma once

#include <QString>

namespace qbtest {

class NetworkNamespacePair
{
public:
    NetworkNamespacePair();
    ~NetworkNamespacePair();
    NetworkNamespacePair(const NetworkNamespacePair&) = delete;
    NetworkNamespacePair& operator=(const NetworkNamespacePair&) = delete;

    // Whether both namespaces and their link are up; why not when they are not.
    bool isReady() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // The name of namespace 0 or 1 (for `ip netns exec`) and its address.
    QString name(int side) const;
    QString address(int side) const;

    // Moves the calling thread into a namespace of the pair for its lifetime, then back.
    class Inside
    {
    public:
        Inside(const NetworkNamespacePair& pair, int side);
        ~Inside();
        Inside(const Inside&) = delete;
        Inside& operator=(const Inside&) = delete;
        bool entered() const { return m_entered; }

    private:
        int m_home = -1;
        bool m_entered = false;
    };

private:
    bool ip(const QStringList& arguments);

    QString m_names[2];
    QString m_error;
    bool m_made[2] = {false, false};
};

} // namespace qbtest
