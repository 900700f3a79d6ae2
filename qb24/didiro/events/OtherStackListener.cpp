#include "didiro/events/OtherStackListener.h"

#include "didiro/events/EventManager.h"
#include "didiro/events/StackEvents.h"

namespace {

int wordCount(int decks)
{
    return decks > 0 ? (decks + 63) / 64 : 1;
}

} // namespace

OtherStackListener::OtherStackListener(EventManager& ownEventManager, int numberOfDecks)
    : m_eventManager(&ownEventManager), m_numberOfDecks(numberOfDecks > 0 ? numberOfDecks : 0),
      m_listenedDecks(new std::atomic<uint64_t>[static_cast<size_t>(wordCount(numberOfDecks))])
{
    for (int i = 0; i < wordCount(numberOfDecks); ++i)
        m_listenedDecks[static_cast<size_t>(i)].store(0);
    m_eventManager->addCompletionHandler(this, &OtherStackListener::onStartListeningToOtherDeck);
    m_eventManager->addCompletionHandler(this, &OtherStackListener::onStopListeningToOtherDeck);
    m_eventManager->addCompletionHandler(this, &OtherStackListener::onSetDeckIndex);
}

OtherStackListener::~OtherStackListener()
{
    m_eventManager->removeCompletionHandler(this, &OtherStackListener::onStartListeningToOtherDeck);
    m_eventManager->removeCompletionHandler(this, &OtherStackListener::onStopListeningToOtherDeck);
    m_eventManager->removeCompletionHandler(this, &OtherStackListener::onSetDeckIndex);
}

void OtherStackListener::startListening(EventManager&) {}
void OtherStackListener::stopListening(EventManager&) {}
void OtherStackListener::startListeningToCompletions(EventManager&) {}
void OtherStackListener::stopListeningToCompletions(EventManager&) {}

bool OtherStackListener::isListeningTo(int deck) const
{
    if (deck < 0 || deck >= m_numberOfDecks)
        return false;
    const uint64_t bit = uint64_t(1) << (deck % 64);
    return (m_listenedDecks[static_cast<size_t>(deck / 64)].load(std::memory_order_relaxed) &
            bit) != 0;
}

void OtherStackListener::setListening(int deck, bool on)
{
    // Indexes outside the deck count name no deck: ignored.
    if (deck < 0 || deck >= m_numberOfDecks)
        return;
    const uint64_t bit = uint64_t(1) << (deck % 64);
    std::atomic<uint64_t>& word = m_listenedDecks[static_cast<size_t>(deck / 64)];
    if (on)
        word.fetch_or(bit);
    else
        word.fetch_and(~bit);
}

void OtherStackListener::onSetDeckIndex(StackEvents::SetDeckIndex& event)
{
    m_deckIndex.store(event.deckIndex);
}

void OtherStackListener::onStartListeningToOtherDeck(StackEvents::StartListeningToOtherDeck& event)
{
    setListening(event.deckIndex, true);
}

void OtherStackListener::onStopListeningToOtherDeck(StackEvents::StopListeningToOtherDeck& event)
{
    setListening(event.deckIndex, false);
}
