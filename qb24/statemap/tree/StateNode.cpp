#include "statemap/tree/StateNode.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/tree/StateDeSerializerBase.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/Translator.h"
#include "statemap/translators/ExternalControllerTranslator.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>

#include <algorithm>
#include <cstring>
#include <list>

namespace {

constexpr int32_t kChildListType = 6;
constexpr int32_t kStringType = 8;
constexpr int32_t kAddChildRequest = 1044;
constexpr int32_t kRemoveChildRequest = 1045;

// One entry of a child-list payload: int32 name size (with its zero byte), the name, int32 type
// size (with its zero byte), the type text.
struct ChildListEntry
{
    std::string name;
    std::string type;
};

// Reads the entries of a child-list state. A payload that ends early yields the entries that lie
// wholly inside it.
std::vector<ChildListEntry> childListEntries(const State& state)
{
    std::vector<ChildListEntry> entries;
    if (state.type() != kChildListType || !state.data() || state.size() < 4)
        return entries;
    const uint8_t* bytes = state.data();
    const int64_t size = state.size();
    const int32_t count = state.read<int32_t>(0);
    int64_t offset = 4;
    auto text = [&](int64_t at, int32_t length) {
        // Up to the first zero byte; the stored size includes the terminator.
        const char* begin = reinterpret_cast<const char*>(bytes + at);
        const size_t n = ::strnlen(begin, static_cast<size_t>(length));
        return std::string(begin, n);
    };
    for (int32_t i = 0; i < count; ++i) {
        if (offset + 4 > size)
            break;
        const int32_t nameSize = state.read<int32_t>(static_cast<int>(offset));
        if (nameSize < 0 || offset + 4 + nameSize + 4 > size)
            break;
        ChildListEntry entry;
        entry.name = text(offset + 4, nameSize);
        offset += 4 + nameSize;
        const int32_t typeSize = state.read<int32_t>(static_cast<int>(offset));
        if (typeSize < 0 || offset + 4 + typeSize > size)
            break;
        entry.type = text(offset + 4, typeSize);
        offset += 4 + typeSize;
        entries.push_back(std::move(entry));
    }
    return entries;
}

State makeAddChildRequest(const std::string& name, const std::string& typeText)
{
    // Both texts go with their zero byte; an empty type text is sent as no text (size 0).
    const int32_t nameSize = static_cast<int32_t>(name.size() + 1);
    const int32_t typeSize = typeText.empty() ? 0 : static_cast<int32_t>(typeText.size() + 1);
    uint8_t* p = nullptr;
    State request(kAddChildRequest, 8 + nameSize + typeSize, p);
    std::memcpy(p, &nameSize, 4);
    std::memcpy(p + 4, &typeSize, 4);
    std::memcpy(p + 8, name.c_str(), static_cast<size_t>(nameSize));
    if (typeSize)
        std::memcpy(p + 8 + nameSize, typeText.c_str(), static_cast<size_t>(typeSize));
    return request;
}

State makeRemoveChildRequest(int32_t index)
{
    uint8_t* p = nullptr;
    State request(kRemoveChildRequest, 4, p);
    std::memcpy(p, &index, 4);
    return request;
}

} // namespace

StateNode::StateNode(zul::INode* parent, const std::string& name, StateMap* map, int flags)
    : zul::Node(name, parent), m_stateMap(map)
{
    if ((flags & AddToParent) && parent)
        parent->addChild(this);
    setStateMap(map);
}

StateNode::~StateNode()
{
    detach();
    m_persistentProperties.clear();
    m_childrenProperty.reset();
    m_stateMap.reset();
    // The Observer part stops observing every property it still observes, and the Node part
    // leaves a parent that was linked without our knowledge and unhooks the children.
}

// ---- Tree links
// --------------------------------------------------------------------------------------

void StateNode::addChild(zul::INode* node)
{
    addChildNode(node, std::string("Node"), 0);
}

bool StateNode::removeChild(zul::INode* node)
{
    if (!node)
        return false;
    // Only a linked child's entry is removed: the name of anything else may belong to another
    // entry of the list.
    if (isLinkedChild(node))
        removeChildListEntry(node->getName());
    return zul::Node::removeChild(node);
}

void StateNode::addChildNode(zul::INode* node, int flag)
{
    addChildNode(node, std::string("Node"), flag);
}

