#include "views/TileRenderer.h"

#include "didiro/deck/WaveformTileBlend.h"
#include "statemap/base/CpuAffinity.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcTileRenderer, "zul.waveform.tilerenderer")

namespace {

std::atomic<int> renderersStarted{0};

void colourBytes(const QColor& colour, uint8_t* out)
{
    out[0] = uint8_t(colour.red());
    out[1] = uint8_t(colour.green());
    out[2] = uint8_t(colour.blue());
    out[3] = uint8_t(colour.alpha());
}

} // namespace

TileRenderer::TileRenderer() : zul::Thread(3) {}

TileRenderer::~TileRenderer()
{
    stop();
    // Jobs still queued are dropped with their references.
    zul::refptr<Job> job;
    while (m_queue.pop(job))
        job.reset();
}

zul::refptr<TileRenderer::Job> TileRenderer::addJob(const QImage& heightRow,
                                                    const QImage& colorRow, const Format& format)
{
    auto job = zul::make_ref<Job>();
    job->heightRow = heightRow.copy();
    job->colorRow = colorRow.copy();
    job->format = format;
    if (!m_queue.push(job))
        return {};
    // Signalled under the thread's mutex: a renderer about to sleep re-checks the queue under it.
    std::lock_guard<std::mutex> lock(mutex());
    condition().notify_one();
    return job;
}

QImage TileRenderer::renderTile(const Job& job)
{
    const int p = job.format.pixelPerTileTexture;
    const int h = int(job.format.height);
    if (p < 1 || h < 1 || job.heightRow.isNull() || job.colorRow.isNull())
        return {};
    const int w3 = 3 * p;
    const int h3 = int(3.0 * job.format.height);
    // The rasteriser steps eight pixels at a time: the working image is padded to a multiple of
    // eight and the padding cut off before scaling down.
    const int padded = (w3 + 7) / 8 * 8;
    QImage heights = job.heightRow.convertToFormat(QImage::Format_ARGB32).scaled(
        w3, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage colours = job.colorRow.convertToFormat(QImage::Format_ARGB32).scaled(
        w3, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::vector<uint32_t> amplitudes(size_t(padded), 0u), mixes(size_t(padded), 0u);
    std::memcpy(amplitudes.data(), heights.constScanLine(0), size_t(w3) * 4);
    std::memcpy(mixes.data(), colours.constScanLine(0), size_t(w3) * 4);

    WaveformBandColors bands[3];
    const WaveFormColors& c = job.format.colours;
    const QColor* height[3] = {&c.heightLow, &c.heightMid, &c.heightHigh};
    const QColor* colour[3] = {&c.colorLow, &c.colorMid, &c.colorHigh};
    for (int k = 0; k < 3; ++k) {
        colourBytes(*height[k], bands[k]);
        colourBytes(*colour[k], bands[k] + 4);
    }
    QImage working(padded, h3, QImage::Format_ARGB32_Premultiplied);
    blendWaveformTile(working.bits(), int(working.bytesPerLine()), amplitudes.data(),
                      mixes.data(), bands, padded, h3);
    if (padded != w3)
        working = working.copy(0, 0, w3, h3);
    return working.scaled(p, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void TileRenderer::run()
{
    static constexpr int kCpus[3] = {0, 2, 3};
    const int n = ++renderersStarted;
    zul::setCpuAffinity(kCpus[n % 3]);
    bool consumed = true;
    while (!isStopRequested()) {
        if (!consumed) {
            std::unique_lock<std::mutex> lock(mutex());
            condition().wait(lock, [this] { return isStopRequested() || m_queue.read_available(); });
            if (isStopRequested())
                break;
        }
        zul::refptr<Job> job;
        consumed = m_queue.pop(job);
        if (!consumed || job->cancelled.load())
            continue;
        QElapsedTimer timer;
        timer.start();
        job->output = renderTile(*job);
        job->done.store(1, std::memory_order_release);
        qCDebug(lcTileRenderer) << "Tile rendered in" << timer.elapsed() << "ms";
    }
}
