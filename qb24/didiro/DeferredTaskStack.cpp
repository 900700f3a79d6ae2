#include "didiro/DeferredTaskStack.h"

#include "tables/LoggingCategories.h"

#include <exception>

DeferredTaskStack::~DeferredTaskStack()
{
    Node* node = m_head.exchange(nullptr, std::memory_order_acquire);
    while (node) {
        Node* next = node->next;
        delete node;
        node = next;
    }
}

void DeferredTaskStack::push(Task task)
{
    Node* node = new Node;
    node->task = std::move(task);
    node->next = m_head.load(std::memory_order_relaxed);
    while (!m_head.compare_exchange_weak(node->next, node, std::memory_order_release,
                                         std::memory_order_relaxed)) {
    }
}

int DeferredTaskStack::run()
{
    Node* node = m_head.exchange(nullptr, std::memory_order_acquire);
    if (!node)
        return 0;
    // The stack holds the newest call first: reverse it into the order of pushing.
    Node* ordered = nullptr;
    while (node) {
        Node* next = node->next;
        node->next = ordered;
        ordered = node;
        node = next;
    }
    int count = 0;
    while (ordered) {
        Node* next = ordered->next;
        try {
            if (!ordered->task)
                throw std::bad_function_call();
            ordered->task();
        } catch (const std::exception& error) {
            qCWarning(lcBrellixDidiro) << "A deferred call failed:" << error.what();
        } catch (...) {
            qCWarning(lcBrellixDidiro) << "A deferred call failed with an unknown exception";
        }
        delete ordered;
        ordered = next;
        ++count;
    }
    return count;
}
