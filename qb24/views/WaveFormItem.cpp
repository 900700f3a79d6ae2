#include "views/WaveFormItem.h"

#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/ITrackData.h"
#include "didiro/trackdata/WaveformData.h"
#include "views/PositionAnimationNode.h"

#include <QQuickWindow>
#include <QSGNode>
#include <QSGSimpleRectNode>
#include <QSGSimpleTextureNode>

#include <algorithm>
#include <cmath>

namespace {

// Frames drawn empty after the one that builds the node tree.
constexpr int kWarmUpFrames = 10;
// Frames keep coming this long after the last change that animates the view.
constexpr qint64 kAnimationMs = 1000;

void deleteChildren(QSGNode* layer)
{
    if (!layer)
        return;
    while (QSGNode* child = layer->firstChild()) {
        layer->removeChildNode(child);
        delete child;
    }
}

// A position in samples as an int; NaN and positions beyond the int range are held at its ends.
int clampToInt(double value)
{
    if (!(value == value))
        return 0;
    return int(std::max(-2147483647.0, std::min(2147483647.0, value)));
}

} // namespace

WaveFormItem::WaveFormItem(QQuickItem* parent) : QQuickItem(parent)
{
    m_beatLabelFont.setFamily(QStringLiteral("NimbusSanD"));
    m_beatLabelFont.setPointSize(8);
    m_beatLabelFont.setWeight(75);
    m_beatLabelFont.setItalic(false);
    setFlag(QQuickItem::ItemHasContents);
    connect(this, &WaveFormItem::zoomItemChanged, this, &WaveFormItem::onZoomItemChanged);
    m_tileRenderer.start();
}

WaveFormItem::~WaveFormItem()
{
    m_tileRenderer.stop();
    if (m_trackData)
        disconnect(m_trackData.get(), nullptr, this, nullptr);
}

bool WaveFormItem::fuzzyEqual(float a, float b)
{
    return std::fabs(a - b) * 100000.f <= std::min(std::fabs(a), std::fabs(b));
}

void WaveFormItem::startAnimating()
{
    m_animating = true;
    m_animationTimer.restart();
}

void WaveFormItem::setUseShaderForWaveform(bool use)
{
    if (use == m_useShaderForWaveform)
        return;
    m_useShaderForWaveform = use;
    m_blocksInvalid = true;
    emit useShaderForWaveformChanged();
    startAnimating();
    update();
}

void WaveFormItem::setPixelPerTileTexture(int pixels)
{
    // A texture must hold the two 24-point margins and at least one point of its own.
    pixels = std::max(pixels, 49);
    if (pixels == m_pixelPerTileTexture)
        return;
    m_pixelPerTileTexture = pixels;
    m_tilePoints = pixels - 48;
    m_blocksInvalid = true;
    emit pixelPerTileTextureChanged();
    update();
}

void WaveFormItem::setDisableUpdates(bool disable)
{
    if (disable == m_disableUpdates)
        return;
    m_disableUpdates = disable;
    emit disableUpdatesChanged(disable);
    update();
}

void WaveFormItem::setZoom(float zoom)
{
    m_zoom = zoom;
    emit zoomChanged();
    m_layoutDirty = true;
    update();
}

void WaveFormItem::setZeroPosition(float position)
{
    m_zeroPosition = position;
    emit zeroPositionChanged();
    setNowLinePosition(position);
    setSlipPosition(position);
    update();
}

void WaveFormItem::setAmountOfSecondsVisible(float seconds)
{
    m_amountOfSecondsVisible = seconds;
    if (m_zoomItem) {
        ZoomStateObserver& zoom = m_zoomItem->zoomState();
        zoom.secondsVisible = double(seconds);
        if (!zoom.frozen)
            zoom.savedSecondsVisible = double(seconds);
    }
    emit amountOfSecondsVisibleChanged();
    m_layoutDirty = true;
    update();
}

void WaveFormItem::setNowLinePosition(float position)
{
    if (fuzzyEqual(position, m_nowLinePosition))
        return;
    m_nowLinePosition = position;
    emit nowLinePositionChanged();
}

void WaveFormItem::setSlipPosition(float position)
{
    if (fuzzyEqual(position, m_slipPosition))
        return;
    m_slipPosition = position;
    emit slipPositionChanged();
}

