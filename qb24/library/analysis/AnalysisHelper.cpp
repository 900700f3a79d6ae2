#include "library/analysis/AnalysisHelper.h"

#include "statemap/translators/Int64ArrayTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

AnalysisHelper::AnalysisHelper(bool enabled, StateMap* stateMap) : m_enabled(enabled)
{
    if (!stateMap)
        return;
    m_autoAnalysis = stateMap->getProperty("/Client/Preferences/AutoAnalysis");
    m_addToQueue = stateMap->getProperty("/Client/Librarian/Analyzer/AddTrackToAnalysisQueue");
}

AnalysisHelper::~AnalysisHelper() = default;

void AnalysisHelper::queueIfAutoAnalysis(const QVector<int64_t>& universalIds)
{
    if (!m_enabled || universalIds.isEmpty() || !m_autoAnalysis || !m_addToQueue)
        return;
    const zul::refptr<TwoStateTranslator> autoAnalysis =
        m_autoAnalysis->translatorAs<TwoStateTranslator>();
    const zul::refptr<Int64ArrayTranslator> queue =
        m_addToQueue->translatorAs<Int64ArrayTranslator>();
    if (autoAnalysis && queue && autoAnalysis->state())
        queue->setArray(universalIds);
}
