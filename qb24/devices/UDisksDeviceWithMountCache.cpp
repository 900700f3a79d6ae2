#include "devices/UDisksDeviceWithMountCache.h"

UDisksDeviceWithMountCache::UDisksDeviceWithMountCache(QString objectPath)
    : m_objectPath(std::move(objectPath))
{}

UDisksDeviceWithMountCache::~UDisksDeviceWithMountCache() = default;
