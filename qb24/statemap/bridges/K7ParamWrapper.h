// K7ParamWrapper: exposes the parameters (and numbered text data items) of one DSP module as
// properties of a state node and keeps both sides equal: a property change sets the module
// parameter, a module notification sets the property. A mixin base of the sampler, pattern and
// riser deck controls, which create their parameter properties through it and pass their property
// notifications to propertyChanged. propertyChanged runs on the thread that set the property,
// notify/parameterChanged on the thread on which the module raised the notification; entries are
// added and the module is swapped only by the owning control while no notification is handled.
#pragma once

#include "dsp/framework/yqDSPProxy.h"
#include "dsp/framework/yqObserver.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/Property.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <map>
#include <vector>

class RefcountedStateNode;
class yqDSP;
class yqParameterType;

class K7ParamWrapper : public yqObserver
{
public:
    // How a parameter and its property are converted (the property kind and display).
    enum ParameterKind : int {
        TwoStateKind = 0,       // two-state "Off"/"On"
        HoldKind = 1,           // as 0 with an action-hold state
        PercentKind = 2,        // normalized float 0..100, "%.2f %%"
        FinePercentKind = 3,    // normalized float 0..100, "%.6f %%", tight tolerance
        BipolarPercentKind = 4, // bilinear -100..100, "%.0f %%"
        ChoiceKind = 5,         // string list of the choice texts of a string type
        IntegerChoiceKind = 6,  // string list of the integer type's values
        DecibelKind = 7,        // normalized float, decibel curve 0..6, "%.1f dB"
        FloatKind = 8,          // normalized float over the float type's range and unit
        Semitones24Kind = 9,    // normalized float -24..24 with a square-law mapping
        Semitones6Kind = 10,    // normalized float -6..6 with a square-law mapping
        TranslatorKind = 11,    // any convertible property (entered by controls only)
        WholePercentKind = 12,  // normalized float 0..100, "%.0f %%"
        UnnormalizedKind = 13,  // normalized float compared through its unnormalised value
        ParamTextKind = -1,     // yqParam state rebuilt from the parameter (controls only)
    };

    // Creation flag: property changes are not written to the module.
    static constexpr int NoWriteBack = 0x80;
    // Initial value that stands for the parameter's default.
    static constexpr float UseDefault = -999.0f;

    struct ParameterEntry
    {
        int kind = 0;
        int parameterIndex = 0;
        bool follow = true;    // value-change notifications of the module update the property
        bool writeBack = true; // property changes are written to the module
        zul::refptr<Property> property;
        QStringList entries; // the entry texts the caller gave (choice kinds)
    };

    struct DataEntry
    {
        int dataIndex = 0;
        bool writeBack = true;
        zul::refptr<Property> property; // a String property
    };

    // Properties are created under ownerNode (not owned). No module yet.
    explicit K7ParamWrapper(RefcountedStateNode* ownerNode);
    // Unlinks from the module and releases the entries' properties.
    ~K7ParamWrapper() override;

    // ---- yqObserver
    // --------------------------------------------------------------------------------- Passes the
    // notification to parameterChanged; an exception thrown there is logged, not passed on to the
    // module.
    void notify(yqDSP* module, int kind, int index, float value, int a, int b) override;
    void idle() override {}

    // ---- Own virtual operations
    // ------------------------------------------------------------------- Kind 1 updates a
    // following entry, kind 2 any entry of the index, kind 5 the data entries of that data index,
    // kind 0 makes the wrapper forget the module; other modules are ignored.
    virtual void parameterChanged(yqDSP* module, int kind, int index, float value);
    // The owning control calls it for every property change under its node: writes the value to
    // the module (or the text to its data item). Non-value changes are ignored; runaway recursion
    // is cut by a guard.
    virtual void propertyChanged(Property* property);
    // Attaches to `module` (null detaches) and drops every parameter entry; properties stay.
    virtual void setModule(yqDSP* module);
    // Sets the parameter only when the module's value differs (exact comparison).
    virtual void setParameterIfChanged(int index, float value);
    // Hands the UTF-8 bytes of text to the module's data item.
    virtual void sendData(int dataIndex, const QString& text);

