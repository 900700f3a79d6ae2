// WaveFormItem: the Qt Quick item that draws one deck's zoomed, scrolling waveform: the track's
// high-resolution waveform in tiles, the beat grid as vertical lines (downbeats and anchors over
// the waveform, other beats under it). Properties, slots and signals live on the GUI thread;
// updatePaintNode runs on the render thread while the GUI thread waits.
#pragma once

#include "views/BeatListEntry.h"
#include "views/WaveFormColors.h"
#include "views/TileRenderer.h"
#include "views/WaveFormPositionItem.h"
#include "views/WaveFormZoomItem.h"
#include "views/WaveformCurves.h"

#include "statemap/base/refptr.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QQuickItem>

#include <map>
#include <mutex>
#include <vector>

class ITrackData;
class QSGNode;
class QSGTransformNode;
class QSGSimpleTextureNode;
template <class Block>
class WaveformData;
struct WaveformBlockRms;

class WaveFormItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(bool useShaderForWaveform READ useShaderForWaveform WRITE setUseShaderForWaveform NOTIFY useShaderForWaveformChanged)
    Q_PROPERTY(int pixelPerTileTexture READ pixelPerTileTexture WRITE setPixelPerTileTexture NOTIFY pixelPerTileTextureChanged)
    Q_PROPERTY(bool disableUpdates READ disableUpdates WRITE setDisableUpdates NOTIFY disableUpdatesChanged)
    Q_PROPERTY(float zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(float zeroPosition READ zeroPosition WRITE setZeroPosition NOTIFY zeroPositionChanged)
    Q_PROPERTY(float slicerViewBeatsRendered READ slicerViewBeatsRendered WRITE setSlicerViewBeatsRendered)
    Q_PROPERTY(int slicerViewPixelOffset READ slicerViewPixelOffset WRITE setSlicerViewPixelOffset)
    Q_PROPERTY(float amountOfSecondsVisible READ amountOfSecondsVisible WRITE setAmountOfSecondsVisible NOTIFY amountOfSecondsVisibleChanged)
    Q_PROPERTY(float nowLinePosition READ nowLinePosition NOTIFY nowLinePositionChanged)
    Q_PROPERTY(float slipPosition READ slipPosition NOTIFY slipPositionChanged)
    Q_PROPERTY(QColor heightLowColor READ heightLowColor WRITE setHeightLowColor NOTIFY heightLowColorChanged)
    Q_PROPERTY(QColor heightMidColor READ heightMidColor WRITE setHeightMidColor NOTIFY heightMidColorChanged)
    Q_PROPERTY(QColor heightHighColor READ heightHighColor WRITE setHeightHighColor NOTIFY heightHighColorChanged)
    Q_PROPERTY(QColor colorLowColor READ colorLowColor WRITE setColorLowColor NOTIFY colorLowColorChanged)
    Q_PROPERTY(QColor colorMidColor READ colorMidColor WRITE setColorMidColor NOTIFY colorMidColorChanged)
    Q_PROPERTY(QColor colorHighColor READ colorHighColor WRITE setColorHighColor NOTIFY colorHighColorChanged)
    Q_PROPERTY(QColor anchorColor READ anchorColor WRITE setAnchorColor NOTIFY anchorColorChanged)
    Q_PROPERTY(QColor downBeatColor READ downBeatColor WRITE setDownBeatColor NOTIFY downBeatColorChanged)
    Q_PROPERTY(QColor beatColor READ beatColor WRITE setBeatColor NOTIFY beatColorChanged)
    Q_PROPERTY(ITrackData* trackData READ trackData WRITE setTrackData NOTIFY trackDataChanged)
    Q_PROPERTY(WaveFormPositionItem* positionItem READ positionItem WRITE setPositionItem NOTIFY positionItemChanged)
    Q_PROPERTY(WaveFormZoomItem* zoomItem READ zoomItem WRITE setZoomItem NOTIFY zoomItemChanged)
    Q_PROPERTY(bool isSlipModeActive READ isSlipModeActive NOTIFY isSlipModeActiveChanged)
    Q_PROPERTY(bool isInSliceAction READ isInSliceAction NOTIFY isInSliceActionChanged)
    Q_PROPERTY(double cuePosition READ cuePosition WRITE setCuePosition NOTIFY cuePositionChanged)
    Q_PROPERTY(bool showSlipPosition READ showSlipPosition WRITE setShowSlipPosition NOTIFY showSlipPositionChanged)
    Q_PROPERTY(QFont beatLabelFont READ beatLabelFont WRITE setBeatLabelFont NOTIFY beatLabelFontChanged)
    Q_PROPERTY(double verticalMargin READ verticalMargin WRITE setVerticalMargin NOTIFY verticalMarginChanged)
    Q_PROPERTY(double verticalBeatOffset READ verticalBeatOffset WRITE setVerticalBeatOffset NOTIFY verticalBeatOffsetChanged)
    Q_PROPERTY(double verticalBeatMeasureOffset READ verticalBeatMeasureOffset WRITE setVerticalBeatMeasureOffset NOTIFY verticalBeatMeasureOffsetChanged)
    Q_PROPERTY(int beatGridOffset READ beatGridOffset WRITE setBeatGridOffset NOTIFY beatGridOffsetChanged)
    Q_PROPERTY(float beatGridMarkerWidth READ beatGridMarkerWidth WRITE setBeatGridMarkerWidth NOTIFY beatGridMarkerWidthChanged)
    Q_PROPERTY(float beatGridMarkerLineWidth READ beatGridMarkerLineWidth WRITE setBeatGridMarkerLineWidth NOTIFY beatGridMarkerLineWidthChanged)
    Q_PROPERTY(float beatGridMarkerSmoothPower READ beatGridMarkerSmoothPower WRITE setBeatGridMarkerSmoothPower NOTIFY beatGridMarkerSmoothPowerChanged)
    Q_PROPERTY(bool beatMeasureRotated READ beatMeasureRotated WRITE setBeatMeasureRotated NOTIFY beatMeasureRotatedChanged)

public:
    explicit WaveFormItem(QQuickItem* parent = nullptr);
    ~WaveFormItem() override;

    // Floats compare equal when |a - b| x 100000 <= min(|a|, |b|).
    static bool fuzzyEqual(float a, float b);

    bool useShaderForWaveform() const { return m_useShaderForWaveform; }
    void setUseShaderForWaveform(bool use);
    int pixelPerTileTexture() const { return m_pixelPerTileTexture; }
    void setPixelPerTileTexture(int pixels);
    int tilePoints() const { return m_tilePoints; }
    bool disableUpdates() const { return m_disableUpdates; }
    void setDisableUpdates(bool disable);
    float zoom() const { return m_zoom; }
    void setZoom(float zoom);
    float zeroPosition() const { return m_zeroPosition; }
    void setZeroPosition(float position);
    float slicerViewBeatsRendered() const { return m_slicerViewBeatsRendered; }
    void setSlicerViewBeatsRendered(float beats) { m_slicerViewBeatsRendered = beats; }
    int slicerViewPixelOffset() const { return m_slicerViewPixelOffset; }
    void setSlicerViewPixelOffset(int offset) { m_slicerViewPixelOffset = offset; }
    float amountOfSecondsVisible() const { return m_amountOfSecondsVisible; }
    void setAmountOfSecondsVisible(float seconds);
    float nowLinePosition() const { return m_nowLinePosition; }
    float slipPosition() const { return m_slipPosition; }

    const WaveFormColors& waveFormColors() const { return m_colors; }
    QColor heightLowColor() const { return m_colors.heightLow; }
    void setHeightLowColor(const QColor& colour);
    QColor heightMidColor() const { return m_colors.heightMid; }
    void setHeightMidColor(const QColor& colour);
    QColor heightHighColor() const { return m_colors.heightHigh; }
    void setHeightHighColor(const QColor& colour);
    QColor colorLowColor() const { return m_colors.colorLow; }
    void setColorLowColor(const QColor& colour);
    QColor colorMidColor() const { return m_colors.colorMid; }
    void setColorMidColor(const QColor& colour);
    QColor colorHighColor() const { return m_colors.colorHigh; }
    void setColorHighColor(const QColor& colour);
    QColor anchorColor() const { return m_anchorColor; }
    void setAnchorColor(const QColor& colour);
    QColor downBeatColor() const { return m_downBeatColor; }
    void setDownBeatColor(const QColor& colour);
    QColor beatColor() const { return m_beatColor; }
    void setBeatColor(const QColor& colour);

    ITrackData* trackData() const { return m_trackData.get(); }
    void setTrackData(ITrackData* trackData);
    WaveFormPositionItem* positionItem() const { return m_positionItem; }
    void setPositionItem(WaveFormPositionItem* item);
    WaveFormZoomItem* zoomItem() const { return m_zoomItem; }
    void setZoomItem(WaveFormZoomItem* item);
    bool isSlipModeActive() const { return m_isSlipModeActive; }
    bool isInSliceAction() const { return m_isInSliceAction; }
    double cuePosition() const { return m_cuePosition; }
    void setCuePosition(double samples);
    bool showSlipPosition() const { return m_showSlipPosition; }
    void setShowSlipPosition(bool show);
    QFont beatLabelFont() const { return m_beatLabelFont; }
    void setBeatLabelFont(const QFont& font);
    double verticalMargin() const { return m_verticalMargin; }
    void setVerticalMargin(double margin);
    double verticalBeatOffset() const { return m_verticalBeatOffset; }
    void setVerticalBeatOffset(double offset);
    double verticalBeatMeasureOffset() const { return m_verticalBeatMeasureOffset; }
    void setVerticalBeatMeasureOffset(double offset);
    int beatGridOffset() const { return m_beatGridOffset; }
    void setBeatGridOffset(int pixels);
    float beatGridMarkerWidth() const { return m_beatGridMarkerWidth; }
    void setBeatGridMarkerWidth(float width);
    float beatGridMarkerLineWidth() const { return m_beatGridMarkerLineWidth; }
    void setBeatGridMarkerLineWidth(float width);
    float beatGridMarkerSmoothPower() const { return m_beatGridMarkerSmoothPower; }
    void setBeatGridMarkerSmoothPower(float power);
    bool beatMeasureRotated() const { return m_beatMeasureRotated; }
    void setBeatMeasureRotated(bool rotated);

    // The beat list the next frame draws (a copy).
    std::vector<BeatListEntry> beatList() const;

    // The first and last sample of slice `sliceIndex` of the active slicer loop; 0 while the
    // slicer is off or the track has no grid.
    Q_INVOKABLE int getSliceLoopIn(int sliceIndex) const;
    Q_INVOKABLE int getSliceLoopOut(int sliceIndex) const;
    // `sampleLength` in pixels at the last drawn frame's zoom; 0 before a frame had track data.
    Q_INVOKABLE int sampleLengthToPixelLength(int sampleLength) const;

    // The height and colour rows of the tile starting at point `tileStart` (each pixel one point,
    // `margin` = (pixelPerTileTexture - tilePoints) / 2 points of the neighbours at each end):
    // bytes 0 and 3 to blue as they are, 1 and 4 through curves 0 and 2 to green, 2 and 5
    // through curves 1 and 3 to red, each first scaled by its gain.
    // Pixels past the last point stay transparent.
    void fillBlockTextureRows(int tileStart, int pointCount, const WaveformBlockRms* points,
                              const float gains[6], QImage& heightRow, QImage& colourRow) const;
    // Per byte of a point, 255 / the waveform's maximum once it is complete; 1.0 before.
    static void blockRowGains(const WaveformData<WaveformBlockRms>& waveform, float gains[6]);

public slots:
    void onBeatDetectionFinished();
    void onWaveFormDataUpdated();
    void onBeatDataUpdated();
    void onPositionChanged();
    void onAmountOfSecondsVisibleChanged();
    void onZoomChanged();
    void onZoomItemChanged();

signals:
    void positionItemChanged();
    void zoomItemChanged();
    void zoomChanged();
    void trackDataChanged();
    void cuePositionChanged();
    void zeroPositionChanged();
    void amountOfSecondsVisibleChanged();
    void nowLinePositionChanged();
    void slipPositionChanged();
    void heightLowColorChanged();
    void heightMidColorChanged();
    void heightHighColorChanged();
    void colorLowColorChanged();
    void colorMidColorChanged();
    void colorHighColorChanged();
    void showSlipPositionChanged();
    void isSlipModeActiveChanged();
    void isInSliceActionChanged();
    void beatLabelFontChanged();
    void disableUpdatesChanged(bool disableUpdates);
    void verticalMarginChanged();
    void verticalBeatOffsetChanged(double verticalBeatOffset);
    void verticalBeatMeasureOffsetChanged(double verticalBeatMeasureOffset);
    void useShaderForWaveformChanged();
    void pixelPerTileTextureChanged();
    void beatGridOffsetChanged();
    void beatGridMarkerWidthChanged();
    void beatGridMarkerLineWidthChanged();
    void beatGridMarkerSmoothPowerChanged();
    void anchorColorChanged();
    void downBeatColorChanged();
    void beatColorChanged();
    void beatMeasureRotatedChanged(bool beatMeasureRotated);

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    // A tile on screen (node) or being rendered (job).
    struct Tile
    {
        QSGSimpleTextureNode* node = nullptr;
        zul::refptr<TileRenderer::Job> job;
    };

    void startAnimating();
    // The sample of beat `beats` past the slicer loop's start, or a negative value when the
    // slicer is off or there is no grid.
    double sliceSample(double beats) const;
    bool slicerActive() const;
    void setNowLinePosition(float position);
    void setSlipPosition(float position);
    void setWaveColour(QColor WaveFormColors::*member, const QColor& colour,
                       void (WaveFormItem::*signal)());
    void setBeatColour(QColor& member, const QColor& colour, void (WaveFormItem::*signal)());
    // Render thread: the scene-graph parts of a frame.
    void forgetNodes();
    void releaseAllTiles();
    void releaseBeats();
    void layOutFrame(const ITrackData& track);
    void updateWaveformBlocks(const ITrackData& track);
    zul::refptr<TileRenderer::Job> createTileJob(const WaveformData<WaveformBlockRms>& waveform,
                                                 int tileStart);
    QSGSimpleTextureNode* createTileNode(const QImage& image, int tileStart);
    void releaseTile(Tile& tile);
    void updateBeatNodes(double rangeStart, double rangeEnd);

    bool m_useShaderForWaveform = true;
    int m_pixelPerTileTexture = 1024;
    int m_tilePoints = 976;
    bool m_disableUpdates = false;
    float m_zoom = 1.0f;
    float m_zeroPosition = 0.5f;
    float m_slicerViewBeatsRendered = 8.0f;
    int m_slicerViewPixelOffset = 0;
    float m_amountOfSecondsVisible = 20.0f;
    float m_nowLinePosition = 0.5f;
    float m_slipPosition = 0.5f;
    WaveFormColors m_colors;
    QColor m_anchorColor = Qt::yellow;
    QColor m_downBeatColor = Qt::white;
    QColor m_beatColor = Qt::gray;
    zul::refptr<ITrackData> m_trackData;
    QPointer<WaveFormPositionItem> m_positionItem;
    QMetaObject::Connection m_positionConnection;
    QPointer<WaveFormZoomItem> m_zoomItem;
    std::vector<QMetaObject::Connection> m_zoomConnections;
    bool m_isSlipModeActive = false;
    bool m_isInSliceAction = false;
    double m_cuePosition = 0.0;
    bool m_showSlipPosition = false;
    QFont m_beatLabelFont;
    double m_verticalMargin = 0.0;
    double m_verticalBeatOffset = 0.0;
    double m_verticalBeatMeasureOffset = 0.0;
    int m_beatGridOffset = 0;
    float m_beatGridMarkerWidth = 1.0f;
    float m_beatGridMarkerLineWidth = 1.0f;
    float m_beatGridMarkerSmoothPower = 2.0f;
    bool m_beatMeasureRotated = false;

    WaveformCurves m_waveformCurves;

    // The beat list, written on the GUI thread and read by the render thread.
    mutable std::mutex m_beatListMutex;
    std::vector<BeatListEntry> m_beatList;

    // Flags from the GUI thread to the render thread (read while the GUI thread waits).
    bool m_trackDataDirty = false;
    bool m_beatListDirty = false;
    bool m_layoutDirty = true;
    bool m_coloursDirty = false;
    bool m_blocksInvalid = false;
    bool m_animating = false;
    bool m_tilesMissing = false;
    QElapsedTimer m_animationTimer;

    // Frame geometry (render thread; read by the GUI thread while it waits or after a frame).
    double m_samplesPerPoint = 0.0;
    float m_pixelsPerPoint = 1.0f;
    double m_positionInPoints = 0.0;
    int m_zeroSample = 0;
    // Samples the slicer view spans (its beats at the grid's average tempo).
    float m_slicerViewSamples = 0.0f;
    int m_currentTileStart = 0;
    int m_firstTileStart = 0;
    int m_tilesEnd = 0;
    int m_tileCount = 0;
    int m_warmUpFrames = 0;

    // Scene graph (owned by the scene graph; render thread).
    QSGTransformNode* m_rootNode = nullptr;
    QSGTransformNode* m_scaledNode = nullptr;
    QSGNode* m_beatLayer = nullptr;
    QSGNode* m_blockLayer = nullptr;
    QSGNode* m_accentBeatLayer = nullptr;
    std::map<int, Tile> m_tiles;
    TileRenderer m_tileRenderer;
};
