#include "devices/zulDevice.h"

struct zulDevice::Private
{
    zulDevice* owner = nullptr;
    std::map<std::string, std::unique_ptr<zulDeviceAttribute>> attributes;
};

zulDevice::zulDevice() : d(new Private)
{
    d->owner = this;
}

zulDevice::~zulDevice() = default;

std::unique_ptr<zulDeviceAttribute> zulDevice::attribute(const std::string& key) const
{
    auto it = d->attributes.find(key);
    if (it == d->attributes.end() || !it->second)
        return nullptr;
    return it->second->clone();
}

void zulDevice::setAttribute(const std::string& key, std::unique_ptr<zulDeviceAttribute> value)
{
    if (value)
        d->attributes[key] = std::move(value);
    else
        d->attributes.erase(key);
}
