#include "streaming/HTTPDownloadManager.h"

#include "streaming/HTTPDownloader.h"

#include <QUuid>

#include <algorithm>
#include <utility>

HTTPDownloadManager::HTTPDownloadManager(HTTPDownloadStatusCallback statusCallback,
                                         std::string name)
    : m_statusCallback(std::move(statusCallback)), m_name(std::move(name))
{}

HTTPDownloadManager::~HTTPDownloadManager()
{
    std::vector<std::shared_ptr<HTTPDownloader>> running;
    {
        std::lock_guard<std::mutex> lock(m_transfersMutex);
        for (const std::weak_ptr<HTTPDownloader>& weak : m_started) {
            if (std::shared_ptr<HTTPDownloader> downloader = weak.lock())
                running.push_back(std::move(downloader));
        }
        m_started.clear();
    }
    for (const std::shared_ptr<HTTPDownloader>& downloader : running)
        downloader->abandon();
    // A report under way still reaches this object; it is intact until the threads let go.
    for (const std::shared_ptr<HTTPDownloader>& downloader : running)
        downloader->waitForRunEnd();
    running.clear();
    std::map<std::string, std::shared_ptr<HTTPDownloader>> transfers;
    {
        std::lock_guard<std::mutex> lock(m_transfersMutex);
        transfers.swap(m_transfers);
    }
}

bool HTTPDownloadManager::isTransferRunning(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_transfersMutex);
    return m_transfers.count(path) != 0;
}

bool HTTPDownloadManager::isDownloadingForDeck(const std::string& path, int deck) const
{
    std::lock_guard<std::mutex> lock(m_jobsMutex);
    auto list = m_keysByPath.find(path);
    if (list == m_keysByPath.end())
        return false;
    for (const std::string& key : list->second) {
        auto job = m_jobs.find(key);
        if (job != m_jobs.end() && job->second->deck == deck)
            return true;
    }
    return false;
}

std::string HTTPDownloadManager::startDownload(const std::string& url, int deck, int position,
                                               std::shared_ptr<const Streaming::Track> track,
                                               bool play, const std::string& path)
{
    cancelDownloads(deck);
    auto job = std::make_shared<HTTPDownloadJob>();
    job->key = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    job->track = std::move(track);
    job->path = path;
    job->position = position;
    job->deck = deck;
    job->play = play;
    job->url = url;

    // The job and its downloader come together under both locks, so a final report of the
    // path's previous downloader either reaches the new job or finds the new downloader.
    std::shared_ptr<HTTPDownloader> created;
    {
        std::lock_guard<std::mutex> jobsLock(m_jobsMutex);
        std::lock_guard<std::mutex> transfersLock(m_transfersMutex);
        m_keysByPath[path].push_back(job->key);
        m_jobs[job->key] = job;
        if (!m_transfers.count(path)) {
            created = std::make_shared<HTTPDownloader>(
                url, path,
                [this](const std::string& target, HTTPDownloadStatus status, quint64 total,
                       quint64 received, const std::string& message) {
                    onDownloaderStatus(target, status, total, received, message);
                });
            m_transfers[path] = created;
            m_started.erase(std::remove_if(m_started.begin(), m_started.end(),
                                           [](const std::weak_ptr<HTTPDownloader>& weak) {
                                               return weak.expired();
                                           }),
                            m_started.end());
            m_started.push_back(created);
            created->start();
        }
    }
    return job->key;
}

