#include "didiro/deckcontrol/DeckPadControl.h"

#include "didiro/deckcontrol/ConstructionHold.h"
#include "didiro/deckcontrol/DeckPad.h"
#include "didiro/deck/DeckProperties.h"
#include "statemap/translators/ActionHoldTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/StateMap.h"
#include "tables/DeckPadPathSets.h"

namespace {

using deckprops::isOn;
using deckprops::setOn;

bool isSlicerView(const QString& name)
{
    return name == QLatin1String("SLICER") || name == QLatin1String("FIXED");
}

} // namespace

DeckPadControl::DeckPadControl(StateNode* deckNode, zul::refptr<Property> deckType,
                               StateMap* stateMap, int deckIndex, const std::string& name)
    : RefcountedStateNode(deckNode, name, stateMap), m_deckIndex(deckIndex)
{
    const ConstructionHold hold(*this);
    for (int i = 0; i < tables::kMaxPadCount; ++i) {
        zul::refptr<DeckPad> pad(new DeckPad(this, stateMap, i));
        addChild(pad.get());
        m_pads.push_back(pad);
    }
    // Observed, initial value always applied, not persistent.
    m_view = createProperty("View", State::makeStringList(QStringList()), Observe | Force);
    if (!stateMap)
        return;
    const std::string deck = std::to_string(deckIndex + 1);
    m_bpmEdit = zul::refptr<Property>(stateMap->getProperty("/GUI/TrackDeckEditBPM" + deck));
    m_bpmEdit->addObserver(this);
    m_deckTypeProperty = deckType;
    if (m_deckTypeProperty)
        m_deckTypeProperty->addObserver(this);
    m_padLock = zul::refptr<Property>(
        stateMap->getProperty("/Client/Preferences/Profile/Application/PadLock"));
    m_padLock->addObserver(this);
    m_slicerActive = deckTrackProperty("/Track/Slicer/Active");
    m_slicerFixed = deckTrackProperty("/Track/Slicer/Fixed");
    m_slicerFixed->addObserver(this);
    m_regionCancel = deckTrackProperty("/Track/LoopRegionCancel");
    m_loopInState = deckTrackProperty("/Track/LoopInState");
    m_deleteLoopIn = deckTrackProperty("/Track/DeleteLoopIn");
}

DeckPadControl::~DeckPadControl()
{
    // Stop hearing changes before the references go.
    for (const zul::refptr<Property>& p :
         {m_bpmEdit, m_deckTypeProperty, m_padLock, m_slicerFixed, m_view}) {
        if (p)
            p->removeObserver(this);
    }
    m_deleteLoopIn.reset();
    m_loopInState.reset();
    m_regionCancel.reset();
    m_slicerFixed.reset();
    m_slicerActive.reset();
    m_padLock.reset();
    m_bpmEdit.reset();
    m_deckTypeProperty.reset();
    m_view.reset();
    m_pads.clear();
}

zul::refptr<Property> DeckPadControl::deckTrackProperty(const char* suffix) const
{
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return zul::refptr<Property>();
    return zul::refptr<Property>(
        map->getProperty("/Didiro/Deck" + std::to_string(m_deckIndex + 1) + suffix));
}

void DeckPadControl::stateChanged(Property* property)
{
    if (!property)
        return;
    if (m_deckTypeProperty && property == m_deckTypeProperty.get())
        onDeckTypeChanged();
    else if (m_view && property == m_view.get())
        onViewChanged();
    else if (m_bpmEdit && property == m_bpmEdit.get())
        onBpmEditChanged();
    else if (m_padLock && property == m_padLock.get())
        onPadLockChanged();
    else if (m_slicerFixed && property == m_slicerFixed.get())
        onSlicerFixedChanged();
}

QString DeckPadControl::viewName(int deckType, int viewIndex) const
{
    const QStringList names = tables::deckPadModeNames(deckType);
    if (viewIndex < 0 || viewIndex >= names.size())
        return QString();
    return names.at(viewIndex);
}

