#include "devices/zulDeviceDescription.h"

zulDeviceDescription::~zulDeviceDescription()
{
    classProperties.clear();
    attributes.clear();
}

const std::map<std::string, std::string>&
zulDeviceDescription::propertiesOfClass(int deviceClass) const
{
    static const std::map<std::string, std::string> none;
    auto it = classProperties.find(deviceClass);
    return it == classProperties.end() ? none : it->second;
}
