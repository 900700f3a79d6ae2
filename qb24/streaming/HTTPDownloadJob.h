// HTTPDownloadJob: one deck's request for a streamed track's file, kept by the download manager
// until it is cancelled or its file's transfer ends. Plain record, made on the provider's thread
// and read (never changed) on the transfer threads.
#pragma once

#include <memory>
#include <string>

namespace Streaming {
class Track;
}

struct HTTPDownloadJob
{
    std::string key;                               // a new UUID, 36 characters, no braces
    std::shared_ptr<const Streaming::Track> track; // the track being fetched (may be null)
    std::string path;                              // destination file
    int position = 0;
    int deck = 0;      // the deck that owns the job
    bool play = false; // start playing when loaded
    std::string url;   // source address
};
