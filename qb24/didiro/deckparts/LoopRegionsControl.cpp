#include "didiro/deckparts/LoopRegionsControl.h"

#include "didiro/FuzzyEqual.h"
#include "didiro/deckparts/DeckTypeChecker.h"
#include "didiro/deckparts/LoopControl.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/LoopData.h"
#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/DoubleTranslator.h"
#include "statemap/translators/ExternalControllerTranslator.h"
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

LoopRegionsControl::LoopRegionsControl(StateNode* parent, StateMap* map, int deckIndex,
                                       EventManager* events, LoopControl* loopControl)
    : QObject(nullptr), RefcountedStateNode(parent, std::string(), map), m_events(events),
      m_loopControl(loopControl)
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

std::string LoopRegionsControl::filledPath(int index) const
{
    if (index < 0 || index >= RegionCount || !m_rows[size_t(index)].filled)
        return std::string();
    return m_rows[size_t(index)].filled->getPath();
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
    endRegionCreation();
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

bool LoopRegionsControl::isBeatDataReady() const
{
    return m_trackData && m_trackData->beatGrid() && m_trackData->isAnalyzed();
}

void LoopRegionsControl::prebuffer(double samplePosition, int purpose)
{
    zul::refptr<BeatGrid> grid = m_trackData ? m_trackData->beatGrid() : zul::refptr<BeatGrid>();
    if (!m_events || !grid)
        return;
    const double beat = grid->getBeatPositionForSamplePosition(samplePosition);
    if (!std::isfinite(beat))
        return;
    // Handed to the deck's reader at its next block, off this thread.
    TimeStretchingEvents::CreatePreBufferAt request(beat, purpose);
    m_events->sendEvent(request, EventManager::Registry::Completion);
}

void LoopRegionsControl::onLoopDataChanged()
{
    zul::refptr<LoopData> loops = loopData();
    if (m_busy || !loops)
        return;
    const int creating = creationIndex();
    zul::refptr<LoopControl> loopControl = m_loopControl.lock();
    const bool completeLoop =
        loopControl && loopControl->activeLoop().isComplete() && loopControl->activeLoop().active;
    const bool ready = isBeatDataReady();
    for (int i = 0; i < RegionCount; ++i) {
        const uint32_t n = uint32_t(i);
        const bool present = n < loops->count();
        const bool locked = present && loops->isLoopLocked(n);
        const bool valid = present && loops->isValidLoopRegion(n);
        Row& row = m_rows[size_t(i)];
        if (ready && present && (i == creating || (!locked && valid))) {
            prebuffer(loops->loopIn(n), InPrebufferPurpose + i);
            if (valid)
                prebuffer(loops->loopOut(n), OutPrebufferPurpose + i);
        }
        setEditable(row.activate, ready && !(locked && i != creating));
        const bool filled = present && loops->isFilled(n);
        if (flag(row.filled) != filled) {
            if (!filled && i == selectedIndex()) {
                selectRegion(-1);
                setCurrentRegionActive(false);
            }
            setRegionFilled(i, filled);
        }
        if (filled)
            setIcon(i, std::string());
        else if (i != creating)
            setIcon(i,
                    completeLoop && selectedIndex() == -1 ? "loopregioncomplete" : "loopregionin");
        setRegionDouble(row.inPosition, filled ? loops->loopIn(n) : 0.0);
        setRegionDouble(row.outPosition, filled ? loops->loopOut(n) : 0.0);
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
    return findStoredRegion(region.start, region.end);
}

int LoopRegionsControl::findStoredRegion(double in, double out) const
{
    if (!m_trackData)
        return -1;
    zul::refptr<LoopData> loops = m_trackData->loopData();
    zul::refptr<BeatGrid> grid = m_trackData->beatGrid();
    if (!loops || !grid)
        return -1;
    const double inSample = grid->getSamplePositionForBeatPosition(in);
    const double outSample = grid->getSamplePositionForBeatPosition(out);
    const int selected = selectedIndex();
    int found = -1;
    const uint32_t count = std::min<uint32_t>(loops->count(), RegionCount);
    for (uint32_t i = 0; i < count; ++i) {
        if (!loops->isValidLoopRegion(i) || !fuzzyEqual(loops->loopIn(i), inSample) ||
            !fuzzyEqual(loops->loopOut(i), outSample))
            continue;
        if (int(i) == selected)
            return selected;
        if (found == -1)
            found = int(i);
    }
    return found;
}

void LoopRegionsControl::onActiveLoopChanged(const zulDj::LoopRegion& region)
{
    const int stored = region.startSet && region.endSet ? findStoredRegion(region) : -1;
    if (stored >= 0) {
        selectRegion(stored);
        setCurrentRegionActive(region.active);
        setEmptyRegionIcons("loopregionin");
        return;
    }
    if (isCurrentRegionActive())
        setCurrentRegionActive(false);
    if (region.isComplete() && region.active)
        setEmptyRegionIcons("loopregioncomplete");
}

void LoopRegionsControl::setEmptyRegionIcons(const std::string& icon)
{
    for (int i = 0; i < RegionCount; ++i)
        setIcon(i, isRegionFilled(i) ? std::string() : icon);
}

void LoopRegionsControl::endRegionCreation()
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

// ---- Pads ---------------------------------------------------------------------------------------

void LoopRegionsControl::setEditable(const zul::refptr<Property>& property, bool editable)
{
    zul::refptr<Translator> t = property ? property->translator() : zul::refptr<Translator>();
    auto* external = dynamic_cast<ExternalControllerTranslator*>(t.get());
    if (external && external->editable() != editable)
        external->setEditable(editable);
}

bool LoopRegionsControl::isEditable(const zul::refptr<Property>& property) const
{
    zul::refptr<Translator> t = property ? property->translator() : zul::refptr<Translator>();
    auto* external = dynamic_cast<ExternalControllerTranslator*>(t.get());
    return external && external->editable();
}

QColor LoopRegionsControl::color(const zul::refptr<Property>& property) const
{
    zul::refptr<ColorTranslator> t =
        property ? property->translatorAs<ColorTranslator>() : zul::refptr<ColorTranslator>();
    return t ? t->color() : QColor(Qt::transparent);
}

bool LoopRegionsControl::firstPointSet() const
{
    zul::refptr<LoopControl> loopControl = m_loopControl.lock();
    if (!loopControl)
        return false;
    const zulDj::LoopRegion& loop = loopControl->activeLoop();
    return loopControl->playsBackwards() == 0 ? loop.startSet : loop.endSet;
}

bool LoopRegionsControl::beforeFirstPoint() const
{
    zul::refptr<LoopControl> loopControl = m_loopControl.lock();
    if (!loopControl)
        return false;
    const zulDj::LoopRegion& loop = loopControl->activeLoop();
    const double p = loopControl->playbackPosition();
    return loopControl->playsBackwards() == 0 ? p < loop.start : p > loop.end;
}

void LoopRegionsControl::setEmptyRegionsEnabled(bool enabled)
{
    zul::refptr<LoopData> loops = loopData();
    if (!loops || !isBeatDataReady())
        return;
    const int creating = creationIndex();
    for (int i = 0; i < RegionCount; ++i) {
        if (i == creating || isRegionFilled(i) ||
            (uint32_t(i) < loops->count() && loops->isLoopLocked(uint32_t(i))))
            continue;
        Row& row = m_rows[size_t(i)];
        if (isEditable(row.activate) == enabled)
            continue;
        setEditable(row.activate, enabled);
        setIcon(i, enabled ? "loopregionin" : "loopregiondisabled");
    }
}

void LoopRegionsControl::setAllRegionsEnabled(bool enabled)
{
    for (Row& row : m_rows)
        setEditable(row.activate, enabled);
}

void LoopRegionsControl::updateCreationIcon()
{
    const int creating = creationIndex();
    if (creating < 0 || creating >= RegionCount)
        return;
    setIcon(creating, firstPointSet() && !beforeFirstPoint() ? "loopregionout" : "loopregionin");
}

void LoopRegionsControl::applyPaletteColor(int index)
{
    zul::refptr<StateMap> map = stateMap();
    if (!map || index < 0 || index >= RegionCount)
        return;
    zul::refptr<Property> scheme(
        map->findProperty("/Scheme/ActionPanel/PadPalette/Color" + std::to_string(index + 1)));
    zul::refptr<ColorTranslator> t =
        scheme ? scheme->translatorAs<ColorTranslator>() : zul::refptr<ColorTranslator>();
    if (t)
        setRegionColor(m_rows[size_t(index)].color, t->color());
}

void LoopRegionsControl::beginRegionCreation(int index)
{
    if (index < 0 || index >= RegionCount)
        return;
    endRegionCreation();
    setCreationIndex(index);
    if (zul::refptr<LoopData> loops = loopData()) {
        if (uint32_t(index) < loops->count())
            loops->lockLoop(uint32_t(index));
    }
    applyPaletteColor(index);
    if (zul::refptr<ColorTranslator> loopColor =
            m_activeLoopColor ? m_activeLoopColor->translatorAs<ColorTranslator>()
                              : zul::refptr<ColorTranslator>())
        loopColor->setColor(color(m_rows[size_t(index)].color));
    if (zul::refptr<LoopControl> loopControl = m_loopControl.lock())
        loopControl->restartLoopIn();
    if (m_loopInState)
        pointRegionStateAt(index, m_loopInState->getPath());
}

void LoopRegionsControl::storeRegion(int index, double in, double out)
{
    if (index < 0 || index >= RegionCount || !m_trackDataSet || isRegionFilled(index))
        return;
    Row& row = m_rows[size_t(index)];
    setRegionFilled(index, true);
    if (color(row.color) == QColor(Qt::transparent))
        applyPaletteColor(index);
    zul::refptr<LoopData> loops = loopData();
    zul::refptr<BeatGrid> grid = m_trackData ? m_trackData->beatGrid() : zul::refptr<BeatGrid>();
    if (!loops || !grid || uint32_t(index) >= loops->count())
        return;
    const uint32_t n = uint32_t(index);
    loops->setLoopRegion(n, grid->getSamplePositionForBeatPosition(in),
                         grid->getSamplePositionForBeatPosition(out), true);
    QString name = regionName(index);
    if (name.isEmpty())
        name = QStringLiteral("Loop %1").arg(index + 1);
    loops->setName(n, name.toStdString());
    loops->setColor(n, color(row.color));
    loops->unlockLoop(n);
}

void LoopRegionsControl::recallRegion(int index)
{
    if (index < 0 || index >= RegionCount || !m_trackDataSet || !isRegionFilled(index))
        return;
    zul::refptr<LoopData> loops = loopData();
    zul::refptr<BeatGrid> grid = m_trackData ? m_trackData->beatGrid() : zul::refptr<BeatGrid>();
    zul::refptr<LoopControl> loopControl = m_loopControl.lock();
    if (!loops || !grid || !loopControl || uint32_t(index) >= loops->count())
        return;
    loopControl->clearEditModes();
    const double in = grid->getBeatPositionForSamplePosition(loops->loopIn(uint32_t(index)));
    const double out = grid->getBeatPositionForSamplePosition(loops->loopOut(uint32_t(index)));
    if (loopControl->createLoop(in, out, true))
        selectRegion(index);
}

void LoopRegionsControl::pressRegion(int index)
{
    if (!m_trackDataSet || !isBeatDataReady())
        return;
    zul::refptr<LoopControl> loopControl = m_loopControl.lock();
    if (!loopControl)
        return;
    const zulDj::LoopRegion& loop = loopControl->activeLoop();
    if (index == creationIndex()) {
        // The second press on the region being created closes its loop.
        if ((!loop.startSet && !loop.endSet) || beforeFirstPoint())
            beginRegionCreation(index);
        else
            loopControl->closeLoopAtPlayPosition();
        return;
    }
    if (isRegionFilled(index)) {
        if (isCurrentRegionActive() && index == selectedIndex()) {
            loopControl->disableLoop();
        } else {
            endRegionCreation();
            recallRegion(index);
        }
        return;
    }
    if (loop.active) {
        if (findStoredRegion(loop.start, loop.end) >= 0) {
            beginRegionCreation(index);
        } else {
            storeRegion(index, loop.start, loop.end);
            selectRegion(index);
            setCurrentRegionActive(true);
            setEmptyRegionIcons("loopregionin");
        }
        return;
    }
    if (creationIndex() != -1 || !firstPointSet()) {
        beginRegionCreation(index);
        return;
    }
    const bool bothSet = loop.startSet && loop.endSet;
    if (bothSet) {
        beginRegionCreation(index);
    } else {
        setCreationIndex(index);
        loopControl->closeLoopAtPlayPosition();
    }
}

void LoopRegionsControl::deleteRegion(int index)
{
    zul::refptr<LoopControl> loopControl = m_loopControl.lock();
    if (isCurrentRegionActive() && index == selectedIndex()) {
        setCurrentRegionActive(false);
        selectRegion(-1);
        if (loopControl)
            loopControl->disableLoop();
    }
    setRegionColor(m_rows[size_t(index)].color, QColor(Qt::transparent));
    if (!m_trackDataSet)
        return;
    zul::refptr<LoopData> loops = loopData();
    if (isRegionFilled(index)) {
        if (loops && uint32_t(index) < loops->count())
            loops->removeLoopRegion(uint32_t(index));
    } else if (index == creationIndex()) {
        endRegionCreation();
        if (loopControl)
            loopControl->deleteLoop();
    }
}

void LoopRegionsControl::moveRegion()
{
    zul::refptr<IntegerTranslator> sourceT = regionInteger(m_moveSource);
    zul::refptr<IntegerTranslator> destinationT = regionInteger(m_moveDestination);
    zul::refptr<LoopData> loops = loopData();
    if (!sourceT || !destinationT || !loops)
        return;
    const int s = sourceT->unnormalizedValue();
    const int d = destinationT->unnormalizedValue();
    // The move properties range to 8; only the eight regions 0-7 can move, and not onto
    // themselves.
    if (s < 0 || d < 0 || s >= RegionCount || d >= RegionCount || s == d ||
        uint32_t(std::max(s, d)) >= loops->count())
        return;
    const int selected = selectedIndex();
    const bool wasActive = isCurrentRegionActive();
    const bool destinationFilled = isRegionFilled(d);
    const int creating = creationIndex();
    Row& src = m_rows[size_t(s)];
    Row& dst = m_rows[size_t(d)];

    // The two rows swap their shown state.
    const std::array<zul::refptr<Property> Row::*, 7> swapped = {
        &Row::filled, &Row::inPosition, &Row::outPosition,     &Row::icon,
        &Row::name,   &Row::color,      &Row::backgroundActive};
    std::array<State, 7> destinationStates;
    for (size_t k = 0; k < swapped.size(); ++k) {
        const zul::refptr<Property>& p = dst.*swapped[k];
        if (p)
            destinationStates[k] = p->getState();
    }
    for (size_t k = 0; k < swapped.size(); ++k) {
        const zul::refptr<Property>& from = src.*swapped[k];
        const zul::refptr<Property>& to = dst.*swapped[k];
        if (from && to)
            to->setState(from->getState());
    }
    for (size_t k = 0; k < swapped.size(); ++k) {
        const zul::refptr<Property>& to = src.*swapped[k];
        if (to && dst.*swapped[k])
            to->setState(destinationStates[k]);
    }

    if (dst.filled)
        pointRegionStateAt(d, dst.filled->getPath());
    if (d == creating) {
        setCreationIndex(s);
        if (m_loopInState)
            pointRegionStateAt(s, m_loopInState->getPath());
    } else if (src.filled) {
        pointRegionStateAt(s, src.filled->getPath());
    }

    m_busy = true;
    const uint32_t us = uint32_t(s);
    const uint32_t ud = uint32_t(d);
    const double sourceIn = loops->loopIn(us), sourceOut = loops->loopOut(us);
    const double destinationIn = loops->loopIn(ud), destinationOut = loops->loopOut(ud);
    if (d == creating) {
        loops->unlockLoop(ud);
        loops->lockLoop(us);
        loops->setFilled(us, false);
    }
    loops->setLoopRegion(ud, sourceIn, sourceOut, true);
    loops->setName(ud, regionName(d).toStdString());
    loops->setColor(ud, color(dst.color));
    if (destinationFilled) {
        loops->setLoopRegion(us, destinationIn, destinationOut, true);
        loops->setName(us, regionName(s).toStdString());
        loops->setColor(us, color(src.color));
    } else if (d == creating) {
        loops->setFilled(us, false);
        loops->setName(us, regionName(s).toStdString());
        loops->setColor(us, color(src.color));
    } else {
        if (src.remove) {
            if (zul::refptr<TwoStateTranslator> t = src.remove->translatorAs<TwoStateTranslator>())
                t->setState(true);
        }
        loops->removeLoopRegion(us);
    }
    m_busy = false;

    // The selection and an engaged stored loop follow the region.
    if (selected == s)
        selectRegion(d);
    else if (selected == d)
        selectRegion(s);
    else
        return;
    if (wasActive)
        recallRegion(selected == s ? d : s);
}

void LoopRegionsControl::stateChanged(Property* property)
{
    if (!m_constructed || !property)
        return;
    zul::refptr<Translator> translator = property->translator();
    if (auto* external = dynamic_cast<ExternalControllerTranslator*>(translator.get())) {
        // Presentation only (editable, labels, flashing): never a press.
        if (external->lastChangeType() > 4)
            return;
    }
    if (!m_deckType || !m_deckType->isDeckType(0))
        return;
    // A trigger acts when it goes on and is set off again: every press is seen once.
    auto trigger = [&](const zul::refptr<Property>& button, const auto& action) {
        if (!button || button.get() != property)
            return false;
        if (flag(button)) {
            action();
            setFlag(button, false);
        }
        return true;
    };
    auto cancelCreation = [this]() {
        if (creationIndex() == -1)
            return;
        endRegionCreation();
        if (zul::refptr<LoopControl> loopControl = m_loopControl.lock())
            loopControl->deleteLoop();
    };
    if (m_deleteLoopIn && property == m_deleteLoopIn.get()) {
        cancelCreation();
        return;
    }
    if (trigger(m_cancel, cancelCreation) || trigger(m_move, [this]() { moveRegion(); }))
        return;
    zul::refptr<LoopData> loops = loopData();
    for (int i = 0; i < RegionCount; ++i) {
        Row& row = m_rows[size_t(i)];
        const uint32_t n = uint32_t(i);
        const bool inData = loops && n < loops->count();
        if (trigger(row.activate, [&]() { pressRegion(i); }) ||
            trigger(row.remove, [&]() { deleteRegion(i); }))
            return;
        if (property == row.name.get()) {
            if (inData && m_trackData)
                loops->setName(n, regionName(i).toStdString());
            return;
        }
        if (property == row.color.get()) {
            if (inData && m_trackData)
                loops->setColor(n, color(row.color));
            return;
        }
        if (property == row.filled.get()) {
            if (!flag(row.filled))
                setRegionName(i, QString());
            return;
        }
        if (property == row.setInPosition.get() || property == row.setOutPosition.get()) {
            if (!inData || !m_trackData || !loops->loopInSet(n) || !loops->loopOutSet(n))
                return;
            zul::refptr<DoubleTranslator> t =
                property == row.setInPosition.get()
                    ? row.setInPosition->translatorAs<DoubleTranslator>()
                    : row.setOutPosition->translatorAs<DoubleTranslator>();
            if (!t || !std::isfinite(t->value()) || t->value() < 0.0)
                return;
            if (property == row.setInPosition.get())
                loops->setLoopIn(n, t->value());
            else
                loops->setLoopOut(n, t->value());
            return;
        }
    }
}
