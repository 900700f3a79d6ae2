#include "views/WaveformOverviewItem.h"

#include "didiro/trackdata/ITrackData.h"
#include "didiro/trackdata/WaveformData.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTexture>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// The overview's one node: a textured rectangle over the item with its two materials.
class OverviewNode : public QSGGeometryNode
{
public:
    explicit OverviewNode(WaveformOverviewMaterial::DisplayType type)
        : geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4)
    {
        setGeometry(&geometry);
        auto* material = new WaveformOverviewMaterial(type);
        auto* opaque = new WaveformOverviewMaterial(type);
        setMaterial(material);
        setOpaqueMaterial(opaque);
        setFlags(QSGNode::OwnsMaterial | QSGNode::OwnsOpaqueMaterial);
        markDirty(QSGNode::DirtyMaterial);
    }

    void setTexture(QSGTexture* newTexture)
    {
        texture.reset(newTexture);
        for (QSGMaterial* m : {material(), opaqueMaterial()})
            static_cast<WaveformOverviewMaterial*>(m)->texture = newTexture;
        markDirty(QSGNode::DirtyMaterial);
    }

    QSGGeometry geometry;
    std::unique_ptr<QSGTexture> texture;
};

} // namespace

WaveformOverviewItem::WaveformOverviewItem(QQuickItem* parent)
    : QQuickItem(parent), m_image(32, 32, QImage::Format_ARGB32_Premultiplied)
{
    const QColor defaults[3] = {QColor::fromRgbF(0, 0, 0.4, 0.8),
                                QColor::fromRgbF(0, 0.3, 0.8, 0.75),
                                QColor::fromRgbF(0.5, 0.85, 1.0, 1.0)};
    for (int k = 0; k < 3; ++k)
        m_remaining[k] = m_elapsed[k] = defaults[k];
    setFlag(QQuickItem::ItemHasContents);
}

WaveformOverviewItem::~WaveformOverviewItem()
{
    if (m_trackData)
        disconnect(m_trackData.get(), nullptr, this, nullptr);
}

void WaveformOverviewItem::setTrackData(ITrackData* trackData)
{
    if (trackData == m_trackData.get())
        return;
    if (m_trackData)
        disconnect(m_trackData.get(), nullptr, this, nullptr);
    m_trackData = zul::refptr<ITrackData>(trackData);
    m_clearRequest = true;
    if (trackData) {
        connect(trackData, &ITrackData::overviewWaveUpdated, this,
                &WaveformOverviewItem::rmsDataUpdate);
        connect(trackData, &ITrackData::detectionFinished, this,
                &WaveformOverviewItem::disconnectFromTrackData);
    }
    emit trackDataChanged();
    update();
}

void WaveformOverviewItem::rmsDataUpdate()
{
    m_dataRequest = true;
    update();
}

void WaveformOverviewItem::disconnectFromTrackData(double)
{
    if (m_trackData)
        disconnect(m_trackData.get(), &ITrackData::overviewWaveUpdated, this,
                   &WaveformOverviewItem::rmsDataUpdate);
}

void WaveformOverviewItem::setSongPosition(float position)
{
    if (position == m_songPosition)
        return;
    m_songPosition = position;
    emit songPositionChanged();
    update();
}

void WaveformOverviewItem::setColour(QColor& member, const QColor& colour,
                                     void (WaveformOverviewItem::*signal)())
{
    if (member == colour)
        return;
    member = colour;
    emit(this->*signal)();
    update();
}

void WaveformOverviewItem::setRemainingLowColor(const QColor& c)
{
    setColour(m_remaining[0], c, &WaveformOverviewItem::remainingLowColorChanged);
}
void WaveformOverviewItem::setRemainingMidColor(const QColor& c)
{
    setColour(m_remaining[1], c, &WaveformOverviewItem::remainingMidColorChanged);
}
void WaveformOverviewItem::setRemainingHighColor(const QColor& c)
{
    setColour(m_remaining[2], c, &WaveformOverviewItem::remainingHighColorChanged);
}
void WaveformOverviewItem::setElapsedLowColor(const QColor& c)
{
    setColour(m_elapsed[0], c, &WaveformOverviewItem::elapsedLowColorChanged);
}
void WaveformOverviewItem::setElapsedMidColor(const QColor& c)
{
    setColour(m_elapsed[1], c, &WaveformOverviewItem::elapsedMidColorChanged);
}
void WaveformOverviewItem::setElapsedHighColor(const QColor& c)
{
    setColour(m_elapsed[2], c, &WaveformOverviewItem::elapsedHighColorChanged);
}

void WaveformOverviewItem::setDisplayType(DisplayType type)
{
    if (type == m_displayType)
        return;
    m_displayType = type;
    m_rebuildNode = true;
    emit displayTypeChanged();
    update();
}

