#include "assignments/midi/ThreadAdapter.h"

#include "assignments/midi/DeviceAdapter.h"
#include "statemap/translators/StringTranslator.h"

namespace zulAssignments {
namespace Midi {

void ThreadAdapter::onDeviceInfoChanged(const QString& deviceInfo)
{
    if (!m_adapter->m_deviceInfo)
        return;
    if (auto text = m_adapter->m_deviceInfo->translatorAs<StringTranslator>())
        text->setString(deviceInfo);
}

} // namespace Midi
} // namespace zulAssignments
