// zulAssignments::ControlModel: the controls of a controller's device document as the state map
// mirrors them below "<device path>Device/Root/_property_controls", grouped by message type, main
// type and sub type and named by their MIDI number. GUI thread.
#pragma once

#include "assignments/models/Model.h"

namespace zulAssignments {

class ControlModel : public Model
{
    Q_OBJECT

public:
    ControlModel(zul::refptr<StateMap> stateMap, const QString& devicePath,
                 QObject* parent = nullptr);

public slots:
    void buildEntries() override;
};

} // namespace zulAssignments