void WaveFormItem::setWaveColour(QColor WaveFormColors::*member, const QColor& colour,
                                 void (WaveFormItem::*signal)())
{
    if (m_colors.*member == colour)
        return;
    m_colors.*member = colour;
    m_coloursDirty = true;
    emit(this->*signal)();
    update();
}

void WaveFormItem::setHeightLowColor(const QColor& colour)
{
    setWaveColour(&WaveFormColors::heightLow, colour, &WaveFormItem::heightLowColorChanged);
}
void WaveFormItem::setHeightMidColor(const QColor& colour)
{
    setWaveColour(&WaveFormColors::heightMid, colour, &WaveFormItem::heightMidColorChanged);
}
void WaveFormItem::setHeightHighColor(const QColor& colour)
{
    setWaveColour(&WaveFormColors::heightHigh, colour, &WaveFormItem::heightHighColorChanged);
}
void WaveFormItem::setColorLowColor(const QColor& colour)
{
    setWaveColour(&WaveFormColors::colorLow, colour, &WaveFormItem::colorLowColorChanged);
}
void WaveFormItem::setColorMidColor(const QColor& colour)
{
    setWaveColour(&WaveFormColors::colorMid, colour, &WaveFormItem::colorMidColorChanged);
}
void WaveFormItem::setColorHighColor(const QColor& colour)
{
    setWaveColour(&WaveFormColors::colorHigh, colour, &WaveFormItem::colorHighColorChanged);
}

void WaveFormItem::setBeatColour(QColor& member, const QColor& colour,
                                 void (WaveFormItem::*signal)())
{
    if (member == colour)
        return;
    member = colour;
    emit(this->*signal)();
}

void WaveFormItem::setAnchorColor(const QColor& colour)
{
    setBeatColour(m_anchorColor, colour, &WaveFormItem::anchorColorChanged);
}
void WaveFormItem::setDownBeatColor(const QColor& colour)
{
    setBeatColour(m_downBeatColor, colour, &WaveFormItem::downBeatColorChanged);
}
void WaveFormItem::setBeatColor(const QColor& colour)
{
    setBeatColour(m_beatColor, colour, &WaveFormItem::beatColorChanged);
}

void WaveFormItem::setTrackData(ITrackData* trackData)
{
    if (trackData == m_trackData.get())
        return;
    if (m_trackData)
        disconnect(m_trackData.get(), nullptr, this, nullptr);
    m_trackData = zul::refptr<ITrackData>(trackData);
    if (trackData) {
        connect(trackData, &ITrackData::highResolutionWaveUpdated, this,
                &WaveFormItem::onWaveFormDataUpdated);
        connect(trackData, &ITrackData::detectionFinished, this,
                &WaveFormItem::onBeatDetectionFinished);
        connect(trackData, &ITrackData::beatDataChanged, this, &WaveFormItem::onBeatDataUpdated);
    }
    if (m_zoomItem && !m_zoomItem->trackData() && trackData)
        m_zoomItem->setTrackData(trackData); // runs onZoomItemChanged
    m_trackDataDirty = true;
    m_layoutDirty = true;
    onBeatDataUpdated();
    emit trackDataChanged();
    update();
}

void WaveFormItem::setPositionItem(WaveFormPositionItem* item)
{
    disconnect(m_positionConnection);
    m_positionItem = item;
    if (item) {
        m_positionConnection = connect(item, &WaveFormPositionItem::positionChanged, this,
                                       &WaveFormItem::onPositionChanged);
    }
    emit positionItemChanged();
    update();
}

void WaveFormItem::setZoomItem(WaveFormZoomItem* item)
{
    for (const auto& connection : m_zoomConnections)
        disconnect(connection);
    m_zoomConnections.clear();
    m_zoomItem = item;
    if (item) {
        m_zoomConnections = {
            connect(item, &WaveFormZoomItem::amountOfSecondsVisibleChanged, this,
                    &WaveFormItem::onAmountOfSecondsVisibleChanged),
            connect(item, &WaveFormZoomItem::speedChanged, this, &WaveFormItem::onZoomChanged),
            connect(item, &WaveFormZoomItem::slicerLoopActiveChanged, this,
                    &WaveFormItem::onZoomItemChanged),
            connect(item, &WaveFormZoomItem::trackDataChanged, this,
                    &WaveFormItem::onZoomItemChanged)};
    }
    emit zoomItemChanged();
}

