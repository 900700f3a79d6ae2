// QuickWindowRenderInfo: the render timing of the main window (option "renderInfo"). For every
// frame it keeps the time from one frame's start of rendering to the next and the time rendering
// took, and for every full batch of 1000 frames logs one statistics line per measure (categories
// "zul.brellix.chrono.ui.frametoframetimes" and "...framerendertimes", info level). The render
// thread only appends a number to storage reserved up front; the statistics are computed and
// logged by a task on Qt's global thread pool working on its own copy. The hooks run on the
// thread that renders the window (before, then after, for each frame; never at once).
#pragma once

#include <QObject>

#include <chrono>
#include <vector>

class QQuickWindow;

class QuickWindowRenderInfo : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBatchSize = 1000;
    // The measures of a report.
    enum Kind { FrameToFrame = 0, RenderTime = 1 };

    // Follows the window's rendering (direct connections); a child of the window. batchSize:
    // frames per statistics line (tests use smaller batches).
    explicit QuickWindowRenderInfo(QQuickWindow* window, int batchSize = kBatchSize);
    ~QuickWindowRenderInfo() override;

    // The statistics line of a batch (without the time of day).
    static QString statisticsText(const std::vector<double>& samples);
    // The report task: logs "<HH:mm:ss> <statistics>" when the kind's category is on for info.
    static void renderStatisticsReport(int kind, std::vector<double> samples);

    size_t frameToFrameCount() const { return m_frameToFrame.size(); }
    size_t renderTimeCount() const { return m_renderTimes.size(); }

private slots:
    void beforeRendering();
    void afterRendering();

private:
    // Hands a full batch to a report task (when its category is on) and starts the next one.
    void finishBatch(std::vector<double>& samples, int kind);

    int m_batchSize;
    std::vector<double> m_frameToFrame;
    std::vector<double> m_renderTimes;
    std::chrono::steady_clock::time_point m_lastFrameStart;
};
