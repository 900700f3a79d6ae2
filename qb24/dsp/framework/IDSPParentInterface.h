// zulPlugin::IDSPParentInterface: what a module may ask of the module above it (its DSP parent):
// numbered data blocks and queries, and parameter changes routed through the parent. Every DSP
// parent and every module is one. Called on the thread that drives the caller (audio or idle).
#pragma once

namespace zulPlugin {

class IDSPInterface;

class IDSPParentInterface
{
public:
    virtual ~IDSPParentInterface() = default;

    // Hands a data block to the numbered data item `code`; 1 when taken, 0 when not handled.
    virtual int setData(int code, const void* data, int size) = 0;
    // The data item `code` and its size in bytes; null with size 0 when there is none.
    virtual void* getData(int code, int& size) = 0;
    // Reserved; answers 0.
    virtual int reservedQuery() = 0;
    // Sets a parameter of a child module through its parent.
    virtual void setChildParameter(IDSPInterface* child, int index, float value) = 0;
    // Second child operation next to setChildParameter; has no effect in the framework.
    virtual void childParameterHook(IDSPInterface* child, int index) = 0;
};

} // namespace zulPlugin
