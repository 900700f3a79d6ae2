// The assignment root's dispatch: which input assignments a message reaches, in which order and
// with which arguments, as a sequence of messages and the calls each one makes.
#include "assignments/AssignmentTypes.h"
#include "assignments/items/MidiAssignmentItem.h"
#include "assignments/midi/MidiLog.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

using zulAssignments::Midi::MidiAssignmentItem;

namespace {

const char* const kScript = R"(import QtQuick 2.0
import zulAssignments 1.0

MidiAssignment {
    id: root
    property var calls: []
    function record(name, c, v) { calls.push(name + ":" + c + ":" + v) }

    Item {
        // A plain container: the assignments inside it are found.
        Item {
            objectName: "B"
            property int type: 1; property int channel: 3; property int note: -1
            property bool normalizeValue: true
            function onNote(c, v, t) { root.record("B", c, v) }
        }
    }
    Item {
        objectName: "A"
        property int type: 1; property int channel: -1; property int note: 60
        property bool normalizeValue: true; property bool isSimpleAssignment: true
        property bool enabled: true
        function onNote(c, v, t) { root.record("A", c, v) }
        Item {
            // Inside an assignment: never collected.
            property int type: 1; property int channel: -1; property int note: -1
            function onNote(c, v, t) { root.record("inner", c, v) }
        }
    }
    Item {
        property int type: 6; property int channel: 0; property int cc: 1; property int lsbcc: 33
        property bool normalizeValue: false
        function onCC(c, v, t) { root.record("C", c, v) }
    }
    Item {
        property int type: 2; property int channel: 0; property int cc: 7
        property bool normalizeValue: true
        function onCC(c, v, t) { root.record("D", c, v.toFixed(4)) }
    }
    Item {
        // The defaults of the script library: no channel, no note.
        property int type: 1; property int channel: -2; property int note: -2
        function onNote(c, v, t) { root.record("E", c, v) }
    }
}
)";

QStringList callsOf(QObject* root)
{
    QStringList calls = root->property("calls").toStringList();
    root->setProperty("calls", QVariantList());
    return calls;
}

zulMidiMessage message(std::initializer_list<unsigned char> bytes)
{
    const std::vector<unsigned char> b(bytes);
    return zulMidiMessage(b.data(), b.size());
}

} // namespace

TEST(AssignmentDispatch, MessagesReachTheirAssignmentsInTheFixedOrder)
{
    zulAssignments::registerAssignmentTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kScript, QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto* root = qobject_cast<MidiAssignmentItem*>(object.get());
    ASSERT_NE(root, nullptr);

    const struct
    {
        zulMidiMessage message;
        QStringList calls;
    } steps[] = {
        // Channel-bound entries come before the any-channel ones.
        {message({0x93, 60, 127}), {"B:3:1", "A:3:1"}},
        // Note off and note on with velocity 0 both give 0.
        {message({0x83, 60, 0}), {"B:3:0", "A:3:0"}},
        {message({0x93, 61, 0}), {"B:3:0"}},
        {message({0x90, 60, 64}), {"A:0:0.5039370059967041"}}, // 64 / 127 in single precision
        // A double-precision pair: the MSB alone calls nothing; the LSB completes the value.
        {message({0xB0, 1, 0x12}), {}},
        {message({0xB0, 33, 0x34}), {"C:0:2356"}},
        // An LSB without a new MSB takes the last one.
        {message({0xB0, 33, 0x05}), {"C:0:2309"}},
        {message({0xB0, 7, 127}), {"D:0:1.0000"}},
        {message({0xB1, 7, 127}), {}},
        // Program change, pitch bend, aftertouch, System Exclusive and short messages: nothing.
        {message({0xC0, 5}), {}},
        {message({0xE0, 0, 0x40}), {}},
        {message({0xA0, 60, 10}), {}},
        {message({0xF0, 0x7E, 0xF7}), {}},
        {message({0x90, 60}), {}},
        {zulMidiMessage(), {}},
    };
    int i = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(i++);
        root->midiIn(step.message);
        EXPECT_EQ(callsOf(root), step.calls);
    }

    // An assignment added at run time takes part from the next message on.
    std::unique_ptr<QObject> added(engine.evaluate(QStringLiteral("(function(root){ return "
        "Qt.createQmlObject('import QtQuick 2.0; Item { property int type: 1; property int channel: 5; "
        "property int note: 1; property bool normalizeValue: false; "
        "function onNote(c, v, t) { parent.record(\"F\", c, v) } }', root) })"))
        .call({engine.newQObject(root)}).toQObject());
    QQmlEngine::setObjectOwnership(added.get(), QQmlEngine::CppOwnership);
    ASSERT_TRUE(added);
    root->midiIn(message({0x95, 1, 100}));
    EXPECT_EQ(callsOf(root), QStringList{"F:5:100"});
    QQmlEngine::setObjectOwnership(root, QQmlEngine::CppOwnership);
}

TEST(AssignmentMidiLog, EachMessageKindHasItsLine)
{
    using zulAssignments::Midi::MidiLog;
    const struct
    {
        zulMidiMessage message;
        const char* line;
    } cases[] = {
        {message({0x91, 60, 127}), "Note-On:\t1\t60\t127"},
        {message({0x91, 60, 0}), "Note-Off:\t1\t60"},
        {message({0x80, 60, 0}), "Note-Off:\t0\t60"},
        {message({0xB2, 7, 64}), "CC:\t2\t7\t64"},
        {message({0xE0, 0x7F, 0x7F}), "Pitch-Bend:\t0\t1"},
        {message({0xE0, 0x00, 0x40}), "Pitch-Bend:\t0\t0.500031"},
        {message({0xF8}), "MidiClock:\t8"},
        {message({0xFA}), "MidiStart:\t10"},
        {message({0xFB}), "MidiContinue:\t11"},
        {message({0xFC}), "MidiStop:\t12"},
        {message({0xF0, 0x7E, 0xF7}), "SysEx:\t0\t0xf0 0x7e 0xf7 "},
        {message({0xA3, 60, 5}), "After touch:\t3\t60\t5"},
        {message({0xF2, 1, 2}), "System Message:\t2\t0xf2 0x01 0x02 "},
        {message({0xC0, 5}), ""},
        {zulMidiMessage(), ""},
    };
    MidiLog log(nullptr);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.line);
        EXPECT_EQ(MidiLog::lineFor(test.message), QString::fromUtf8(test.line));
    }
    for (int i = 0; i < 60; ++i)
        log.midi(message({0x90, static_cast<unsigned char>(i), 1}));
    ASSERT_EQ(log.lines().size(), MidiLog::kMaxLines);
    EXPECT_EQ(log.lines().first(), QStringLiteral("Note-On:\t0\t10\t1"));
}
