// A QQmlEngine for tests that create QML objects from text, collecting the engine's warnings.
// Runs on the thread of the test's QGuiApplication.
#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQmlError>
#include <QStringList>

#include <memory>

namespace qbtest {

class QmlFixture
{
public:
    QmlFixture();
    QQmlEngine& engine() { return *m_engine; }
    // Creates the root object of `qml`; null (and errors() says why) when it does not compile.
    std::unique_ptr<QObject> create(const QByteArray& qml);
    QStringList errors() const { return m_errors; }

private:
    std::unique_ptr<QQmlEngine> m_engine;
    QStringList m_errors;
};

} // namespace qbtest
