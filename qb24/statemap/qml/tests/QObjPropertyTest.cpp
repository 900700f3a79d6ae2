#include "QmlTestSupport.h"

#include "statemap/qml/QObjColorProperty.h"
#include "statemap/qml/QObjProperty.h"
#include "statemap/qml/QPropertyObserver.h"
#include "statemap/tree/RedirectProperty.h"

#include <QSignalSpy>

#include <thread>

using namespace qmltest;

namespace {

class QObjPropertyTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureRegistered(); }

    // A wrapper kept the way its creator keeps it (strong reference).
    template <class W>
    zul::refptr<W> wrap(Property* property)
    {
        return zul::refptr<W>(new W(zul::refptr<Property>(property), nullptr));
    }

    MapFixture fx;
    QQmlEngine engine;
};

TEST_F(QObjPropertyTest, PropertyWithoutTranslatorGetsOneLater)
{
    Property* p = fx.property("/Deck1/Gain");
    zul::refptr<QObjProperty> wrapper = wrap<QObjProperty>(p);
    engine.rootContext()->setContextProperty("wrapper", wrapper.get());
    std::unique_ptr<QObject> view(createQml(engine, R"(
import QtQuick 2.0
import StateMap 1.0
QtObject {
    property int type: wrapper.translatorType
    property bool hasTranslator: wrapper.translator !== null
    property string path: wrapper.path
}
)"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->property("type").toInt(), -1);
    EXPECT_FALSE(view->property("hasTranslator").toBool());
    EXPECT_EQ(view->property("path").toString(), QStringLiteral("/Deck1/Gain"));

    QSignalSpy changed(wrapper.get(), SIGNAL(translatorChanged()));
    p->setState(State::createIntegerWithValue(4, 0, 10));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(view->property("type").toInt(), 10);
    EXPECT_TRUE(view->property("hasTranslator").toBool());
    EXPECT_EQ(wrapper->translator(), p->translator().get());
}

TEST_F(QObjPropertyTest, ExistingTranslatorIsAnnouncedDuringConstruction)
{
    Property* p = fx.property("/A", State::createIntegerWithValue(1, 0, 10));
    // The registration reports the translator while the wrapper is still being built; it must
    // survive that with nobody owning it yet.
    zul::refptr<QObjProperty> wrapper = wrap<QObjProperty>(p);
    EXPECT_EQ(wrapper->translatorType(), 10);
    EXPECT_EQ(wrapper->refCount(), 1);
    EXPECT_EQ(p->observerEntries(), 1);
    wrapper.reset();
    EXPECT_EQ(p->observerEntries(), 0);
}

TEST_F(QObjPropertyTest, WrapperWithoutPropertyAnswersNeutrally)
{
    zul::refptr<QObjProperty> wrapper(new QObjProperty(zul::refptr<Property>(), nullptr));
    EXPECT_EQ(wrapper->translator(), nullptr);
    EXPECT_EQ(wrapper->translatorType(), -1);
    EXPECT_TRUE(wrapper->path().isEmpty());
    EXPECT_TRUE(wrapper->realPath().isEmpty());
}

TEST_F(QObjPropertyTest, RedirectReportsTargetPathAndItsOwnRealPath)
{
    fx.property("/A/B", State::createIntegerWithValue(1, 0, 10));
    RedirectProperty* redirect = fx.map->getRedirectProperty("/X/Y");
    zul::refptr<QObjProperty> wrapper = wrap<QObjProperty>(redirect);
    EXPECT_EQ(wrapper->path(), QStringLiteral("/X/Y"));
    EXPECT_EQ(wrapper->realPath(), QStringLiteral("/X/Y"));

    QSignalSpy changed(wrapper.get(), SIGNAL(translatorChanged()));
    redirect->redirect("/A/B");
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(wrapper->path(), QStringLiteral("/A/B"));
    EXPECT_EQ(wrapper->realPath(), QStringLiteral("/X/Y"));
    EXPECT_EQ(wrapper->translatorType(), 10);
}

// ---- Colour wrapper -----------------------------------------------------------------------------

struct ColorCase
{
    const char* name;
    State state; // invalid: the property has no value
    QColor expected;
};

class QObjColorPropertyReadTest : public QObjPropertyTest,
                                  public ::testing::WithParamInterface<ColorCase>
{
};

TEST_P(QObjColorPropertyReadTest, ReadsTheColourOfTheText)
{
    Property* p = fx.property("/Color");
    if (GetParam().state.isValid())
        p->setState(GetParam().state);
    zul::refptr<QObjColorProperty> color = wrap<QObjColorProperty>(p);
    const QColor c = color->getColor();
    EXPECT_EQ(c.isValid(), GetParam().expected.isValid());
    if (GetParam().expected.isValid()) {
        EXPECT_EQ(c.rgba(), GetParam().expected.rgba());
        EXPECT_EQ(color->alpha(), GetParam().expected.alpha());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, QObjColorPropertyReadTest,
    ::testing::Values(
        ColorCase{"RgbaWithAlphaLast", State::makeString("#11223344"),
                  QColor(0x11, 0x22, 0x33, 0x44)},
        ColorCase{"RgbWithoutAlpha", State::makeString("#112233"), QColor(0x11, 0x22, 0x33, 255)},
        ColorCase{"ColourName", State::makeString("blue"), QColor(0, 0, 255)},
        ColorCase{"NoColour", State::makeString("not a colour"), QColor()},
        ColorCase{"OtherKind", State::createIntegerWithValue(1, 0, 10), QColor(Qt::red)},
        ColorCase{"NoValue", State(), QColor(Qt::red)}),
    [](const ::testing::TestParamInfo<ColorCase>& info) { return std::string(info.param.name); });

// Records the order in which the colour wrapper and the property announce a write.
class OrderWatcher : public QObject, public QPropertyObserver
{
public:
    OrderWatcher() : QPropertyObserver(false) {}
    ~OrderWatcher() override { stopForwarding(); }
    void stateChanged(Property*) override { order << "property"; }
    QStringList order;
};

TEST_F(QObjPropertyTest, ComponentWriteAnnouncesColourThenWritesRgbText)
{
    Property* p = fx.property("/Color", State::makeString("#0a141eff"));
    zul::refptr<QObjColorProperty> color = wrap<QObjColorProperty>(p);
    ASSERT_EQ(color->getColor(), QColor(10, 20, 30, 255));

    OrderWatcher watcher;
    p->addObserver(watcher.propertyObserver());
    watcher.order.clear();
    QObject::connect(color.get(), &QObjColorProperty::colorChanged, &watcher,
                     [&] { watcher.order << "color"; });

    ASSERT_TRUE(color->setProperty("green", 128));
    EXPECT_EQ(p->translatorAs<StringTranslator>()->toString(), QStringLiteral("#0a801e"));
    // The local change is announced before the write; the property's own notification (which
    // reads the colour back) follows.
    ASSERT_GE(watcher.order.size(), 2);
    EXPECT_EQ(watcher.order.first(), QStringLiteral("color"));
    EXPECT_EQ(watcher.order.last(), QStringLiteral("property"));
    EXPECT_EQ(color->getColor(), QColor(10, 128, 30, 255));
    p->removeObserver(watcher.propertyObserver());
}

TEST_F(QObjPropertyTest, AlphaWriteIsLocalUntilThePropertyChanges)
{
    Property* p = fx.property("/Color", State::makeString("#0a141e"));
    zul::refptr<QObjColorProperty> color = wrap<QObjColorProperty>(p);
    QSignalSpy colorChanged(color.get(), SIGNAL(colorChanged()));

    color->setAlpha(100);
    EXPECT_EQ(colorChanged.count(), 1);
    EXPECT_EQ(color->alpha(), 100);
    EXPECT_EQ(p->translatorAs<StringTranslator>()->toString(), QStringLiteral("#0a141e"));

    p->translatorAs<StringTranslator>()->setString(QStringLiteral("#0b141e"));
    EXPECT_EQ(color->alpha(), 255);
    EXPECT_EQ(color->red(), 11);
}

TEST_F(QObjPropertyTest, QmlWritesAreBoundedToTheComponentRange)
{
    Property* p = fx.property("/Color", State::makeString("#102030"));
    zul::refptr<QObjColorProperty> color = wrap<QObjColorProperty>(p);
    engine.rootContext()->setContextProperty("wrapper", color.get());
    std::unique_ptr<QObject> view(createQml(engine, R"(
import QtQuick 2.0
QtObject {
    function write() { wrapper.red = 300; wrapper.blue = -5; wrapper.hue = 1000 }
    property int red: wrapper.red
}
)"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(QMetaObject::invokeMethod(view.get(), "write"));
    const QColor c = color->getColor();
    EXPECT_TRUE(c.isValid());
    EXPECT_EQ(c.hsvHue(), 359);
    EXPECT_TRUE(QColor(p->translatorAs<StringTranslator>()->toString()).isValid());
    EXPECT_EQ(view->property("red").toInt(), c.red());
}

TEST_F(QObjPropertyTest, ColourChangedOnAnotherThreadIsReadOnTheWrappersThread)
{
    Property* p = fx.property("/Color", State::makeString("#102030"));
    zul::refptr<QObjColorProperty> color = wrap<QObjColorProperty>(p);
    QThread* announcedOn = nullptr;
    QObject::connect(
        color.get(), &QObjColorProperty::colorChanged, color.get(),
        [&] { announcedOn = QThread::currentThread(); }, Qt::DirectConnection);
    QSignalSpy colorChanged(color.get(), SIGNAL(colorChanged()));

    std::thread other([&] { fx.map->setState("/Color", State::makeString("#405060")); });
    other.join();
    EXPECT_EQ(color->getColor(), QColor(0x10, 0x20, 0x30)); // not yet: read on this thread
    ASSERT_TRUE(colorChanged.wait(5000));
    EXPECT_EQ(announcedOn, QThread::currentThread());
    EXPECT_EQ(color->getColor(), QColor(0x40, 0x50, 0x60));
}

} // namespace
