// PropertyConsole: a line console on standard input that reads and sets properties of the tree by
// path, for scripts and end-to-end tests that drive the player from outside as the user interface
// would ("set <path> <JSON object of the value's kind>", "get <path>"). Only
// the process that started the player can write to its standard input. Enabled by the
// environment variable QB24_PROPERTY_CONSOLE=stdin. Runs on the idle (main) thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"

#include <QObject>
#include <QString>

#include <cstdio>

class QSocketNotifier;
class StateMap;

class PropertyConsole : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* kVariable = "QB24_PROPERTY_CONSOLE";
    // Longest command line taken; longer lines are refused whole.
    static constexpr int kMaxLineLength = 64 * 1024;

    // Reads commands from `inputFd` (none when negative) and answers on `output`.
    PropertyConsole(StateMap* stateMap, int inputFd, FILE* output, QObject* parent = nullptr);
    ~PropertyConsole() override;

    // Creates the console on standard input when the environment asks for it; null otherwise.
    static PropertyConsole* createIfAsked(StateMap* stateMap, QObject* parent);

    // Runs one command line and returns the answer line (without the line end).
    QString execute(const QString& line);

private slots:
    void readAvailable();

private:
    void answer(const QString& text);

    zul::weakptr<StateMap> m_stateMap;
    int m_inputFd;
    FILE* m_output;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_pending;
    bool m_discarding = false;
};
