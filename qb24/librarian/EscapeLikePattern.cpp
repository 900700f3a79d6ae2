#include "librarian/EscapeLikePattern.h"

#include "librarian/SqliteDialect.h"

#include <vector>

namespace librarian {
namespace {

// The candidates split into whole UTF-8 characters, in order.
const std::vector<std::string>& escapeCandidates()
{
    static const std::vector<std::string> candidates = [] {
        std::vector<std::string> list;
        const std::string all = sqlitedialect::kLikeEscapeCandidates;
        for (std::size_t i = 0; i < all.size();) {
            std::size_t length = 1;
            const unsigned char lead = static_cast<unsigned char>(all[i]);
            if (lead >= 0xF0)
                length = 4;
            else if (lead >= 0xE0)
                length = 3;
            else if (lead >= 0xC0)
                length = 2;
            list.push_back(all.substr(i, length));
            i += length;
        }
        return list;
    }();
    return candidates;
}

} // namespace

std::string escapeLikePattern(const std::string& text, std::string& escape)
{
    escape.clear();
    if (text.find_first_of("%_") == std::string::npos)
        return text;

    const std::vector<std::string>& candidates = escapeCandidates();
    bool escapeItself = true;
    for (const std::string& candidate : candidates) {
        if (text.find(candidate) == std::string::npos) {
            escape = candidate;
            escapeItself = false;
            break;
        }
    }
    if (escape.empty())
        escape = candidates.back();

    std::string result;
    result.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '%' || text[i] == '_') {
            result += escape;
            result += text[i];
            ++i;
        } else if (escapeItself && text.compare(i, escape.size(), escape) == 0) {
            result += escape;
            result += escape;
            i += escape.size();
        } else {
            result += text[i];
            ++i;
        }
    }
    return result;
}

} // namespace librarian
