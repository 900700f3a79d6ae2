#include "dsp/framework/yqDSP_Parent.h"

yqDSP_Parent::yqDSP_Parent(zul::INode* parent, const std::string& name) : zul::Node(name, parent) {}

yqDSP_Parent::~yqDSP_Parent() = default;

int yqDSP_Parent::setData(int, const void*, int)
{
    return 0;
}

void* yqDSP_Parent::getData(int, int& size)
{
    size = 0;
    return nullptr;
}

int yqDSP_Parent::reservedQuery()
{
    return 0;
}

void yqDSP_Parent::setChildParameter(zulPlugin::IDSPInterface*, int, float) {}

void yqDSP_Parent::childParameterHook(zulPlugin::IDSPInterface*, int) {}