void StateNode::addChildNode(zul::INode* node, std::string typeName, int flag)
{
    if (!node)
        return;
    const std::string name = node->getName();
    if (hasChild(name)) {
        if (flag == 0) {
            qCWarning(lcStatemap())
                << "virtual void StateNode::addChildNode(zul::INode*, std::__cxx11::string, int)"
                << "Node" << name.c_str() << "already is a Child of" << getName().c_str();
        }
        return;
    }
    zul::Node::addChild(node);
    if (!childListContains(name))
        addChildListEntry(name, typeName);
}

void StateNode::removeChildNode(zul::INode* node)
{
    if (!node)
        return;
    if (isLinkedChild(node))
        removeChildListEntry(node->getName());
    zul::Node::removeChild(node);
}

bool StateNode::isLinkedChild(zul::INode* node) const
{
    std::list<zul::INode*> all;
    getChildren(all, std::string());
    return std::find(all.begin(), all.end(), node) != all.end();
}

// ---- State map
// -------------------------------------------------------------------------------------

void StateNode::setStateMap(StateMap* map)
{
    m_stateMap = map;
    if (!map)
        return;
    m_childrenProperty = zul::refptr<Property>(map->getProperty(getPath() + "/children"));
    if (m_childrenProperty && !m_childrenProperty->translator())
        m_childrenProperty->setState(State::makeEmptyChildList());
}

zul::refptr<StateMap> StateNode::stateMap() const
{
    return m_stateMap;
}

std::string StateNode::propertyPath(const std::string& name) const
{
    std::string path = getPath();
    if (!name.empty()) {
        path += '/';
        path += name;
    }
    return path;
}

zul::refptr<Property> StateNode::getProperty(const std::string& name) const
{
    if (!m_stateMap)
        return zul::refptr<Property>();
    return zul::refptr<Property>(m_stateMap->getProperty(getPath() + "/" + name));
}

zul::refptr<Property> StateNode::createProperty(const std::string& name, const State& initial,
                                                bool observe, bool force, bool persistent,
                                                bool notifyOnIdleThread)
{
    int flags = 0;
    if (observe)
        flags |= Observe;
    if (force)
        flags |= Force;
    if (persistent)
        flags |= Persistent;
    if (notifyOnIdleThread)
        flags |= NotifyOnIdleThread;
    return createProperty(name, initial, flags);
}

zul::refptr<Property> StateNode::createProperty(const std::string& name, const State& initial,
                                                int flags)
{
    const std::string path = propertyPath(name);
    if (!m_stateMap)
        return zul::refptr<Property>();

    const bool persistent = (flags & Persistent) != 0;
    const bool force = !persistent || (flags & Force) != 0;
    zul::refptr<Property> property = m_stateMap->loadState(path, initial, force);
    if (!property)
        return property;

    // Kept once: a property created again under the same name is still one persistent property.
    if (persistent && std::find(m_persistentProperties.begin(), m_persistentProperties.end(),
                                property) == m_persistentProperties.end())
        m_persistentProperties.push_back(property);
    if (flags & Observe)
        property->addObserver(this);
    if (flags & NotifyOnIdleThread)
        property->setNotifyOnIdleThread(true);
    if (persistent && !childListContains(name))
        addChildListEntry(name, std::string());
    if (flags & (Listed | SecondAttribute)) {
        uint8_t* p = nullptr;
        State attributes(State::MetaAttributesRequest, 2, p);
        p[0] = (flags & Listed) ? 1 : 0;
        p[1] = (flags & SecondAttribute) ? 1 : 0;
        property->requestChange(attributes, false);
    }
    return property;
}

bool StateNode::loadState(int flags, StateLoadProgress* progress)
{
    if (!m_stateMap)
        return false;
    zul::refptr<StateDeSerializerBase> reader = m_stateMap->deSerializer();
    if (!reader)
        return false;
    m_loading.store(1, std::memory_order_relaxed);
    const bool loaded = reader->loadNode(this, flags, progress, false);
    m_loading.store(0, std::memory_order_relaxed);
    return loaded;
}

bool StateNode::fromJson(const QString& path)
{
    if (!m_stateMap || !m_stateMap->hasDeSerializer())
        return false;
    const std::string key = path.toStdString();
    zul::refptr<Property> property(m_stateMap->getProperty(key));
    return m_stateMap->readState(key, property->getState());
}

// ---- Whole-subtree operations
// ------------------------------------------------------------------------

void StateNode::resetToDefault()
{
    std::list<zul::INode*> children;
    getChildren(children, std::string());
    for (zul::INode* child : children) {
        if (auto* node = dynamic_cast<StateNode*>(child))
            node->resetToDefault();
    }
}

