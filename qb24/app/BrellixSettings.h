// BrellixSettings: the QML face of the user settings (root-context property "BrellixSettings").
// Each call opens the default settings, reads or writes one key and closes them again. Main
// thread (QML's thread).
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class BrellixSettings : public QObject
{
    Q_OBJECT

public:
    explicit BrellixSettings(QObject* parent = nullptr);

public slots:
    QVariant getValue(const QString& key, const QVariant& defaultVlaue = QVariant());
    void setValue(const QString& key, const QVariant& value);
};
