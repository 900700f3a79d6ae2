// TrackInfoModel: the track information of one deck of the compact user interface (song, artist,
// original key and tempo, elapsed time), shown once the deck's track is loaded and analysed.
// Idle thread.
#pragma once

#include "statemap/base/refptr.h"

#include <QObject>
#include <QString>

class NormalizedFloatTranslator;
class StateMap;
class StringTranslator;
class TimeTranslator;
class TwoStateTranslator;

class TrackInfoModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString songName READ songName WRITE setSongName NOTIFY songNameChanged)
    Q_PROPERTY(QString artistName READ artistName WRITE setArtistName NOTIFY artistNameChanged)
    Q_PROPERTY(QString originalKey READ originalKey WRITE setOriginalKey NOTIFY originalKeyChanged)
    Q_PROPERTY(
        QString originalTempo READ originalTempo WRITE setOriginalTempo NOTIFY originalTempoChanged)
    Q_PROPERTY(QString elapsedTime READ elapsedTime WRITE setElapsedTime NOTIFY elapsedTimeChanged)

public:
    TrackInfoModel(StateMap* map, int deckIndex, QObject* parent = nullptr);
    ~TrackInfoModel() override;

    QString songName() const { return m_songName; }
    QString artistName() const { return m_artistName; }
    QString originalKey() const { return m_originalKey; }
    QString originalTempo() const { return m_originalTempo; }
    QString elapsedTime() const { return m_elapsedTime; }
    void setSongName(const QString& text);
    void setArtistName(const QString& text);
    void setOriginalKey(const QString& text);
    void setOriginalTempo(const QString& text);
    void setElapsedTime(const QString& text);

    // Re-reads every text from the deck's properties.
    void update();

signals:
    void songNameChanged(QString songName);
    void artistNameChanged(QString artistName);
    void originalKeyChanged(QString originalKey);
    void originalTempoChanged(QString originalTempo);
    void elapsedTimeChanged(QString elapsedTime);

private:
    bool m_loaded = false;
    bool m_analysed = false;
    QString m_songName, m_artistName, m_originalKey, m_originalTempo, m_elapsedTime;
    zul::refptr<TwoStateTranslator> m_songLoaded, m_songAnalysed;
    zul::refptr<StringTranslator> m_song, m_artist, m_key;
    zul::refptr<NormalizedFloatTranslator> m_tempo;
    zul::refptr<TimeTranslator> m_time;
};