void WaveFormItem::onAmountOfSecondsVisibleChanged()
{
    if (!m_zoomItem)
        return;
    ZoomStateObserver& zoom = m_zoomItem->zoomState();
    if (zoom.frozen) {
        zoom.savedSecondsVisible = zoom.secondsVisible.load();
        return;
    }
    m_amountOfSecondsVisible = float(zoom.secondsVisible.load());
    emit amountOfSecondsVisibleChanged();
    m_layoutDirty = true;
    update();
}

void WaveFormItem::onZoomChanged()
{
    if (!m_zoomItem)
        return;
    ZoomStateObserver& zoom = m_zoomItem->zoomState();
    if (zoom.frozen) {
        zoom.heldSpeedFactor = zoom.speedFactor.load();
        return;
    }
    m_zoom = float(zoom.speedFactor.load());
    emit zoomChanged();
    m_layoutDirty = true;
    update();
}

bool WaveFormItem::slicerActive() const
{
    return m_zoomItem && m_zoomItem->slicerState().active;
}

double WaveFormItem::sliceSample(double beats) const
{
    if (!slicerActive() || !m_trackData)
        return -1.0;
    const zul::refptr<BeatGrid> grid = m_trackData->beatGrid();
    if (!grid)
        return -1.0;
    return grid->getSamplePositionForBeatPosition(beats +
                                                  m_zoomItem->slicerState().loopStart.load());
}

int WaveFormItem::getSliceLoopIn(int sliceIndex) const
{
    const double sample = sliceSample(double(sliceIndex));
    return sample < 0.0 ? 0 : clampToInt(sample);
}

int WaveFormItem::getSliceLoopOut(int sliceIndex) const
{
    const double sample = sliceSample(double(sliceIndex) + 1.0);
    return sample < 0.0 ? 0 : clampToInt(sample) - 1;
}

void WaveFormItem::onZoomItemChanged()
{
    if (m_zoomItem) {
        ZoomStateObserver& zoom = m_zoomItem->zoomState();
        SlicerStateObserver& slicer = m_zoomItem->slicerState();
        if (slicer.active) {
            // The slicer view: the loop's beats fill the view, which stands still while the
            // loop plays.
            zoom.setFrozen(true);
            const zul::refptr<ITrackData> track = m_zoomItem->trackData();
            const zul::refptr<BeatGrid> grid = track ? track->beatGrid() : nullptr;
            const double bpm = grid ? grid->averageBpm() : 0.0;
            const double speed = zoom.speedFactor;
            if (grid && bpm > 0.0 && speed > 0.0) {
                const double seconds = 60.0 / (bpm * speed) * slicer.loopLength *
                                       double(m_slicerViewBeatsRendered) * 0.125;
                if (!slicer.wasActive)
                    zoom.savedSecondsVisible = zoom.secondsVisible.load();
                zoom.secondsVisible = seconds;
                m_amountOfSecondsVisible = float(seconds);
                const double start = grid->getSamplePositionForBeatPosition(slicer.loopStart);
                const double rate = track->sampleRate();
                const double visible = m_amountOfSecondsVisible * speed * rate;
                const double perPixel =
                    width() > 0.0 ? m_amountOfSecondsVisible * speed / width() * rate : 0.0;
                const int zero = clampToInt(start + m_zeroPosition * visible -
                                            m_slicerViewPixelOffset * perPixel);
                if (zero != m_zeroSample)
                    m_zeroSample = zero;
                zoom.heldSpeedFactor = speed;
                m_zoom = float(speed);
                emit amountOfSecondsVisibleChanged();
                emit zoomChanged();
            }
        } else {
            // The zoom follows the seconds shown and the speed again, as held before the slicer
            // view if it froze them.
            const bool frozen = zoom.frozen;
            const double seconds =
                frozen ? zoom.savedSecondsVisible.load() : zoom.secondsVisible.load();
            const double speed = frozen ? zoom.heldSpeedFactor.load() : zoom.speedFactor.load();
            if (!fuzzyEqual(float(seconds), m_amountOfSecondsVisible)) {
                m_amountOfSecondsVisible = float(seconds);
                emit amountOfSecondsVisibleChanged();
            }
            zoom.secondsVisible = seconds;
            if (!fuzzyEqual(float(speed), m_zoom)) {
                m_zoom = float(speed);
                emit zoomChanged();
            }
            zoom.speedFactor = speed;
            zoom.setFrozen(false);
        }
        slicer.wasActive = slicer.active.load();
    }
    startAnimating();
    m_layoutDirty = true;
    update();
}

