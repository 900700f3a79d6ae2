#include "didiro/padmodels/TrackInfoModel.h"

#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TimeTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

#include <cmath>

namespace {

template <class T>
zul::refptr<T> trackTranslator(StateMap* map, int deckIndex, const char* name)
{
    Property* p =
        map ? map->getProperty("/Didiro/Deck" + std::to_string(deckIndex + 1) + "/Track/" + name)
            : nullptr;
    return p ? p->translatorAs<T>() : zul::refptr<T>();
}

} // namespace

TrackInfoModel::TrackInfoModel(StateMap* map, int deckIndex, QObject* parent)
    : QObject(parent),
      m_songLoaded(trackTranslator<TwoStateTranslator>(map, deckIndex, "SongLoaded")),
      m_songAnalysed(trackTranslator<TwoStateTranslator>(map, deckIndex, "SongAnalyzed")),
      m_song(trackTranslator<StringTranslator>(map, deckIndex, "SongName")),
      m_artist(trackTranslator<StringTranslator>(map, deckIndex, "ArtistName")),
      m_key(trackTranslator<StringTranslator>(map, deckIndex, "OriginalKey")),
      m_tempo(trackTranslator<NormalizedFloatTranslator>(map, deckIndex, "OriginalTempo")),
      m_time(trackTranslator<TimeTranslator>(map, deckIndex, "ElapsedTime"))
{
    for (Translator* t : std::initializer_list<Translator*>{
             m_songLoaded.get(), m_songAnalysed.get(), m_song.get(), m_artist.get(), m_key.get(),
             m_tempo.get(), m_time.get()}) {
        if (t)
            connect(t, &Translator::stateChanged, this, &TrackInfoModel::update);
    }
}

TrackInfoModel::~TrackInfoModel() = default;

#define QB_TRACK_INFO_SETTER(Setter, member, signal)                                               \
    void TrackInfoModel::Setter(const QString& text)                                               \
    {                                                                                              \
        if (text == member)                                                                        \
            return;                                                                                \
        member = text;                                                                             \
        emit signal(text);                                                                         \
    }
QB_TRACK_INFO_SETTER(setSongName, m_songName, songNameChanged)
QB_TRACK_INFO_SETTER(setArtistName, m_artistName, artistNameChanged)
QB_TRACK_INFO_SETTER(setOriginalKey, m_originalKey, originalKeyChanged)
QB_TRACK_INFO_SETTER(setOriginalTempo, m_originalTempo, originalTempoChanged)
QB_TRACK_INFO_SETTER(setElapsedTime, m_elapsedTime, elapsedTimeChanged)
#undef QB_TRACK_INFO_SETTER

void TrackInfoModel::update()
{
    m_loaded = m_songLoaded && m_songLoaded->state();
    m_analysed = m_songAnalysed && m_songAnalysed->state();
    const bool shown = m_loaded && m_analysed;
    setOriginalKey(shown && m_key ? m_key->string() : QString());
    setOriginalTempo(shown && m_tempo ? QString::number(qint64(
                                            std::floor(double(m_tempo->unnormalized()) + 0.5)))
                                      : QString());
    QString time;
    if (shown && m_time) {
        time = m_time->string();
        const int colon = time.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0)
            time = time.left(colon);
    }
    setElapsedTime(time);
    setSongName(shown && m_song ? m_song->string() : QString());
    setArtistName(shown && m_artist ? m_artist->string() : QString());
}
