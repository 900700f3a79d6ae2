#include "app/PropertyConsole.h"

#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/Translator.h"
#include "tables/LoggingCategories.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>

PropertyConsole::PropertyConsole(StateMap* stateMap, int inputFd, FILE* output, QObject* parent)
    : QObject(parent), m_stateMap(stateMap), m_inputFd(inputFd), m_output(output)
{
    if (inputFd < 0)
        return; // commands come through execute() only
    m_notifier = new QSocketNotifier(inputFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PropertyConsole::readAvailable);
}

PropertyConsole::~PropertyConsole() = default;

PropertyConsole* PropertyConsole::createIfAsked(StateMap* stateMap, QObject* parent)
{
    const QString mode = qEnvironmentVariable(kVariable);
    if (mode.isEmpty())
        return nullptr;
    if (mode != QLatin1String("stdin")) {
        qCWarning(lcBrellix) << "Unknown property console mode" << mode << "(only \"stdin\")";
        return nullptr;
    }
    qCInfo(lcBrellix) << "Property console on standard input";
    return new PropertyConsole(stateMap, STDIN_FILENO, stdout, parent);
}

void PropertyConsole::readAvailable()
{
    char buffer[4096];
    const ssize_t n = ::read(m_inputFd, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        // The other end closed: nothing more will come.
        m_notifier->setEnabled(false);
        return;
    }
    if (n < 0)
        return;
    m_pending.append(buffer, static_cast<int>(n));
    // One answer per line, in order: an over-long line is answered once when it is found too
    // long, and the rest of it is dropped up to its end.
    for (;;) {
        const int end = m_pending.indexOf('\n');
        if (m_discarding) {
            if (end < 0) {
                m_pending.clear();
                return;
            }
            m_pending.remove(0, end + 1);
            m_discarding = false;
            continue;
        }
        if (end < 0) {
            if (m_pending.size() > kMaxLineLength) {
                m_pending.clear();
                m_discarding = true;
                answer(QStringLiteral("error line too long"));
            }
            return;
        }
        if (end > kMaxLineLength) {
            m_pending.remove(0, end + 1);
            answer(QStringLiteral("error line too long"));
            continue;
        }
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        answer(execute(QString::fromUtf8(line).trimmed()));
    }
}

void PropertyConsole::answer(const QString& text)
{
    std::fputs(text.toUtf8().constData(), m_output);
    std::fputc('\n', m_output);
    std::fflush(m_output);
}

static QString compactJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString PropertyConsole::execute(const QString& line)
{
    if (line.isEmpty())
        return QStringLiteral("error empty command");
    const int firstSpace = line.indexOf(QLatin1Char(' '));
    const QString command = firstSpace < 0 ? line : line.left(firstSpace);
    const QString rest = firstSpace < 0 ? QString() : line.mid(firstSpace + 1).trimmed();
    const int secondSpace = rest.indexOf(QLatin1Char(' '));
    const QString path = secondSpace < 0 ? rest : rest.left(secondSpace);
    const QString argument = secondSpace < 0 ? QString() : rest.mid(secondSpace + 1).trimmed();

    zul::refptr<StateMap> map = m_stateMap.lock();
    if (!map)
        return QStringLiteral("error no property tree");
    if (!path.startsWith(QLatin1Char('/')))
        return QStringLiteral("error path must start with /");

    const zul::refptr<Property> property = map->findProperty(path.toStdString());
    if (command == QLatin1String("get")) {
        if (!property)
            return QStringLiteral("error no property ") + path;
        const zul::refptr<Translator> translator = property->translator();
        if (!translator)
            return QStringLiteral("error no value ") + path;
        QJsonObject json;
        translator->toJson(json, translator->getState());
        return QStringLiteral("= ") + path + QLatin1Char(' ') + compactJson(json);
    }
    if (command == QLatin1String("set")) {
        if (!property)
            return QStringLiteral("error no property ") + path;
        const zul::refptr<Translator> translator = property->translator();
        if (!translator)
            return QStringLiteral("error no value ") + path;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(argument.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return QStringLiteral("error value must be a JSON object: ") + argument;
        const QString refusal = translator->jsonRefusal(document.object());
        if (!refusal.isEmpty())
            return QStringLiteral("error ") + path + QLatin1Char(' ') + refusal;
        qCInfo(lcBrellix) << "Property console sets" << path << argument;
        translator->fromJson(document.object());
        return QStringLiteral("ok ") + path;
    }
    return QStringLiteral("error unknown command ") + command + QStringLiteral(" (get, set)");
}