void WaveFormItem::setCuePosition(double samples)
{
    m_cuePosition = samples;
    onBeatDataUpdated();
    emit cuePositionChanged();
}

void WaveFormItem::setShowSlipPosition(bool show)
{
    m_showSlipPosition = show;
    emit showSlipPositionChanged();
    update();
}

void WaveFormItem::setBeatLabelFont(const QFont& font)
{
    if (font == m_beatLabelFont)
        return;
    m_beatLabelFont = font;
    emit beatLabelFontChanged();
}

void WaveFormItem::setVerticalMargin(double margin)
{
    if (margin == m_verticalMargin)
        return;
    m_verticalMargin = margin;
    emit verticalMarginChanged();
}

void WaveFormItem::setVerticalBeatOffset(double offset)
{
    if (offset == m_verticalBeatOffset)
        return;
    m_verticalBeatOffset = offset;
    emit verticalBeatOffsetChanged(offset);
}

void WaveFormItem::setVerticalBeatMeasureOffset(double offset)
{
    if (offset == m_verticalBeatMeasureOffset)
        return;
    m_verticalBeatMeasureOffset = offset;
    emit verticalBeatMeasureOffsetChanged(offset);
}

void WaveFormItem::setBeatGridOffset(int pixels)
{
    if (pixels == m_beatGridOffset)
        return;
    m_beatGridOffset = pixels;
    emit beatGridOffsetChanged();
}

void WaveFormItem::setBeatGridMarkerWidth(float width)
{
    if (width == m_beatGridMarkerWidth)
        return;
    m_beatGridMarkerWidth = width;
    emit beatGridMarkerWidthChanged();
}

void WaveFormItem::setBeatGridMarkerLineWidth(float width)
{
    if (width == m_beatGridMarkerLineWidth)
        return;
    m_beatGridMarkerLineWidth = width;
    emit beatGridMarkerLineWidthChanged();
}

void WaveFormItem::setBeatGridMarkerSmoothPower(float power)
{
    if (power == m_beatGridMarkerSmoothPower)
        return;
    m_beatGridMarkerSmoothPower = power;
    emit beatGridMarkerSmoothPowerChanged();
}

void WaveFormItem::setBeatMeasureRotated(bool rotated)
{
    if (rotated == m_beatMeasureRotated)
        return;
    m_beatMeasureRotated = rotated;
    emit beatMeasureRotatedChanged(rotated);
}

std::vector<BeatListEntry> WaveFormItem::beatList() const
{
    std::lock_guard<std::mutex> lock(m_beatListMutex);
    return m_beatList;
}

int WaveFormItem::sampleLengthToPixelLength(int sampleLength) const
{
    if (!(m_samplesPerPoint > 0.0))
        return 0;
    return int(double(sampleLength) / m_samplesPerPoint * double(m_pixelsPerPoint));
}

void WaveFormItem::onBeatDetectionFinished()
{
    startAnimating();
    update();
}

void WaveFormItem::onWaveFormDataUpdated()
{
    update();
}

void WaveFormItem::onPositionChanged()
{
    startAnimating();
    update();
}

void WaveFormItem::onBeatDataUpdated()
{
    std::vector<BeatListEntry> list;
    if (m_trackData) {
        const zul::refptr<BeatGrid> grid = m_trackData->beatGrid();
        if (grid) {
            const int64_t fileLength = m_trackData->lengthInSamples();
            const double length = fileLength > 0 ? double(fileLength) : grid->length();
            list = BeatListEntry::buildList(*grid, length, m_cuePosition);
            const double bpm = grid->averageBpm();
            m_slicerViewSamples =
                bpm > 0.0 ? float(double(m_slicerViewBeatsRendered) / bpm * 60.0 *
                                  m_trackData->sampleRate())
                          : 0.0f;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_beatListMutex);
        m_beatList = std::move(list);
    }
    m_beatListDirty = true;
    update();
}

void WaveFormItem::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChanged(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        m_layoutDirty = true;
        m_blocksInvalid = true; // tile images are as high as the item
        update();
    }
}

