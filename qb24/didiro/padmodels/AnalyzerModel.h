// AnalyzerModel: the analysis monitor of the compact user interface: whether the library's
// analysis runs, its progress and counts, and a switch that stops or resumes it. Idle thread.
#pragma once

#include "statemap/base/refptr.h"

#include <QObject>

class IntegerTranslator;
class NormalizedFloatTranslator;
class StateMap;
class TwoStateTranslator;

class AnalyzerModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning WRITE setIsRunning NOTIFY isRunningChanged)
    Q_PROPERTY(float progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(int tracksToAnalyze READ tracksToAnalyze WRITE setTracksToAnalyze NOTIFY
                   tracksToAnalyzeChanged)
    Q_PROPERTY(int analyzedTracksCount READ analyzedTracksCount WRITE setAnalyzedTracksCount NOTIFY
                   analyzedTracksCountChanged)

public:
    // The analyser's properties under "/Client/Librarian/Analyzer/".
    explicit AnalyzerModel(StateMap* map, QObject* parent = nullptr);
    ~AnalyzerModel() override;

    bool isRunning() const { return m_running; }
    float progress() const { return m_progress; }
    int tracksToAnalyze() const { return m_toAnalyze; }
    int analyzedTracksCount() const { return m_analyzed; }
    void setIsRunning(bool running);
    void setProgress(float progress);
    void setTracksToAnalyze(int count);
    void setAnalyzedTracksCount(int count);

    void update();

signals:
    void isRunningChanged(bool isRunning);
    void progressChanged(float progress);
    void tracksToAnalyzeChanged(int tracksToAnalyze);
    void analyzedTracksCountChanged(int analyzedTracksCount);

public slots:
    // Inverts "StopAnalysis".
    void onToggled();

private:
    bool m_running = false;
    float m_progress = 0.0f;
    int m_toAnalyze = 0;
    int m_analyzed = 0;
    zul::refptr<TwoStateTranslator> m_runningSource, m_stop;
    zul::refptr<NormalizedFloatTranslator> m_progressSource;
    zul::refptr<IntegerTranslator> m_toAnalyzeSource, m_analyzedSource;
};
