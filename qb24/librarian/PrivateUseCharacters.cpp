#include "librarian/PrivateUseCharacters.h"

#include <boost/bimap.hpp>
#include <boost/bimap/set_of.hpp>

namespace librarian {

namespace {

using CharacterMap =
    boost::bimap<boost::bimaps::set_of<unsigned char>, boost::bimaps::set_of<unsigned char>>;

constexpr unsigned char kLead = 0xEF;
constexpr unsigned char kSecond = 0x80;
constexpr unsigned char kTrailingBlank = 0xA8;
constexpr unsigned char kTrailingFullStop = 0xA9;

// (plain character, third byte of its replacement), 39 pairs.
const CharacterMap& characterMap()
{
    static const CharacterMap map = [] {
        CharacterMap pairs;
        for (unsigned char c = 0x01; c <= 0x1F; ++c)
            pairs.insert(CharacterMap::value_type(c, static_cast<unsigned char>(c + 0x80)));
        const unsigned char others[][2] = {{0x22, 0xA0}, {0x2A, 0xA1}, {0x3A, 0xA2}, {0x3C, 0xA3},
                                           {0x3E, 0xA4}, {0x3F, 0xA5}, {0x5C, 0xA6}, {0x7C, 0xA7}};
        for (const auto& pair : others)
            pairs.insert(CharacterMap::value_type(pair[0], pair[1]));
        return pairs;
    }();
    return map;
}

void appendReplacement(std::string& out, unsigned char code)
{
    out.push_back(static_cast<char>(kLead));
    out.push_back(static_cast<char>(kSecond));
    out.push_back(static_cast<char>(code));
}

std::string encodeElement(const std::string& element)
{
    const CharacterMap& map = characterMap();
    std::string out;
    out.reserve(element.size() + 8);
    for (char c : element) {
        const auto found = map.left.find(static_cast<unsigned char>(c));
        if (found != map.left.end())
            appendReplacement(out, found->second);
        else
            out.push_back(c);
    }
    if (!out.empty() && out.back() == ' ') {
        out.pop_back();
        appendReplacement(out, kTrailingBlank);
    } else if (!out.empty() && out.back() == '.') {
        out.pop_back();
        appendReplacement(out, kTrailingFullStop);
    }
    return out;
}

} // namespace

std::string normalizePrivateUseCharacters(const std::string& text)
{
    const CharacterMap& map = characterMap();
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == kLead && i + 2 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == kSecond) {
            const unsigned char code = static_cast<unsigned char>(text[i + 2]);
            const auto found = map.right.find(code);
            if (found != map.right.end()) {
                out.push_back(static_cast<char>(found->second));
                i += 3;
                continue;
            }
            if (code == kTrailingBlank || code == kTrailingFullStop) {
                out.push_back(code == kTrailingBlank ? ' ' : '.');
                i += 3;
                continue;
            }
        }
        out.push_back(static_cast<char>(c));
        ++i;
    }
    return out;
}

QString normalizePrivateUseCharacters(const QString& text)
{
    return QString::fromStdString(normalizePrivateUseCharacters(text.toStdString()));
}

std::string encodePrivateUseCharacters(const std::string& path)
{
    if (path.empty())
        return path;
    const bool trailingSlash = path.back() == '/';
    std::string out;
    out.reserve(path.size() + 16);
    bool seenNonEmpty = false;
    std::size_t start = 0;
    const std::size_t end = trailingSlash ? path.size() - 1 : path.size();
    for (;;) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos || slash > end)
            slash = end;
        const std::string element = path.substr(start, slash - start);
        if (start != 0)
            out.push_back('/');
        const bool prefix = !seenNonEmpty && !element.empty() && element.back() == ':';
        if (element.empty() || element == "." || element == ".." || prefix)
            out += element;
        else
            out += encodeElement(element);
        if (!element.empty())
            seenNonEmpty = true;
        if (slash >= end)
            break;
        start = slash + 1;
    }
    if (trailingSlash)
        out.push_back('/');
    return out;
}

} // namespace librarian
