// The tile renderer thread: sizes of finished tiles, the order and skipping of jobs, a full
// queue that does not block the caller, and what a tile shows for loud and silent points.
#include "views/TileRenderer.h"

#include "testsupport/EventLoopWait.h"

#include <gtest/gtest.h>

namespace {

QImage row(int width, QRgb value)
{
    QImage image(width, 1, QImage::Format_ARGB32);
    image.fill(value);
    return image;
}

TileRenderer::Format format(int width, double height)
{
    TileRenderer::Format f;
    f.pixelPerTileTexture = width;
    f.height = height;
    return f;
}

TEST(TileRendererTest, TilesComeOutAtTheTextureWidthAndTheItemsHeight)
{
    struct Case
    {
        int width;
        double height;
        QSize size; // 0 x 0: no tile
    };
    const Case cases[] = {
        {1024, 60.0, {1024, 60}},
        {1024, 10.5, {1024, 10}},
        {100, 12.0, {100, 12}}, // a working width that is no multiple of eight
        {1024, 0.2, {0, 0}},
        {0, 60.0, {0, 0}},
    };
    for (const Case& c : cases) {
        TileRenderer::Job job;
        job.heightRow = row(std::max(c.width, 1), qRgba(255, 255, 255, 255));
        job.colorRow = row(std::max(c.width, 1), qRgba(0, 0, 0, 255));
        job.format = format(c.width, c.height);
        const QImage tile = TileRenderer::renderTile(job);
        EXPECT_EQ(tile.size(), c.size) << c.width << " x " << c.height;
    }
}

TEST(TileRendererTest, LoudPointsFillTheTileAndSilentOnesLeaveItClear)
{
    TileRenderer::Job job;
    QImage heights = row(64, 0);
    for (int x = 0; x < 32; ++x)
        heights.setPixel(x, 0, qRgba(255, 255, 255, 255));
    job.heightRow = heights;
    job.colorRow = row(64, qRgba(0, 0, 0, 255));
    job.format = format(64, 40.0);
    const QImage tile = TileRenderer::renderTile(job);
    ASSERT_EQ(tile.size(), QSize(64, 40));
    for (int y : {2, 20, 37}) {
        EXPECT_GT(qAlpha(tile.pixel(8, y)), 240) << y;
        EXPECT_EQ(tile.pixel(50, y), 0u) << y;
    }
}

TEST(TileRendererTest, JobsRunInOrderCancelledOnesAreSkippedAndAFullQueueRefuses)
{
    TileRenderer renderer;
    const QImage loud = row(64, qRgba(255, 255, 255, 255));
    std::vector<zul::refptr<TileRenderer::Job>> jobs;
    for (size_t i = 0; i < TileRenderer::kQueueCapacity; ++i) {
        jobs.push_back(renderer.addJob(loud, loud, format(64, 8.0)));
        ASSERT_TRUE(jobs.back());
    }
    // Full: the caller gets no job and is not held up.
    EXPECT_FALSE(renderer.addJob(loud, loud, format(64, 8.0)));
    for (size_t i = 1; i < jobs.size(); i += 2)
        jobs[i]->cancelled.store(1);

    renderer.start();
    ASSERT_TRUE(qbtest::processEventsUntil(
        [&] { return jobs[jobs.size() - 2]->done.load() == 1; }, 30000));
    for (size_t i = 0; i + 2 < jobs.size(); ++i) {
        const bool cancelled = i % 2 == 1;
        EXPECT_EQ(jobs[i]->done.load(), cancelled ? 0 : 1) << i;
        EXPECT_EQ(jobs[i]->output.isNull(), cancelled) << i;
    }
    // Room again once the renderer took jobs.
    EXPECT_TRUE(renderer.addJob(loud, loud, format(64, 8.0)));
    // Stopping wakes a renderer asleep on an empty queue.
    ASSERT_TRUE(qbtest::processEventsUntil(
        [&] { return renderer.addJob(loud, loud, format(64, 8.0)) != nullptr; }, 30000));
    renderer.stop();
}

} // namespace
