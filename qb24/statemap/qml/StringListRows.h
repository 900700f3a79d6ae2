// Keeps the rows of a QStringListModel in step with a list of entries by removing and inserting
// rows rather than resetting, so that views keep their positions. Runs on the model's thread.
#pragma once

#include <QStringList>

class QStringListModel;

namespace statemapqml {

// Removes every row whose text is not in `entries`, then inserts, at its place, every entry that
// `cached` (the entries the rows were last brought in line with) does not contain. Texts that stay
// are neither moved nor removed, so a pure change of order is not reflected.
void bringRowsInLine(QStringListModel& model, const QStringList& cached,
                     const QStringList& entries);

} // namespace statemapqml
