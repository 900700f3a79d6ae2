// StringListTranslatorPropertyModel (QML element "StringListTranslatorPropertyModel"): one row per
// entry of a string list, child list or two-state property, kept in step with the property by
// inserting and removing rows. Lives on the idle thread (QML's thread); changes made on other
// threads are applied to the rows on that thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/qml/QObjProperty.h"
#include "statemap/qml/QPropertyObserver.h"

#include <QStringListModel>

class StringListTranslatorPropertyModel : public QStringListModel, public QPropertyObserver
{
    Q_OBJECT
    Q_PROPERTY(QObjProperty* stateProperty READ stateProperty WRITE setStateProperty NOTIFY
                   statePropertyChanged)

public:
    explicit StringListTranslatorPropertyModel(QObject* parent = nullptr);
    ~StringListTranslatorPropertyModel() override;

    QObjProperty* stateProperty() const { return m_stateProperty.get(); }
    void setStateProperty(QObjProperty* property);

    // The texts the rows show for `property`: the two texts of a two-state kind, the entries of a
    // string-list kind, the children of a child list; empty for anything else.
    static QStringList entriesOf(Property* property);

    // QPropertyObserver
    void stateChanged(Property* property) override;

signals:
    void statePropertyChanged();

private:
    void update(const zul::refptr<Property>& property);

    zul::refptr<Property> m_watched;
    zul::refptr<QObjProperty> m_stateProperty;
    QStringList m_cached;
};
