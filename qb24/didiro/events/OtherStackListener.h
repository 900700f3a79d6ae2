// OtherStackListener: the base of the modifiers and controls of one deck that follow the events
// of other decks' stacks (decks playing the same track follow each other's beat-grid updates).
// Which decks are followed and the own deck index come as completion events on the idle thread;
// the audio thread reads them, so they are atomic. The connect operations run on the idle thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class EventManager;
namespace StackEvents {
struct SetDeckIndex;
struct StartListeningToOtherDeck;
struct StopListeningToOtherDeck;
} // namespace StackEvents

class OtherStackListener
{
public:
    // Registers the listener's three completion handlers on its own deck's manager.
    OtherStackListener(EventManager& ownEventManager, int numberOfDecks);
    OtherStackListener(const OtherStackListener&) = delete;
    OtherStackListener& operator=(const OtherStackListener&) = delete;
    virtual ~OtherStackListener();

    // Register and remove the dispatch handlers through which it follows another deck.
    virtual void startListening(EventManager& other);
    virtual void stopListening(EventManager& other);
    // Register and remove completion handlers on another deck's manager.
    virtual void startListeningToCompletions(EventManager& other);
    virtual void stopListeningToCompletions(EventManager& other);

    // The own deck's index, -1 until told.
    int deckIndex() const { return m_deckIndex.load(std::memory_order_relaxed); }
    // Whether the deck's events are followed (its bit is set).
    bool isListeningTo(int deck) const;
    // An event carrying this deck index concerns the listener: its own deck or a followed one.
    bool concerns(int deck) const { return deck == deckIndex() || isListeningTo(deck); }
    int numberOfDecks() const { return m_numberOfDecks; }

protected:
    EventManager& ownEventManager() const { return *m_eventManager; }

private:
    void onSetDeckIndex(StackEvents::SetDeckIndex& event);
    void onStartListeningToOtherDeck(StackEvents::StartListeningToOtherDeck& event);
    void onStopListeningToOtherDeck(StackEvents::StopListeningToOtherDeck& event);
    void setListening(int deck, bool on);

    EventManager* m_eventManager; // not owned
    int m_numberOfDecks;
    std::unique_ptr<std::atomic<uint64_t>[]> m_listenedDecks;
    std::atomic<int> m_deckIndex{-1};
};
