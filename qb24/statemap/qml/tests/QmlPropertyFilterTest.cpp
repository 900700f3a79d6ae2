#include "QmlTestSupport.h"

#include "statemap/qml/QObjProperty.h"
#include "statemap/qml/QmlPropertyFilter.h"
#include "statemap/qml/QmlSimplePropertyFilter.h"

#include <QSignalSpy>

#include <thread>

using namespace qmltest;

namespace {

State integer(int value)
{
    return State::createIntegerWithValue(value, 0, 100);
}

int valueOf(Property* p)
{
    return p->getState().read<int32_t>(24);
}

class QmlPropertyFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureRegistered();
        volume = fx.property("/Mixer/Volume", integer(10));
        wrapper = new QObjProperty(zul::refptr<Property>(volume), nullptr);
        engine.rootContext()->setContextProperty("volume", wrapper.get());
    }
    std::unique_ptr<QObject> filterItem(const QByteArray& body = QByteArray())
    {
        std::unique_ptr<QObject> item(createQml(engine, "import StateMap 1.0\nQmlPropertyFilter {\n"
                                                        "    property int asked: 0\n"
                                                        "    filterProperty: volume\n"
                                                        "    onUserInputRequired: asked++\n" +
                                                            body + "}\n"));
        return item;
    }

    MapFixture fx;
    Property* volume = nullptr;
    zul::refptr<QObjProperty> wrapper;
    QQmlEngine engine;
};

TEST_F(QmlPropertyFilterTest, InactiveFilterLetsEveryOfferThrough)
{
    std::unique_ptr<QObject> item = filterItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(volume->filterEntries(), 1);
    EXPECT_TRUE(fx.map->setState("/Mixer/Volume", integer(20)));
    volume->translatorAs<IntegerTranslator>()->setUnnormalized(30); // a change request
    EXPECT_EQ(valueOf(volume), 30);
    EXPECT_EQ(item->property("asked").toInt(), 0);
}

struct OfferCase
{
    const char* name;
    std::function<void(StateMap&, Property*)> offer;
};

class QmlPropertyFilterOfferTest : public QmlPropertyFilterTest,
                                   public ::testing::WithParamInterface<OfferCase>
{
};

