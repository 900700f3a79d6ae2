#include "didiro/deckparts/QuickCueControl.h"

#include "didiro/trackdata/CueData.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <string>

namespace {

std::string numbered(const char* prefix, int cue, const char* suffix = "")
{
    return prefix + std::to_string(cue + 1) + suffix;
}

void setEditable(const zul::refptr<Property>& p, bool editable)
{
    if (!p)
        return;
    zul::refptr<Translator> t = p->translator();
    if (auto* ext = dynamic_cast<ExternalControllerTranslator*>(t.get())) {
        if (ext->editable() != editable)
            ext->setEditable(editable);
    }
}

void setText(const zul::refptr<Property>& p, const QString& text)
{
    if (!p)
        return;
    if (zul::refptr<StringTranslator> t = p->translatorAs<StringTranslator>())
        t->setString(text);
}

} // namespace

QuickCueControl::QuickCueControl(StateNode* parent, StateMap* map, int deckIndex)
    : QObject(nullptr), RefcountedStateNode(parent, std::string(), map), m_deckIndex(deckIndex)
{
    incrementRefCount();
    const int observe = Observe, force = Force;
    for (int i = 0; i < CueCount; ++i) {
        Cue& cue = m_cues[size_t(i)];
        cue.trigger = createProperty(numbered("QuickCue", i),
                                     State::createHoldButton("Idle", "Trigger"), observe | force);
        cue.remove = createProperty(numbered("DeleteQuickCue", i),
                                    State::makeActionTrigger("Idle", "Delete"), observe | force);
        cue.exists =
            createProperty(numbered("QuickCue", i, "Exists"),
                           State::makeTwoState(false, false, "Empty", "Exists", false), force);
        cue.name = createProperty(numbered("QuickCue", i, "Name"), State::makeString(""), force);
        cue.icon =
            createProperty(numbered("QuickCue", i, "Icon"), State::makeString("quickcue"), force);
    }
    decrementRefCount();
}

QuickCueControl::~QuickCueControl()
{
    disconnectCueData(m_trackData);
}

void QuickCueControl::setQuickCuesEditable(bool editable)
{
    for (const Cue& cue : m_cues) {
        setEditable(cue.trigger, editable);
        setEditable(cue.remove, editable);
    }
}

void QuickCueControl::disconnectCueData(const zul::refptr<ITrackData>& trackData)
{
    if (!trackData)
        return;
    zul::refptr<CueData> cues = trackData->cueData();
    if (!cues)
        return;
    QObject::disconnect(cues.get(), SIGNAL(changed()), this, SLOT(onCueDataChanged()));
    QObject::disconnect(cues.get(), SIGNAL(nameChanged()), this, SLOT(onCueDataNameChanged()));
    QObject::disconnect(cues.get(), SIGNAL(colorChanged()), this, SLOT(onCueDataColorChanged()));
    QObject::disconnect(cues.get(), SIGNAL(changedRemotely()), this, SLOT(onCueDataChanged()));
    QObject::disconnect(cues.get(), SIGNAL(changedRemotely()), this, SLOT(onCueDataNameChanged()));
    QObject::disconnect(cues.get(), SIGNAL(changedRemotely()), this, SLOT(onCueDataColorChanged()));
}

void QuickCueControl::setTrackData(const zul::refptr<ITrackData>& trackData)
{
    disconnectCueData(m_trackData);
    m_trackData = trackData;
    m_hasTrack.store(bool(trackData));
    if (!trackData)
        return;
    if (zul::refptr<CueData> cues = trackData->cueData()) {
        connect(cues.get(), SIGNAL(changed()), this, SLOT(onCueDataChanged()));
        connect(cues.get(), SIGNAL(nameChanged()), this, SLOT(onCueDataNameChanged()));
        connect(cues.get(), SIGNAL(colorChanged()), this, SLOT(onCueDataColorChanged()));
        connect(cues.get(), SIGNAL(changedRemotely()), this, SLOT(onCueDataChanged()));
        connect(cues.get(), SIGNAL(changedRemotely()), this, SLOT(onCueDataNameChanged()));
        connect(cues.get(), SIGNAL(changedRemotely()), this, SLOT(onCueDataColorChanged()));
    }
}

bool QuickCueControl::isTrackDeck() const
{
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return false;
    const std::string path = "/Didiro/Mixer/Channel" + std::to_string(m_deckIndex + 1) + "/DSPType";
    zul::refptr<Property> type = map->findProperty(path);
    zul::refptr<StringListTranslator> list =
        type ? type->translatorAs<StringListTranslator>() : zul::refptr<StringListTranslator>();
    return list && list->index() == 0;
}

void QuickCueControl::resetForUnload()
{
    setQuickCuesEditable(false);
    m_hasTrack.store(false);
    disconnectCueData(m_trackData);
    m_trackData = nullptr;
    const bool trackDeck = isTrackDeck();
    for (const Cue& cue : m_cues) {
        if (cue.exists) {
            if (zul::refptr<TwoStateTranslator> t = cue.exists->translatorAs<TwoStateTranslator>())
                t->setState(false);
        }
        if (!trackDeck) {
            setText(cue.name, QString());
            setText(cue.icon, QStringLiteral("quickcue"));
        }
    }
}

void QuickCueControl::stateChanged(Property* p)
{
    Q_UNUSED(p);
}

void QuickCueControl::onCueDataChanged()
{
    ++m_cueDataNotices;
}

void QuickCueControl::onCueDataNameChanged()
{
    ++m_cueDataNotices;
}

void QuickCueControl::onCueDataColorChanged()
{
    ++m_cueDataNotices;
}
