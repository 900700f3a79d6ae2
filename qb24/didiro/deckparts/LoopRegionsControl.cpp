#include "didiro/deckparts/LoopRegionsControl.h"

#include "didiro/FuzzyEqual.h"
#include "didiro/deckparts/DeckTypeChecker.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/LoopData.h"
#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/DoubleTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/RedirectProperty.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace {

// Creation flags of the region properties: observed and set to the initial value (3), set to the
// initial value only (2), or neither (0; the node's properties are not persistent, so they take
// their initial value all the same).
constexpr int kRegionObserved = StateNode::Observe | StateNode::Force;
constexpr int kRegionForced = StateNode::Force;
constexpr int kRegionPlain = 0;

zul::refptr<IntegerTranslator> regionInteger(const zul::refptr<Property>& p)
{
    return p ? p->translatorAs<IntegerTranslator>() : zul::refptr<IntegerTranslator>();
}

void setRegionDouble(const zul::refptr<Property>& p, double value)
{
    zul::refptr<DoubleTranslator> t =
        p ? p->translatorAs<DoubleTranslator>() : zul::refptr<DoubleTranslator>();
    // Equal positions (|a - b| x 1e12 <= min(|a|, |b|)) are not written again.
    if (t &&
        std::fabs(t->value() - value) * 1e12 > std::min(std::fabs(t->value()), std::fabs(value)))
        t->setValue(value);
}

void setRegionColor(const zul::refptr<Property>& p, const QColor& color)
{
    zul::refptr<ColorTranslator> t =
        p ? p->translatorAs<ColorTranslator>() : zul::refptr<ColorTranslator>();
    if (t && t->color() != color)
        t->setColor(color);
}

std::string regionPropertyName(const char* prefix, int region, const char* suffix = "")
{
    return std::string(prefix) + std::to_string(region) + suffix;
}

} // namespace

