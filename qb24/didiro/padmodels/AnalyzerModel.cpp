#include "didiro/padmodels/AnalyzerModel.h"

#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

namespace {

template <class T>
zul::refptr<T> analyzerTranslator(StateMap* map, const char* name)
{
    Property* p =
        map ? map->getProperty(std::string("/Client/Librarian/Analyzer/") + name) : nullptr;
    return p ? p->translatorAs<T>() : zul::refptr<T>();
}

template <class T, class V>
void store(T& member, V value, AnalyzerModel* model, void (AnalyzerModel::*signal)(V))
{
    if (member == value)
        return;
    member = value;
    emit(model->*signal)(value);
}

} // namespace

AnalyzerModel::AnalyzerModel(StateMap* map, QObject* parent)
    : QObject(parent),
      m_runningSource(analyzerTranslator<TwoStateTranslator>(map, "AnalysisIsRunning")),
      m_stop(analyzerTranslator<TwoStateTranslator>(map, "StopAnalysis")),
      m_progressSource(
          analyzerTranslator<NormalizedFloatTranslator>(map, "OverallAnalysisProgress")),
      m_toAnalyzeSource(analyzerTranslator<IntegerTranslator>(map, "TracksToAnalyze")),
      m_analyzedSource(analyzerTranslator<IntegerTranslator>(map, "AnalyzedTracksCount"))
{
    for (Translator* t :
         std::initializer_list<Translator*>{m_runningSource.get(), m_progressSource.get(),
                                            m_toAnalyzeSource.get(), m_analyzedSource.get()}) {
        if (t)
            connect(t, &Translator::stateChanged, this, &AnalyzerModel::update);
    }
}

AnalyzerModel::~AnalyzerModel() = default;

void AnalyzerModel::setIsRunning(bool running)
{
    store(m_running, running, this, &AnalyzerModel::isRunningChanged);
}

void AnalyzerModel::setProgress(float progress)
{
    store(m_progress, progress, this, &AnalyzerModel::progressChanged);
}

void AnalyzerModel::setTracksToAnalyze(int count)
{
    store(m_toAnalyze, count, this, &AnalyzerModel::tracksToAnalyzeChanged);
}

void AnalyzerModel::setAnalyzedTracksCount(int count)
{
    store(m_analyzed, count, this, &AnalyzerModel::analyzedTracksCountChanged);
}

void AnalyzerModel::update()
{
    if (m_runningSource)
        setIsRunning(m_runningSource->state());
    if (m_progressSource)
        setProgress(m_progressSource->value());
    if (m_toAnalyzeSource)
        setTracksToAnalyze(m_toAnalyzeSource->unnormalizedValue());
    if (m_analyzedSource)
        setAnalyzedTracksCount(m_analyzedSource->unnormalizedValue());
}

void AnalyzerModel::onToggled()
{
    if (m_stop)
        m_stop->setState(!m_stop->state());
}
