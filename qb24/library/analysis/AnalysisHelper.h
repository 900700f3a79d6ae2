// AnalysisHelper: a member of the jobs that bring tracks into the library. When automatic
// analysis is on ("/Client/Preferences/AutoAnalysis"), it queues the new tracks for analysis
// through the analysis controller's "/Client/Librarian/Analyzer/AddTrackToAnalysisQueue"
// property. Used on the owning job's thread (properties take sets from any thread).
#pragma once

#include "statemap/base/refptr.h"

#include <QVector>

#include <cstdint>

class Property;
class StateMap;

class AnalysisHelper
{
public:
    // Without a state map the helper never queues anything.
    AnalysisHelper(bool enabled, StateMap* stateMap);
    ~AnalysisHelper();
    AnalysisHelper(const AnalysisHelper&) = delete;
    AnalysisHelper& operator=(const AnalysisHelper&) = delete;

    // Queues the tracks when the helper is enabled, the ids are not empty and auto analysis is on.
    void queueIfAutoAnalysis(const QVector<int64_t>& universalIds);

private:
    const bool m_enabled;
    zul::refptr<Property> m_autoAnalysis;
    zul::refptr<Property> m_addToQueue;
};
