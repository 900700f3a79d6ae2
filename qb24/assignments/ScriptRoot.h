// zulAssignments::Midi::ScriptRoot ("Brellix" of a controller's scripts): how the scripts of one
// controller reach the unit: tree properties by path (one wrapper per property, kept by the root
// and owned by the program), custom properties of the controller's node, the process-wide script
// exit code, and files inside the controller's preset, user and drive folders only. Lives on the
// controller's script thread; its slots run there.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/qml/QObjProperty.h"
#include "statemap/qml/QThreadAwareProperty.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVector3D>

#include <functional>

class Property;
class StateMap;

namespace zulAssignments {
namespace Midi {

class DeviceAdapter;

class ScriptRoot : public QObject
{
    Q_OBJECT

public:
    explicit ScriptRoot(QObject* parent = nullptr);
    // `adapter` (may be null) creates the custom properties and names the folders files may be in.
    ScriptRoot(zul::refptr<StateMap> stateMap, DeviceAdapter* adapter, QObject* parent = nullptr);
    ~ScriptRoot() override;

    // Folders that the file slots may reach (besides the adapter's preset and user folders).
    void setAllowedFolders(const QStringList& folders);
    // Whether a path lies inside one of the allowed folders (after resolving "." and "..").
    bool isAllowedPath(const QString& path) const;

    // The process-wide exit code set by scripts.
    static int scriptExitCode();

    // How scripts end the program: the program installs the reason it keeps and the request it
    // runs (reason, force); without one, "/Client/Quit" is set, or the loop ends when forced.
    struct QuitHandler
    {
        std::function<int()> reason;
        std::function<void(int reason, bool force)> quit;
    };
    static void setQuitHandler(const QuitHandler& handler);

public slots:
    void writeToFile(const QString& filename, const QString& content);
    QString readFromFile(const QString& fileName);
    uint getCrcFromFile(const QString& fileName);
    bool fileExists(const QString& fileName);
    int fileSize(const QString& fileName);
    void setDeviceSerialNumber(const QString& serial);
    void setExitCode(int exitCode);
    int exitCode();
    int quitReason();
    void quit(int reason, bool force);
    void quit(int reason);
    void quit();
    // A stretch of `length` bytes (a multiple of 49) from `position`, regrouped into 7-bit values,
    // as two hexadecimal digits and a blank each; empty otherwise.
    QString get7BitDataFromFile(const QString& fileName, int position, int length);
    // Absolute paths of a folder's entries matching the filters, subfolders' first when
    // recursive; "qrc:" folders of the program and local folders the scripts may reach.
    QStringList entryList(const QUrl& url, const QStringList& nameFilters, bool recursive);
    QThreadAwareProperty* getProperty(const QString& path);
    QThreadAwareProperty* createProperty(const QString& name, int type);
    QObjProperty* getThreadUnawareProperty(const QString& path);
    // A reader of the play position records of the property at `path` (created when missing),
    // owned by this root; destroyPositionItem deletes it later.
    QObject* createPositionItem(const QString& path);
    void destroyPositionItem(QObject* positionItem);
    // The colour's red, green and blue components (0.0 to 1.0) as a vector; alpha is dropped.
    QVector3D colorToVector(const QColor& color) const;

private:
    zul::refptr<Property> existingProperty(const QString& path) const;
    QThreadAwareProperty* wrapperFor(const zul::refptr<Property>& property);

    zul::refptr<StateMap> m_stateMap;
    DeviceAdapter* m_adapter = nullptr;
    QHash<Property*, zul::refptr<QThreadAwareProperty>> m_wrappers;
    QHash<Property*, zul::refptr<QObjProperty>> m_unawareWrappers;
    QStringList m_allowedFolders;
};

} // namespace Midi
} // namespace zulAssignments
