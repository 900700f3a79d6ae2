// LibraryControlModel: loads a file chosen in the compact user interface's library into the
// selected deck (1 .. number of decks) through the deck's "LoadToDeck". Idle thread.
#pragma once

#include "statemap/base/refptr.h"

#include <QObject>
#include <QString>
#include <QVector>

class StringTranslator;

class LibraryControlModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int deckIndex READ deckIndex WRITE setDeckIndex NOTIFY deckIndexChanged)

public:
    // One "LoadToDeck" translator per deck, deck 1 first (entries may be empty).
    explicit LibraryControlModel(QVector<zul::refptr<StringTranslator>> loadTargets,
                                 QObject* parent = nullptr);
    ~LibraryControlModel() override;

    int deckIndex() const { return m_deckIndex; }
    void setDeckIndex(int deckIndex);

signals:
    void deckIndexChanged(int deckIndex);
    void visibleChanged(bool visible);

public slots:
    // Nothing for a deck index outside 1 .. number of decks.
    void onTrackLoadRequested(QString path);

private:
    QVector<zul::refptr<StringTranslator>> m_loadTargets;
    int m_deckIndex = 1;
};
