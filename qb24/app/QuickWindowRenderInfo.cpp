#include "app/QuickWindowRenderInfo.h"

#include "app/ValueStatistics.h"
#include "tables/LoggingCategories.h"

#include <QDebug>
#include <QQuickWindow>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <ctime>

namespace {

constexpr int kLowerPercent = 5;
constexpr int kUpperPercent = 95;

double millisecondsSince(std::chrono::steady_clock::time_point start,
                         std::chrono::steady_clock::time_point now)
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count()) /
           1000000.0;
}

// The wall-clock time as "HH:mm:ss". Reports run on pool threads, two at once when both batches
// fill together: QTime::currentTime() then sometimes came back invalid (empty text) on the first
// use in a process; glibc's localtime_r is safe to call from any thread.
QString clockTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[16] = {};
    if (localtime_r(&now, &local) == nullptr ||
        std::strftime(text, sizeof text, "%H:%M:%S", &local) == 0)
        return QStringLiteral("--:--:--");
    return QString::fromLatin1(text);
}

const QLoggingCategory& categoryOf(int kind)
{
    return kind == QuickWindowRenderInfo::RenderTime ? lcBrellixChronoUiFramerendertimes()
                                                     : lcBrellixChronoUiFrametoframetimes();
}

} // namespace

QuickWindowRenderInfo::QuickWindowRenderInfo(QQuickWindow* window, int batchSize)
    : QObject(window), m_batchSize(qMax(1, batchSize)),
      m_lastFrameStart(std::chrono::steady_clock::now())
{
    m_frameToFrame.reserve(size_t(m_batchSize));
    m_renderTimes.reserve(size_t(m_batchSize));
    if (window) {
        connect(window, &QQuickWindow::beforeRendering, this,
                &QuickWindowRenderInfo::beforeRendering, Qt::DirectConnection);
        connect(window, &QQuickWindow::afterRendering, this, &QuickWindowRenderInfo::afterRendering,
                Qt::DirectConnection);
    }
}

QuickWindowRenderInfo::~QuickWindowRenderInfo() = default;

void QuickWindowRenderInfo::beforeRendering()
{
    const auto now = std::chrono::steady_clock::now();
    m_frameToFrame.push_back(millisecondsSince(m_lastFrameStart, now));
    m_lastFrameStart = now;
    if (m_frameToFrame.size() >= size_t(m_batchSize))
        finishBatch(m_frameToFrame, FrameToFrame);
}

void QuickWindowRenderInfo::afterRendering()
{
    m_renderTimes.push_back(millisecondsSince(m_lastFrameStart, std::chrono::steady_clock::now()));
    if (m_renderTimes.size() >= size_t(m_batchSize))
        finishBatch(m_renderTimes, RenderTime);
}

void QuickWindowRenderInfo::finishBatch(std::vector<double>& samples, int kind)
{
    if (categoryOf(kind).isInfoEnabled()) {
        QtConcurrent::run(QThreadPool::globalInstance(),
                          &QuickWindowRenderInfo::renderStatisticsReport, kind, samples);
    }
    samples.clear();
    samples.reserve(size_t(m_batchSize));
}

QString QuickWindowRenderInfo::statisticsText(const std::vector<double>& samples)
{
    const ValueStatistics figures(samples, kLowerPercent, kUpperPercent);
    const auto number = [](double value) { return QString::number(value, 'f', 2); };
    QString text = QStringLiteral("minimum: ") + number(figures.minimum());
    if (figures.lowerPercent() != 0)
        text += QStringLiteral(" | %1% percentile: %2")
                    .arg(figures.lowerPercent())
                    .arg(number(figures.lowerPercentile()));
    text += QStringLiteral(" | average: ") + number(figures.average());
    text += QStringLiteral(" | median: ") + number(figures.median());
    text += QStringLiteral(" | average/median: ") + number(figures.average() / figures.median());
    if (figures.upperPercent() != 0)
        text += QStringLiteral(" | %1% percentile: %2")
                    .arg(figures.upperPercent())
                    .arg(number(figures.upperPercentile()));
    text += QStringLiteral(" | maximum: ") + number(figures.maximum());
    return text;
}

void QuickWindowRenderInfo::renderStatisticsReport(int kind, std::vector<double> samples)
{
    const QString line = QStringLiteral("%1 %2").arg(clockTimeText(), statisticsText(samples));
    if (kind == RenderTime)
        qCInfo(lcBrellixChronoUiFramerendertimes) << line;
    else
        qCInfo(lcBrellixChronoUiFrametoframetimes) << line;
}