LoopRegionsControl::LoopRegionsControl(StateNode* parent, StateMap* map, int deckIndex)
    : QObject(nullptr), RefcountedStateNode(parent, std::string(), map)
{
    incrementRefCount();
    m_deckType = zul::make_ref<DeckTypeChecker>(map, deckIndex);
    if (map) {
        m_loopInState = zul::refptr<Property>(map->getProperty(propertyPathOf("LoopInState")));
        m_deleteLoopIn = zul::refptr<Property>(map->getProperty(propertyPathOf("DeleteLoopIn")));
        if (m_deleteLoopIn)
            m_deleteLoopIn->addObserver(this);
        m_activeLoopColor =
            zul::refptr<Property>(map->getProperty(propertyPathOf("ActiveLoopColor")));
    }
    createTwoStateProperty(QStringLiteral("ShiftAllCuesLeft"), kRegionPlain);
    createTwoStateProperty(QStringLiteral("ShiftAllCuesRight"), kRegionPlain);
    for (int i = 0; i < RegionCount; ++i) {
        const int n = i + 1;
        Row& row = m_rows[size_t(i)];
        row.activate = createActionTriggerProperty(QStringLiteral("LoopRegionActivate%1").arg(n));
        row.remove = createActionTriggerProperty(QStringLiteral("LoopRegionDelete%1").arg(n));
        row.filled =
            createTwoStateProperty(QStringLiteral("LoopRegionFilled%1").arg(n), kRegionObserved);
        row.inPosition = createProperty(regionPropertyName("LoopRegionInPosition", n),
                                        State::makeDouble(-1.0), kRegionForced);
        row.outPosition = createProperty(regionPropertyName("LoopRegionOutPosition", n),
                                         State::makeDouble(-1.0), kRegionForced);
        row.setInPosition = createProperty(regionPropertyName("LoopRegionSetInPosition", n),
                                           State::makeDouble(-1.0), kRegionObserved);
        row.setOutPosition = createProperty(regionPropertyName("LoopRegionSetOutPosition", n),
                                            State::makeDouble(-1.0), kRegionObserved);
        row.name = createProperty(regionPropertyName("LoopRegionName", n),
                                  State::createEmptyString(), kRegionObserved);
        row.color = createProperty(regionPropertyName("LoopRegion", n, "Color"),
                                   State::createColor(QColor(0, 0, 0, 0)), kRegionObserved);
        const std::string filledPath = row.filled ? row.filled->getPath() : std::string();
        row.statePath = createProperty(regionPropertyName("LoopRegionStatePath", n),
                                       State::makeString(filledPath), kRegionForced);
        if (map) {
            row.state =
                map->getRedirectProperty(propertyPathOf(regionPropertyName("LoopRegionState", n)));
            if (row.state && !filledPath.empty())
                row.state->redirect(filledPath);
        }
        row.icon = createProperty(regionPropertyName("LoopRegion", n, "Icon"),
                                  State::makeString("loopregionin"), kRegionPlain);
        row.backgroundActive = createTwoStateProperty(
            QStringLiteral("LoopRegion%1BackgroundActive").arg(n), kRegionPlain);
    }
    m_cancel = createActionTriggerProperty(QStringLiteral("LoopRegionCancel"));
    m_selectedIndex =
        createProperty("LoopRegionSelectedIndex",
                       State::createIntegerWithValue(-1, -16777216, 16777216), kRegionForced);
    m_currentRegionActive =
        createTwoStateProperty(QStringLiteral("CurrentLoopRegionIsActive"), kRegionObserved);
    m_creationIndex =
        createProperty("LoopRegionCreationIndex",
                       State::createIntegerWithValue(-1, -16777216, 16777216), kRegionForced);
    m_moveSource = createProperty("LoopRegionMoveSource", State::createIntegerWithValue(-1, -1, 8),
                                  kRegionForced);
    m_moveDestination = createProperty("LoopRegionMoveDestination",
                                       State::createIntegerWithValue(-1, -1, 8), kRegionForced);
    m_move = createProperty("LoopRegionMove", State::makeActionTrigger("Off", "Triggered"),
                            kRegionObserved);
    m_constructed = true;
    decrementRefCount();
}

LoopRegionsControl::~LoopRegionsControl()
{
    if (m_deleteLoopIn)
        m_deleteLoopIn->removeObserver(this);
    disconnectLoopData();
}

// ---- Builders -----------------------------------------------------------------------------------

zul::refptr<Property> LoopRegionsControl::createTwoStateProperty(const QString& name, int flags)
{
    return createProperty(name.toUtf8().toStdString(),
                          State::makeTwoState(false, false, "Off", "On", false), flags);
}

zul::refptr<Property> LoopRegionsControl::createActionTriggerProperty(const QString& name)
{
    return createProperty(name.toUtf8().toStdString(), State::makeActionTrigger("Off", "On"),
                          kRegionObserved);
}

std::string LoopRegionsControl::propertyPathOf(const std::string& name) const
{
    return getPath() + "/" + name;
}

// ---- Small helpers ------------------------------------------------------------------------------

void LoopRegionsControl::setFlag(const zul::refptr<Property>& property, bool on)
{
    zul::refptr<TwoStateTranslator> t =
        property ? property->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    if (t && t->state() != on)
        t->setState(on);
}

bool LoopRegionsControl::flag(const zul::refptr<Property>& property) const
{
    zul::refptr<TwoStateTranslator> t =
        property ? property->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    return t && t->state();
}

void LoopRegionsControl::setText(const zul::refptr<Property>& property, const QString& text)
{
    zul::refptr<StringTranslator> t =
        property ? property->translatorAs<StringTranslator>() : zul::refptr<StringTranslator>();
    if (t && t->string() != text)
        t->setString(text);
}

// ---- Track data ---------------------------------------------------------------------------------

