#include "tables/NetworkPathPrefixes.h"

namespace tables {

bool isNetworkPath(std::string_view path)
{
    constexpr std::string_view remote(kNetworkPathPrefix);
    constexpr std::string_view normalised(kNormalisedNetworkPathPrefix);
    return path.substr(0, remote.size()) == remote ||
           path.substr(0, normalised.size()) == normalised;
}

bool isNetworkPath(const QString& path)
{
    return path.startsWith(kNetworkPathPrefixText, Qt::CaseSensitive) ||
           path.startsWith(kNormalisedNetworkPathPrefixText, Qt::CaseSensitive);
}

} // namespace tables