void WaveFormItem::blockRowGains(const WaveformData<WaveformBlockRms>& waveform, float gains[6])
{
    for (int k = 0; k < 6; ++k) {
        const uint8_t maximum = waveform.maximum.bands[k];
        // A band that never rose above 0 gets no height (and no division by 0).
        if (!waveform.isComplete())
            gains[k] = 1.0f;
        else
            gains[k] = maximum > 0 ? 255.0f / float(maximum) : 0.0f;
    }
}

void WaveFormItem::fillBlockTextureRows(int tileStart, int pointCount,
                                        const WaveformBlockRms* points, const float gains[6],
                                        QImage& heightRow, QImage& colourRow) const
{
    heightRow.fill(Qt::transparent);
    colourRow.fill(Qt::transparent);
    const int m = (m_pixelPerTileTexture - m_tilePoints) / 2;
    const int own = std::min(m_tilePoints + m, pointCount - tileStart);
    if (own <= -m || pointCount <= 0)
        return;
    const int count = std::min(own + m, heightRow.width());
    auto* height = reinterpret_cast<QRgb*>(heightRow.scanLine(0));
    auto* colour = reinterpret_cast<QRgb*>(colourRow.scanLine(0));
    for (int i = 0; i < count; ++i) {
        const int index = std::min(std::max(0, tileStart - m + i), pointCount - 1);
        float x[6];
        for (int k = 0; k < 6; ++k)
            x[k] = std::min(1.0f, points[index].bands[k] / 255.0f * gains[k]);
        auto byte = [](float v) { return int(std::lround(v * 255.0f)); };
        const WaveformCurves& c = m_waveformCurves;
        height[i] = qRgba(byte(std::min(c.value(1, x[2]), 1.0f)),
                          byte(std::min(c.value(0, x[1]), 1.0f)), byte(x[0]), 255);
        colour[i] = qRgba(byte(std::min(c.value(3, x[5]), 1.0f)),
                          byte(std::min(c.value(2, x[4]), 1.0f)), byte(x[3]), 255);
    }
}

void WaveFormItem::forgetNodes()
{
    // The scene graph deleted the nodes (a window that lost its scene graph): build anew.
    m_rootNode = nullptr;
    m_scaledNode = nullptr;
    m_beatLayer = nullptr;
    m_blockLayer = nullptr;
    m_accentBeatLayer = nullptr;
    m_tiles.clear();
    m_warmUpFrames = 0;
    m_layoutDirty = true;
    m_beatListDirty = true;
}

void WaveFormItem::releaseTile(Tile& tile)
{
    if (tile.job)
        tile.job->cancelled.store(1);
    if (tile.node) {
        m_blockLayer->removeChildNode(tile.node);
        delete tile.node;
    }
}

void WaveFormItem::releaseAllTiles()
{
    for (auto& tile : m_tiles)
        releaseTile(tile.second);
    m_tiles.clear();
}

void WaveFormItem::releaseBeats()
{
    deleteChildren(m_beatLayer);
    deleteChildren(m_accentBeatLayer);
}

