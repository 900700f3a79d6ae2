#include "didiro/padmodels/ZidedaZizModel.h"

#include "didiro/padmodels/AnalyzerModel.h"
#include "didiro/padmodels/ButtonModel.h"
#include "didiro/padmodels/DeckModel.h"
#include "didiro/padmodels/LibraryControlModel.h"
#include "didiro/padmodels/PadButtonModel.h"
#include "didiro/padmodels/PadsControlModel.h"
#include "didiro/mixer/MixerControlModel.h"
#include "didiro/padmodels/ToolbarModel.h"
#include "didiro/padmodels/TrackInfoModel.h"
#include "didiro/padmodels/TransportControlsModel.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

#include <QtQml>

namespace {

unsigned numberOfDecks(StateMap* map)
{
    Property* p = map ? map->getProperty("/Configuration/NumberOfDecks") : nullptr;
    auto text = p ? p->translatorAs<StringTranslator>() : zul::refptr<StringTranslator>();
    bool ok = false;
    const unsigned n = text ? text->string().trimmed().toUInt(&ok) : 0u;
    // A unit has at most four decks; anything else is a broken configuration.
    return ok ? std::min(n, 4u) : 0u;
}

} // namespace

ZidedaZizModel::ZidedaZizModel(StateMap* map, QObject* parent) : QObject(parent)
{
    const int decks = int(numberOfDecks(map));
    QVector<zul::refptr<StringTranslator>> loadTargets;
    for (int i = 0; i < decks; ++i) {
        auto* deck = new DeckModel(map, i, this);
        m_decks.append(deck);
        deck->setTransportControls(new TransportControlsModel(map, i));
        deck->setTrackInfo(new TrackInfoModel(map, i));
        Property* load =
            map ? map->getProperty("/Didiro/Deck" + std::to_string(i + 1) + "/LoadToDeck")
                : nullptr;
        loadTargets.append(load ? load->translatorAs<StringTranslator>()
                                : zul::refptr<StringTranslator>());
    }
    m_toolbar = new ToolbarModel(this);
    m_mixer = new MixerControlModel(this);
    m_crossfader = new MixerControlModel(this);
    m_library = new LibraryControlModel(loadTargets, this);
    m_analyzer = new AnalyzerModel(map, this);
    connect(m_toolbar->mixer(), &ButtonModel::stateChanged, m_mixer,
            &MixerControlModel::toggleVisible);
    connect(m_toolbar->crossfader(), &ButtonModel::stateChanged, m_crossfader,
            &MixerControlModel::toggleVisible);
}

ZidedaZizModel::~ZidedaZizModel() = default;

void ZidedaZizModel::registerQmlTypes()
{
    const QString reason = QStringLiteral("Not creatable");
    qmlRegisterUncreatableType<ButtonModel>("ZidedaZiz", 1, 0, "ButtonState", reason);
    qmlRegisterUncreatableType<ZidedaZizModel>("ZidedaZiz", 1, 0, "ZidedaZizModel", reason);
    qmlRegisterUncreatableType<DeckModel>("ZidedaZiz", 1, 0, "DeckModel", reason);
    PadButtonModel::registerQmlType();
    // The other models are reached through properties only.
    qmlRegisterAnonymousType<PadsControlModel>("ZidedaZiz", 1);
    qmlRegisterAnonymousType<ToolbarModel>("ZidedaZiz", 1);
    qmlRegisterAnonymousType<MixerControlModel>("ZidedaZiz", 1);
    qmlRegisterAnonymousType<LibraryControlModel>("ZidedaZiz", 1);
    qmlRegisterAnonymousType<AnalyzerModel>("ZidedaZiz", 1);
    qmlRegisterAnonymousType<TransportControlsModel>("ZidedaZiz", 1);
    qmlRegisterAnonymousType<TrackInfoModel>("ZidedaZiz", 1);
}

void ZidedaZizModel::setAnalyzer(AnalyzerModel* analyzer)
{
    if (analyzer == m_analyzer)
        return;
    m_analyzer = analyzer;
    emit analyzerChanged();
}

QQmlListProperty<DeckModel> ZidedaZizModel::deckList()
{
    return QmlChildList<ZidedaZizModel, DeckModel, &ZidedaZizModel::m_decks>::of(this);
}
