// Render timing of the main window (option "renderInfo"): batches of frame-to-frame and render
// times, one statistics line per full batch in the category that is on, none in the one that is
// off; measured on frames the window really renders (Xvfb), in a child process on the display.
#include "GuiFixture.h"

#include "app/QuickWindowRenderInfo.h"
#include "testsupport/LogCapture.h"

#include <QProcess>
#include <QQuickView>
#include <QRegularExpression>
#include <QThreadPool>

using namespace guitest;

TEST(RenderInfo, StatisticsLineLayout)
{
    const QString text = QuickWindowRenderInfo::statisticsText({16.0, 17.0, 15.0, 40.0});
    EXPECT_EQ(text, QStringLiteral("minimum: 15.00 | 5% percentile: 15.00 | average: 16.00 | "
                                   "median: 17.00 | average/median: 0.94 | 95% percentile: 40.00 "
                                   "| maximum: 40.00"));
}

TEST(RenderInfo, FullBatchesAreReportedOnlyInTheCategoriesThatAreOn)
{
    // The render-time category is off by default, the frame-to-frame one on.
    qbtest::LogCapture log;
    QQuickView view;
    auto* info = new QuickWindowRenderInfo(&view, 4);
    for (int frame = 0; frame < 9; ++frame) {
        QMetaObject::invokeMethod(info, "beforeRendering", Qt::DirectConnection);
        QMetaObject::invokeMethod(info, "afterRendering", Qt::DirectConnection);
    }
    QThreadPool::globalInstance()->waitForDone();
    // Two full batches each: one sample left over; only the frame-to-frame lines are written.
    EXPECT_EQ(info->frameToFrameCount(), 1u);
    EXPECT_EQ(info->renderTimeCount(), 1u);
    const QRegularExpression line(QStringLiteral(
        "^\"\\d\\d:\\d\\d:\\d\\d minimum: [0-9.]+ \\| 5% percentile: .* \\| maximum: [0-9.]+\"$"));
    int lines = 0;
    for (const auto& message : log.messages()) {
        if (message.category == QLatin1String("zul.brellix.chrono.ui.frametoframetimes") &&
            message.type == QtInfoMsg) {
            EXPECT_TRUE(line.match(message.text).hasMatch()) << message.text.toStdString();
            ++lines;
        }
        EXPECT_NE(message.category, QLatin1String("zul.brellix.chrono.ui.framerendertimes"));
    }
    EXPECT_EQ(lines, 2);
}

TEST(RenderInfo, RenderedFramesFillTheBatches)
{
    if (!runOnDisplay("RenderInfo.RenderedFramesFillTheBatches"))
        return;
    qbtest::LogCapture log(QStringLiteral("zul.brellix.chrono.ui.framerendertimes.info=true"));
    QQuickView view;
    auto* info = new QuickWindowRenderInfo(&view, 5);
    view.resize(200, 100);
    view.show();
    int frames = 0;
    const QMetaObject::Connection again =
        QObject::connect(&view, &QQuickWindow::frameSwapped, [&frames, &view] {
            ++frames;
            view.update();
        });
    ASSERT_TRUE(processUntil([&frames] { return frames >= 12; }, 30000));
    // The batches are the render thread's: stop rendering before they are looked at, or a batch
    // may be seen full in the moment before it is reported.
    QObject::disconnect(again);
    view.hide();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_GE(log.count(QtInfoMsg, QStringLiteral(" minimum: ")), 4);
    EXPECT_LT(info->frameToFrameCount(), 5u);
    EXPECT_LT(info->renderTimeCount(), 5u);
}
