// yqDSP: base of every audio or MIDI processing module. A node of the module tree with a table of
// typed parameters (normalised values 0..1, one relaxed atomic float each), numbered data blocks
// and at most one observer that carries changes to the user interface. Built and destroyed on the
// idle thread; parameters may be set and read on the audio and the idle thread without a lock.
#pragma once

#include "dsp/framework/IDSPInterface.h"
#include "dsp/framework/yqDSP_Parent.h"
#include "dsp/framework/yqParameterRecord.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class yqObserver;
class yqStreamInfo;

class yqDSP : public yqDSP_Parent, public zulPlugin::IDSPInterface
{
public:
    // Handle of one parameter, exposed as a node attribute under the parameter's name.
    class yqParameter : public zul::INode::IAttribute
    {
    public:
        yqParameter(zulPlugin::IDSPInterface* module, int32_t index) : module(module), index(index)
        {}
        ~yqParameter() override;

        zulPlugin::IDSPInterface* const module;
        const int32_t index;
    };

    // Joins `parent` (may be null) as its node child; keeps the stream description (not owned).
    yqDSP(yqDSP_Parent* parent, yqStreamInfo* streamInfo);
    // Frees the handles, the values and the observer, then leaves the node tree.
    ~yqDSP() override;

    // Called once by each module's constructor: keeps the table and counts and sets every value to
    // its record's default (no notification).
    void initParameters(const yqParameterRecord* table, int publicCount, int totalCount);

    // ---- zul::Node attributes: the named parameters
    // -----------------------------------------------
    std::list<zul::INode::IAttribute*> attributes() const override;
    zul::INode::IAttribute* attribute(const std::string& name) const override;
    bool hasAttribute(const std::string& name) const override;

    // ---- Parent view ----------------------------------------------------------------------------
    int setData(int code, const void* data, int size) override;
    void* getData(int code, int& size) override;
    int reservedQuery() override;
    void setChildParameter(zulPlugin::IDSPInterface* child, int index, float value) override;
    void childParameterHook(zulPlugin::IDSPInterface* child, int index) override;

    // ---- Module view
    // ------------------------------------------------------------------------------ Notifies the
    // observer (kind 0, index -1, value 0), then deletes the module.
    void release() override;
    // Keeps a non-null description (null leaves the old one); true.
    virtual bool setStreamInfo(yqStreamInfo* streamInfo);
    yqStreamInfo* streamInfo() const { return m_streamInfo; }
    void streamInfoChanged(int changeFlags, double jump) override;
    virtual void reset();
    virtual void reservedHook();
    virtual void settle();
    int processMidiEvent(zulPlugin::MidiEvent* event) override;
    // Passes the event to processMidiEvent.
    int processMidiMessage(zulPlugin::MidiEvent* event, int port, int flags) override;
    virtual bool reservedCheck(void* pointer);
    // Lets the observer deliver what is pending.
    void idle() override;
    int parameterCount(int which) override;
    // Index of the record named `name` (byte-wise), searching from `startHint` and wrapping; -1.
    virtual int findParameter(const char* name, int startHint);
    // Stores the value, then notifies the observer (kind 1). An index outside the table is ignored.
    void setParameter(int index, float value) override;
    // The stored value; 0 for an index outside the table.
    float getParameter(int index) override;
    float reservedParameterQuery(int index, float& out) override;
    // Every value := its record's default, without notification.
    virtual void resetParameters();
    // Table entry `index`; null without a table or for an index outside it.
    const yqParameterRecord* parameterInfo(int index) override;
    // Routes a child's parameter; nothing in the base.
    virtual void setChildParameter(yqDSP* child, int index, float value);

    // ---- Observer
    // -----------------------------------------------------------------------------------
    yqObserver* observer() const { return m_observer.load(std::memory_order_acquire); }
    // Installs the observer (owned from now on, deleted with the module); deletes a previous one.
    void setObserver(yqObserver* observer);

    yqDSP_Parent* dspParent() const { return m_dspParent; }
    int publicParameterCount() const { return m_publicParameterCount; }
    int totalParameterCount() const { return m_totalParameterCount; }

protected:
    // Stores a value without telling anybody (modules that change their own parameters store
    // first and then notify with kind 2). An index outside the table is ignored.
    void storeParameter(int index, float value);
    // Sends (this, kind, index, value, 0, 0) to the observer when there is one.
    void notifyObserver(int kind, int index, float value);

private:
    bool isValidIndex(int index) const { return index >= 0 && index < m_totalParameterCount; }

    yqDSP_Parent* m_dspParent;
    yqStreamInfo* m_streamInfo;
    std::unique_ptr<std::atomic<float>[]> m_values;
    int m_valueCapacity = 0;
    const yqParameterRecord* m_parameterTable = nullptr;
    int32_t m_publicParameterCount = 0;
    int32_t m_totalParameterCount = 0;
    std::map<std::string, std::unique_ptr<yqParameter>> m_attributes;
    std::atomic<yqObserver*> m_observer{nullptr};
};
