// TileRenderer: the worker thread of one scrolling waveform item that turns a tile's two texture
// rows into a finished, anti-aliased tile image (three-times supersampled, then smoothly scaled
// down), off the render thread. The render thread queues jobs through a lock-free
// single-producer, single-consumer queue and polls each job's `done` flag.
#pragma once

#include "statemap/base/Thread.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "views/WaveFormColors.h"

#include <QImage>

#include <boost/lockfree/spsc_queue.hpp>

#include <atomic>

class TileRenderer : public zul::Thread
{
public:
    static constexpr size_t kQueueCapacity = 1024;

    // What a tile is drawn at: the item's texture width, height and colours when it was queued.
    struct Format
    {
        int pixelPerTileTexture = 1024;
        double height = 0.0;
        WaveFormColors colours;
    };

    class Job : public zul::refcounted
    {
    public:
        std::atomic<int> done{0};
        std::atomic<int> cancelled{0};
        QImage heightRow;
        QImage colorRow;
        Format format;
        // Null until rendered; read only once `done` is 1.
        QImage output;
    };

    TileRenderer();
    ~TileRenderer() override;

    // Render thread: queues a job for the two rows and wakes the renderer. With the queue full
    // no job is queued (null): the caller asks again at a later frame rather than wait.
    zul::refptr<Job> addJob(const QImage& heightRow, const QImage& colorRow, const Format& format);

    // The finished tile of a job: `format.pixelPerTileTexture` x trunc(`format.height`) pixels,
    // or a null image for a height under one pixel or a width under one.
    static QImage renderTile(const Job& job);

protected:
    void run() override;

private:
    boost::lockfree::spsc_queue<zul::refptr<Job>, boost::lockfree::capacity<kQueueCapacity>>
        m_queue;
};
