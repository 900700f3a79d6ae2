// Analyses of a library track through the real analysis manager, with the scripted analyzer
// program in place of the analyzer: a finished analysis, a stopped one and a failed one.
#include "LibraryTrackFixture.h"

#include "didiro/analysis/AnalysisManager.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace librarytest;

namespace {

constexpr int kWaitMs = 15000;

class AnalysisTest : public ::testing::Test
{
protected:
    zul::refptr<ITrackData> trackDataAnalysedBy(const QString& script)
    {
        AnalysisManager::Options options;
        options.analyzerPath = QStringLiteral(QB_TEST_ANALYZER);
        options.extraArguments = QStringList{QStringLiteral("-script"), script};
        options.pinProcesses = false;
        manager = std::make_shared<AnalysisManager>(options);
        EXPECT_TRUE(manager->isListening());
        const QString path = fx.writeWav("USB1", "Music/" + script + ".wav");
        EXPECT_TRUE(fx.addTrack(*fx.librarian, "USB1", path));
        factory = zul::refptr<LibrarianTrackDataFactory>(
            new LibrarianTrackDataFactory(fx.librarian, fx.fileFactory, manager, 58.0, 195.0, 0));
        return factory->createTrackData(path);
    }

    LibraryTrackFixture fx;
    std::shared_ptr<AnalysisManager> manager;
    zul::refptr<LibrarianTrackDataFactory> factory;
};

} // namespace

TEST_F(AnalysisTest, AFinishedAnalysisReportsThroughTheTrackData)
{
    zul::refptr<ITrackData> trackData = trackDataAnalysedBy("good");
    QSignalSpy started(trackData.get(), &ITrackData::detectionStarted);
    QSignalSpy progress(trackData.get(), &ITrackData::detectionProgress);
    QSignalSpy beatChunks(trackData.get(), &ITrackData::beatDataUpdated);
    QSignalSpy finished(trackData.get(), &ITrackData::detectionFinished);
    ASSERT_TRUE(trackData->startDetection(AnalysisOptions()));
    EXPECT_TRUE(trackData->isDetecting());
    EXPECT_FALSE(trackData->startDetection(AnalysisOptions()));
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(progress.count(), 1);
    EXPECT_EQ(beatChunks.count(), 1);
    EXPECT_EQ(finished.first().at(0).toDouble(), 128.0);
    // The scripted analyzer's chunks are no real results: without a beat grid the track does not
    // count as analysed, and it may be analysed again.
    EXPECT_FALSE(trackData->isDetecting());
    EXPECT_FALSE(trackData->isAnalyzed());
}

TEST_F(AnalysisTest, StoppedAndFailedAnalysesEndTheDetection)
{
    {
        zul::refptr<ITrackData> trackData = trackDataAnalysedBy("slow");
        QSignalSpy progress(trackData.get(), &ITrackData::detectionProgress);
        QSignalSpy stopped(trackData.get(), &ITrackData::detectionStopped);
        ASSERT_TRUE(trackData->startDetection(AnalysisOptions()));
        ASSERT_TRUE(progress.wait(kWaitMs));
        trackData->stopDetection();
        EXPECT_FALSE(trackData->isDetecting());
        ASSERT_TRUE(stopped.wait(kWaitMs));
        EXPECT_TRUE(trackData->startDetection(AnalysisOptions()));
        trackData->stopDetection();
    }
    {
        zul::refptr<ITrackData> trackData = trackDataAnalysedBy("error");
        QSignalSpy failed(trackData.get(), &ITrackData::detectionError);
        ASSERT_TRUE(trackData->startDetection(AnalysisOptions()));
        ASSERT_TRUE(failed.wait(kWaitMs));
        EXPECT_FALSE(trackData->isDetecting());
    }
}
