// Translator of type code 5: a string list whose entries can in addition be marked as selected,
// any number at once (a bit field in the payload's extension area). The single selected index of
// the string list is independent of the marks. Created on the idle thread; reads and writes may be
// used on any thread, the Qt signals come on the thread that changed the value.
#pragma once

#include "statemap/translators/StringListTranslator.h"

#include <QtCore/QList>

class SelectableStringListTranslator : public StringListTranslator
{
    Q_OBJECT
    Q_PROPERTY(QList<int> selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedEntries READ selectedEntries NOTIFY selectionChanged)
    Q_PROPERTY(bool selectionCanBeEmpty READ selectionCanBeEmpty WRITE setSelectionCanBeEmpty NOTIFY
                   selectionCanBeEmptyChanged)

public:
    enum : int32_t { StateType = 5 };
    enum Request : int32_t {
        SelectionRequest = 1053,           // ceil(n / 8) bytes of selection bits
        SelectionCanBeEmptyRequest = 1054, // uint8
    };
    // Extension area after the string-list header.
    enum Offset : int {
        SelectionCanBeEmptyOffset = 48,
        BitsOffsetOffset = 52,
        BitsOffset = 56,
    };

    explicit SelectableStringListTranslator(Property* owner);
    ~SelectableStringListTranslator() override;

    // A type 5 State with the given entries, indexes, marked entries (indexes outside the list are
    // ignored) and flags.
    static State makeState(const QStringList& entries, int index, int defaultIndex,
                           const QList<int>& selection, bool selectionCanBeEmpty, bool wrap = true);
    // Number of bytes of selection bits for n entries.
    static int32_t bitBytes(int32_t n) { return n > 0 ? (n + 7) / 8 : 0; }

    // ---- Translator ----------------------------------------------------------------------------
    State applyRequest(const State& current, const State& request) override;
    // Emits selectionChanged, then the string list's signals and the base hook.
    void onStateChanged() override;
    bool isOwnStateType(const State& state) const override;

    // Indexes of the marked entries, ascending.
    QList<int> selection() const;
    // Marks exactly the given entries (indexes outside the list are ignored). An empty list is
    // sent only while selectionCanBeEmpty is true.
    void setSelection(const QList<int>& selection);
    QStringList selectedEntries() const;
    bool selectionCanBeEmpty() const;
    // Request 1054 when the flag changes.
    void setSelectionCanBeEmpty(bool canBeEmpty);

public slots:
    // The string list's form plus json["selection"] := the marked indexes of `state`.
    void toJson(QJsonObject& json, State state) override;
    // Applies json["selection"], then the string list's form.
    void fromJson(QJsonObject json) override;

signals:
    void selectionChanged();
    void selectionCanBeEmptyChanged();

protected:
    // New lists keep the kind: the flag is kept and entries whose text was marked stay marked.
    State buildList(const QStringList& list, int index, int defaultIndex) const override;

private:
    static QList<int> selectionOf(const State& state);
};
