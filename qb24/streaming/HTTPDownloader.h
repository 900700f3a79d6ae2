// HTTPDownloader: the transfer of one URL into one file over libcurl, on a thread of its own,
// shared by every download job that wants that file. It reports Connecting at the start,
// Downloading at most every 100 ms while the byte counts change, then one final status (Error
// with libcurl's text, Cancelled once asked to stop, Completed), unless it was abandoned. An
// HTTP error answer (404 ...) and a file that cannot be written are failures, never a completed
// download. A file left incomplete is deleted when the downloader is released. Created and
// started on the provider's thread; requestCancel, abandon and waitForRunEnd from any thread;
// the report callback runs on the transfer thread. The running thread holds the downloader, so
// its release never frees it under a running transfer.
#pragma once

#include "streaming/HTTPDownloadStatus.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class HTTPDownloader : public std::enable_shared_from_this<HTTPDownloader>
{
public:
    // Opens the file at path for binary writing (an existing file is truncated).
    HTTPDownloader(std::string url, std::string path, HTTPDownloadStatusCallback report);
    // Closes the file and deletes it unless the transfer completed. On another thread than the
    // transfer's it waits for that thread.
    ~HTTPDownloader();
    HTTPDownloader(const HTTPDownloader&) = delete;
    HTTPDownloader& operator=(const HTTPDownloader&) = delete;

    // Starts the transfer thread (once).
    void start();
    // The transfer stops at its next progress report whose byte counts changed; it then reports
    // Cancelled.
    void requestCancel();
    // No report goes out any more; the transfer stops at libcurl's next progress call.
    void abandon();
    // Waits until the transfer thread has let go of the downloader (at once when it never
    // started, or on the transfer thread itself); false when timeoutMs passed first (-1: none).
    bool waitForRunEnd(int timeoutMs = -1);

    const std::string& url() const { return m_url; }
    const std::string& path() const { return m_path; }
    HTTPDownloadStatus status() const;
    bool isFinished() const;

    // libcurl's transfer-information callback (transfer thread): 0 goes on, 1 aborts.
    int onProgress(quint64 total, quint64 received);
    // libcurl's write callback (transfer thread): the bytes written (fewer mean failure).
    size_t onWrite(const char* data, size_t size, size_t count);

private:
    struct RunEnd
    {
        std::mutex mutex;
        std::condition_variable condition;
        bool ended = false;
    };

    void run();
    // Calls the report callback with the current fields (nothing once abandoned).
    void reportStatus();

    bool m_success = false;
    quint64 m_totalBytes = 0;
    quint64 m_receivedBytes = 0;
    HTTPDownloadStatus m_status = HTTPDownloadStatus::Inactive;
    const std::string m_url;
    const std::string m_path;
    bool m_cancelRequested = false;
    bool m_abandoned = false;
    bool m_finished = false;
    std::unique_ptr<std::ofstream> m_output;
    quint64 m_writtenBytes = 0;
    HTTPDownloadStatusCallback m_report;
    mutable std::mutex m_mutex;
    std::string m_message;
    std::chrono::system_clock::time_point m_lastReport;
    std::thread m_thread;
    std::shared_ptr<RunEnd> m_runEnd = std::make_shared<RunEnd>();
};
