#include "dsp/framework/yqParameterTypeString.h"

#include "dsp/framework/ParameterText.h"

#include <cctype>
#include <cstring>

namespace {

std::vector<std::string> splitEntries(const char* list)
{
    std::vector<std::string> out;
    if (!list || !*list)
        return out;
    const char* start = list;
    for (const char* p = list;; ++p) {
        if (*p == '|' || *p == '\0') {
            out.emplace_back(start, size_t(p - start));
            if (*p == '\0')
                break;
            start = p + 1;
        }
    }
    return out;
}

bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// 2 x (input characters consumed, skipped blanks included) + 1 when the whole entry matched.
int matchScore(const char* input, const char* entry)
{
    int consumed = 0;
    const char* in = input;
    const char* e = entry;
    for (;;) {
        while (*e && isBlank(*e))
            ++e;
        if (!*e)
            return 2 * consumed + 1;
        while (*in && isBlank(*in)) {
            ++in;
            ++consumed;
        }
        if (!*in)
            return 2 * consumed;
        if (std::tolower(static_cast<unsigned char>(*in)) !=
            std::tolower(static_cast<unsigned char>(*e)))
            return 2 * consumed;
        ++in;
        ++e;
        ++consumed;
    }
}

} // namespace

yqParameterTypeString::yqParameterTypeString(const char* list, const char* unit)
    : yqParameterTypeInt(0, int32_t(splitEntries(list).size()) - 1, "%d", unit),
      m_entries(splitEntries(list))
{
    m_coarseStep = 1;
    m_texts.reserve(m_entries.size());
    for (const std::string& entry : m_entries)
        m_texts.push_back(entry.c_str());
}

yqParameterTypeString::~yqParameterTypeString() = default;

int yqParameterTypeString::formatValue(char* buffer, int size, float x) const
{
    const int index = normalizedToIndex(x);
    if (index < 0 || index >= int(m_texts.size()))
        return yqText::copy(buffer, size, "");
    return yqText::copy(buffer, size, m_texts[size_t(index)]);
}

float yqParameterTypeString::parseValue(const char* text, float current) const
{
    if (!text)
        return current;
    while (*text && isBlank(*text))
        ++text;
    int best = -1;
    int bestScore = 0;
    for (size_t i = 0; i < m_texts.size(); ++i) {
        const int score = matchScore(text, m_texts[i]);
        if (score > bestScore) {
            bestScore = score;
            best = int(i);
        }
    }
    if (best < 0)
        return current;
    return indexToNormalized(best);
}

const char* const* yqParameterTypeString::valueTexts(int& count) const
{
    count = int(m_texts.size());
    return m_texts.empty() ? nullptr : m_texts.data();
}
