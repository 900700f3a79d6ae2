#include "assignments/ScriptRoot.h"

#include "assignments/midi/DeviceAdapter.h"
#include "assignments/midi/PositionItem.h"
#include "statemap/tree/Property.h"
#include "devices/DeviceControlPrograms.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/StateMap.h"

#include <QCoreApplication>
#include <QDebug>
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

ScriptRoot::QuitHandler& quitHandler()
{
    static ScriptRoot::QuitHandler handler;
    return handler;
}

QStringList listFolder(const QString& path, const QStringList& filters, bool recursive, int depth)
{
    QStringList result;
    const QDir dir(path);
    if (!dir.exists() || depth > 32)
        return result;
    if (recursive) {
        // Links to folders are not followed: a link back up the tree would never end.
        for (const QFileInfo& sub : dir.entryInfoList(
                 QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase))
            result += listFolder(sub.absoluteFilePath(), filters, true, depth + 1);
    }
    for (const QFileInfo& entry :
         dir.entryInfoList(filters, QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        result << entry.absoluteFilePath();
    return result;
}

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

void ScriptRoot::setQuitHandler(const QuitHandler& handler)
{
    quitHandler() = handler;
}

int ScriptRoot::quitReason()
{
    return quitHandler().reason ? quitHandler().reason() : 0;
}

void ScriptRoot::quit(int reason, bool force)
{
    if (quitHandler().quit) {
        quitHandler().quit(reason, force);
        return;
    }
    const zul::refptr<Property> property =
        m_stateMap ? zul::refptr<Property>(m_stateMap->getProperty("/Client/Quit")) : zul::refptr<Property>();
    const auto state = property ? property->translatorAs<TwoStateTranslator>()
                                : zul::refptr<TwoStateTranslator>();
    if (force || !state)
        QCoreApplication::quit();
    else
        state->setState(true);
}

void ScriptRoot::quit(int reason)
{
    quit(reason, false);
}

void ScriptRoot::quit()
{
    quit(0, false);
}

void ScriptRoot::setDeviceSerialNumber(const QString& serial)
{
    if (serial.isEmpty())
        return;
    for (const QChar c : serial) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return;
    }
    // Run directly (no shell) by its configured absolute path; a failure is logged there.
    QByteArray output;
    DeviceControlPrograms::run(DeviceControlPrograms::FwSetenv,
                               {QStringLiteral("serial#"), serial}, DeviceControlPrograms::kTimeoutMs,
                               &output);
}

QString ScriptRoot::get7BitDataFromFile(const QString& fileName, int position, int length)
{
    if (length <= 0 || length % 49 != 0 || position < 0 || !isAllowedPath(fileName))
        return QString();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(position))
        return QString();
    const QByteArray bytes = file.read(length);
    if (bytes.isEmpty())
        return QString();
    QString text;
    const int bits = bytes.size() * 8;
    for (int start = 0; start < bits; start += 7) {
        int value = 0;
        for (int b = 0; b < 7 && start + b < bits; ++b) {
            const int bit = start + b;
            if (static_cast<unsigned char>(bytes[bit / 8]) & (1 << (bit % 8)))
                value |= 1 << b;
        }
        text += QStringLiteral("%1 ").arg(value, 2, 16, QLatin1Char('0'));
    }
    return text;
}

QStringList ScriptRoot::entryList(const QUrl& url, const QStringList& nameFilters, bool recursive)
{
    QString path;
    if (url.scheme() == QLatin1String("qrc"))
        path = QLatin1Char(':') + url.path(QUrl::FullyDecoded);
    else if (url.scheme() == QLatin1String("vfs"))
        path = QStringLiteral("vfs:") + url.path(QUrl::FullyDecoded);
    else
        path = url.toLocalFile();
    qDebug() << "HOMEPATH:" << QDir::homePath();
    qDebug() << "Enumerating:" << path;
    if (!path.startsWith(QLatin1Char(':')) && !path.startsWith(QLatin1String("vfs:"))
        && !isAllowedPath(path))
        return QStringList();
    return listFolder(path, nameFilters, recursive, 0);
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

QObject* ScriptRoot::createPositionItem(const QString& path)
{
    if (!m_stateMap)
        return nullptr;
    auto* item = new PositionItem(zul::refptr<Property>(m_stateMap->getProperty(path.toStdString())), this);
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}

void ScriptRoot::destroyPositionItem(QObject* positionItem)
{
    if (positionItem)
        positionItem->deleteLater();
}

QVector3D ScriptRoot::colorToVector(const QColor& color) const
{
    return QVector3D(static_cast<float>(color.redF()), static_cast<float>(color.greenF()),
                     static_cast<float>(color.blueF()));
}

} // namespace Midi
} // namespace zulAssignments