void DeckPadControl::onDeckTypeChanged()
{
    auto type = m_deckTypeProperty->translatorAs<StringListTranslator>();
    if (!type)
        return;
    const int t = type->index();
    if (m_deckType.exchange(t) == t)
        return;
    m_viewIndex.store(-1);
    if (!m_view)
        return;
    if (auto view = m_view->translatorAs<StringListTranslator>()) {
        // The list with its first entry selected; the change of "View" applies that view.
        view->setEntries(tables::deckPadModeNames(t));
    }
}

void DeckPadControl::onViewChanged()
{
    auto view = m_view->translatorAs<StringListTranslator>();
    if (!view)
        return;
    const int j = view->index();
    const int k = m_viewIndex.load();
    if (j == k)
        return;
    const int type = m_deckType.load();
    const QString oldName = viewName(type, k);
    const QString newName = viewName(type, j);

    if (isSlicerView(newName) && m_slicerFixed && m_slicerFixed->translatorAs<TwoStateTranslator>())
        setOn(m_slicerFixed, newName == QLatin1String("FIXED"));

    if (isSlicerView(oldName)) {
        if (isSlicerActive() && !isSlicerView(newName))
            setSlicerActive(false);
    } else if (isSlicerView(newName)) {
        // The slicer is entered from another view: cancel what that view had pending.
        if (oldName == QLatin1String("LOOPS")) {
            setOn(m_regionCancel, true);
        } else if (oldName == QLatin1String("MANUAL")) {
            if (isOn(m_loopInState))
                setOn(m_deleteLoopIn, true);
        } else if (oldName == QLatin1String("ROLL")) {
            zul::refptr<StateMap> map = stateMap();
            for (int k8 = 1; map && k8 <= 8; ++k8) {
                zul::refptr<Property> roll(
                    map->getProperty("/Didiro/Deck" + std::to_string(m_deckIndex + 1) +
                                     "/Track/Loop/QuickLoop" + std::to_string(k8)));
                auto hold = roll->translatorAs<ActionHoldTranslator>();
                if (hold && hold->state())
                    hold->setState(false);
            }
        }
        if (!isSlicerActive())
            setSlicerActive(true);
    }

    m_viewIndex.store(j);
    applyView();
}

void DeckPadControl::applyView()
{
    const tables::PadPathSet* set = tables::deckPadPathSet(m_deckType.load(), m_viewIndex.load());
    for (const zul::refptr<DeckPad>& pad : m_pads)
        pad->bind(tables::resolvePadPaths(set, pad->padIndex(), m_deckIndex + 1));
}

void DeckPadControl::selectFirstView()
{
    if (!m_view)
        return;
    if (auto view = m_view->translatorAs<StringListTranslator>())
        view->setIndex(0);
}

void DeckPadControl::onBpmEditChanged()
{
    auto edit = m_bpmEdit->translatorAs<TwoStateTranslator>();
    if (!edit || !m_view)
        return;
    auto view = m_view->translatorAs<StringListTranslator>();
    if (!view)
        return;
    if (edit->state()) {
        view->setIndex(0);
        if (view->editable())
            view->setEditable(false);
    } else if (!view->editable()) {
        view->setEditable(true);
    }
}

void DeckPadControl::onPadLockChanged()
{
    const bool s = isOn(m_padLock);
    if (m_padLockState.exchange(s) == s)
        return;
    selectFirstView();
}

void DeckPadControl::onSlicerFixedChanged()
{
    if (!isOn(m_slicerFixed) || !m_view)
        return;
    auto view = m_view->translatorAs<StringListTranslator>();
    if (view && view->toString() != QLatin1String("FIXED"))
        view->setString(QStringLiteral("FIXED"));
}

bool DeckPadControl::isSlicerActive() const
{
    return isOn(m_slicerActive);
}

void DeckPadControl::setSlicerActive(bool active)
{
    setOn(m_slicerActive, active);
}
