#include "didiro/padmodels/LibraryControlModel.h"

#include "statemap/translators/StringTranslator.h"

LibraryControlModel::LibraryControlModel(QVector<zul::refptr<StringTranslator>> loadTargets,
                                         QObject* parent)
    : QObject(parent), m_loadTargets(std::move(loadTargets))
{}

LibraryControlModel::~LibraryControlModel() = default;

void LibraryControlModel::setDeckIndex(int deckIndex)
{
    if (deckIndex == m_deckIndex)
        return;
    m_deckIndex = deckIndex;
    emit deckIndexChanged(deckIndex);
}

void LibraryControlModel::onTrackLoadRequested(QString path)
{
    if (m_deckIndex < 1 || m_deckIndex > m_loadTargets.size())
        return;
    if (StringTranslator* target = m_loadTargets.at(m_deckIndex - 1).get())
        target->setString(path);
}
