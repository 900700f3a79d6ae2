#include "didiro/deck/InstantDoubleLoadHook.h"

#include "didiro/trackdata/ITrackData.h"

#include <QTimer>

InstantDoubleLoadHook::InstantDoubleLoadHook(Finish finish) : m_finish(std::move(finish)) {}

InstantDoubleLoadHook::~InstantDoubleLoadHook() = default;

void InstantDoubleLoadHook::setPendingUri(const QString& uri)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pendingUri = uri;
}

QString InstantDoubleLoadHook::pendingUri() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pendingUri;
}

void InstantDoubleLoadHook::onTrackLoaded(const zul::refptr<ITrackData>& trackData)
{
    if (!trackData)
        return;
    const QString pending = pendingUri();
    if (pending.isEmpty() || trackData->uri() != pending)
        return;
    zul::refptr<ITrackData> track = trackData;
    QTimer::singleShot(0, this, [this, track]() {
        if (m_finish)
            m_finish(track);
    });
}
