// StreamingImageDownloader: fetches the images of the streaming catalogue (covers, avatars) into
// files, each image by one thread at a time: a process-wide table gives every image key a mutex
// of its own, held while the file is checked for and written, so two requests for one image
// fetch it once while different images download side by side. Any thread; download blocks its
// caller until the image is there or has failed.
#pragma once

#include <memory>
#include <mutex>
#include <string>

class StreamingImageDownloader
{
public:
    // The image's own mutex, made on first request; the table's lock is released before the
    // caller locks it, so the two are never held the other way round.
    static std::shared_ptr<std::mutex> imageMutex(const std::string& key);
    // Images the table holds a mutex for.
    static size_t imageMutexCount();

    // Makes sure the image `key` is at `path`: when no file is there yet it is fetched from url
    // (into a part file, renamed when complete). False with a text in error when it failed; a
    // failed fetch leaves no file.
    static bool download(const std::string& url, const std::string& key, const std::string& path,
                         std::string* error = nullptr);
};
