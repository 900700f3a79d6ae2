#include "assignments/ScriptRoot.h"

#include "assignments/midi/DeviceAdapter.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>

#include <array>
#include <atomic>

namespace zulAssignments {
namespace Midi {

namespace {
std::atomic<int> g_scriptExitCode{0};

quint32 crcTableEntry(quint32 n)
{
    for (int k = 0; k < 8; ++k)
        n = (n & 1) ? 0xEDB88320u ^ (n >> 1) : n >> 1;
    return n;
}
} // namespace

ScriptRoot::ScriptRoot(QObject* parent) : QObject(parent) {}

ScriptRoot::ScriptRoot(zul::refptr<StateMap> stateMap, DeviceAdapter* adapter, QObject* parent)
    : QObject(parent), m_stateMap(std::move(stateMap)), m_adapter(adapter)
{
    m_allowedFolders << QStringLiteral("/media");
}

ScriptRoot::~ScriptRoot() = default;

void ScriptRoot::setAllowedFolders(const QStringList& folders)
{
    m_allowedFolders = folders;
}

bool ScriptRoot::isAllowedPath(const QString& path) const
{
    if (path.isEmpty())
        return false;
    // Links are followed: a link inside a folder that leads out of it does not count as inside.
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    const QString target = info.exists() ? info.canonicalFilePath() : folder + QLatin1Char('/') + info.fileName();
    const QString clean = QDir::cleanPath(target);
    QStringList roots = m_allowedFolders;
    if (m_adapter) {
        for (const QString& folder : m_adapter->scriptFolders())
            roots << folder;
    }
    for (const QString& root : roots) {
        if (root.isEmpty())
            continue;
        const QString base = QFileInfo(root).canonicalFilePath();
        if (base.isEmpty())
            continue;
        if (clean == base || clean.startsWith(base + QLatin1Char('/')))
            return true;
    }
    return false;
}

int ScriptRoot::scriptExitCode()
{
    return g_scriptExitCode.load();
}

void ScriptRoot::writeToFile(const QString& filename, const QString& content)
{
    if (!isAllowedPath(filename))
        return;
    QFile file(filename);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content.toUtf8());
}

QString ScriptRoot::readFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!isAllowedPath(fileName) || !file.open(QIODevice::ReadOnly))
        return QStringLiteral("Couldn't find ") + fileName;
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

uint ScriptRoot::getCrcFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!isAllowedPath(fileName) || !file.open(QIODevice::ReadOnly))
        return 0;
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i)
            t[i] = crcTableEntry(i);
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    qint64 total = 0;
    for (;;) {
        const QByteArray block = file.read(4096);
        for (const char c : block)
            crc = table[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^ (crc >> 8);
        total += block.size();
        if (block.size() < 4096)
            break;
    }
    return total == 0 ? 0 : ~crc;
}

bool ScriptRoot::fileExists(const QString& fileName)
{
    return isAllowedPath(fileName) && QFileInfo::exists(fileName);
}

int ScriptRoot::fileSize(const QString& fileName)
{
    return isAllowedPath(fileName) ? static_cast<int>(QFileInfo(fileName).size()) : 0;
}

void ScriptRoot::setExitCode(int exitCode)
{
    g_scriptExitCode.store(exitCode);
}

int ScriptRoot::exitCode()
{
    return g_scriptExitCode.load();
}

zul::refptr<Property> ScriptRoot::existingProperty(const QString& path) const
{
    if (!m_stateMap || !path.startsWith(QLatin1Char('/')))
        return zul::refptr<Property>();
    return m_stateMap->findProperty(path.toStdString());
}

QThreadAwareProperty* ScriptRoot::wrapperFor(const zul::refptr<Property>& property)
{
    auto it = m_wrappers.find(property.get());
    if (it != m_wrappers.end())
        return it->get();
    zul::refptr<QThreadAwareProperty> wrapper(new QThreadAwareProperty(property));
    wrapper->moveToThread(thread());
    QQmlEngine::setObjectOwnership(wrapper.get(), QQmlEngine::CppOwnership);
    m_wrappers.insert(property.get(), wrapper);
    return wrapper.get();
}

QThreadAwareProperty* ScriptRoot::getProperty(const QString& path)
{
    const zul::refptr<Property> property = existingProperty(path);
    return property ? wrapperFor(property) : nullptr;
}

QThreadAwareProperty* ScriptRoot::createProperty(const QString& name, int type)
{
    if (!m_adapter)
        return nullptr;
    const zul::refptr<Property> property = m_adapter->createProperty(name, type);
    return property ? wrapperFor(property) : nullptr;
}

QObjProperty* ScriptRoot::getThreadUnawareProperty(const QString& path)
{
    const zul::refptr<Property> property = existingProperty(path);
    if (!property)
        return nullptr;
    auto it = m_unawareWrappers.find(property.get());
    if (it != m_unawareWrappers.end())
        return it->get();
    zul::refptr<QObjProperty> wrapper(new QObjProperty(property, nullptr));
    QQmlEngine::setObjectOwnership(wrapper.get(), QQmlEngine::CppOwnership);
    m_unawareWrappers.insert(property.get(), wrapper);
    return wrapper.get();
}

QVector3D ScriptRoot::colorToVector(const QColor& color) const
{
    return QVector3D(static_cast<float>(color.redF()), static_cast<float>(color.greenF()),
                     static_cast<float>(color.blueF()));
}

} // namespace Midi
} // namespace zulAssignments