zul::refptr<LoopData> LoopRegionsControl::loopData() const
{
    return m_trackData ? m_trackData->loopData() : zul::refptr<LoopData>();
}

void LoopRegionsControl::disconnectLoopData()
{
    if (!m_connectedLoopData)
        return;
    LoopData* loops = m_connectedLoopData.get();
    disconnect(loops, &LoopData::changed, this, &LoopRegionsControl::onLoopDataChanged);
    disconnect(loops, &LoopData::nameChanged, this, &LoopRegionsControl::onLoopDataNameChanged);
    disconnect(loops, &LoopData::colorChanged, this, &LoopRegionsControl::onLoopDataColorChanged);
    disconnect(loops, &LoopData::changedRemotely, this, nullptr);
    m_connectedLoopData.reset();
}

void LoopRegionsControl::setTrackData(const zul::refptr<ITrackData>& trackData)
{
    if (!trackData) {
        resetRegions();
        return;
    }
    disconnectLoopData();
    m_trackData = trackData;
    if (zul::refptr<LoopData> loops = loopData()) {
        m_connectedLoopData = loops;
        LoopData* l = loops.get();
        connect(l, &LoopData::changed, this, &LoopRegionsControl::onLoopDataChanged);
        connect(l, &LoopData::nameChanged, this, &LoopRegionsControl::onLoopDataNameChanged);
        connect(l, &LoopData::colorChanged, this, &LoopRegionsControl::onLoopDataColorChanged);
        connect(l, &LoopData::changedRemotely, this, &LoopRegionsControl::onLoopDataChanged);
        connect(l, &LoopData::changedRemotely, this, &LoopRegionsControl::onLoopDataNameChanged);
        connect(l, &LoopData::changedRemotely, this, &LoopRegionsControl::onLoopDataColorChanged);
    }
    onLoopDataChanged();
    onLoopDataNameChanged();
    onLoopDataColorChanged();
    m_trackDataSet = true;
}

void LoopRegionsControl::resetRegions()
{
    m_trackDataSet = false;
    cancelRegionCreation();
    disconnectLoopData();
    m_trackData.reset();
    for (Row& row : m_rows)
        setFlag(row.filled, false);
    if (m_deckType && !m_deckType->isDeckType(0)) {
        for (Row& row : m_rows) {
            setText(row.name, QString());
            setText(row.icon, QStringLiteral("loopregionin"));
        }
    }
    if (isCurrentRegionActive())
        setCurrentRegionActive(false);
}

void LoopRegionsControl::onLoopDataChanged()
{
    zul::refptr<LoopData> loops = loopData();
    for (int i = 0; i < RegionCount; ++i) {
        const bool filled = loops && uint32_t(i) < loops->count() && loops->isFilled(uint32_t(i));
        setRegionFilled(i, filled);
        Row& row = m_rows[size_t(i)];
        setRegionDouble(row.inPosition, filled ? loops->loopIn(uint32_t(i)) : 0.0);
        setRegionDouble(row.outPosition, filled ? loops->loopOut(uint32_t(i)) : 0.0);
    }
}

void LoopRegionsControl::onLoopDataNameChanged()
{
    zul::refptr<LoopData> loops = loopData();
    if (!loops)
        return;
    for (int i = 0; i < RegionCount && uint32_t(i) < loops->count(); ++i)
        setText(m_rows[size_t(i)].name, QString::fromStdString(loops->name(uint32_t(i))));
}

void LoopRegionsControl::onLoopDataColorChanged()
{
    zul::refptr<LoopData> loops = loopData();
    if (!loops)
        return;
    for (int i = 0; i < RegionCount && uint32_t(i) < loops->count(); ++i)
        setRegionColor(m_rows[size_t(i)].color, loops->color(uint32_t(i)));
}

