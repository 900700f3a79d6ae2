// The per-deck names: the text followed by the deck number (index + 1) as an unsigned value.
#include "didiro/DidiroConstants.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

TEST(IndexedName, TheTextFollowedByTheNumberOfTheIndex)
{
    const std::tuple<const char*, int, const char*> cases[] = {
        {"Deck", 0, "Deck1"},  {"Deck", 3, "Deck4"},
        {"", 0, "1"},          {"Channel", 11, "Channel12"},
        {"Deck", -1, "Deck0"}, {"Deck", -2, "Deck4294967295"}, // counted unsigned
    };
    for (const auto& c : cases)
        EXPECT_EQ(DidiroConstants::makeIndexedName(std::get<0>(c), std::get<1>(c)), std::get<2>(c))
            << std::get<0>(c) << " " << std::get<1>(c);
}