    // ---- Adding properties
    // --------------------------------------------------------------------------- Creates the
    // property of parameter `index` (see ParameterKind) with `flags` (state node creation flags;
    // NoWriteBack), sets it from the parameter unless a state file is being applied, writes its
    // value back and keeps the entry. Null when there is no module, no such parameter, no parameter
    // type, a type of the wrong class or a kind that cannot be created.
    Property* addParameter(int index, const QString& name, int flags, float initialValue,
                           bool follow, int kind, const QStringList& entries);
    // Flags 5 (observed, persistent).
    Property* addParameter(int index, const QString& name, bool follow, float initialValue,
                           int kind, const QStringList& entries = QStringList());
    // Flags 3 (observed, forced) and the parameter's default.
    Property* addParameter(int index, const QString& name, bool follow, int kind,
                           const QStringList& entries = QStringList());
    // Flags 131 (no write back), the default, following, kind 12.
    Property* addParameter(int index, const QString& name, const QStringList& entries);
    // The same as the form above (a pad's play position, for example).
    Property* addPercentParameter(int index, const QString& name,
                                  const QStringList& entries = QStringList());
    // An empty String property (flags 1 when plain, else 5) mirroring the data item, filled from
    // the module at once.
    Property* addDataProperty(int dataIndex, const QString& name, bool plain, bool writeBack);

    yqDSP* module() const { return m_module.load(std::memory_order_acquire); }
    RefcountedStateNode* ownerNode() const { return m_ownerNode; }
    // Property notifications being handled now, and whether the recursion guard tripped.
    int recursionDepth() const { return m_depth.load(); }
    bool panicActive() const { return m_panic.load(); }

protected:
    // Enters an entry the deck control builds itself (kinds 11, 13, -1), replacing one of the same
    // index.
    void insertParameterEntry(const ParameterEntry& entry);
    const std::map<int, ParameterEntry>& parameterEntries() const { return m_parameters; }
    const std::vector<DataEntry>& dataEntries() const { return m_dataEntries; }

    // Module -> property and property -> module for one entry (nothing without a module).
    void updatePropertyFromParameter(const ParameterEntry& entry);
    void writeParameterFromProperty(const ParameterEntry& entry);
    // Sets the data entry's String property to the module's text, when the module has one.
    void refreshDataProperty(const DataEntry& entry);

    // Filled and read by the deck controls; emptied together with the parameter entries.
    QList<int> m_auxiliaryValues;
    // Kept for the deck controls; zero after construction.
    quint32 m_controlWord0 = 0;
    quint32 m_controlWord1 = 0;

private:
    // The module's text of a data item; false when it has none.
    bool moduleText(int dataIndex, QString& out) const;
    // Kind 11: the normalised value of a convertible property; throws std::runtime_error otherwise.
    float getValueFromTranslator(const ParameterEntry& entry, const yqParameterType* type) const;
    void setTranslatorFromValue(const ParameterEntry& entry, float p, const yqParameterType* type);
    // Maps between the positions of the property's list and the type's indices when the caller's
    // entries (with "---" placeholders left out) make up the list.
    int typeIndexForListIndex(const ParameterEntry& entry, const yqParameterType* type,
                              int listIndex) const;
    int listIndexForTypeIndex(const ParameterEntry& entry, const yqParameterType* type,
                              int typeIndex) const;
    void handlePropertyChanged(Property* property);

    std::map<int, ParameterEntry> m_parameters;
    std::vector<DataEntry> m_dataEntries;
    RefcountedStateNode* const m_ownerNode;
    std::atomic<yqDSP*> m_module{nullptr};
    yqDSPProxy m_proxy;
    std::atomic<int> m_depth{0};
    std::atomic<bool> m_panic{false};
};
