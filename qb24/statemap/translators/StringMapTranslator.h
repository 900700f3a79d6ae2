// Translator of type code 25: an ordered list of key and value texts (pairs) with one selected
// pair, kept in a string-list payload whose entries alternate key, value, key, value. Everything
// the string list offers counts pairs here; QML edits the map pair by pair through the slots.
// Created on the idle thread; reads and writes may be used on any thread, the Qt signals come on
// the thread that changed the value.
#pragma once

#include "statemap/translators/StringListTranslator.h"

class StringMapTranslator : public StringListTranslator
{
    Q_OBJECT

public:
    enum : int32_t { StateType = 25 };
    enum Request : int32_t {
        AddPairRequest = 1049,      // no payload
        SetKeyRequest = 1050,       // int32 pair, UTF-8 key (no zero byte)
        SetValueTextRequest = 1051, // int32 pair, UTF-8 value text
        RemovePairRequest = 1052,   // int32 pair
    };
    enum Offset : int {
        MaximumPairsOffset = 48,
        TableOffset = 56,
    };
    // Most pairs a JSON object may bring in; the rest are dropped with a warning.
    static constexpr int MaxJsonPairs = 1024;

    explicit StringMapTranslator(Property* owner);
    ~StringMapTranslator() override;

    // A type 25 State from alternating key and value texts (an odd count gets an empty value), the
    // selected pair, the maximum number of pairs (-1: none) and the default pair.
    static State makeState(const QStringList& keysAndValues, int index, int32_t maximumPairs,
                           int defaultIndex = 0);

    // ---- Translator ----------------------------------------------------------------------------
    State applyRequest(const State& current, const State& request) override;
    // The key of the selected pair.
    QString toString() const override;
    bool isOwnStateType(const State& state) const override;
    // Number of pairs: half the entry count word.
    int32_t entryCount(const State& state) const override;

public slots:
    // Appends a pair with empty key and value unless the map holds its maximum of pairs.
    void addEntry();
    QString key(uint index) const;
    QString valueString(uint index) const;
    void setKey(uint idx, QString label);
    void setValueString(uint idx, QString stringState);
    // Removes the pair and selects pair 0.
    void removeEntry(uint idx);
    // json["data"] := [{"key", "value"}...] of the current map, json["selected"] := selected key.
    void toJson(QJsonObject& json, State state) override;
    // Rebuilds the map from json pair by pair, keeping the maximum number of pairs.
    void fromJson(QJsonObject json) override;

protected:
    // The first pair whose key equals text.
    int32_t indexOfText(const State& state, const QString& text) const override;
    // New lists keep the kind and the maximum number of pairs.
    State buildList(const QStringList& list, int index, int defaultIndex) const override;

private:
    // The current state when it is a map with a payload.
    bool readMap(State& out) const;
    QString pairText(uint pair, int which) const;
    void sendTextRequest(int32_t type, uint idx, const QString& text);
};
