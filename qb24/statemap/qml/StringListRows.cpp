#include "statemap/qml/StringListRows.h"

#include <QStringListModel>

namespace statemapqml {

void bringRowsInLine(QStringListModel& model, const QStringList& cached, const QStringList& entries)
{
    for (int row = 0; row < model.rowCount();) {
        const QString text = model.data(model.index(row), Qt::DisplayRole).toString();
        if (!entries.contains(text, Qt::CaseSensitive))
            model.removeRows(row, 1);
        else
            ++row;
    }
    for (int j = 0; j < entries.size(); ++j) {
        if (cached.contains(entries.at(j), Qt::CaseSensitive))
            continue;
        // The place is bounded by the rows there are (repeated entries can leave fewer rows than
        // entries), so that every new entry gets a row.
        const int row = qMin(j, model.rowCount());
        if (model.insertRows(row, 1))
            model.setData(model.index(row), entries.at(j), Qt::EditRole);
    }
}

} // namespace statemapqml
