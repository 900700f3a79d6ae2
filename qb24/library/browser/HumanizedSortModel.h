// HumanizedSortModel: a proxy that keeps any source model's rows sorted by their display text as
// a person expects: numbers inside the text by their value, letters by the language's collation.
// The model's thread (the idle thread).
#pragma once

#include <QCollator>
#include <QSortFilterProxyModel>

class HumanizedSortModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit HumanizedSortModel(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QCollator m_collator;
};
