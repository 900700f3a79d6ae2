#include "streaming/HTTPDownloader.h"

#include <QFile>
#include <QString>

#include <curl/curl.h>

#include <algorithm>
#include <utility>

namespace {

// libcurl's process-wide set-up, once, before the first transfer.
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

constexpr auto kReportInterval = std::chrono::nanoseconds(99999999);

int downloaderProgress(void* self, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    return static_cast<HTTPDownloader*>(self)->onProgress(
        quint64(std::max<curl_off_t>(total, 0)), quint64(std::max<curl_off_t>(received, 0)));
}

size_t downloaderWrite(char* data, size_t size, size_t count, void* self)
{
    return static_cast<HTTPDownloader*>(self)->onWrite(data, size, count);
}

} // namespace

HTTPDownloader::HTTPDownloader(std::string url, std::string path, HTTPDownloadStatusCallback report)
    : m_url(std::move(url)), m_path(std::move(path)), m_report(std::move(report)),
      m_lastReport(std::chrono::system_clock::now())
{
    m_output = std::make_unique<std::ofstream>(m_path, std::ios::binary | std::ios::trunc);
}

HTTPDownloader::~HTTPDownloader()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_abandoned = true;
        }
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
    if (m_output)
        m_output->close();
    m_output.reset();
    if (!m_success)
        QFile::remove(QString::fromStdString(m_path));
}

void HTTPDownloader::start()
{
    if (m_thread.joinable())
        return;
    initialiseCurlOnce();
    // The thread holds the downloader until run returns; the end is told after that hold is
    // gone, so whoever waits for it may release the downloader for good.
    std::shared_ptr<HTTPDownloader> self = shared_from_this();
    std::shared_ptr<RunEnd> runEnd = m_runEnd;
    m_thread = std::thread([self, runEnd]() mutable {
        self->run();
        self.reset();
        std::lock_guard<std::mutex> lock(runEnd->mutex);
        runEnd->ended = true;
        runEnd->condition.notify_all();
    });
}

void HTTPDownloader::requestCancel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelRequested = true;
}

void HTTPDownloader::abandon()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_abandoned = true;
}

bool HTTPDownloader::waitForRunEnd(int timeoutMs)
{
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
        return true;
    std::unique_lock<std::mutex> lock(m_runEnd->mutex);
    auto ended = [this] { return m_runEnd->ended; };
    if (timeoutMs < 0) {
        m_runEnd->condition.wait(lock, ended);
        return true;
    }
    return m_runEnd->condition.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
}

HTTPDownloadStatus HTTPDownloader::status() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

bool HTTPDownloader::isFinished() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finished;
}

void HTTPDownloader::run()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = HTTPDownloadStatus::Connecting;
    }
    reportStatus();

    CURLcode result = CURLE_FAILED_INIT;
    if (CURL* curl = curl_easy_init()) {
        curl_easy_setopt(curl, CURLOPT_URL, m_url.c_str());
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &downloaderProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1000L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 15L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 0L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &downloaderWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        // An error page is not the track.
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        result = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
    }

    bool abandoned = false;
    bool cancelled = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        abandoned = m_abandoned;
        cancelled = m_cancelRequested;
    }
    if (abandoned)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
        if (cancelled) {
            m_status = HTTPDownloadStatus::Cancelled;
        } else if (result != CURLE_OK) {
            m_message = curl_easy_strerror(result);
            m_status = HTTPDownloadStatus::Error;
        } else {
            // Flushed before it counts as complete: a full disk is a failure.
            if (m_output)
                m_output->flush();
            if (!m_output || !m_output->good()) {
                m_message = curl_easy_strerror(CURLE_WRITE_ERROR);
                m_status = HTTPDownloadStatus::Error;
            } else {
                // The last progress report may be older than the last bytes: the final one
                // says what the file holds.
                m_receivedBytes = m_writtenBytes;
                m_totalBytes = std::max(m_totalBytes, m_writtenBytes);
                m_status = HTTPDownloadStatus::Completed;
                m_success = true;
            }
        }
    }
    reportStatus();
}

int HTTPDownloader::onProgress(quint64 total, quint64 received)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Abandoned (the manager is going): stop at once.
    if (m_abandoned)
        return 1;
    if (total == m_totalBytes && received == m_receivedBytes)
        return 0;
    const auto now = std::chrono::system_clock::now();
    if (now - m_lastReport <= kReportInterval)
        return 0;
    if (m_cancelRequested)
        return 1;
    m_totalBytes = total;
    m_receivedBytes = received;
    m_status = HTTPDownloadStatus::Downloading;
    m_lastReport = now;
    lock.unlock();
    reportStatus();
    return 0;
}

size_t HTTPDownloader::onWrite(const char* data, size_t size, size_t count)
{
    const size_t bytes = size * count;
    if (!m_output || !m_output->is_open() ||
        !m_output->write(data, std::streamsize(bytes)).good()) {
        return 0; // libcurl ends the transfer with a write error
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writtenBytes += bytes;
    return bytes;
}

void HTTPDownloader::reportStatus()
{
    HTTPDownloadStatus status;
    quint64 total = 0;
    quint64 received = 0;
    std::string message;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_abandoned)
            return;
        status = m_status;
        total = m_totalBytes;
        received = m_receivedBytes;
        message = m_message;
    }
    if (m_report)
        m_report(m_path, status, total, received, message);
}
