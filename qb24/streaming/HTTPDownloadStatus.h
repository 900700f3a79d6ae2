// HTTPDownloadStatus: how a track download is going, as downloaders report it and as the
// streaming provider receives it per job; and the status callback's signature. Error, Cancelled
// and Completed are final: a download reports exactly one of them, last. Any thread.
#pragma once

#include <QtGlobal>

#include <functional>
#include <string>

enum class HTTPDownloadStatus : int {
    Inactive = 0,    // downloader created, not started
    Connecting = 1,  // transfer about to start
    Downloading = 2, // progress report
    Error = 3,       // transfer failed; the message is the failure's text
    Cancelled = 4,   // job or transfer cancelled
    Completed = 5,   // whole file received
};

inline bool isFinalDownloadStatus(HTTPDownloadStatus status)
{
    return status == HTTPDownloadStatus::Error || status == HTTPDownloadStatus::Cancelled ||
           status == HTTPDownloadStatus::Completed;
}

// (key, status, total bytes, received bytes, message): the key is the target path when a
// downloader reports to its manager, and a job key when the manager reports to the provider.
using HTTPDownloadStatusCallback =
    std::function<void(const std::string& key, HTTPDownloadStatus status, quint64 totalBytes,
                       quint64 receivedBytes, const std::string& message)>;
