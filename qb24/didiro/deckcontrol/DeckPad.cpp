#include "didiro/deckcontrol/DeckPad.h"

#include "didiro/deckcontrol/DeckPadControl.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/tree/StateMap.h"
#include "tables/DeckPadPathSets.h"

namespace {

constexpr int kRealPadIndexMaximum = 16;

} // namespace

DeckPad::DeckPad(DeckPadControl* control, StateMap* stateMap, int padIndex)
    : RefcountedStateNode(control, "Pad" + std::to_string(padIndex + 1), stateMap),
      m_control(control), m_padIndex(padIndex)
{
    m_realPadIndex = createProperty(
        "RealPadIndex", State::createIntegerWithValue(0, 0, kRealPadIndexMaximum), Force);
    m_action = redirectAt(stateMap, "Action");
    m_shiftAction = redirectAt(stateMap, "ShiftAction");
    m_label = redirectAt(stateMap, "Label");
    m_state = redirectAt(stateMap, "State");
    m_flash = redirectAt(stateMap, "Flash");
    m_color = redirectAt(stateMap, "Color");
    m_icon = redirectAt(stateMap, "Icon");
    m_backgroundActive = redirectAt(stateMap, "BackgroundActive");
    m_rejected = redirectAt(stateMap, "Rejected");
}

DeckPad::~DeckPad()
{
    m_rejected.reset();
    m_backgroundActive.reset();
    m_realPadIndex.reset();
    m_icon.reset();
    m_color.reset();
    m_label.reset();
    m_flash.reset();
    m_state.reset();
    m_shiftAction.reset();
    m_action.reset();
}

zul::refptr<RedirectProperty> DeckPad::redirectAt(StateMap* stateMap, const char* name) const
{
    if (!stateMap)
        return zul::refptr<RedirectProperty>();
    return zul::refptr<RedirectProperty>(stateMap->getRedirectProperty(getPath() + "/" + name));
}

void DeckPad::bind(const tables::ResolvedPadPaths& paths)
{
    const auto point = [](const zul::refptr<RedirectProperty>& redirect, const QString& path) {
        if (redirect)
            redirect->redirect(path.toStdString());
    };
    point(m_action, paths.action);
    point(m_shiftAction, paths.shiftAction);
    point(m_state, paths.state);
    point(m_flash, paths.flash);
    point(m_label, paths.label);
    point(m_color, paths.color);
    point(m_icon, paths.icon);
    point(m_backgroundActive, paths.backgroundActive);
    point(m_rejected, paths.rejected);
    if (m_realPadIndex) {
        if (auto index = m_realPadIndex->translatorAs<IntegerTranslator>())
            index->setUnnormalized(paths.realPadIndex);
    }
}
