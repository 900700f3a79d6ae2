#include "streaming/StreamingImageDownloader.h"

#include "streaming/HTTPDownloader.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <map>

namespace {

std::mutex g_tableMutex;
std::map<std::string, std::shared_ptr<std::mutex>> g_imageMutexes;

void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

} // namespace

std::shared_ptr<std::mutex> StreamingImageDownloader::imageMutex(const std::string& key)
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    std::shared_ptr<std::mutex>& entry = g_imageMutexes[key];
    if (!entry)
        entry = std::make_shared<std::mutex>();
    return entry;
}

size_t StreamingImageDownloader::imageMutexCount()
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    return g_imageMutexes.size();
}

bool StreamingImageDownloader::download(const std::string& url, const std::string& key,
                                        const std::string& path, std::string* error)
{
    const std::shared_ptr<std::mutex> mutex = imageMutex(key);
    if (!mutex) {
        setError(error, "Image mutex was null");
        return false;
    }
    std::lock_guard<std::mutex> image(*mutex);
    const QString target = QString::fromStdString(path);
    if (QFileInfo(target).isFile())
        return true;

    const std::string part = path + ".part";
    std::string message;
    auto downloader =
        std::make_shared<HTTPDownloader>(url, part,
                                         [&message](const std::string&, HTTPDownloadStatus status,
                                                    quint64, quint64, const std::string& text) {
                                             if (status == HTTPDownloadStatus::Error)
                                                 message = text;
                                         });
    downloader->start();
    downloader->waitForRunEnd();
    const bool completed = downloader->status() == HTTPDownloadStatus::Completed;
    // Releasing the downloader closes the part file, and deletes it when incomplete.
    downloader.reset();
    if (!completed) {
        setError(error, message.empty() ? std::string("Image download failed") : message);
        return false;
    }
    QFile::remove(target);
    if (!QFile::rename(QString::fromStdString(part), target)) {
        QFile::remove(QString::fromStdString(part));
        setError(error, "Image file could not be written: " + path);
        return false;
    }
    return true;
}
