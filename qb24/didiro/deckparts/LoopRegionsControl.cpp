#include "didiro/deckparts/LoopRegionsControl.h"

#include "didiro/FuzzyEqual.h"

#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/LoopData.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"

#include <algorithm>
#include <cmath>

namespace {

zul::refptr<IntegerTranslator> integer(const zul::refptr<Property>& p)
{
    return p ? p->translatorAs<IntegerTranslator>() : zul::refptr<IntegerTranslator>();
}

} // namespace

LoopRegionsControl::LoopRegionsControl(StateNode* parent, StateMap* map, int deckIndex)
    : QObject(nullptr), RefcountedStateNode(parent, std::string(), map)
{
    Q_UNUSED(deckIndex);
    incrementRefCount();
    for (int i = 0; i < RegionCount; ++i) {
        const std::string n = std::to_string(i + 1);
        m_pads[size_t(i)].filled = createProperty(
            "LoopRegionFilled" + n, State::makeTwoState(false, false, "Off", "On", false), Force);
        m_pads[size_t(i)].icon =
            createProperty("LoopRegion" + n + "Icon", State::makeString("loopregionin"), Force);
    }
    m_selectedIndex = createProperty("LoopRegionSelectedIndex",
                                     State::createIntegerWithValue(-1, -16777216, 16777216), Force);
    m_creationIndex = createProperty("LoopRegionCreationIndex",
                                     State::createIntegerWithValue(-1, -16777216, 16777216), Force);
    decrementRefCount();
}

LoopRegionsControl::~LoopRegionsControl()
{
    if (m_trackData && m_trackData->loopData())
        disconnect(m_trackData->loopData().get(), nullptr, this, nullptr);
}

void LoopRegionsControl::setTrackData(const zul::refptr<ITrackData>& trackData)
{
    if (m_trackData && m_trackData->loopData())
        disconnect(m_trackData->loopData().get(), nullptr, this, nullptr);
    m_trackData = trackData;
    if (m_trackData && m_trackData->loopData())
        connect(m_trackData->loopData().get(), &LoopData::changed, this,
                &LoopRegionsControl::onLoopDataChanged);
    onLoopDataChanged();
}

void LoopRegionsControl::onLoopDataChanged()
{
    zul::refptr<LoopData> loops = m_trackData ? m_trackData->loopData() : zul::refptr<LoopData>();
    for (int i = 0; i < RegionCount; ++i)
        setRegionFilled(i, loops && uint32_t(i) < loops->count() && loops->isFilled(uint32_t(i)));
}

int LoopRegionsControl::findStoredRegion(const zulDj::LoopRegion& region) const
{
    if (!m_trackData || !region.startSet || !region.endSet)
        return -1;
    zul::refptr<LoopData> loops = m_trackData->loopData();
    zul::refptr<BeatGrid> grid = m_trackData->beatGrid();
    if (!loops || !grid)
        return -1;
    const uint32_t count = std::min<uint32_t>(loops->count(), RegionCount);
    for (uint32_t i = 0; i < count; ++i) {
        if (!loops->isValidLoopRegion(i))
            continue;
        const double in = grid->getBeatPositionForSamplePosition(loops->loopIn(i));
        const double out = grid->getBeatPositionForSamplePosition(loops->loopOut(i));
        if (fuzzyEqual(in, region.start) && fuzzyEqual(out, region.end))
            return int(i);
    }
    return -1;
}

void LoopRegionsControl::updateForActiveLoop(const zulDj::LoopRegion& region)
{
    const int stored = findStoredRegion(region);
    if (stored >= 0) {
        if (zul::refptr<IntegerTranslator> selected = integer(m_selectedIndex))
            selected->setUnnormalized(stored);
        markEmptyRegions("loopregionin");
    } else if (region.isComplete() && region.active) {
        markEmptyRegions("loopregioncomplete");
    }
}

void LoopRegionsControl::markEmptyRegions(const std::string& icon)
{
    for (int i = 0; i < RegionCount; ++i)
        setIcon(i, isRegionFilled(i) ? std::string() : icon);
}

void LoopRegionsControl::cancelRegionCreation()
{
    const int index = creationIndex();
    if (index < 0 || index >= RegionCount)
        return;
    setIcon(index, "loopregionin");
    if (m_trackData) {
        if (zul::refptr<LoopData> loops = m_trackData->loopData()) {
            if (uint32_t(index) < loops->count() && loops->isLoopLocked(uint32_t(index)))
                loops->unlockLoop(uint32_t(index));
        }
    }
    setCreationIndex(-1);
}

int LoopRegionsControl::creationIndex() const
{
    zul::refptr<IntegerTranslator> t = integer(m_creationIndex);
    return t ? t->unnormalizedValue() : -1;
}

void LoopRegionsControl::setCreationIndex(int index)
{
    if (zul::refptr<IntegerTranslator> t = integer(m_creationIndex))
        t->setUnnormalized(index);
}

int LoopRegionsControl::selectedIndex() const
{
    zul::refptr<IntegerTranslator> t = integer(m_selectedIndex);
    return t ? t->unnormalizedValue() : -1;
}

bool LoopRegionsControl::isRegionFilled(int index) const
{
    if (index < 0 || index >= RegionCount || !m_pads[size_t(index)].filled)
        return false;
    zul::refptr<TwoStateTranslator> t =
        m_pads[size_t(index)].filled->translatorAs<TwoStateTranslator>();
    return t && t->state();
}

void LoopRegionsControl::setRegionFilled(int index, bool filled)
{
    if (index < 0 || index >= RegionCount || !m_pads[size_t(index)].filled)
        return;
    if (zul::refptr<TwoStateTranslator> t =
            m_pads[size_t(index)].filled->translatorAs<TwoStateTranslator>()) {
        if (t->state() != filled)
            t->setState(filled);
    }
}

std::string LoopRegionsControl::icon(int index) const
{
    if (index < 0 || index >= RegionCount || !m_pads[size_t(index)].icon)
        return std::string();
    zul::refptr<StringTranslator> t = m_pads[size_t(index)].icon->translatorAs<StringTranslator>();
    return t ? t->string().toStdString() : std::string();
}

void LoopRegionsControl::setIcon(int index, const std::string& icon)
{
    if (index < 0 || index >= RegionCount || !m_pads[size_t(index)].icon)
        return;
    if (zul::refptr<StringTranslator> t =
            m_pads[size_t(index)].icon->translatorAs<StringTranslator>())
        t->setString(QString::fromStdString(icon));
}
