// Pair<A, B>: two values by value, ordered by the first and then by the second.
#pragma once

namespace NX {

template <class A, class B>
struct Pair
{
    A first;
    B second;

    Pair() = default;
    Pair(const A& a, const B& b) : first(a), second(b) {}

    bool operator==(const Pair& other) const
    {
        return first == other.first && second == other.second;
    }
    bool operator<(const Pair& other) const
    {
        if (first == other.first)
            return second < other.second;
        return first < other.first;
    }
};

} // namespace NX