TEST_P(QmlPropertyFilterOfferTest, ActiveFilterHoldsOfferBackAndAsksOnce)
{
    std::unique_ptr<QObject> item = filterItem("    active: true\n");
    ASSERT_TRUE(item);
    QSignalSpy rejected(volume->translator().get(), SIGNAL(stateRejected()));
    GetParam().offer(*fx.map, volume);
    EXPECT_EQ(valueOf(volume), 10);
    EXPECT_EQ(item->property("asked").toInt(), 1);
    EXPECT_EQ(rejected.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Offers, QmlPropertyFilterOfferTest,
    ::testing::Values(OfferCase{"FullState",
                                [](StateMap& map, Property*) {
                                    map.setState("/Mixer/Volume", integer(50));
                                }},
                      OfferCase{"ChangeRequest",
                                [](StateMap&, Property* p) {
                                    p->translatorAs<IntegerTranslator>()->setUnnormalized(50);
                                }}),
    [](const ::testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

TEST_F(QmlPropertyFilterTest, OfferOfAnotherKindPasses)
{
    std::unique_ptr<QObject> item = filterItem("    active: true\n");
    ASSERT_TRUE(item);
    auto* filter = static_cast<QmlPropertyFilter*>(item.get())->filter();
    EXPECT_TRUE(filter->checkStateOperation(StateChannel::Changed, integer(1)));
    EXPECT_FALSE(filter->checkStateOperation(StateChannel::Set, integer(1)));
    EXPECT_EQ(item->property("asked").toInt(), 1);
}

TEST_F(QmlPropertyFilterTest, AcceptedOfferPassesOnceAndTheNextIdenticalOneIsHeldAgain)
{
    std::unique_ptr<QObject> item = filterItem("    active: true\n");
    ASSERT_TRUE(item);
    QSignalSpy accepted(item.get(), SIGNAL(changeAccepted()));
    EXPECT_FALSE(fx.map->setState("/Mixer/Volume", integer(50)));
    ASSERT_TRUE(QMetaObject::invokeMethod(item.get(), "acceptChange"));
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(valueOf(volume), 50);
    EXPECT_EQ(item->property("asked").toInt(), 1);

    fx.map->setState("/Mixer/Volume", integer(10)); // held
    EXPECT_FALSE(fx.map->setState("/Mixer/Volume", integer(50)));
    EXPECT_EQ(valueOf(volume), 50);
    EXPECT_EQ(item->property("asked").toInt(), 3);
}

TEST_F(QmlPropertyFilterTest, AcceptWithNothingHeldSendsNothing)
{
    std::unique_ptr<QObject> item = filterItem("    active: true\n");
    ASSERT_TRUE(item);
    QSignalSpy accepted(item.get(), SIGNAL(changeAccepted()));
    QSignalSpy changed(volume->translator().get(), SIGNAL(stateChanged()));
    ASSERT_TRUE(QMetaObject::invokeMethod(item.get(), "acceptChange"));
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(valueOf(volume), 10);
}

TEST_F(QmlPropertyFilterTest, QmlIsActiveDecidesOnTheItemsThreadOnly)
{
    std::unique_ptr<QObject> item =
        filterItem("    active: true\n    function isActive() { return false }\n");
    ASSERT_TRUE(item);
    EXPECT_TRUE(fx.map->setState("/Mixer/Volume", integer(20)));
    EXPECT_EQ(valueOf(volume), 20);

    // From another thread the function cannot be asked: `active` decides, and the question
    // reaches QML on the item's thread.
    QSignalSpy required(item.get(), SIGNAL(userInputRequired()));
    bool accepted = true;
    std::thread other([&] { accepted = fx.map->setState("/Mixer/Volume", integer(30)); });
    other.join();
    EXPECT_FALSE(accepted);
    EXPECT_EQ(valueOf(volume), 20);
    ASSERT_TRUE(required.count() > 0 || required.wait(5000));
    EXPECT_EQ(item->property("asked").toInt(), 1);
}

TEST_F(QmlPropertyFilterTest, ChangingOrDestroyingTheItemTakesTheFilterOff)
{
    std::unique_ptr<QObject> item = filterItem("    active: true\n");
    ASSERT_TRUE(item);
    Property* other = fx.property("/Mixer/Balance", integer(0));
    zul::refptr<QObjProperty> otherWrapper(new QObjProperty(zul::refptr<Property>(other), nullptr));
    ASSERT_TRUE(item->setProperty("filterProperty", QVariant::fromValue(otherWrapper.get())));
    EXPECT_EQ(volume->filterEntries(), 0);
    EXPECT_EQ(other->filterEntries(), 1);
    EXPECT_TRUE(fx.map->setState("/Mixer/Volume", integer(40)));
    item.reset();
    EXPECT_EQ(other->filterEntries(), 0);
    EXPECT_TRUE(fx.map->setState("/Mixer/Balance", integer(40)));
}

// ---- QmlSimplePropertyFilter ------------------------------------------------------------------

TEST_F(QmlPropertyFilterTest, SimpleFilterBlocksWhileActive)
{
    std::unique_ptr<QObject> item(
        createQml(engine, "import StateMap 1.0\n"
                          "QmlSimplePropertyFilter { filterProperty: volume; active: true }\n"));
    ASSERT_TRUE(item);
    EXPECT_FALSE(fx.map->setState("/Mixer/Volume", integer(20)));
    EXPECT_EQ(valueOf(volume), 10);
    item->setProperty("active", false);
    EXPECT_EQ(volume->filterEntries(), 0);
    EXPECT_TRUE(fx.map->setState("/Mixer/Volume", integer(20)));
    item->setProperty("active", true);
    EXPECT_FALSE(fx.map->setState("/Mixer/Volume", integer(30)));
    item.reset(); // destroyed while active
    EXPECT_EQ(volume->filterEntries(), 0);
    EXPECT_TRUE(fx.map->setState("/Mixer/Volume", integer(30)));
}

TEST_F(QmlPropertyFilterTest, SimpleFilterActivatedBeforeItsPropertyBlocksOnceItIsSet)
{
    QmlSimplePropertyFilter filter;
    QSignalSpy activeChanged(&filter, SIGNAL(activeChanged()));
    filter.setActive(true);
    EXPECT_EQ(activeChanged.count(), 1);
    EXPECT_EQ(volume->filterEntries(), 0);
    filter.setFilterProperty(wrapper.get());
    EXPECT_FALSE(fx.map->setState("/Mixer/Volume", integer(20)));
    EXPECT_EQ(volume->filterCount(), 1);
}

} // namespace
