// HTTPDownloadManager: the streaming provider's register of track downloads. Each deck's request
// is a job (HTTPDownloadJob); all jobs that target the same file share one downloader
// (HTTPDownloader), which transfers the file on its own thread. The manager relays every report
// of a downloader to each job waiting for that file, under the job's key, through the provider's
// status callback, and forgets a file's jobs and downloader once a final status has been
// delivered; it also cancels the jobs of one deck and aborts every transfer.
// startDownload, cancelDownloads, abortAll and the queries run on the provider's thread (the idle
// thread); onDownloaderStatus runs on the downloaders' threads. The status callback is never
// called with a lock of the manager held, so it may start or cancel downloads itself. Lock
// order: the job lock before the downloader lock.
#pragma once

#include "streaming/HTTPDownloadJob.h"
#include "streaming/HTTPDownloadStatus.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class HTTPDownloader;

class HTTPDownloadManager
{
public:
    // statusCallback receives (job key, status, total, received, message); name is the
    // provider's name.
    HTTPDownloadManager(HTTPDownloadStatusCallback statusCallback, std::string name);
    // Stops every transfer still running, without further reports, and waits for their threads
    // to let go of the manager.
    ~HTTPDownloadManager();
    HTTPDownloadManager(const HTTPDownloadManager&) = delete;
    HTTPDownloadManager& operator=(const HTTPDownloadManager&) = delete;

    const std::string& name() const { return m_name; }

    // Whether a downloader for the path is registered.
    bool isTransferRunning(const std::string& path) const;
    // Whether a job of the deck waits for the path.
    bool isDownloadingForDeck(const std::string& path, int deck) const;
    // Cancels the deck's jobs, then makes a new job for the deck and the path and joins the
    // path's downloader, or makes and starts one. Answers the job's key.
    std::string startDownload(const std::string& url, int deck, int position,
                              std::shared_ptr<const Streaming::Track> track, bool play,
                              const std::string& path);
    // Every job of the deck gets Cancelled (byte counts 0) and is forgotten; a file that no job
    // waits for any more has its transfer stopped, and is deleted, before this returns.
    void cancelDownloads(int deck);
    // Asks every transfer to stop; each then reports Cancelled to its jobs.
    void abortAll();

    // The status relay: a downloader's report for its target path. Every job listed for the
    // path gets it under its key, in the order the jobs were added. After a final status
    // (Error, Cancelled, Completed) the path's jobs, its list and its downloader are forgotten;
    // a job that was added to the path while the final report was being delivered gets that
    // report too. A path without a job list changes nothing.
    void onDownloaderStatus(const std::string& path, HTTPDownloadStatus status, quint64 totalBytes,
                            quint64 currentBytes, const std::string& message);

    // ---- Inspection (any thread).
    // The keys of the jobs waiting for the path, in order; empty when the path has no list.
    std::vector<std::string> jobKeysForPath(const std::string& path) const;
    bool hasJobList(const std::string& path) const;
    size_t jobCount() const;
    // The downloader registered for the path (null when none).
    std::shared_ptr<HTTPDownloader> downloaderFor(const std::string& path) const;

private:
    HTTPDownloadStatusCallback m_statusCallback;
    mutable std::mutex m_jobsMutex;      // guards m_jobs and m_keysByPath
    mutable std::mutex m_transfersMutex; // guards m_transfers and m_started
    std::map<std::string, std::shared_ptr<HTTPDownloadJob>> m_jobs;
    std::map<std::string, std::shared_ptr<HTTPDownloader>> m_transfers;
    std::map<std::string, std::vector<std::string>> m_keysByPath;
    // Every downloader started, so that the destructor can wait for those still reporting.
    std::vector<std::weak_ptr<HTTPDownloader>> m_started;
    std::string m_name;
};
