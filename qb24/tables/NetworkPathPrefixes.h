// The prefixes that mark paths on other units: "net://" as written, and "/net:/", the form such a
// path takes once it has been cleaned of its doubled slash and made absolute. Both exist for
// byte-oriented and for Qt-string code, so that either tests paths against the same texts.
// Read-only; usable from any thread.
#pragma once

#include <QLatin1String>
#include <QString>

#include <string_view>

namespace tables {

constexpr const char kNetworkPathPrefix[] = "net://";
constexpr const char kNormalisedNetworkPathPrefix[] = "/net:/";
constexpr QLatin1String kNetworkPathPrefixText(kNetworkPathPrefix, sizeof kNetworkPathPrefix - 1);
constexpr QLatin1String kNormalisedNetworkPathPrefixText(kNormalisedNetworkPathPrefix,
                                                          sizeof kNormalisedNetworkPathPrefix - 1);

// Whether path starts with one of the two prefixes (compared exactly, character by character
// over the prefix's length); a local path that merely contains a prefix further on is not remote.
bool isNetworkPath(std::string_view path);
bool isNetworkPath(const QString& path);

} // namespace tables