void StateNode::notifyAll()
{
    const std::vector<zul::refptr<Property>> properties = m_persistentProperties;
    for (const zul::refptr<Property>& property : properties)
        property->notifyStateChanged();
    std::list<zul::INode*> children;
    getChildren(children, std::string());
    for (zul::INode* child : children) {
        if (auto* node = dynamic_cast<StateNode*>(child))
            node->notifyAll();
    }
}

void StateNode::resetPropertiesToDefault(bool clearStrings)
{
    const std::vector<zul::refptr<Property>> properties = m_persistentProperties;
    for (const zul::refptr<Property>& property : properties) {
        zul::refptr<Translator> translator = property->translator();
        if (!translator)
            continue;
        if (auto* controller = dynamic_cast<ExternalControllerTranslator*>(translator.get())) {
            controller->setValueToDefault();
        } else if (clearStrings && property->getState().type() == kStringType) {
            // The text translator's own setter (its "string" property): it keeps the resend and
            // editable flags and sends nothing when the text is already empty.
            const QMetaObject* meta = translator->metaObject();
            const int index = meta->indexOfProperty("string");
            if (index >= 0 && meta->property(index).isWritable())
                meta->property(index).write(translator.get(), QString());
        }
    }
    std::list<zul::INode*> children;
    getChildren(children, std::string());
    for (zul::INode* child : children) {
        if (auto* node = dynamic_cast<StateNode*>(child))
            node->resetPropertiesToDefault(clearStrings);
    }
}

void StateNode::detachFromParent(bool deleteChildren)
{
    detachNode(deleteChildren);
}

void StateNode::detach()
{
    detachNode(false);
}

void StateNode::detachNode(bool deleteChildren)
{
    if (m_detached)
        return;
    if (zul::INode* parent = getParent()) {
        parent->removeChild(this);
        setParent(nullptr);
    }
    if (deleteChildren) {
        std::list<zul::INode*> children;
        getChildren(children, std::string());
        for (zul::INode* child : children) {
            if (auto* node = dynamic_cast<StateNode*>(child))
                node->detachFromParent(true);
        }
    }
    clearChildren();
    if (m_childrenProperty) {
        // Only a child list is emptied: a property of another kind (or none) is left as it is, so
        // that detaching never installs a translator (which only the idle thread may do).
        if (m_childrenProperty->getType() == kChildListType)
            m_childrenProperty->setState(State::makeEmptyChildList());
        m_childrenProperty.reset();
    }
    m_persistentProperties.clear();
    m_detached = true;
}

// ---- Children property and persistent properties
// -----------------------------------------------------

std::vector<std::string> StateNode::childListNames() const
{
    std::vector<std::string> names;
    if (!m_childrenProperty)
        return names;
    for (ChildListEntry& entry : childListEntries(m_childrenProperty->getState()))
        names.push_back(std::move(entry.name));
    return names;
}

bool StateNode::childListContains(const std::string& name) const
{
    const std::vector<std::string> names = childListNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

void StateNode::addChildListEntry(const std::string& name, const std::string& typeText)
{
    if (!m_childrenProperty)
        return;
    zul::refptr<Translator> translator = m_childrenProperty->translator();
    if (!translator || translator->getType() != kChildListType)
        return;
    translator->sendRequest(makeAddChildRequest(name, typeText));
}

void StateNode::removeChildListEntry(const std::string& name)
{
    if (!m_childrenProperty)
        return;
    zul::refptr<Translator> translator = m_childrenProperty->translator();
    if (!translator || translator->getType() != kChildListType)
        return;
    // The child-list translator's own removal also tells its listeners which child went.
    const QMetaObject* meta = translator->metaObject();
    if (meta->indexOfMethod("removeChild(QString)") >= 0) {
        QMetaObject::invokeMethod(translator.get(), "removeChild", Qt::DirectConnection,
                                  Q_ARG(QString, QString::fromStdString(name)));
        return;
    }
    const std::vector<ChildListEntry> entries = childListEntries(translator->getState());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name == name) {
            translator->sendRequest(makeRemoveChildRequest(static_cast<int32_t>(i)));
            return;
        }
    }
}

std::vector<zul::refptr<Property>> StateNode::persistentProperties() const
{
    return m_persistentProperties;
}

bool StateNode::removePersistentProperty(const std::string& name)
{
    const std::string path = propertyPath(name);
    auto it = std::find_if(m_persistentProperties.begin(), m_persistentProperties.end(),
                           [&path](const zul::refptr<Property>& p) { return p->path() == path; });
    if (it == m_persistentProperties.end())
        return false;
    m_persistentProperties.erase(it);
    return true;
}