QSGNode* WaveFormItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    if (!oldNode && m_rootNode)
        forgetNodes();
    const zul::refptr<ITrackData> track = m_trackData;

    if (!m_rootNode) {
        m_rootNode = new QSGTransformNode;
        m_scaledNode = new QSGTransformNode;
        m_beatLayer = new QSGNode;
        m_blockLayer = new QSGNode;
        m_accentBeatLayer = new QSGNode;
        m_rootNode->appendChildNode(m_scaledNode);
        m_scaledNode->appendChildNode(m_beatLayer);
        m_scaledNode->appendChildNode(m_blockLayer);
        m_scaledNode->appendChildNode(m_accentBeatLayer);
        m_rootNode->markDirty(QSGNode::DirtyForceUpdate);
        update();
        return m_rootNode;
    }
    if (m_warmUpFrames < kWarmUpFrames) {
        ++m_warmUpFrames;
        m_rootNode->markDirty(QSGNode::DirtyForceUpdate);
        update();
        return m_rootNode;
    }

    if (!track || m_trackDataDirty || m_coloursDirty) {
        releaseAllTiles();
        releaseBeats();
        if (!track)
            return m_rootNode;
        m_coloursDirty = false;
        m_layoutDirty = true;
    }
    m_samplesPerPoint = track->samplesPerBlock();
    const double rate = track->sampleRate();
    const bool drawable = m_samplesPerPoint > 0.0 && rate > 0.0 && width() >= 1.0 &&
                          height() >= 1.0 && m_zoom > 0.0f && m_amountOfSecondsVisible > 0.0f;
    if (!drawable) {
        // A zero tempo, width or zoom draws nothing (and divides by nothing).
        releaseAllTiles();
        releaseBeats();
        m_trackDataDirty = false;
        return m_rootNode;
    }
    layOutFrame(*track);

    if (!m_disableUpdates) {
        updateWaveformBlocks(*track);
        if (m_layoutDirty || m_beatListDirty) {
            m_layoutDirty = false;
            m_beatListDirty = false;
            releaseBeats();
            const double zs = double(m_zoom) * double(m_amountOfSecondsVisible);
            const double w = width();
            const double rangeStart = m_zeroSample - int(rate * zs * m_zeroPosition);
            const double rangeEnd = m_zeroSample + int(rate * zs * (1.0 - m_zeroPosition)) +
                                    int(zs / w * rate * 50.0);
            updateBeatNodes(rangeStart, rangeEnd);
        }
    }

    m_trackDataDirty = false;
    // Tiles still being rendered are looked for again at the next frame.
    if (m_tilesMissing && !m_disableUpdates)
        update();
    if (m_animating && !m_disableUpdates) {
        update();
        m_rootNode->markDirty(QSGNode::DirtyForceUpdate);
        if (m_animationTimer.elapsed() >= kAnimationMs && !m_tilesMissing) {
            m_animating = false;
            update();
        }
    }
    return m_rootNode;
}

void WaveFormItem::layOutFrame(const ITrackData& track)
{
    const double s = m_samplesPerPoint;
    const double rate = track.sampleRate();
    const double w = width();
    const int t = m_tilePoints;
    const double z = m_zeroPosition;
    m_pixelsPerPoint = float(w * s / (rate * double(m_zoom) * double(m_amountOfSecondsVisible)));

    // Without a position item the view stands at the track's start.
    const PositionAnimationNode* node = m_positionItem ? m_positionItem->animationNode() : nullptr;
    const int play = node ? clampToInt(node->position) : 0;
    const int oldZeroSample = m_zeroSample;
    if (slicerActive() && m_slicerViewSamples > 0.0f) {
        // The slicer view stands still; the now line (and the slip line) move.
        const double x = m_slicerViewSamples;
        const double viewStart = m_zeroSample - int(x * z);
        const float f = float((play - viewStart) / x);
        if (m_showSlipPosition && node && node->slipActive) {
            setNowLinePosition(float((clampToInt(node->secondaryPosition) - viewStart) / x));
            setSlipPosition(f);
        } else {
            setNowLinePosition(f);
        }
    } else {
        m_zeroSample = m_showSlipPosition && node ? clampToInt(node->secondaryPosition) : play;
        setSlipPosition(float(z));
        setNowLinePosition(float(z));
    }
    if (m_showSlipPosition) {
        const bool slip = node && node->slipActive;
        const bool slice = node && node->inSliceAction;
        if (slip != m_isSlipModeActive) {
            m_isSlipModeActive = slip;
            emit isSlipModeActiveChanged();
        }
        if (slice != m_isInSliceAction) {
            m_isInSliceAction = slice;
            emit isInSliceActionChanged();
        }
    }
    if (m_zeroSample != oldZeroSample)
        m_layoutDirty = true;

    m_positionInPoints = m_zeroSample / s;
    const int p = int(m_positionInPoints);
    const int rem = p % t;
    m_currentTileStart = int(m_positionInPoints - rem);
    const float tileWidth = float(t) * m_pixelsPerPoint;
    const int offset = int(float(rem) / float(t) * tileWidth);
    const int left = int(z * w) - offset;
    const int nLeft = int(std::ceil(left / tileWidth));
    const int nRight = int(std::ceil((int(w) - left) / tileWidth));
    m_tileCount = nLeft + nRight + 1;
    m_tilesEnd = m_currentTileStart + t * (nRight + 1);
    m_firstTileStart = m_currentTileStart - t * nLeft;

    QMatrix4x4 matrix;
    matrix.translate(float(w * z), 0, 0);
    matrix.scale(m_pixelsPerPoint, 1, 1);
    matrix.translate(float(-m_positionInPoints), 0, 0);
    m_scaledNode->setMatrix(matrix);
}

