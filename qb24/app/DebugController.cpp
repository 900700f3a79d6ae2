#include "app/DebugController.h"

#include "platform/PlatformPaths.h"
#include "statemap/io/StateDeSerializer.h"
#include "statemap/io/StateSerializer.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <atomic>

namespace {

// The controller the filter reaches; set before the filter is installed, cleared after removal.
std::atomic<DebugController*> g_controller{nullptr};
// The filter that was installed before the controller's (Qt's rules).
std::atomic<QLoggingCategory::CategoryFilter> g_previousFilter{nullptr};

const QtMsgType kLevelOrder[] = {QtInfoMsg, QtDebugMsg, QtWarningMsg, QtCriticalMsg};

} // namespace

DebugController::DebugController(StateMap* stateMap)
    : QObject(nullptr), StateNode(nullptr, "Debug", stateMap, 0),
      m_stateFilePath(platform::PlatformPaths::map(QString::fromLatin1(kStateFile)))
{
    qRegisterMetaType<QLoggingCategory*>("QLoggingCategory*");
    if (stateMap) {
        zul::refptr<StateDeSerializer> reader(
            new StateDeSerializer(zul::refptr<StateMap>(stateMap), QLatin1String(kStateVersion)));
        if (QFileInfo::exists(m_stateFilePath) &&
            reader->setDocument(reader->readJsonFile(m_stateFilePath)))
            reader->loadNode(this, 0, nullptr, true);
    }
    g_controller.store(this);
    m_previousFilter = QLoggingCategory::installFilter(&DebugController::categoryFilter);
    g_previousFilter.store(m_previousFilter);
}

DebugController::~DebugController()
{
    // After this returns no filter call is running (Qt calls filters under its registry lock).
    QLoggingCategory::installFilter(nullptr);
    g_controller.store(nullptr);
    g_previousFilter.store(nullptr);
    zul::refptr<StateMap> map = stateMap();
    if (map) {
        // A fresh data root has no folder for the file yet.
        QDir().mkpath(QFileInfo(m_stateFilePath).absolutePath());
        StateSerializer writer(map, nullptr);
        writer.writeFile(m_stateFilePath, {QString::fromStdString(getPath() + "/")},
                         QLatin1String(kStateVersion));
    }
    std::lock_guard<std::mutex> lock(m_categoriesMutex);
    m_categories.clear();
}

void DebugController::categoryFilter(QLoggingCategory* category)
{
    if (QLoggingCategory::CategoryFilter previous = g_previousFilter.load())
        previous(category);
    DebugController* controller = g_controller.load();
    if (!controller || !category)
        return;
    // Never inside Qt's filter: creating the property may log, which would take Qt's logging lock
    // again.
    QMetaObject::invokeMethod(controller, "initCategory", Qt::QueuedConnection,
                              Q_ARG(QLoggingCategory*, category));
}

QString DebugController::levelsOf(const QLoggingCategory& category)
{
    QString value;
    for (QtMsgType type : kLevelOrder)
        value += category.isEnabled(type) ? QLatin1Char('1') : QLatin1Char('0');
    return value;
}

bool DebugController::applyLevels(QLoggingCategory& category, const QString& value)
{
    if (value.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        category.setEnabled(kLevelOrder[i], value.at(i) == QLatin1Char('1'));
    return true;
}

void DebugController::initCategory(QLoggingCategory* category)
{
    if (!category)
        return;
    const zul::refptr<Property> property = createProperty(
        category->categoryName(), State::makeString(levelsOf(*category)), Observe | Persistent);
    if (!property)
        return;
    {
        std::lock_guard<std::mutex> lock(m_categoriesMutex);
        m_categories.insert(property.get(), category);
    }
    stateChanged(property.get());
}

void DebugController::stateChanged(Property* property)
{
    QLoggingCategory* category = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_categoriesMutex);
        category = m_categories.value(property, nullptr);
    }
    if (!category)
        return;
    const zul::refptr<StringTranslator> text = property->translatorAs<StringTranslator>();
    if (text)
        applyLevels(*category, text->string());
}
