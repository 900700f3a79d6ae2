// yqParameterTypeString: stepped parameter type whose indices name the entries of a choice list
// ("Repitch|ElastiquePro|Drum/Perc"). Keeps its own copy of the entries. Shared, any thread.
#pragma once

#include "dsp/framework/yqParameterTypeInt.h"

#include <string>
#include <vector>

class yqParameterTypeString : public yqParameterTypeInt
{
public:
    // Splits `list` at every "|"; an empty or null list gives no entries (step count -1).
    explicit yqParameterTypeString(const char* list, const char* unit = nullptr);
    ~yqParameterTypeString() override;

    // The entry at the value's index; empty when the index is outside the list.
    int formatValue(char* buffer, int size, float x) const override;
    // Picks the entry that best matches the text (case-insensitive, blanks ignored, longest match
    // first, the first entry on a tie); no match keeps `current`.
    float parseValue(const char* text, float current) const override;
    const char* const* valueTexts(int& count) const override;

    int entryCount() const { return int(m_entries.size()); }

private:
    std::vector<std::string> m_entries;
    std::vector<const char*> m_texts;
};
