#include "testsupport/QmlFixture.h"

#include <QQmlComponent>
#include <QUrl>

namespace qbtest {

QmlFixture::QmlFixture() : m_engine(std::make_unique<QQmlEngine>())
{
    QObject::connect(m_engine.get(), &QQmlEngine::warnings, [this](const QList<QQmlError>& w) {
        for (const auto& e : w)
            m_errors << e.toString();
    });
}

std::unique_ptr<QObject> QmlFixture::create(const QByteArray& qml)
{
    QQmlComponent component(m_engine.get());
    component.setData(qml, QUrl(QStringLiteral("file:///test.qml")));
    std::unique_ptr<QObject> object(component.create());
    if (!object) {
        for (const auto& e : component.errors())
            m_errors << e.toString();
    }
    return object;
}

} // namespace qbtest
