// SelectableStringListTranslatorPropertyModel (QML element
// "SelectableStringListTranslatorPropertyModel"): one row per entry of a selectable string list,
// with the role "selected" that reads the property's selection and, when written, adds the row to
// it. Lives on the idle thread (QML's thread); changes made on other threads are applied to the
// rows on that thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/qml/QObjProperty.h"
#include "statemap/qml/QPropertyObserver.h"

#include <QPointer>
#include <QStringListModel>

class SelectableStringListTranslator;

class SelectableStringListTranslatorPropertyModel : public QStringListModel,
                                                    public QPropertyObserver
{
    Q_OBJECT
    Q_PROPERTY(QObjProperty* stateProperty READ stateProperty WRITE setStateProperty NOTIFY
                   statePropertyChanged)

public:
    enum Roles { SelectedRole = Qt::UserRole + 1 };

    explicit SelectableStringListTranslatorPropertyModel(QObject* parent = nullptr);
    ~SelectableStringListTranslatorPropertyModel() override;

    QObjProperty* stateProperty() const { return m_stateProperty.data(); }
    void setStateProperty(QObjProperty* property);

    QHash<int, QByteArray> roleNames() const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // QPropertyObserver
    void stateChanged(Property* property) override;

signals:
    void statePropertyChanged();

private:
    zul::refptr<SelectableStringListTranslator> selectableTranslator() const;
    void update(const zul::refptr<Property>& property);

    zul::refptr<Property> m_watched;
    // Not owned: the wrapper's creator keeps it.
    QPointer<QObjProperty> m_stateProperty;
    QStringList m_cached;
};