int WaveformOverviewItem::writeEntries(const WaveformData<TriBandRms>& overview,
                                       const WaveformData<WaveformBlockRms>& highResolution,
                                       QImage& image)
{
    const int stored = int(overview.blocks.size());
    // A longer overview is averaged down to the texture's entries rather than left out.
    const int count = std::min(stored, kMaxEntries);
    auto entry = [&](int i) {
        if (stored <= kMaxEntries)
            return overview.blocks[size_t(i)].toFloats();
        const int64_t from = int64_t(i) * stored / kMaxEntries;
        const int64_t to = std::max(from + 1, int64_t(i + 1) * stored / kMaxEntries);
        std::array<float, 3> sum = {0, 0, 0};
        for (int64_t j = from; j < to; ++j) {
            const auto v = overview.blocks[size_t(j)].toFloats();
            for (int k = 0; k < 3; ++k)
                sum[k] += v[k];
        }
        for (float& v : sum)
            v /= float(to - from);
        return sum;
    };
    const TriBandRms& o = overview.maximum;
    const WaveformBlockRms& h = highResolution.maximum;
    float a[3] = {1, 1, 1}, b[3] = {1, 1, 1};
    const bool normalised = stored != 0 && uint32_t(stored) == overview.totalBlocks &&
                            o.bands[0] && o.bands[1] && o.bands[2] && h.bands[0] &&
                            h.bands[1] && h.bands[2];
    if (normalised) {
        for (int k = 0; k < 3; ++k) {
            a[k] = 255.0f / h.bands[k];
            b[k] = float(h.bands[k]) / float(o.bands[k]);
        }
    }
    for (int i = 0; i < count; ++i) {
        const auto v = entry(i);
        const float low = std::min(v[0] * a[0] * b[0], 1.0f);
        const float mid = std::min(m_curves.value(0, v[1] * a[1]) * b[1], 1.0f);
        const float high = std::min(m_curves.value(1, v[2] * a[2]) * b[2], 1.0f);
        image.setPixel(i % 32, i / 32, QColor::fromRgbF(high, mid, low, 0).rgba());
    }
    return count;
}

QSGNode* WaveformOverviewItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<OverviewNode*>(oldNode);
    bool built = false;
    if (!node || m_rebuildNode) {
        delete node;
        node = new OverviewNode(WaveformOverviewMaterial::DisplayType(m_displayType));
        m_image.fill(0);
        m_writtenEntries = 0;
        built = true;
    }
    bool upload = built;
    if (m_clearRequest) {
        m_writtenEntries = 0;
        m_image.fill(0);
        upload = true;
    }
    if (m_clearRequest || m_dataRequest || built) {
        m_clearRequest = false;
        m_dataRequest = false;
        const zul::refptr<ITrackData> track = m_trackData;
        const auto overview = track ? track->overviewWaveformData() : nullptr;
        const auto highResolution = track ? track->highResolutionWaveformData() : nullptr;
        if (overview && highResolution) {
            const int written = writeEntries(*overview, *highResolution, m_image);
            if (written >= 0) {
                m_writtenEntries = written;
                upload = true;
            }
        }
    }
    if (upload && window()) {
        // Only complete rows of 32 entries are shown; the rest of the texture stays as it was.
        QImage shown(32, 32, QImage::Format_ARGB32_Premultiplied);
        shown.fill(0);
        const int rows = m_writtenEntries / 32;
        for (int r = 0; r < rows; ++r)
            std::memcpy(shown.scanLine(r), m_image.constScanLine(r), 32 * 4);
        QSGTexture* texture = window()->createTextureFromImage(shown);
        if (texture) {
            texture->setFiltering(QSGTexture::Nearest);
            texture->setHorizontalWrapMode(QSGTexture::ClampToEdge);
            texture->setVerticalWrapMode(QSGTexture::ClampToEdge);
        }
        node->setTexture(texture);
    }
    for (QSGMaterial* m : {node->material(), node->opaqueMaterial()}) {
        auto* material = static_cast<WaveformOverviewMaterial*>(m);
        material->songPosition = m_songPosition;
        for (int k = 0; k < 3; ++k) {
            material->remaining[k] = m_remaining[k];
            material->elapsed[k] = m_elapsed[k];
        }
    }
    node->markDirty(QSGNode::DirtyMaterial);
    QSGGeometry::updateTexturedRectGeometry(&node->geometry, QRectF(0, 0, width(), height()),
                                            QRectF(0, 0, 1, 1));
    node->markDirty(QSGNode::DirtyGeometry);
    m_rebuildNode = false;
    return node;
}
