// yqDSP_Parent: a plain node of the module tree that can stand as the DSP parent of modules. Its
// parent operations give neutral answers (no data, child operations do nothing). Built, linked and
// destroyed on the idle thread.
#pragma once

#include "dsp/framework/IDSPParentInterface.h"
#include "statemap/base/Node.h"

class yqDSP_Parent : public zul::Node, public zulPlugin::IDSPParentInterface
{
public:
    // Stores the parent link only (no addChild).
    explicit yqDSP_Parent(zul::INode* parent = nullptr, const std::string& name = std::string());
    // Leaves the node parent and clears the parent link of every child.
    ~yqDSP_Parent() override;

    int setData(int code, const void* data, int size) override;
    void* getData(int code, int& size) override;
    int reservedQuery() override;
    void setChildParameter(zulPlugin::IDSPInterface* child, int index, float value) override;
    void childParameterHook(zulPlugin::IDSPInterface* child, int index) override;
};
