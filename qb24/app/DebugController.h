// DebugController: the node "/Debug" of the access-all-areas mode (option "aaa"). Every logging
// category of the process gets a string property "/Debug/<category name>" whose four characters
// switch its levels (info, debug, warning, critical; '1' on, anything else off: "0011" shows
// warnings and criticals, "1111" everything; values of another length change nothing). A change
// applies to the category at once, from any thread; the values are kept across runs in
// "/media/wm55-internal/BrellixDebugState.json" (read at construction, written at destruction).
// Categories reach the node through Qt's category filter: Qt calls it under its logging lock on
// whatever thread creates a category, so the filter only applies Qt's rules and queues the
// category to initCategory() on the controller's (main) thread, where its property is created.
// Built and destroyed on the main thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/StateNode.h"

#include <QLoggingCategory>
#include <QMap>
#include <QObject>
#include <QString>

#include <mutex>

class StateMap;

class DebugController : public QObject, public StateNode
{
    Q_OBJECT

public:
    // The unit path of the debug-state file and its state version.
    static constexpr const char* kStateFile = "/media/wm55-internal/BrellixDebugState.json";
    static constexpr const char* kStateVersion = "1.0.0";

    // Creates "/Debug" on the map, restores the saved values and installs the category filter
    // (every existing category is queued to initCategory at once).
    explicit DebugController(StateMap* stateMap);
    // Removes the filter (Qt's rules apply again) and writes "/Debug/" into the state file.
    ~DebugController() override;

    // The four-character value of a category's current levels.
    static QString levelsOf(const QLoggingCategory& category);
    // Applies a four-character value to a category; false (nothing changed) for another length.
    static bool applyLevels(QLoggingCategory& category, const QString& value);

    // Property::Observer (through the node): a changed category property applies its value.
    void stateChanged(Property* property) override;

public slots:
    // Creates (or keeps) the category's property, a restored value winning over the rules, and
    // applies it to the category.
    void initCategory(QLoggingCategory* category);

private:
    static void categoryFilter(QLoggingCategory* category);

    std::mutex m_categoriesMutex;
    QMap<Property*, QLoggingCategory*> m_categories;
    QLoggingCategory::CategoryFilter m_previousFilter = nullptr;
    QString m_stateFilePath;
};
