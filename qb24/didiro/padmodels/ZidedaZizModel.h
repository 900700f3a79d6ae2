// ZidedaZizModel: the root of the compact user interface's QML models: one DeckModel per deck
// (with its transport buttons and track information), the toolbar whose buttons show the mixer
// and crossfader panels (both a MixerControlModel: whether the panel is shown), the library loader
// and the analysis monitor. Idle thread (the QML engine's).
#pragma once

#include <QObject>
#include "didiro/padmodels/QmlChildList.h"

#include <QQmlListProperty>
#include <QVector>

class AnalyzerModel;
class DeckModel;
class LibraryControlModel;
class MixerControlModel;
class StateMap;
class ToolbarModel;

class ZidedaZizModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQmlListProperty<DeckModel> deckList READ deckList CONSTANT)
    Q_PROPERTY(ToolbarModel* toolbar READ toolbar NOTIFY toolbarChanged)
    Q_PROPERTY(MixerControlModel* mixerControl READ mixerControl NOTIFY mixerControlChanged)
    Q_PROPERTY(
        MixerControlModel* crossfaderControl READ crossfaderControl NOTIFY crossfaderControlChanged)
    Q_PROPERTY(LibraryControlModel* libraryControl READ libraryControl NOTIFY libraryControlChanged)
    Q_PROPERTY(AnalyzerModel* analyzer READ analyzer WRITE setAnalyzer NOTIFY analyzerChanged)

public:
    // One deck model per "/Configuration/NumberOfDecks".
    explicit ZidedaZizModel(StateMap* map, QObject* parent = nullptr);
    ~ZidedaZizModel() override;

    // Registers the models with QML (module "ZidedaZiz" 1.0, none creatable from QML).
    static void registerQmlTypes();

    QQmlListProperty<DeckModel> deckList();
    const QVector<DeckModel*>& decks() const { return m_decks; }
    ToolbarModel* toolbar() const { return m_toolbar; }
    MixerControlModel* mixerControl() const { return m_mixer; }
    MixerControlModel* crossfaderControl() const { return m_crossfader; }
    LibraryControlModel* libraryControl() const { return m_library; }
    AnalyzerModel* analyzer() const { return m_analyzer; }
    void setAnalyzer(AnalyzerModel* analyzer);

signals:
    void toolbarChanged();
    void mixerControlChanged();
    void crossfaderControlChanged();
    void libraryControlChanged();
    void analyzerChanged();

private:
    QVector<DeckModel*> m_decks;
    ToolbarModel* m_toolbar = nullptr;
    MixerControlModel* m_mixer = nullptr;
    MixerControlModel* m_crossfader = nullptr;
    LibraryControlModel* m_library = nullptr;
    AnalyzerModel* m_analyzer = nullptr;

    friend struct QmlChildList<ZidedaZizModel, DeckModel, &ZidedaZizModel::m_decks>;
};
