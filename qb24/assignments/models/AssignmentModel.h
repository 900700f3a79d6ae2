// zulAssignments::AssignmentModel: the top-level assignments of a controller's assignment document
// as the state map mirrors them below "<device path>Assignment/Root", grouped into "Inputs",
// "Outputs" and "Other" and by kind; `filter` 1 shows only inputs, 2 only outputs. GUI thread.
#pragma once

#include "assignments/models/Model.h"

namespace zulAssignments {

// The QML type names of the assignments that send MIDI to the controller and of those that
// receive it; whole, case-sensitive names.
extern const QStringList OutputAssignmentTypes;
extern const QStringList InputAssignmentTypes;

class AssignmentModel : public Model
{
    Q_OBJECT
    Q_PROPERTY(int filter READ filter WRITE setFilter NOTIFY filterChanged)

public:
    AssignmentModel(zul::refptr<StateMap> stateMap, const QString& devicePath,
                    QObject* parent = nullptr);

signals:
    void filterChanged();

public slots:
    void setFilter(int f);
    int filter() const { return m_filter; }
    void buildEntries() override;

private:
    int m_filter = 0;
};

} // namespace zulAssignments