void HTTPDownloadManager::cancelDownloads(int deck)
{
    std::vector<std::shared_ptr<HTTPDownloadJob>> cancelled;
    std::vector<std::string> emptied;
    {
        std::lock_guard<std::mutex> lock(m_jobsMutex);
        for (const auto& entry : m_jobs) {
            if (entry.second->deck == deck)
                cancelled.push_back(entry.second);
        }
        for (const std::shared_ptr<HTTPDownloadJob>& job : cancelled) {
            m_jobs.erase(job->key);
            auto list = m_keysByPath.find(job->path);
            if (list == m_keysByPath.end())
                continue;
            list->second.erase(std::remove(list->second.begin(), list->second.end(), job->key),
                               list->second.end());
            if (list->second.empty() &&
                std::find(emptied.begin(), emptied.end(), job->path) == emptied.end())
                emptied.push_back(job->path);
        }
    }
    for (const std::shared_ptr<HTTPDownloadJob>& job : cancelled)
        m_statusCallback(job->key, HTTPDownloadStatus::Cancelled, 0, 0, std::string());

    std::vector<std::shared_ptr<HTTPDownloader>> stopped;
    {
        std::lock_guard<std::mutex> jobsLock(m_jobsMutex);
        std::lock_guard<std::mutex> transfersLock(m_transfersMutex);
        for (const std::string& path : emptied) {
            // A job of another deck may have joined the file meanwhile: its transfer goes on.
            auto list = m_keysByPath.find(path);
            if (list != m_keysByPath.end() && !list->second.empty())
                continue;
            auto transfer = m_transfers.find(path);
            if (transfer == m_transfers.end())
                continue;
            transfer->second->requestCancel();
            stopped.push_back(transfer->second);
            m_transfers.erase(transfer);
        }
    }
    // Released outside the locks: the transfer reports its end (to no job) and lets go first.
    for (const std::shared_ptr<HTTPDownloader>& downloader : stopped)
        downloader->waitForRunEnd();
    stopped.clear();
}

void HTTPDownloadManager::abortAll()
{
    std::vector<std::shared_ptr<HTTPDownloader>> all;
    {
        std::lock_guard<std::mutex> lock(m_transfersMutex);
        for (const auto& entry : m_transfers)
            all.push_back(entry.second);
    }
    for (const std::shared_ptr<HTTPDownloader>& downloader : all)
        downloader->requestCancel();
}

void HTTPDownloadManager::onDownloaderStatus(const std::string& path, HTTPDownloadStatus status,
                                             quint64 totalBytes, quint64 currentBytes,
                                             const std::string& message)
{
    // 1.-3. The jobs listed for the path now, held while they are told.
    std::vector<std::shared_ptr<HTTPDownloadJob>> jobs;
    {
        std::lock_guard<std::mutex> lock(m_jobsMutex);
        auto list = m_keysByPath.find(path);
        if (list == m_keysByPath.end())
            return;
        for (const std::string& key : list->second) {
            auto job = m_jobs.find(key);
            if (job != m_jobs.end())
                jobs.push_back(job->second);
        }
    }
    // 4. No lock held: the callback may start or cancel downloads.
    for (const std::shared_ptr<HTTPDownloadJob>& job : jobs)
        m_statusCallback(job->key, status, totalBytes, currentBytes, message);
    if (!isFinalDownloadStatus(status))
        return;

    // 5. Forget the path's jobs, its list and its downloader. Jobs that joined the path while
    // the report was delivered would otherwise never hear of the end: they get it now.
    std::vector<std::shared_ptr<HTTPDownloadJob>> late;
    std::shared_ptr<HTTPDownloader> downloader;
    {
        std::lock_guard<std::mutex> jobsLock(m_jobsMutex);
        std::lock_guard<std::mutex> transfersLock(m_transfersMutex);
        auto list = m_keysByPath.find(path);
        if (list != m_keysByPath.end()) {
            for (const std::string& key : list->second) {
                auto job = m_jobs.find(key);
                if (job == m_jobs.end())
                    continue;
                if (std::find(jobs.begin(), jobs.end(), job->second) == jobs.end())
                    late.push_back(job->second);
                m_jobs.erase(job);
            }
            m_keysByPath.erase(list);
        }
        auto transfer = m_transfers.find(path);
        if (transfer != m_transfers.end()) {
            downloader = std::move(transfer->second);
            m_transfers.erase(transfer);
        }
    }
    for (const std::shared_ptr<HTTPDownloadJob>& job : late)
        m_statusCallback(job->key, status, totalBytes, currentBytes, message);
    // 6. The references go here; the downloader's own thread still holds it while it reports.
}

std::vector<std::string> HTTPDownloadManager::jobKeysForPath(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_jobsMutex);
    auto list = m_keysByPath.find(path);
    return list == m_keysByPath.end() ? std::vector<std::string>() : list->second;
}

bool HTTPDownloadManager::hasJobList(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_jobsMutex);
    return m_keysByPath.count(path) != 0;
}

size_t HTTPDownloadManager::jobCount() const
{
    std::lock_guard<std::mutex> lock(m_jobsMutex);
    return m_jobs.size();
}

std::shared_ptr<HTTPDownloader> HTTPDownloadManager::downloaderFor(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_transfersMutex);
    auto transfer = m_transfers.find(path);
    return transfer == m_transfers.end() ? nullptr : transfer->second;
}
