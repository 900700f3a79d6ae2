import QtQuick 2.0
import zulAssignments 1.0

MidiAssignment {
    objectName: "Default Assignment"
}
