#include "QmlTestSupport.h"

#include "statemap/qml/QObjProperty.h"
#include "statemap/qml/SelectableStringListTranslatorPropertyModel.h"
#include "statemap/qml/StringListTranslatorPropertyModel.h"

#include <QSignalSpy>

#include <thread>

using namespace qmltest;

namespace {

QStringList rowsOf(const QAbstractItemModel& model)
{
    QStringList rows;
    for (int i = 0; i < model.rowCount(); ++i)
        rows << model.data(model.index(i, 0), Qt::DisplayRole).toString();
    return rows;
}

class StringListModelsTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureRegistered(); }
    zul::refptr<QObjProperty> wrap(Property* p)
    {
        return zul::refptr<QObjProperty>(new QObjProperty(zul::refptr<Property>(p), nullptr));
    }

    MapFixture fx;
};

struct EntriesCase
{
    const char* name;
    State state;
    QStringList rows;
};

class StringListModelEntriesTest : public StringListModelsTest,
                                   public ::testing::WithParamInterface<EntriesCase>
{
};

TEST_P(StringListModelEntriesTest, ShowsTheEntriesOfTheKind)
{
    Property* p = fx.property("/List");
    if (GetParam().state.isValid())
        p->setState(GetParam().state);
    zul::refptr<QObjProperty> wrapper = wrap(p);
    StringListTranslatorPropertyModel model;
    model.setStateProperty(wrapper.get());
    EXPECT_EQ(rowsOf(model), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StringListModelEntriesTest,
    ::testing::Values(
        EntriesCase{"StringList", State::makeStringList(QStringList{"A", "B"}), {"A", "B"}},
        EntriesCase{
            "TwoState", State::makeTwoState(false, false, "Off", "On", true), {"Off", "On"}},
        EntriesCase{
            "ChildList", State::makeChildList(QStringList{"Deck1", "Deck2"}), {"Deck1", "Deck2"}},
        EntriesCase{"Selectable",
                    SelectableStringListTranslator::makeState({"x", "y"}, 0, 0, {}, true),
                    {"x", "y"}},
        EntriesCase{"OtherKind", State::createIntegerWithValue(1, 0, 10), {}},
        EntriesCase{"NoValue", State(), {}}),
    [](const ::testing::TestParamInfo<EntriesCase>& info) { return std::string(info.param.name); });

TEST_F(StringListModelsTest, RowsFollowEntriesByInsertingAndRemoving)
{
    Property* p = fx.property("/List", State::makeStringList(QStringList{"A", "B"}));
    zul::refptr<QObjProperty> wrapper = wrap(p);
    StringListTranslatorPropertyModel model;
    model.setStateProperty(wrapper.get());
    QSignalSpy inserted(&model, SIGNAL(rowsInserted(QModelIndex, int, int)));
    QSignalSpy removed(&model, SIGNAL(rowsRemoved(QModelIndex, int, int)));
    QSignalSpy reset(&model, SIGNAL(modelReset()));
    auto* list = p->translatorAs<StringListTranslator>().get();

    list->setEntries({"A", "B", "C"});
    EXPECT_EQ(rowsOf(model), (QStringList{"A", "B", "C"}));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 2);

    list->setEntries({"B"});
    EXPECT_EQ(rowsOf(model), QStringList{"B"});
    EXPECT_EQ(removed.count(), 2);

    list->setEntries({"B"}); // same entries: nothing happens
    list->setIndex(0);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 2);
}

TEST_F(StringListModelsTest, RepeatedEntriesStillGetRows)
{
    Property* p = fx.property("/List", State::makeStringList(QStringList{"A"}));
    zul::refptr<QObjProperty> wrapper = wrap(p);
    StringListTranslatorPropertyModel model;
    model.setStateProperty(wrapper.get());
    p->translatorAs<StringListTranslator>()->setEntries({"A", "A", "B"});
    EXPECT_EQ(rowsOf(model), (QStringList{"A", "B"}));
}

TEST_F(StringListModelsTest, ClearedStatePropertyStopsFollowing)
{
    Property* p = fx.property("/List", State::makeStringList(QStringList{"A"}));
    zul::refptr<QObjProperty> wrapper = wrap(p);
    StringListTranslatorPropertyModel model;
    QSignalSpy changed(&model, SIGNAL(statePropertyChanged()));
    model.setStateProperty(wrapper.get());
    EXPECT_EQ(p->observerEntries(), 2); // the wrapper and the model
    model.setStateProperty(nullptr);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(p->observerEntries(), 1);
    p->translatorAs<StringListTranslator>()->setEntries({"A", "B"});
    EXPECT_EQ(rowsOf(model), QStringList{"A"});
}

