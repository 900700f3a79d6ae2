#include "QmlTestSupport.h"

#include "statemap/qml/QThreadAwareProperty.h"

#include <QMetaType>

using namespace qmltest;

namespace {

class StateMapQmlTypesTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override { ensureRegistered(); }
    QQmlEngine engine;
};

TEST_P(StateMapQmlTypesTest, CreatableElementCanBeDeclared)
{
    std::unique_ptr<QObject> object(
        createQml(engine, QByteArray("import StateMap 1.0\n") + GetParam() + " {}\n"));
    ASSERT_TRUE(object);
    EXPECT_NE(QString::fromLatin1(object->metaObject()->className()).size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Elements, StateMapQmlTypesTest,
                         ::testing::Values("StateNode", "RedirectStateNode", "StateProperty",
                                           "QmlPropertyObserver", "QmlPropertyFilter",
                                           "QmlSimplePropertyFilter",
                                           "StringListTranslatorPropertyModel",
                                           "SelectableStringListTranslatorPropertyModel"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

TEST(StateMapQmlTypes, TranslatorCannotBeDeclared)
{
    ensureRegistered();
    QQmlEngine engine;
    QString errors;
    std::unique_ptr<QObject> object(
        createQml(engine, "import StateMap 1.0\nTranslator {}\n", &errors));
    EXPECT_FALSE(object);
    EXPECT_TRUE(errors.contains("Translators cannot be created")) << errors.toStdString();
}

TEST(StateMapQmlTypes, MetaTypesOfTheTreeAreKnownByName)
{
    ensureRegistered();
    for (const char* name : {"zul::refptr<Property>", "Property*", "StateMap*", "QQmlPropertyMap*"})
        EXPECT_NE(QMetaType::type(name), QMetaType::UnknownType) << name;
}

// Wrappers are made only by the program's own code: QML (and any default construction) ends the
// program.
struct FatalCase
{
    const char* name;
    std::function<void()> make;
    const char* message;
};

class StateMapQmlTypesDeathTest : public ::testing::TestWithParam<FatalCase>
{
};

void declare(const char* element)
{
    ensureRegistered();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QByteArray("import StateMap 1.0\n") + element + " {}\n",
                      QUrl("file:///inline.qml"));
    delete component.create();
}

TEST_P(StateMapQmlTypesDeathTest, EndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(GetParam().make(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Wrappers, StateMapQmlTypesDeathTest,
    ::testing::Values(FatalCase{"QObjPropertyInQml", [] { declare("QObjProperty"); },
                                "QObjProperty::QObjProperty may never be called!"},
                      FatalCase{"QObjColorPropertyInQml", [] { declare("QObjColorProperty"); },
                                "QObjProperty::QObjProperty may never be called!"},
                      FatalCase{"ThreadAwareDefault", [] { QThreadAwareProperty p; },
                                "FATAL ERROR!!!"}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.name); });

} // namespace
