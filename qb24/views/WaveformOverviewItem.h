// WaveformOverviewItem (QML "WaveformOverviewView"): the whole loaded track compressed into the
// item's width as a three-band waveform, in the elapsed colours left of the song position and the
// remaining colours right of it. GUI thread; its node is built on the render thread.
#pragma once

#include "views/WaveformOverviewMaterial.h"

#include "views/WaveformCurves.h"
#include "statemap/base/refptr.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>

class ITrackData;
struct TriBandRms;
struct WaveformBlockRms;
template <class Block>
class WaveformData;

class WaveformOverviewItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(ITrackData* trackData READ trackData WRITE setTrackData NOTIFY trackDataChanged)
    Q_PROPERTY(float songPosition READ songPosition WRITE setSongPosition NOTIFY songPositionChanged)
    Q_PROPERTY(QColor remainingLowColor READ remainingLowColor WRITE setRemainingLowColor NOTIFY remainingLowColorChanged)
    Q_PROPERTY(QColor remainingMidColor READ remainingMidColor WRITE setRemainingMidColor NOTIFY remainingMidColorChanged)
    Q_PROPERTY(QColor remainingHighColor READ remainingHighColor WRITE setRemainingHighColor NOTIFY remainingHighColorChanged)
    Q_PROPERTY(QColor elapsedLowColor READ elapsedLowColor WRITE setElapsedLowColor NOTIFY elapsedLowColorChanged)
    Q_PROPERTY(QColor elapsedMidColor READ elapsedMidColor WRITE setElapsedMidColor NOTIFY elapsedMidColorChanged)
    Q_PROPERTY(QColor elapsedHighColor READ elapsedHighColor WRITE setElapsedHighColor NOTIFY elapsedHighColorChanged)
    Q_PROPERTY(DisplayType displayType READ displayType WRITE setDisplayType NOTIFY displayTypeChanged)

public:
    enum DisplayType { Butterfly = 0, Praline = 1 };
    Q_ENUM(DisplayType)

    // Entries of the overview texture (32 x 32 texels).
    static constexpr int kMaxEntries = 1024;

    explicit WaveformOverviewItem(QQuickItem* parent = nullptr);
    ~WaveformOverviewItem() override;

    ITrackData* trackData() const { return m_trackData.get(); }
    void setTrackData(ITrackData* trackData);
    float songPosition() const { return m_songPosition; }
    void setSongPosition(float position);
    QColor remainingLowColor() const { return m_remaining[0]; }
    void setRemainingLowColor(const QColor& colour);
    QColor remainingMidColor() const { return m_remaining[1]; }
    void setRemainingMidColor(const QColor& colour);
    QColor remainingHighColor() const { return m_remaining[2]; }
    void setRemainingHighColor(const QColor& colour);
    QColor elapsedLowColor() const { return m_elapsed[0]; }
    void setElapsedLowColor(const QColor& colour);
    QColor elapsedMidColor() const { return m_elapsed[1]; }
    void setElapsedMidColor(const QColor& colour);
    QColor elapsedHighColor() const { return m_elapsed[2]; }
    void setElapsedHighColor(const QColor& colour);
    DisplayType displayType() const { return m_displayType; }
    void setDisplayType(DisplayType type);

    // Writes the overview's entries into the 32 x 32 image (entry i at texel (i mod 32,
    // i div 32), bytes low, mid, high, 0) and returns how many; normalised by the maxima of both
    // waveforms when the overview is complete and no maximum is 0. More than 1,024 entries are
    // averaged down to 1,024.
    int writeEntries(const WaveformData<TriBandRms>& overview,
                     const WaveformData<WaveformBlockRms>& highResolution, QImage& image);

public slots:
    void rmsDataUpdate();
    void disconnectFromTrackData(double);

signals:
    void trackDataChanged();
    void songPositionChanged();
    void remainingLowColorChanged();
    void remainingMidColorChanged();
    void remainingHighColorChanged();
    void elapsedLowColorChanged();
    void elapsedMidColorChanged();
    void elapsedHighColorChanged();
    void displayTypeChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

private:
    void setColour(QColor& member, const QColor& colour, void (WaveformOverviewItem::*signal)());

    zul::refptr<ITrackData> m_trackData;
    bool m_clearRequest = true;
    bool m_dataRequest = false;
    float m_songPosition = 0.0f;
    QColor m_remaining[3];
    QColor m_elapsed[3];
    // Curves 0 and 1 bend the mid and the high band, as in the scrolling waveform's rows.
    WaveformCurves m_curves;
    // CPU copy of the texture (render thread).
    QImage m_image;
    int m_writtenEntries = 0;
    DisplayType m_displayType = Butterfly;
    bool m_rebuildNode = true;
};
