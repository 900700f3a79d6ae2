// Translator of choice properties (type code 4): one entry picked from a list of texts, with a
// default index, a stored index and flags, all in one payload. Hardware controllers drive it as a
// discrete value that moves one entry per step. Base of the selectable string list (type 5) and
// the string map (type 25), which reuse the payload with an extension area. Created on the idle
// thread; reads and writes may be used on any thread, the Qt signals come on the thread that
// changed the value.
#pragma once

#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/tree/Translator.h"

#include <QtCore/QStringList>

class StringListTranslator : public Translator, public ExternalControllerTranslator
{
    Q_OBJECT
    Q_INTERFACES(ExternalControllerTranslator)
    Q_PROPERTY(float value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool editable READ editable WRITE setEditable NOTIFY editableChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY valueChanged)
    Q_PROPERTY(int defaultIndex READ defaultIndex NOTIFY valueChanged)
    Q_PROPERTY(int numEntries READ numEntries NOTIFY stringChanged)
    Q_PROPERTY(QStringList entries READ entries WRITE setEntries NOTIFY stringChanged)
    Q_PROPERTY(QStringList translatedEntries READ translatedEntries NOTIFY stringChanged)
    Q_PROPERTY(QString string READ string WRITE setString NOTIFY stringChanged)
    Q_PROPERTY(QString translatedString READ translatedString NOTIFY stringChanged)
    Q_PROPERTY(int unnormalized READ index WRITE setIndex NOTIFY valueChanged)
    Q_PROPERTY(bool state READ state WRITE setState NOTIFY toggled)

public:
    enum : int32_t { StateType = 4 };
    // Requests applied by the string-list family.
    enum Request : int32_t {
        SetIndexRequest = 1046,   // int32 index, int32 take-over type, int32 change type
        StoreIndexRequest = 1047, // int32 stored index
        EditableRequest = 1048,   // uint8 editable
    };

    explicit StringListTranslator(Property* owner);
    ~StringListTranslator() override;

    // ---- Translator ----------------------------------------------------------------------------
    State applyRequest(const State& current, const State& request) override;
    // The text of the selected entry; empty when the index is outside the list.
    QString toString() const override;
    // Emits valueChanged, toggled, stringChanged, flashChanged, editableChanged, then the base
    // hook.
    void onStateChanged() override;

    // ---- Own operations (also the controller interface) ----------------------------------------
    virtual int numEntries() const;
    // index / (entries - 1); 0 with fewer than two entries. Not clamped.
    float value() const override;
    float defaultValue() const override;
    // Request 1047 with the current index.
    void storeState() override;
    // Request 1046 {stored index, 0, -1}.
    void restoreState() override;
    void markTakenOver() override {}
    void clearTakenOver() override {}
    const char* valueType() const override;
    QString string() const override;
    // All entries joined with "," (no spaces).
    virtual QString joinedEntries() const;
    virtual QStringList entries() const;
    virtual QStringList translatedEntries() const;
    // A new list: index 0, default index 0, wrap flag 1, header reset.
    virtual void setEntries(const QStringList& list);
    // A new list with the given indexes (not checked against the list), wrap flag 1.
    Q_INVOKABLE virtual void setQStringListWithIndex(QStringList newList, int index,
                                                     int defaultIndex);
    int lastChangeType() const override;
    bool flashing() const override { return false; }
    void setFlashing(bool flashing) override { Q_UNUSED(flashing); }
    bool editable() const override;
    // Request 1048 with the flag.
    void setEditable(bool editable) override;
    float unnormalized() const override;
    void setShowSoft(bool showSoft) override { Q_UNUSED(showSoft); }
    void setSoftValue(float softValue) override { Q_UNUSED(softValue); }
    // setValue(1.0 or 0.0, 0, 0).
    virtual void setState(bool state);
    // The index is not 0.
    virtual bool state() const;
    // True when `state` is of this translator's own type code.
    virtual bool isOwnStateType(const State& state) const;
    // Number of entries (pairs for the string map) of a given state.
    virtual int32_t entryCount(const State& state) const;

    // ---- Non-virtual operations ----------------------------------------------------------------
    // Request 1046 {i, 0, -1} when i selects an entry; otherwise nothing.
    void setIndex(int i);
    // Selects the first entry equal to text (the first pair with that key for a string map).
    void setString(const QString& text);
    int index() const;
    int defaultIndex() const;
    // Removes the first entry equal to text, keeping the selected entry selected; false when none.
    bool removeEntry(const QString& text);
    // Appends an entry, keeping index and default index.
    void addEntry(const QString& text);
    QString translatedString() const;

public slots:
    // Request 1046 {default index, 0, 3}.
    void setValueToDefault() override;
    // json["string"] := the text of the selected entry of `state`.
    void toJson(QJsonObject& json, State state) override;
    // Selects the entry named by json["string"] when it differs from the current text.
    void fromJson(QJsonObject json) override;
    // One entry up (diff, unNormalized and timestamp are ignored), stopping at `limit` or wrapping
    // to `lowLimit` when roundRobin and the wrap flag are both set.
    void incValue(float diff, float limit, float lowLimit, bool roundRobin,
                  bool unNormalized = false, double timestamp = 0.0) override;
    void decValue(float diff, float limit, float highLimit, bool roundRobin,
                  bool unNormalized = false, double timestamp = 0.0) override;
    // Selects the entry nearest to value (clamped to 0..1) of the list.
    void setValue(float value, uint takeOverType = 0, uint changeType = 0) override;

signals:
    void valueChanged();
    void stringChanged();
    void flashChanged();
    void toggled();
    void editableChanged();

protected:
    // The current state; true when it is of the own kind, otherwise logs the wrong-type message.
    bool readOwnState(State& out) const;
    void sendIndexRequest(int32_t index, int32_t takeOverType, int32_t changeType);
    // Position of the entry that `setString` selects for `text`, or -1.
    virtual int32_t indexOfText(const State& state, const QString& text) const;
    // The whole State that setEntries and setQStringListWithIndex publish.
    virtual State buildList(const QStringList& list, int index, int defaultIndex) const;
    // Text of the selected entry of `state`, with `limit` entries considered part of the list.
    QString selectedText(const State& state, int32_t limit) const;
    // Shared step of incValue and decValue.
    void stepValue(bool up, float limit, float otherLimit, bool roundRobin);
};