TEST_F(StringListModelsTest, ChangesOnAnotherThreadReachTheRowsOnTheModelsThread)
{
    Property* p = fx.property("/List", State::makeStringList(QStringList{"A"}));
    zul::refptr<QObjProperty> wrapper = wrap(p);
    StringListTranslatorPropertyModel model;
    model.setStateProperty(wrapper.get());
    QThread* insertedOn = nullptr;
    QObject::connect(
        &model, &QAbstractItemModel::rowsInserted, &model,
        [&] { insertedOn = QThread::currentThread(); }, Qt::DirectConnection);
    QSignalSpy inserted(&model, SIGNAL(rowsInserted(QModelIndex, int, int)));

    std::thread other([&] {
        fx.map->setState("/List", State::makeStringList(QStringList{"A", "Z"}));
    });
    other.join();
    ASSERT_TRUE(inserted.wait(5000));
    EXPECT_EQ(insertedOn, QThread::currentThread());
    EXPECT_EQ(rowsOf(model), (QStringList{"A", "Z"}));
}

TEST_F(StringListModelsTest, ModelDeclaredInQmlFeedsARepeater)
{
    Property* p = fx.property("/Prefs/Skins", State::makeStringList(QStringList{"Dark", "Light"}));
    zul::refptr<QObjProperty> wrapper = wrap(p);
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("skins", wrapper.get());
    std::unique_ptr<QObject> view(createQml(engine, R"(
import QtQuick 2.0
import StateMap 1.0
Item {
    property alias count: repeater.count
    property string first: repeater.count > 0 ? repeater.itemAt(0).text : ""
    Repeater {
        id: repeater
        model: StringListTranslatorPropertyModel { stateProperty: skins }
        Item { property string text: display }
    }
}
)"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->property("count").toInt(), 2);
    EXPECT_EQ(view->property("first").toString(), QStringLiteral("Dark"));
    p->translatorAs<StringListTranslator>()->addEntry(QStringLiteral("Blue"));
    EXPECT_EQ(view->property("count").toInt(), 3);
}

// ---- Selectable model ---------------------------------------------------------------------------

class SelectableModelTest : public StringListModelsTest
{
protected:
    void SetUp() override
    {
        StringListModelsTest::SetUp();
        options = fx.property("/Prefs/Options", SelectableStringListTranslator::makeState(
                                                    {"a", "b", "c"}, 0, 0, {0}, true));
        wrapper = wrap(options);
        model.setStateProperty(wrapper.get());
    }
    QList<int> selection()
    {
        return options->translatorAs<SelectableStringListTranslator>()->selection();
    }

    Property* options = nullptr;
    zul::refptr<QObjProperty> wrapper;
    SelectableStringListTranslatorPropertyModel model;
};

TEST_F(SelectableModelTest, SelectedRoleReadsTheSelection)
{
    EXPECT_EQ(model.roleNames().value(Qt::UserRole + 1), QByteArray("selected"));
    EXPECT_EQ(model.data(model.index(0), Qt::UserRole + 1), QVariant(true));
    EXPECT_EQ(model.data(model.index(1), Qt::UserRole + 1), QVariant(false));
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("a"));
    // Row 5 of three rows.
    EXPECT_FALSE(model.data(model.index(5), Qt::UserRole + 1).isValid());
    EXPECT_FALSE(model.setData(model.index(5), true, Qt::UserRole + 1));
}

TEST_F(SelectableModelTest, AnyWriteOfSelectedSelectsTheRow)
{
    for (const QVariant& value : {QVariant(true), QVariant(false)}) {
        options->translatorAs<SelectableStringListTranslator>()->setSelection({0});
        EXPECT_TRUE(model.setData(model.index(1), value, Qt::UserRole + 1));
        EXPECT_EQ(selection(), (QList<int>{0, 1})) << value.toString().toStdString();
    }
}

TEST_F(SelectableModelTest, SelectionChangeResetsOnlyTheSelectableModel)
{
    StringListTranslatorPropertyModel plain;
    plain.setStateProperty(wrapper.get());
    QSignalSpy selectableReset(&model, SIGNAL(modelReset()));
    QSignalSpy plainReset(&plain, SIGNAL(modelReset()));
    QSignalSpy plainInserted(&plain, SIGNAL(rowsInserted(QModelIndex, int, int)));
    options->translatorAs<SelectableStringListTranslator>()->setSelection({2});
    EXPECT_EQ(selectableReset.count(), 1);
    EXPECT_EQ(plainReset.count(), 0);
    EXPECT_EQ(plainInserted.count(), 0);
    EXPECT_EQ(model.data(model.index(2), Qt::UserRole + 1), QVariant(true));
}

TEST_F(SelectableModelTest, OtherKindGivesNoRows)
{
    Property* text = fx.property("/Text", State::makeString("abc"));
    zul::refptr<QObjProperty> textWrapper = wrap(text);
    model.setStateProperty(textWrapper.get());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(options->observerEntries(), 1); // only its own wrapper
}

} // namespace
