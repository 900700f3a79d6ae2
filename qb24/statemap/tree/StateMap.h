// StateMap: the table of all properties of the program, keyed by path, and the router of every
// operation on them. Any thread may look up, create and use properties: lookups of existing paths
// take no lock; creating, replacing and removing entries are serialised among themselves. The
// thread recorded as the idle thread is the only one that creates translators and the one on
// which deferred notifications are delivered (processDeferredNotifications).
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateChannel.h"
#include "statemap/tree/StateDeSerializerBase.h"
#include "statemap/tree/TranslatorFactory.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Property;
class QTextStream;
class RedirectProperty;

class StateMap : public StateChannel
{
public:
    explicit StateMap(TranslatorFactory* factory);
    ~StateMap() override;

    // ---- Value operations by path (each creates a missing property)
    // ------------------------------
    bool setState(const std::string& path, const State& state) override;
    void request(const std::string& path, const State& change) override;
    void getState(const std::string& path, State& out) override;
    void set(const std::string& path, const State& state) override;

    // ---- Operations translators and properties use
    // -------------------------------------------------- A translator publishes a full value.
    virtual void onPropertyChanged(Property* property, const State& state);
    // A translator sends a change request (or a property a meta request).
    virtual void onStateRequested(Property* property, const State& change);
    // Passes the state on to the link as a changed message.
    virtual void announce(Property* property, const State& state);
    // Erases the table entry; nobody is told.
    virtual void removeProperty(const std::string& path);
    virtual void sendStateChanged(const std::string& path, const State& state);
    virtual void sendSetState(const std::string& path, const State& state);
    virtual void sendRequest(const std::string& path, const State& change);
    // The property of the path, created if missing; restored from the attached state document
    // unless `force`; set to `initial` when forced or of another kind.
    virtual zul::refptr<Property> loadState(const std::string& path, const State& initial,
                                            bool force);
    // Restores the path from the attached document with `defaultState` as default; false without
    // a document or when it holds no value for the path.
    virtual bool readState(const std::string& path, const State& defaultState);
    // Writes "StateMapStatistics.txt" in the application's folder.
    virtual void writeStatistics();
    // Queues the property for the idle thread when it wants idle-thread notification and the
    // calling thread is another one; true when queued.
    virtual bool deferNotification(Property* property);

    // ---- Table
    // -------------------------------------------------------------------------------------- The
    // property of the path, created if missing. Not retained for the caller; it stays valid while
    // the map exists.
    Property* getProperty(const std::string& path);
    // The property of the path if it exists (retained), else null. Creates nothing.
    zul::refptr<Property> findProperty(const std::string& path) const;
    // The redirect property of the path, created if missing (replacing a plain property).
    RedirectProperty* getRedirectProperty(const std::string& path);
    // Every property of the table, in the order the paths were first used.
    std::vector<zul::refptr<Property>> properties() const;
    // Number of paths in the table.
    size_t propertyCount() const;

    // Text of the value of the path (invalid without property or translator); creates nothing.
    QVariant getValue(const std::string& path) const;
    // Text of a non-empty String property, else an empty text. Creates the property if missing.
    QString getString(const std::string& path);

    // Dumps the subtree at `path` (ending with "/") as "path<TAB>text" lines.
    bool dumpTree(QTextStream& stream, const std::string& path);
    bool dumpToFile(const QString& fileName, const std::string& path);
    // writeStatistics into the given file.
    bool writeStatisticsTo(const QString& filePath);

    // Builds the message of `kind` and writes it to the link; without a link a set message is
    // applied here (setState) and every other kind is dropped.
    void forward(MessageType kind, const std::string& path, const State& state);

    // ---- State document
    // -----------------------------------------------------------------------------
    void setDeSerializer(zul::refptr<StateDeSerializerBase> deSerializer);
    zul::refptr<StateDeSerializerBase> deSerializer() const;
    bool hasDeSerializer() const { return m_hasDeSerializer.load(std::memory_order_acquire); }

    // ---- Threads
    // --------------------------------------------------------------------------------------
    // Records the idle thread (once, at set-up) and enters it among the known threads.
    void setIdleThread(Qt::HANDLE thread);
    Qt::HANDLE idleThread() const { return m_idleThread.load(std::memory_order_acquire); }
    bool isIdleThread() const;
    void addKnownThread(Qt::HANDLE thread);
    std::vector<Qt::HANDLE> knownThreads() const;

    // The idle tick's step: takes the queued properties and calls their observers, in queue order,
    // once per entry. Call on the idle thread. Returns the number of entries delivered.
    int processDeferredNotifications();
    // Number of queued notifications.
    size_t deferredCount() const;

    // ---- Switches
    // -------------------------------------------------------------------------------------
    bool linkSets() const { return m_linkSets.load(std::memory_order_relaxed); }
    void setLinkSets(bool on) { m_linkSets.store(on, std::memory_order_relaxed); }
    bool translatorSignals() const { return m_translatorSignals.load(std::memory_order_relaxed); }
    void setTranslatorSignals(bool on) { m_translatorSignals.store(on, std::memory_order_relaxed); }
    bool announcingAll() const { return m_announcingAll.load(std::memory_order_relaxed); }
    void setAnnouncingAll(bool on) { m_announcingAll.store(on, std::memory_order_relaxed); }

    zul::refptr<TranslatorFactory> translatorFactory() const { return m_factory; }

private:
    class PathTable;

    // Sends a message about `property` when a link is attached (or applies a set without one).
    void send(MessageType kind, Property* property, const State& state);

    std::unique_ptr<PathTable> m_table;
    zul::refptr<TranslatorFactory> m_factory;
    mutable std::mutex m_deferredMutex;
    std::vector<zul::refptr<Property>> m_deferred;
    std::atomic<Qt::HANDLE> m_idleThread{nullptr};
    mutable std::mutex m_threadsMutex;
    std::vector<Qt::HANDLE> m_knownThreads;
    mutable std::mutex m_deSerializerMutex;
    zul::refptr<StateDeSerializerBase> m_deSerializer;
    std::atomic<bool> m_hasDeSerializer{false};
    std::atomic<bool> m_linkSets{true};
    std::atomic<bool> m_translatorSignals{true};
    std::atomic<bool> m_announcingAll{false};
};

Q_DECLARE_METATYPE(StateMap*)
