// zulAssignments::Qml::Object: one loaded controller QML document (device or assignment file):
// the parsed tree and the QML objects made from it, one compiled component for the root and one
// for each direct child of the root, so that a single top-level child can be rebuilt on its own
// and the whole tree written back as a file. Lives on the controller's script thread with the QML
// engine it shares; no lock of its own (the thread serialises its use).
#pragma once

#include "assignments/serializer/Component.h"

#include <QMap>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QUrl>

#include <string>

class QObject;
class QQmlComponent;
class QQmlEngine;

namespace zulAssignments {
namespace Qml {

class Object
{
public:
    struct ComponentInstance
    {
        QSharedPointer<QQmlComponent> component;
        QPointer<QObject> object;
    };

    explicit Object(QSharedPointer<QQmlEngine> engine);
    virtual ~Object();

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Reads a local file or a "qrc:" resource whole as UTF-8 and loads it (loadFromString).
    bool loadFromUrl(const QUrl& url);
    // Parses the text into the tree and creates all components.
    bool loadFromString(const QString& text);
    // Strips comments and parses UTF-8 text into *root (left unchanged on failure); *error gets
    // the text from the failure position to the end.
    static bool parse(const std::string& text, Serializer::Component* root, std::string* error);

    // The object created for a component of the tree (the root or a direct child), or null.
    QObject* objectFor(const Serializer::Component* component) const;
    // Compiles and creates one component with the header in front, in the context of `parent`
    // (the engine's root context without one), and records it. An empty instance when it does
    // not compile (the errors and the numbered source are logged).
    ComponentInstance createInstance(const Serializer::Component& component, bool withChildren,
                                     QObject* parent, const QString& header);
    // The root without its children, then each child of the root under the root's object.
    bool createComponents();
    // Re-creates one recorded component (the root: everything).
    bool updateComponent(const Serializer::Component* component);
    // Deletes every created object and forgets the compiled components.
    void destroyObjects();
    // Writes the tree with its children as QML text to the URL's local file, atomically. False,
    // with a warning, when nothing was parsed or the file cannot be written.
    bool saveToUrl(const QUrl& url) const;

    const Serializer::Component& root() const { return m_root; }
    Serializer::Component& root() { return m_root; }

private:
    Serializer::Component m_root;
    QMap<const Serializer::Component*, ComponentInstance> m_instances;
    QSharedPointer<QQmlEngine> m_engine;
    QString m_importHeader;
};

} // namespace Qml
} // namespace zulAssignments
