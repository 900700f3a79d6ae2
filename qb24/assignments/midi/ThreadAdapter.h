// zulAssignments::Midi::ThreadAdapter: receives the script thread's device-info reports on the
// adapter's (idle) thread and stores them in the adapter's "DeviceInfo".
#pragma once

#include <QObject>
#include <QString>

namespace zulAssignments {
namespace Midi {

class DeviceAdapter;

class ThreadAdapter : public QObject
{
    Q_OBJECT

public:
    explicit ThreadAdapter(DeviceAdapter* adapter) : m_adapter(adapter) {}

public slots:
    void onDeviceInfoChanged(const QString& deviceInfo);

private:
    DeviceAdapter* m_adapter;
};

} // namespace Midi
} // namespace zulAssignments
