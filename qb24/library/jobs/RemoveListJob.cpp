#include "library/jobs/RemoveListJob.h"

#include "librarian/Device.h"
#include "librarian/Librarian.h"

#include <string>
#include <vector>

RemoveListJob::RemoveListJob(int databaseType, int listType,
                             std::shared_ptr<librarian::Librarian> librarian, QStringList path,
                             QString devicePath)
    : m_databaseType(databaseType), m_listType(listType), m_librarian(std::move(librarian)),
      m_path(std::move(path)), m_devicePath(std::move(devicePath))
{}

RemoveListJob::~RemoveListJob() = default;

void RemoveListJob::runJob(ThreadWeaver::JobPointer, ThreadWeaver::Thread*)
{
    std::vector<std::string> path;
    for (const QString& name : m_path)
        path.push_back(name.toStdString());
    if (path.empty() || !m_librarian) {
        setStatus(Status_Failed);
        return;
    }
    if (!m_devicePath.isEmpty()) {
        const auto device = m_librarian->getDeviceForPath(m_devicePath.toStdString());
        m_result = device ? m_librarian->removeListByPath(device, m_databaseType, m_listType, path)
                          : kNoSuchDevice;
    } else {
        m_result = m_librarian->removeListByPath(m_listType, path, m_databaseType);
    }
    setStatus(m_result == 0 ? Status_Success : Status_Failed);
}
