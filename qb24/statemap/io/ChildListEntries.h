// Reads all entries of a child-list State (type 6) in one pass: the state files walk every child
// list they write, and reading entry by entry would walk the payload once per entry. Pure
// function over an immutable State, any thread.
#pragma once

#include <QString>
#include <QVector>

class State;

struct ChildListEntry
{
    QString name;
    QString type; // empty when the entry has none
};

// The entries in list order; empty for a State of another type or without payload. A payload
// whose sizes run past its end yields the entries read up to that point.
QVector<ChildListEntry> readChildListEntries(const State& state);