void WaveFormItem::updateWaveformBlocks(const ITrackData& track)
{
    if (m_trackDataDirty || m_blocksInvalid) {
        releaseAllTiles();
        m_blocksInvalid = false;
    } else {
        for (auto it = m_tiles.begin(); it != m_tiles.end();) {
            if (it->first < m_firstTileStart || it->first > m_tilesEnd) {
                releaseTile(it->second);
                it = m_tiles.erase(it);
            } else {
                ++it;
            }
        }
    }
    const zul::refptr<WaveformData<WaveformBlockRms>> waveform =
        track.highResolutionWaveformData();
    if (!waveform)
        return;
    m_tilesMissing = false;
    const int count = int(waveform->blocks.size());
    const bool complete = waveform->isComplete();
    for (int t = m_firstTileStart; t <= m_tilesEnd; t += m_tilePoints) {
        if (t < 0 || t >= count)
            continue;
        if (!(t + m_pixelPerTileTexture < count || complete))
            continue;
        Tile& tile = m_tiles[t];
        if (tile.node)
            continue;
        if (!tile.job)
            tile.job = createTileJob(*waveform, t);
        if (!tile.job || !tile.job->done.load(std::memory_order_acquire)) {
            m_tilesMissing = true;
            continue;
        }
        tile.node = createTileNode(tile.job->output, t);
        tile.job.reset();
        if (tile.node)
            m_blockLayer->appendChildNode(tile.node);
    }
}

zul::refptr<TileRenderer::Job>
WaveFormItem::createTileJob(const WaveformData<WaveformBlockRms>& waveform, int tileStart)
{
    QImage heightRow(m_pixelPerTileTexture, 1, QImage::Format_ARGB32);
    QImage colourRow(m_pixelPerTileTexture, 1, QImage::Format_ARGB32);
    float gains[6];
    blockRowGains(waveform, gains);
    fillBlockTextureRows(tileStart, int(waveform.blocks.size()), waveform.blocks.data(), gains,
                         heightRow, colourRow);
    TileRenderer::Format format;
    format.pixelPerTileTexture = m_pixelPerTileTexture;
    format.height = height();
    format.colours = m_colors;
    return m_tileRenderer.addJob(heightRow, colourRow, format);
}

QSGSimpleTextureNode* WaveFormItem::createTileNode(const QImage& image, int tileStart)
{
    QQuickWindow* win = window();
    if (!win || image.isNull())
        return nullptr;
    QSGTexture* texture = win->createTextureFromImage(image);
    if (!texture)
        return nullptr;
    auto* node = new QSGSimpleTextureNode;
    node->setOwnsTexture(true);
    node->setTexture(texture);
    node->setFiltering(QSGTexture::Linear);
    const int margin = (m_pixelPerTileTexture - m_tilePoints) / 2;
    node->setSourceRect(QRectF(margin, 0, m_tilePoints, image.height()));
    node->setRect(QRectF(tileStart, 0, m_tilePoints, image.height()));
    return node;
}

void WaveFormItem::updateBeatNodes(double rangeStart, double rangeEnd)
{
    std::lock_guard<std::mutex> lock(m_beatListMutex);
    const auto first = std::lower_bound(
        m_beatList.begin(), m_beatList.end(), rangeStart,
        [](const BeatListEntry& e, double sample) { return e.samplePosition < sample; });
    const double h = height();
    const double lineWidth = double(m_beatGridMarkerWidth) / double(m_pixelsPerPoint);
    for (auto it = first; it != m_beatList.end() && it->samplePosition <= rangeEnd; ++it) {
        const bool downbeat = it->beatInBar == 0;
        QColor colour = m_beatColor;
        if (it->anchor && m_anchorColor.alphaF() >= 1.0)
            colour = m_anchorColor;
        else if (downbeat)
            colour = m_downBeatColor;
        const double x = it->samplePosition / m_samplesPerPoint;
        QRectF rect(x - lineWidth / 2.0, 0.0, lineWidth, h);
        if (!downbeat)
            rect.adjust(0, m_beatGridOffset, 0, -m_beatGridOffset);
        auto* node = new QSGSimpleRectNode(rect, colour);
        (downbeat || it->anchor ? m_accentBeatLayer : m_beatLayer)->appendChildNode(node);
    }
}
