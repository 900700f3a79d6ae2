// StateNode: a named node of the property tree (every control is one). It belongs to one state
// map, creates its properties under its own path, observes the ones it reacts to, keeps the ones
// it owns (persistent properties) so that they are saved, restored, reset and re-announced with
// it, and lists its child nodes and persistent properties in the child-list property at its path
// followed by "/children". Built, linked and detached on the idle thread; observer callbacks run
// on the thread that changed the observed property; the destructor runs where the last reference
// is released (normally the garbage collector's thread).
#pragma once

#include "statemap/base/Node.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"

#include <QString>

#include <atomic>
#include <string>
#include <vector>

class StateLoadProgress;
class StateMap;

class StateNode : public zul::Node, public Property::Observer, public zul::refcounted
{
public:
    // Options of createProperty (bit values).
    enum PropertyFlag : int {
        Observe = 1,             // the node observes the property
        Force = 2,               // set the initial State even when the property is persistent
        Persistent = 4,          // kept, listed in the children property, restored from state files
        Listed = 8,              // listed flag of the meta record
        SecondAttribute = 16,    // second attribute flag of the meta record
        NotifyOnIdleThread = 32, // observers hear changes made on other threads on the idle tick
    };
    // Constructor flag: add the new node to its parent (parent's addChild).
    enum ConstructionFlag : int {
        AddToParent = 1,
    };

    // Links to `parent` (may be null) and, with AddToParent, asks the parent to add the node;
    // then attaches to `map` (may be null).
    StateNode(zul::INode* parent, const std::string& name, StateMap* map, int flags);
    ~StateNode() override;

    // ---- zul::Node ------------------------------------------------------------------------------
    using zul::Node::removeChild;
    // addChildNode(node, "Node", 0).
    void addChild(zul::INode* node) override;
    // Removes the child's entry from the children property, then unlinks it.
    bool removeChild(zul::INode* node) override;

    // ---- Own operations -----------------------------------------------------------------------
    // The four options map to Observe, Force, Persistent and NotifyOnIdleThread.
    virtual zul::refptr<Property> createProperty(const std::string& name, const State& initial,
                                                 bool observe, bool force, bool persistent,
                                                 bool notifyOnIdleThread);
    // The property at the node's path, "/" and `name` (the node's own path for an empty name),
    // obtained through StateMap::loadState; null without a state map.
    virtual zul::refptr<Property> createProperty(const std::string& name, const State& initial,
                                                 int flags);
    // Loads this node from the state document attached to the map (flags bit 0: also the child
    // nodes); false without one.
    virtual bool loadState(int flags, StateLoadProgress* progress);
    // addChildNode(node, "Node", flag).
    virtual void addChildNode(zul::INode* node, int flag);
    // Links the child and lists (name, type name) in the children property. A child of the same
    // name is refused: with flag 0 a warning is logged, otherwise silently.
    virtual void addChildNode(zul::INode* node, std::string typeName, int flag);
    // Removes the child's entry from the children property and unlinks it (null: nothing).
    virtual void removeChildNode(zul::INode* node);
    // Restores the property of `path` (created if needed) from the attached state document, with
    // its current State as the default; false without a document or a value for the path.
    virtual bool fromJson(const QString& path);
    // Puts the node's values back to their defaults. The base passes the call to the child nodes;
    // controls override it to reset their own values first.
    virtual void resetToDefault();
    // Tells the observers of every persistent property the current state, then the child nodes'.
    virtual void notifyAll();
    // Puts every persistent property back to its default (controller-driven kinds), or empties
    // String properties when clearStrings is set; then the same for every child node.
    virtual void resetPropertiesToDefault(bool clearStrings);
    // Leaves the parent, unlinks (and with deleteChildren detaches) the child nodes, empties the
    // children property and drops the persistent properties. Only the first call does anything.
    virtual void detachFromParent(bool deleteChildren);

    // ---- Non-virtual
    // ------------------------------------------------------------------------------ Keeps the map
    // and takes the children property from it (giving it an empty child list when it has no
    // translator yet).
    void setStateMap(StateMap* map);
    zul::refptr<StateMap> stateMap() const;
    // The map's property at the node's path, "/" and `name`, created if missing; null without map.
    zul::refptr<Property> getProperty(const std::string& name) const;
    // detachFromParent(false), used by the destructor.
    void detach();

    zul::refptr<Property> childrenProperty() const { return m_childrenProperty; }
    // The names listed in the children property, in list order.
    std::vector<std::string> childListNames() const;
    bool childListContains(const std::string& name) const;
    // A snapshot of the persistent properties, in creation order.
    std::vector<zul::refptr<Property>> persistentProperties() const;
    // Drops the persistent property whose path is the node's path, "/" and `name` (its entry in the
    // children property is left to the caller); false when there is none.
    bool removePersistentProperty(const std::string& name);
    bool isLoading() const { return m_loading.load(std::memory_order_relaxed) != 0; }
    bool isDetached() const { return m_detached; }

private:
    std::string propertyPath(const std::string& name) const;
    // Appends (name, typeText) to the children property; an empty typeText adds none.
    void addChildListEntry(const std::string& name, const std::string& typeText);
    // Removes the first entry of that name from the children property.
    void removeChildListEntry(const std::string& name);
    bool isLinkedChild(zul::INode* node) const;
    // detachFromParent without the virtual dispatch (the destructor uses it through detach()).
    void detachNode(bool deleteChildren);

    zul::refptr<StateMap> m_stateMap;
    zul::refptr<Property> m_childrenProperty;
    std::atomic<int> m_loading{0};
    std::vector<zul::refptr<Property>> m_persistentProperties;
    bool m_detached = false;
};
