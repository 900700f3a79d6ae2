#include "app/BrellixViews.h"

#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/RedirectProperty.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

BrellixViews::BrellixViews(StateNode* parent, StateMap* stateMap)
    : StateNode(parent, "Views", stateMap, StateNode::AddToParent)
{
    m_collapsed = zul::refptr<BrellixView>(new BrellixView(this, "Collapsed", stateMap));
    m_collapsed->createProperties(false);
    m_default = zul::refptr<BrellixView>(new BrellixView(this, "Default", stateMap));
    m_default->createProperties(true);
    const QStringList names{QString::fromStdString(m_default->getName()),
                            QString::fromStdString(m_collapsed->getName())};
    m_view =
        createProperty("View", State::makeStringList(0, 0, names, false), Observe | Persistent);
    if (stateMap) {
        m_loopRegionDragMode =
            zul::refptr<Property>(stateMap->getProperty("/GUI/LoopRegionDragMode"));
        m_loopRegionDragMode->addObserver(this);
        m_showMixer =
            zul::refptr<RedirectProperty>(stateMap->getRedirectProperty("/GUI/Views/ShowMixer"));
        m_showPads =
            zul::refptr<RedirectProperty>(stateMap->getRedirectProperty("/GUI/Views/ShowPads"));
        m_showFx =
            zul::refptr<RedirectProperty>(stateMap->getRedirectProperty("/GUI/Views/ShowFx"));
    }
    auto list =
        m_view ? m_view->translatorAs<StringListTranslator>() : zul::refptr<StringListTranslator>();
    const int index = list ? list->index() : -1;
    if (index == 0)
        m_default->activate();
    else if (index == 1)
        m_collapsed->activate();
}

BrellixViews::~BrellixViews()
{
    if (m_loopRegionDragMode)
        m_loopRegionDragMode->removeObserver(this);
}

void BrellixViews::stateChanged(Property* property)
{
    if (!m_loopRegionDragMode || property != m_loopRegionDragMode.get() || !m_showPads)
        return;
    auto drag = m_loopRegionDragMode->translatorAs<TwoStateTranslator>();
    auto pads = m_showPads->translatorAs<TwoStateTranslator>();
    if (!drag || !pads)
        return;
    if (drag->state()) {
        if (!pads->state()) {
            m_padsShownForDrag = true;
            pads->setState(true);
        }
    } else if (pads->state() && m_padsShownForDrag) {
        m_padsShownForDrag = false;
        pads->setState(false);
    }
}
