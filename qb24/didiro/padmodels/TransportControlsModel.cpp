#include "didiro/padmodels/TransportControlsModel.h"

#include "didiro/padmodels/TranslatorHoldButtonModel.h"
#include "didiro/padmodels/TranslatorToggleButtonModel.h"
#include "statemap/translators/ActionHoldTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

namespace {

template <class T>
zul::refptr<TwoStateTranslator> flagAt(StateMap* map, int deckNumber, const char* name)
{
    Property* p =
        map ? map->getProperty("/Didiro/Deck" + std::to_string(deckNumber) + "/" + name) : nullptr;
    if (!p)
        return {};
    return zul::refptr<TwoStateTranslator>(p->translatorAs<T>().get());
}

} // namespace

TransportControlsModel::TransportControlsModel(StateMap* map, int deckIndex, QObject* parent)
    : QObject(parent)
{
    const int deck = deckIndex + 1;
    m_play =
        new TranslatorToggleButtonModel(flagAt<TwoStateTranslator>(map, deck, "Play"),
                                        flagAt<TwoStateTranslator>(map, deck, "PlayState"), this);
    const zul::refptr<TwoStateTranslator> cue =
        flagAt<ActionHoldTranslator>(map, deck, "Track/CueAction");
    m_cue = new TranslatorHoldButtonModel(
        {{int(Qt::ShiftModifier), flagAt<ActionHoldTranslator>(map, deck, "Track/SetCuePoint")}},
        cue, cue, this);
}

TransportControlsModel::~TransportControlsModel() = default;

QObject* TransportControlsModel::playButton() const
{
    return m_play;
}

QObject* TransportControlsModel::cueButton() const
{
    return m_cue;
}