// ---- Loop control's operations ------------------------------------------------------------------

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
        if (zul::refptr<IntegerTranslator> selected = regionInteger(m_selectedIndex))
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
    Row& row = m_rows[size_t(index)];
    setRegionColor(row.color, QColor(Qt::transparent));
    setIcon(index, "loopregionin");
    if (row.filled)
        pointRegionStateAt(index, row.filled->getPath());
    setCreationIndex(-1);
    if (zul::refptr<LoopData> loops = loopData()) {
        if (uint32_t(index) < loops->count() && loops->isLoopLocked(uint32_t(index)))
            loops->unlockLoop(uint32_t(index));
    }
}

void LoopRegionsControl::selectRegion(int index)
{
    if (index != -1 && (index < 0 || index >= RegionCount || !isRegionFilled(index)))
        return;
    const int selected = selectedIndex();
    if (isCurrentRegionActive() && selected >= 0 && selected < RegionCount)
        setFlag(m_rows[size_t(selected)].backgroundActive, false);
    if (zul::refptr<IntegerTranslator> t = regionInteger(m_selectedIndex))
        t->setUnnormalized(index);
}

bool LoopRegionsControl::isCurrentRegionActive() const
{
    return flag(m_currentRegionActive);
}

void LoopRegionsControl::setCurrentRegionActive(bool active)
{
    const int selected = selectedIndex();
    if (selected >= 0 && selected < RegionCount)
        setFlag(m_rows[size_t(selected)].backgroundActive, active);
    setFlag(m_currentRegionActive, active);
}

void LoopRegionsControl::pointRegionStateAt(int index, const std::string& path)
{
    if (index < 0 || index >= RegionCount)
        return;
    Row& row = m_rows[size_t(index)];
    setText(row.statePath, QString::fromStdString(path));
    if (row.state)
        row.state->redirect(path);
}

int LoopRegionsControl::creationIndex() const
{
    zul::refptr<IntegerTranslator> t = regionInteger(m_creationIndex);
    return t ? t->unnormalizedValue() : -1;
}

void LoopRegionsControl::setCreationIndex(int index)
{
    if (zul::refptr<IntegerTranslator> t = regionInteger(m_creationIndex))
        t->setUnnormalized(index);
}

int LoopRegionsControl::selectedIndex() const
{
    zul::refptr<IntegerTranslator> t = regionInteger(m_selectedIndex);
    return t ? t->unnormalizedValue() : -1;
}

bool LoopRegionsControl::isRegionFilled(int index) const
{
    if (index < 0 || index >= RegionCount)
        return false;
    return flag(m_rows[size_t(index)].filled);
}

void LoopRegionsControl::setRegionFilled(int index, bool filled)
{
    if (index >= 0 && index < RegionCount)
        setFlag(m_rows[size_t(index)].filled, filled);
}

std::string LoopRegionsControl::icon(int index) const
{
    if (index < 0 || index >= RegionCount || !m_rows[size_t(index)].icon)
        return std::string();
    zul::refptr<StringTranslator> t = m_rows[size_t(index)].icon->translatorAs<StringTranslator>();
    return t ? t->string().toStdString() : std::string();
}

void LoopRegionsControl::setIcon(int index, const std::string& icon)
{
    if (index >= 0 && index < RegionCount)
        setText(m_rows[size_t(index)].icon, QString::fromStdString(icon));
}

QString LoopRegionsControl::regionName(int index) const
{
    if (index < 0 || index >= RegionCount || !m_rows[size_t(index)].name)
        return QString();
    zul::refptr<StringTranslator> t = m_rows[size_t(index)].name->translatorAs<StringTranslator>();
    return t ? t->string() : QString();
}

void LoopRegionsControl::setRegionName(int index, const QString& name)
{
    if (index >= 0 && index < RegionCount)
        setText(m_rows[size_t(index)].name, name);
}

void LoopRegionsControl::stateChanged(Property*)
{
    // The pad reactions come with the rest of the loop regions; until then changes are observed
    // and not acted on.
    if (!m_constructed)
        return;
}
