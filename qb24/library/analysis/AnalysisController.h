// AnalysisController: the node "/Client/Librarian/Analyzer", the one face of track analysis for
// the user interface, controller scripts and the other library controllers. Tracks are queued by
// writing their universal ids into "AddTrackToAnalysisQueue"; the tempo range and the key options
// of the analysis are properties (the range follows the profile's "BPMRange" and four hold
// buttons); the figures of the running batch (track name, counts, overall progress) are
// published. It owns the analysis queue and the queue's thread ("Analysis Queue Thread") and
// starts the job that queues every unanalysed track. Property changes and the queue's reports are
// handled on the idle thread (changes made on other threads are handed to it through the didiro
// timer); the queue runs on its own thread and is commanded only through its signals.
#pragma once

#include "didiro/trackdata/ITrackDataFactory.h"
#include "library/analysis/AnalysisQueue.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateNode.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <QVector>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class BrellixTimer;
class JobController;
class StateMap;

namespace Brellix {
namespace Utils {
class TimedRepeater;
}
} // namespace Brellix

namespace librarian {
class Librarian;
}

class AnalysisController : public QObject, public StateNode
{
    Q_OBJECT

public:
    // parent: the librarian's node; the timer runs the hold buttons' repeaters and the changes
    // that arrive on other threads (may be null: those changes then go through Qt's queue).
    AnalysisController(zul::INode* parent, StateMap* stateMap,
                       zul::refptr<ITrackDataFactory> trackDataFactory,
                       std::shared_ptr<librarian::Librarian> librarian, BrellixTimer* timer,
                       zul::weakptr<JobController> jobController);
    // Takes the queue down on its own thread (its track data stop), then ends the thread.
    ~AnalysisController() override;

    AnalysisQueue* queue() const { return m_queue.get(); }
    QThread* queueThread() const { return m_queueThread.get(); }
    // The names of the tracks in progress, in the order they started.
    QStringList trackNamesInProgress() const { return m_trackNames; }

    // Property::Observer (the thread that changed the property).
    void stateChanged(Property* property) override;

signals:
    // Declared for the library views; this controller does not emit it.
    void updateTrack(QString pathOfFile, double bpm);

public slots:
    void onTracksToAnalyzeChanged();
    void onTrackAnalysisStarted(QString trackName);
    void onTrackAnalysisFinished(QString trackName);
    void onTrackAnalysisStopped(QString trackName);
    void onTrackAnalysisProgress(QString trackName, double progress);
    void onAnalysisProgress(double progress);
    void onAnalysisFinished();

private:
    enum Hold { MinimumUp, MinimumDown, MaximumUp, MaximumDown, HoldCount };

    // Idle thread. `state` is the property's state when its change was announced.
    void handleChange(const zul::refptr<Property>& property, const State& state);
    void onMinimumTempoChanged();
    void onMaximumTempoChanged();
    void applyBpmRange();
    void stepBound(Hold hold);
    void stopDisabledRepeaters();
    void startAnalyzeUnanalyzed();
    void stopAll();
    void onDeckUnloaded(int deckIndex);
    void updateTrackFigures(const QString& trackName);

    zul::refptr<ITrackDataFactory> m_factory;
    std::shared_ptr<librarian::Librarian> m_librarian;
    zul::weakptr<JobController> m_jobController;
    zul::refptr<BrellixTimer> m_timer;
    zul::refptr<AnalysisQueue> m_queue;
    std::unique_ptr<QThread> m_queueThread;
    std::array<std::unique_ptr<Brellix::Utils::TimedRepeater>, HoldCount> m_repeaters;
    int m_numberOfDecks = 0;
    bool m_built = false;
    QStringList m_trackNames;

    zul::refptr<Property> m_minTempo;
    zul::refptr<Property> m_maxTempo;
    zul::refptr<Property> m_keyDetection;
    zul::refptr<Property> m_importKeys;
    std::array<zul::refptr<Property>, HoldCount> m_holdButtons;
    zul::refptr<Property> m_addTracks;
    zul::refptr<Property> m_removeTracks;
    zul::refptr<Property> m_selectedCollection;
    zul::refptr<Property> m_analyzeUnanalyzed;
    zul::refptr<Property> m_stopAnalysis;
    zul::refptr<Property> m_analyzedTrackName;
    zul::refptr<Property> m_overallProgress;
    zul::refptr<Property> m_isRunning;
    zul::refptr<Property> m_tracksToAnalyze;
    zul::refptr<Property> m_analyzedCount;
    zul::refptr<Property> m_tracksInProgress;
    zul::refptr<Property> m_remainingTime;
    zul::refptr<Property> m_bpmRange;
    std::vector<zul::refptr<Property>> m_deckUnload;
    std::vector<zul::refptr<Property>> m_deckTrackName;
};
