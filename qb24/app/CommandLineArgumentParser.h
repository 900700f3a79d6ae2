// The program's command-line options: declares the option table on a QCommandLineParser, parses
// the arguments once and answers what was given. main() owns the one instance and publishes it as
// the application property "CommandLineArgumentParser"; the static accessors find it there and
// may be called from any thread once it is published.
#pragma once

#include <QCommandLineParser>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class CommandLineArgumentParser : public QObject
{
    Q_OBJECT

public:
    // Name of the application property through which the parser is published.
    static constexpr const char* kApplicationProperty = "CommandLineArgumentParser";

    explicit CommandLineArgumentParser(QObject* parent = nullptr);
    // Withdraws the parser from the static accessors and from the application property.
    ~CommandLineArgumentParser() override;

    // Declares Qt's version option and the option table (single-dash arguments name long options,
    // so -d0 is the option "d0"), then parses arguments (the program name first). Parse errors are
    // ignored: unknown options and missing values have no effect, and every recognised option
    // counts as set. Call once.
    void configureAndParse(const QStringList& arguments);

    // Registers the parser's pointer meta type and sets the application property to this parser.
    // Needs the application object.
    void publish();

    // Whether the option name (any of its names) was given; false for names not declared.
    bool isSet(const QString& name) const;
    // The option's value; empty for a switch, an option not given or a name not declared.
    QString value(const QString& name) const;
    const QCommandLineParser& parser() const { return m_parser; }

    // Process-wide accessors through the published parser; false or empty while none is published.
    static bool isOptionSet(const QString& name);
    static QString optionValue(const QString& name);

private:
    QCommandLineParser m_parser;
    QSet<QString> m_declaredNames;
    bool m_parsed = false;
};
