// The browsing models over state-map nodes that the test writes as the mirror of a controller's
// documents: grouping, filters, in-place updates, roles, and Qt's model checks.
#include "assignments/models/AssignmentModel.h"
#include "assignments/models/ControlModel.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/BrellixStateMap.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using zulAssignments::AssignmentModel;
using zulAssignments::ControlModel;

namespace {

const QString kDevice = QStringLiteral("/Client/Assignments/Pad/");

struct MapFixture
{
    zul::refptr<TranslatorFactory> factory{new BrellixTranslatorFactory};
    zul::refptr<StateMap> map{new BrellixStateMap(factory.get())};
    MapFixture() { map->setIdleThread(QThread::currentThreadId()); }
    void text(const QString& path, const QString& value)
    {
        map->getProperty(path.toStdString())->setState(State::makeString(value));
    }
    void children(const QString& path, const QStringList& names)
    {
        map->getProperty(path.toStdString())->setState(State::makeChildList(names));
    }
    void assignment(const QString& child, const QString& type, const QString& name)
    {
        const QString base = kDevice + QStringLiteral("Assignment/Root/") + child;
        text(base + QStringLiteral("/Type"), type);
        if (!name.isNull())
            text(base + QStringLiteral("/_property_objectName/Assignment"), name);
    }
};

// The tree as indented lines of display texts.
void dump(const QAbstractItemModel& model, const QModelIndex& parent, int depth, QStringList* out)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        out->append(QString(depth * 2, QLatin1Char(' ')) + index.data().toString());
        dump(model, index, depth + 1, out);
    }
}

QStringList treeOf(const QAbstractItemModel& model)
{
    QStringList lines;
    dump(model, QModelIndex(), 0, &lines);
    return lines;
}

} // namespace

TEST(AssignmentModels, AssignmentsAreGroupedByDirectionAndKind)
{
    MapFixture fx;
    fx.assignment("Child-0", "ValueNoteAssignment", "\"Play\"");
    fx.assignment("Child-1", "ValueOutputAssignment", "\"Play LED\"");
    fx.assignment("Child-2", "Timer", QString());
    fx.assignment("Child-3", "ValueCCAssignment", "\"Mixer/Gain\"");
    // Neither list: a component of an input assignment, and a type name in the wrong case.
    fx.assignment("Child-4", "JogOutput", "\"Jog\"");
    fx.assignment("Child-5", "outputassignment", "\"Lower\"");
    fx.children(kDevice + "Assignment/Root/children",
                {"Child-0", "Child-1", "Child-2", "Child-3", "Child-4", "Child-5"});
    AssignmentModel model(fx.map, kDevice);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Built 100 ms after the child list reported itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() > 0; }, 20000));

    const struct
    {
        int filter;
        QStringList tree;
    } cases[] = {
        {0, {"Inputs", "  Mixer", "    Gain", "  Note", "    Play", "Other", "  JogOutput",
             "    Jog", "  Timer", "    Assignment 3", "  outputassignment", "    Lower",
             "Outputs", "  Output", "    Play LED"}},
        {1, {"Mixer", "  Gain", "Note", "  Play", "Other", "  JogOutput", "    Jog", "  Timer",
             "    Assignment 3", "  outputassignment", "    Lower"}},
        {2, {"Other", "  JogOutput", "    Jog", "  Timer", "    Assignment 3",
             "  outputassignment", "    Lower", "Output", "  Play LED"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.filter);
        model.setFilter(test.filter);
        EXPECT_EQ(treeOf(model), test.tree);
    }

    // In place: a renamed assignment changes its row, a vanished one goes, nothing is re-inserted.
    model.setFilter(0);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    fx.assignment("Child-0", "ValueNoteAssignment", "\"Cue\"");
    fx.children(kDevice + "Assignment/Root/children", {"Child-0", "Child-1", "Child-2"});
    // (Child-3 to Child-5 are gone.)
    model.buildEntries();
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(treeOf(model), (QStringList{"Inputs", "  Note", "    Cue", "Other", "  Timer",
                                          "    Assignment 3", "Outputs", "  Output", "    Play LED"}));

    const QModelIndex cue = model.index(0, 0, model.index(0, 0, model.index(0, 0)));
    EXPECT_EQ(cue.data(zulAssignments::Model::kChildPathRole).toString(),
              kDevice + "Assignment/Root/Child-0");
    EXPECT_EQ(cue.data(zulAssignments::Model::kFirstExtraRole + 1).toString(),
              QStringLiteral("ValueNoteAssignment"));
    EXPECT_TRUE(zulAssignments::InputAssignmentTypes.contains(QStringLiteral("CCAssignment")));
    EXPECT_TRUE(zulAssignments::OutputAssignmentTypes.contains(QStringLiteral("ColorOutputAssignment")));
    EXPECT_TRUE(model.setData(cue, QStringLiteral("\"Cue 1\""), zulAssignments::Model::kFirstExtraRole));
    EXPECT_EQ(cue.data(zulAssignments::Model::kFirstExtraRole).toString(), QStringLiteral("\"Cue 1\""));
    // No sub type property: nothing to write, and the model says so.
    EXPECT_FALSE(model.setData(cue, QStringLiteral("x"), zulAssignments::Model::kFirstExtraRole + 2));
}

TEST(AssignmentModels, ControlsAreGroupedByMessageMainAndSubType)
{
    MapFixture fx;
    const QString controls = kDevice + "Device/Root/_property_controls/";
    const auto control = [&](int i, const char* message, const char* main, const char* sub,
                             const char* index) {
        const QString base = controls + QString::number(i) + "/Component/_property_";
        fx.text(base + "messageType/Assignment", message);
        fx.text(base + "mainType/Assignment", main);
        if (sub)
            fx.text(base + "subType/Assignment", sub);
        if (index)
            fx.text(base + "index/Assignment", index);
    };
    control(0, "\"note\"", "\"button\"", "\"None\"", "1");
    control(1, "\"cc\"", "\"fader\"", "\"pitch\"", "TRUE");
    control(2, "\"cc\"", "\"knob\"", nullptr, nullptr); // no index: left out
    control(3, "\"note\"", "\"button\"", nullptr, "22");
    fx.children(controls + "children", {"c0", "c1", "c2", "c3"});
    ControlModel model(fx.map, kDevice);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.buildEntries();
    EXPECT_EQ(treeOf(model), (QStringList{"cc", "  fader", "    pitch", "      1", "note",
                                          "  button", "    1", "    22"}));
}
