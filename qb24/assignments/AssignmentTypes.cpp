#include "assignments/AssignmentTypes.h"

#include "assignments/items/HighSpeedJogWheelAssignment.h"
#include "assignments/items/HighSpeedMotorAssignment.h"
#include "assignments/items/MidiAssignmentItem.h"
#include "assignments/items/OutputAssignment.h"
#include "assignments/midi/QmlMidiDevice.h"
#include "assignments/models/AssignmentModel.h"
#include "assignments/models/ControlModel.h"
#include "assignments/midi/Thread.h"
#include "devices/zulMidiMessage.h"
#include "statemap/qml/QThreadAwareProperty.h"
#include "statemap/qml/StateMapQmlTypes.h"

#include <QQmlEngine>
#include <QResource>

static void initAssignmentResources()
{
    Q_INIT_RESOURCE(assignments);
}

namespace zulAssignments {

void registerAssignmentTypes()
{
    static const bool once = [] {
        registerStateMapQmlTypes();
        zulMidiMessage::registerMetaType();
        qRegisterMetaType<Serializer::Component*>("Serializer::Component*");
        qRegisterMetaType<zulAssignments::Serializer::Component*>(
            "zulAssignments::Serializer::Component*");
        initAssignmentResources();
        const char* uri = "zulAssignments";
        qmlRegisterType<Midi::MidiAssignmentItem>(uri, 1, 0, "MidiAssignment");
        qmlRegisterType<Midi::OutputAssignment>(uri, 1, 0, "OutputAssignment");
        qmlRegisterUncreatableType<QThreadAwareProperty>(
            uri, 1, 0, "QObjProperty", QStringLiteral("Provided by Brellix.getProperty"));
        qmlRegisterType<Midi::HighSpeedMotorAssignment>(uri, 1, 0, "HighSpeedMotorAssignment");
        qmlRegisterType<Midi::HighSpeedJogWheelAssignment>(uri, 1, 0,
                                                           "HighSpeedJogWheelAssignment");
        qmlRegisterUncreatableType<Midi::QmlMidiDevice>(uri, 1, 0, "MidiDevice",
                                                        QStringLiteral("Provided by the context"));
        qmlRegisterUncreatableType<ControlModel>(
            uri, 1, 0, "ControlModel", QStringLiteral("Provided via application script root"));
        qmlRegisterUncreatableType<AssignmentModel>(
            uri, 1, 0, "AssignmentModel", QStringLiteral("Provided via application script root"));
        return true;
    }();
    (void)once;
}

} // namespace zulAssignments
