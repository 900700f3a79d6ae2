#include "MainTranslatorsFixture.h"

#include "statemap/translators/NormalizedFloatCurve.h"

#include <QtCore/QJsonObject>
#include <QtCore/QLocale>

#include <cstring>
#include <functional>

namespace {

using mtt::MainTranslatorsTest;
using T = NormalizedFloatTranslator;

class NormalizedFloatTest : public MainTranslatorsTest
{
protected:
    zul::refptr<T> knob(float value, float minimum, float maximum, float grid = 0.0f, int curve = 0,
                        const char* format = "%.1f")
    {
        return create<T>("/Mixer/Knob", State::createNormalizedFloatWithCurve(
                                            format, curve, 0, value, 0.5f, minimum, maximum, grid));
    }
};

TEST_F(NormalizedFloatTest, UnnormalizedWriteSnapsToGridAndReadsBack)
{
    auto t = knob(0.5f, -12.0f, 12.0f, 0.5f);
    t->setProperty("unnormalized", 3.3f);
    EXPECT_FLOAT_EQ(t->value(), 15.5f / 24.0f);
    EXPECT_FLOAT_EQ(t->unnormalized(), 3.5f);
    EXPECT_EQ(t->string(), QStringLiteral("3.5"));
    EXPECT_EQ(t->toString(), QStringLiteral("3.5"));
    EXPECT_EQ(m_map->getValue("/Mixer/Knob").toString(), QStringLiteral("3.5"));
}

// Soft take-over: each case starts at value 0.7 (taken over, take-over type 0) and sends a series
// of controller values (value, take-over type).
TEST_F(NormalizedFloatTest, SoftTakeOver)
{
    struct Report
    {
        float x;
        uint takeOver;
    };
    struct Case
    {
        const char* name;
        std::vector<Report> reports;
        float value, soft;
        bool takenOver, showSoft;
        int takeOverType;
    };
    const uint force = T::kForceTakeOver;
    const Case cases[] = {
        {"first report far away", {{0.2f, 1002}}, 0.7f, 0.2f, false, true, 1002},
        {"moving towards the value only moves the soft value",
         {{0.2f, 1002}, {0.4f, 1002}},
         0.7f,
         0.4f,
         false,
         true,
         1002},
        {"crossing the value picks it up",
         {{0.2f, 1002}, {0.4f, 1002}, {0.75f, 1002}},
         0.75f,
         0.75f,
         true,
         true,
         1002},
        {"crossing downwards picks it up",
         {{0.9f, 1002}, {0.65f, 1002}},
         0.65f,
         0.65f,
         true,
         true,
         1002},
        {"taken over follows",
         {{0.2f, 1002}, {0.4f, 1002}, {0.75f, 1002}, {0.1f, 1002}},
         0.1f,
         0.1f,
         true,
         true,
         1002},
        {"new control close by", {{0.72f, 1003}}, 0.72f, 0.72f, true, false, 1003},
        {"new control far away", {{0.9f, 1003}}, 0.7f, 0.9f, false, true, 1003},
        {"another control takes over again",
         {{0.72f, 1003}, {0.3f, 2005}},
         0.72f,
         0.3f,
         false,
         true,
         2005},
        {"without soft take-over", {{0.9f, 1003}, {0.3f, 1}}, 0.3f, 0.3f, true, true, 1},
        {"forced", {{0.9f, 1003}, {0.3f, 5 | force}}, 0.3f, 0.3f, true, true, 5},
        {"user change after a control", {{0.72f, 1003}, {0.1f, 0}}, 0.1f, 0.72f, false, false, 0},
        {"user change while taken over", {{0.3f, 0}}, 0.3f, 0.3f, true, false, 0},
    };
    for (const Case& c : cases) {
        auto t = knob(0.7f, 0.0f, 1.0f);
        for (const Report& r : c.reports)
            t->setValue(r.x, r.takeOver, 0u);
        const State s = t->getState();
        EXPECT_FLOAT_EQ(t->value(), c.value) << c.name;
        EXPECT_FLOAT_EQ(t->softValue(), c.soft) << c.name;
        EXPECT_EQ(s.read<uint8_t>(State::TakeOverFlagOffset) != 0, c.takenOver) << c.name;
        EXPECT_EQ(t->showSoft(), c.showSoft) << c.name;
        EXPECT_EQ(t->lastTakeOverType(), c.takeOverType) << c.name;
    }
}

TEST_F(NormalizedFloatTest, ValueRequestKeepsChangeTypeMinusOneAndStoresTime)
{
    auto t = knob(0.2f, 0.0f, 100.0f);
    t->setValue(0.3f, 0u, 9u);
    EXPECT_EQ(t->lastChangeType(), 9);
    t->setValue(0.4f, 0u, uint(-1)); // keeps the previous change type
    EXPECT_EQ(t->lastChangeType(), 9);
    EXPECT_FLOAT_EQ(t->value(), 0.4f);
    t->incValue(0.1f, 1.0f, 0.0f, false, false, 42.5);
    EXPECT_DOUBLE_EQ(t->lastChangeTime(), 42.5);
}

TEST_F(NormalizedFloatTest, IncrementsAndDecrements)
{
    struct Case
    {
        const char* name;
        int curve;
        float grid;
        float start;
        bool inc;
        float diff;
        float limit;
        bool unNormalized;
        double time;
        float value;
        double storedTime;
        int changeType;
    };
    const Case cases[] = {
        {"linear up to the end", 0, 0.f, 0.95f, true, 0.1f, 1.f, false, 7.0, 1.0f, 7.0, 1},
        {"curve 2 up to the end", 2, 0.f, 0.95f, true, 0.1f, 1.f, false, 7.0, 1.0f, 0.0, 1},
        {"linear capped by limit", 0, 0.f, 0.5f, true, 0.3f, 0.7f, false, 0.0, 0.7f, 0.0, 1},
        {"linear unnormalised step", 0, 0.f, 0.5f, true, 5.f, 1.f, true, 0.0, 0.55f, 0.0, 1},
        {"linear grid", 0, 10.f, 0.5f, true, 0.04f, 1.f, false, 0.0, 0.5f, 0.0, 1},
        {"linear grid crossing", 0, 10.f, 0.5f, true, 0.06f, 1.f, false, 0.0, 0.6f, 0.0, 1},
        {"linear down to the lower bound", 0, 0.f, 0.25f, false, 0.1f, 0.2f, false, 0.0, 0.2f, 0.0,
         2},
        {"curve 5 down", 5, 0.f, 0.25f, false, 0.1f, 0.0f, false, 3.0, 0.15f, 0.0, 2},
        {"curve 5 down to bound", 5, 0.f, 0.25f, false, 0.1f, 0.2f, false, 3.0, 0.2f, 0.0, 2},
    };
    for (const Case& c : cases) {
        auto t = knob(c.start, 0.0f, 100.0f, c.grid, c.curve);
        if (c.inc)
            t->incValue(c.diff, c.limit, 0.0f, false, c.unNormalized, c.time);
        else
            t->decValue(c.diff, c.limit, 1.0f, false, c.unNormalized, c.time);
        EXPECT_NEAR(t->value(), c.value, 1e-6f) << c.name;
        EXPECT_DOUBLE_EQ(t->lastChangeTime(), c.storedTime) << c.name;
        EXPECT_EQ(t->lastChangeType(), c.changeType) << c.name;
        EXPECT_EQ(t->lastTakeOverType(), 0) << c.name;
    }
}

TEST_F(NormalizedFloatTest, NormalisedStepsClampToTheRange)
{
    auto t = knob(0.9f, 0.0f, 100.0f, 10.0f);
    t->inc(0.25f);
    EXPECT_FLOAT_EQ(t->value(), 1.0f); // no grid, clamped
    EXPECT_EQ(t->lastChangeType(), 1);
    t->dec(0.33f);
    EXPECT_FLOAT_EQ(t->value(), 0.67f);
    EXPECT_EQ(t->lastChangeType(), 2);
}

TEST_F(NormalizedFloatTest, RangeChangeKeepsTheDisplayedValue)
{
    struct Case
    {
        const char* name;
        int curve;
        float value;
        float min0, max0, min1, max1;
        float expected;
    };
    const Case cases[] = {
        {"linear wider", 0, 0.5f, 0.f, 100.f, 0.f, 200.f, 0.25f},
        {"linear beyond the new range", 0, 0.9f, 0.f, 100.f, 0.f, 50.f, 1.0f},
        {"bipolar", 1, 0.75f, -10.f, 20.f, -10.f, 40.f, 0.625f},
    };
    for (const Case& c : cases) {
        auto t = knob(c.value, c.min0, c.max0, 0.f, c.curve);
        t->setRange(c.min1, c.max1);
        EXPECT_FLOAT_EQ(t->value(), c.expected) << c.name;
        EXPECT_FLOAT_EQ(t->minimum(), c.min1) << c.name;
        EXPECT_FLOAT_EQ(t->maximum(), c.max1) << c.name;
        EXPECT_EQ(t->lastChangeType(), 0) << c.name;
    }
    auto t = knob(0.5f, 0.f, 100.f);
    t->setProperty("maximum", 200.0f);
    t->setProperty("minimum", -200.0f);
    EXPECT_FLOAT_EQ(t->unnormalized(), 50.0f);
    EXPECT_FLOAT_EQ(t->minimum(), -200.0f);
}

TEST_F(NormalizedFloatTest, GridChangeMovesToTheNearestStep)
{
    auto t = knob(0.434f, 0.0f, 100.0f);
    t->setValue(0.434f, 0u, 7u);
    t->setGrid(10.0f);
    EXPECT_FLOAT_EQ(t->value(), 0.4f);
    EXPECT_FLOAT_EQ(t->grid(), 10.0f);
    EXPECT_EQ(t->lastChangeType(), 7); // a grid change keeps the change type

    // Setting the grid it already has leaves the value where it is.
    auto same = knob(0.434f, 0.0f, 100.0f, 10.0f);
    same->setGrid(10.0f);
    EXPECT_FLOAT_EQ(same->value(), 0.434f);
    // A value written under a grid snaps to it.
    same->setValue(0.76f);
    EXPECT_FLOAT_EQ(same->value(), 0.8f);
}

TEST_F(NormalizedFloatTest, ChangeTypesOfRequests)
{
    struct Case
    {
        const char* name;
        std::function<void(T&)> op;
        int changeType;
        int takeOverType;
    };
    const Case cases[] = {
        {"setDefaultValue", [](T& t) { t.setDefaultValue(0.1f); }, 3, 0},
        {"setValueToDefault", [](T& t) { t.setValueToDefault(); }, 3, 0},
        {"storeState", [](T& t) { t.storeState(); }, 5, 1003},
        {"restoreState", [](T& t) { t.restoreState(); }, 0, 0},
        {"setEditable", [](T& t) { t.setEditable(false); }, 5, 1003},
        {"setShowSoft", [](T& t) { t.setShowSoft(true); }, 6, 1003},
        {"setSoftValue", [](T& t) { t.setSoftValue(0.3f); }, 6, 1003},
        {"markTakenOver", [](T& t) { t.markTakenOver(); }, 6, 0},
        {"clearTakenOver", [](T& t) { t.clearTakenOver(); }, 6, 1003},
        {"setFlashing", [](T& t) { t.setFlashing(true); }, 8, 1003},
        {"resetNonValueRelated", [](T& t) { t.resetNonValueRelated(); }, 0, 0},
        {"setFormat", [](T& t) { t.setFormat("%.2f"); }, 0, 1003},
        {"setRange", [](T& t) { t.setRange(0.f, 5.f); }, 0, 0},
        {"inc", [](T& t) { t.inc(0.1f); }, 1, 0},
        {"dec", [](T& t) { t.dec(0.1f); }, 2, 0},
    };
    for (const Case& c : cases) {
        auto t = knob(0.5f, 0.0f, 10.0f);
        t->setValue(0.52f, 1003u, 4u); // a control close to the value: taken over, type 1003
        c.op(*t);
        EXPECT_EQ(t->lastChangeType(), c.changeType) << c.name;
        EXPECT_EQ(t->lastTakeOverType(), c.takeOverType) << c.name;
    }
}

TEST_F(NormalizedFloatTest, StoreRestoreDefaultAndFlags)
{
    auto t = knob(0.3f, 0.0f, 10.0f);
    t->storeState();
    t->setValue(0.9f);
    t->restoreState();
    EXPECT_FLOAT_EQ(t->value(), 0.3f);

    t->setDefaultValue(1.7f); // clamped
    EXPECT_FLOAT_EQ(t->defaultValue(), 1.0f);
    t->setValueToDefault();
    EXPECT_FLOAT_EQ(t->value(), 1.0f);

    t->setSoftValue(-3.0f);
    EXPECT_FLOAT_EQ(t->softValue(), 0.0f);
    t->setFlashing(true);
    t->setEditable(false);
    EXPECT_TRUE(t->flashing());
    EXPECT_FALSE(t->editable());
    EXPECT_FALSE(t->property("editable").toBool());
    t->resetNonValueRelated();
    EXPECT_TRUE(t->flashing()); // only take-over state and show-soft go back
    EXPECT_EQ(t->getState().read<uint8_t>(State::TakeOverFlagOffset), 1);
}

TEST_F(NormalizedFloatTest, TypedTextSetsTheDisplayedValue)
{
    const QLocale saved;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        for (const char* typed : {"1,5", "1.5", " 1.5 "}) {
            auto t = knob(0.0f, 0.0f, 10.0f);
            t->setProperty("string", QString::fromLatin1(typed));
            EXPECT_FLOAT_EQ(t->unnormalized(), 1.5f)
                << typed << " in " << locale.name().toStdString();
        }
        auto t = knob(0.2f, 0.0f, 10.0f);
        int textSignals = 0;
        const auto connection =
            QObject::connect(t.get(), &T::stringChanged, [&] { ++textSignals; });
        t->setString("loud");
        QObject::disconnect(connection);
        EXPECT_FLOAT_EQ(t->value(), 0.2f);
        EXPECT_EQ(textSignals, 1);
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto t = knob(0.35f, 0.0f, 10.0f, 0.0f, 0, "%.2f");
    EXPECT_EQ(t->string(), QStringLiteral("3,50"));
    QLocale::setDefault(saved);
}

TEST_F(NormalizedFloatTest, FormatsAreCheckedBeforeUse)
{
    struct Case
    {
        const char* format;
        bool accepted;
    };
    const Case cases[] = {
        {"%.2f dB", true},
        {"%.0f %%", true},
        {"%d", true},
        {"", true},
        {"%s", false},
        {"%n", false},
        {"%.1f %.1f", false},
        {"%*d", false},
        {"%.2f 123456789012345678901234567", false}, // 32 bytes
    };
    for (const Case& c : cases) {
        auto t = knob(0.25f, 0.0f, 10.0f, 0.0f, 0, "%.1f");
        auto recorder = record("/Mixer/Knob");
        t->setFormat(QString::fromLatin1(c.format));
        EXPECT_EQ(recorder->states.size(), c.accepted ? 1u : 0u) << c.format;
        EXPECT_EQ(t->format(), QString::fromLatin1(c.accepted ? c.format : "%.1f")) << c.format;
    }
    auto t = knob(0.25f, 0.0f, 10.0f, 0.0f, 0, "%.2f dB");
    EXPECT_EQ(t->string(), QStringLiteral("2.50 dB"));
    // A payload format that is not usable (written by another sender) prints nothing.
    auto unsafe = knob(0.25f, 0.0f, 10.0f, 0.0f, 0, "%s%s%s");
    EXPECT_EQ(unsafe->string(), QString());
}

TEST_F(NormalizedFloatTest, ZeroValue)
{
    struct Case
    {
        float min, max;
        int curve;
        float zero;
    };
    const Case cases[] = {
        {-12.f, 12.f, 0, 0.5f}, {0.f, 10.f, 0, 0.f}, {-10.f, 20.f, 1, 0.5f}, {0.f, 0.f, 2, 1.f}};
    for (const Case& c : cases) {
        auto t = knob(0.1f, c.min, c.max, 0.f, c.curve);
        EXPECT_FLOAT_EQ(t->zeroValue(), c.zero) << c.min << ".." << c.max;
    }
}

TEST_F(NormalizedFloatTest, JsonSavesTheDisplayedValue)
{
    auto t = knob(15.5f / 24.0f, -12.0f, 12.0f, 0.5f);
    QJsonObject json;
    t->toJson(json, t->getState());
    EXPECT_EQ(json, QJsonObject({{"value", 3.5}}));

    auto recorder = record("/Mixer/Knob");
    t->fromJson(json); // already showing 3.5
    EXPECT_TRUE(recorder->states.empty());

    // Into another range: the displayed value comes back.
    auto other = create<T>(
        "/Mixer/Other", State::makeNormalizedFloat("%.1f", 0, nullptr, 0.f, 0.f, 0.f, 10.f, 0.f));
    other->fromJson(json);
    EXPECT_FLOAT_EQ(other->unnormalized(), 3.5f);
    other->fromJson(QJsonObject({{"value", "3"}})); // not a number: 0
    EXPECT_FLOAT_EQ(other->unnormalized(), 0.0f);
    EXPECT_EQ(other->lastChangeType(), 0);
}

TEST_F(NormalizedFloatTest, SignalsAndControllerInterface)
{
    auto t = knob(0.5f, 0.0f, 10.0f);
    std::vector<std::string> emitted;
    const std::pair<void (T::*)(), const char*> signalList[] = {
        {&T::valueChanged, "value"},
        {&T::stringChanged, "string"},
        {&T::softValueChanged, "soft"},
        {&T::flashChanged, "flash"},
        {&T::editableChanged, "editable"},
        {&T::showSoftChanged, "showSoft"},
        {&T::minimumChanged, "minimum"},
        {&T::maximumChanged, "maximum"},
        {&T::defaultValueChanged, "default"},
        {&T::formatChanged, "format"},
        {&T::gridChanged, "grid"}};
    for (const auto& s : signalList) {
        const std::string name = s.second;
        QObject::connect(t.get(), s.first, [&emitted, name] { emitted.push_back(name); });
    }
    QObject::connect(t.get(), &Translator::stateChanged, [&] { emitted.push_back("state"); });
    t->setValue(0.6f);
    EXPECT_EQ(emitted, (std::vector<std::string>{"value", "string", "soft", "flash", "editable",
                                                 "showSoft", "minimum", "maximum", "default",
                                                 "format", "grid", "state"}));

    auto* controller =
        qobject_cast<ExternalControllerTranslator*>(static_cast<Translator*>(t.get()));
    ASSERT_NE(controller, nullptr);
    EXPECT_STREQ(controller->valueType(), "ContinuousValue");
    controller->incValue(0.1f, 1.0f, 0.0f, false, false, 0.0);
    EXPECT_FLOAT_EQ(controller->value(), 0.7f);
    EXPECT_FLOAT_EQ(controller->unnormalized(), 7.0f);
    EXPECT_EQ(controller->string(), QStringLiteral("7.0"));
    controller->setLearnedExpression("ignored");
    EXPECT_EQ(controller->learnedExpression(), QString());
}

TEST_F(NormalizedFloatTest, CombinableRequests)
{
    auto t = knob(0.5f, 0.0f, 10.0f);
    auto valueRequest = [](int32_t changeType, uint32_t takeOver, float value) {
        uint8_t* p = nullptr;
        State r(T::SetValueRequest, 20, p);
        std::memset(p, 0, 20);
        std::memcpy(p, &changeType, 4);
        std::memcpy(p + 4, &takeOver, 4);
        std::memcpy(p + 8, &value, 4);
        return r;
    };
    EXPECT_TRUE(t->isCombinable(valueRequest(0, 1002, 0.1f), valueRequest(0, 1002, 0.9f)));
    EXPECT_FALSE(t->isCombinable(valueRequest(0, 1002, 0.1f), valueRequest(1, 1002, 0.1f)));
    EXPECT_FALSE(t->isCombinable(valueRequest(0, 1002, 0.1f), valueRequest(0, 1003, 0.1f)));
    EXPECT_FALSE(t->isCombinable(valueRequest(0, 0, 0.1f), State(T::StepRequest)));
}

TEST_F(NormalizedFloatTest, ShortOrForeignRequestsAreIgnored)
{
    auto t = knob(0.5f, 0.0f, 10.0f);
    const State current = t->getState();
    for (int32_t type = T::SetValueRequest; type <= T::GridRequest; ++type) {
        if (type == T::RestoreRequest || type == T::MarkTakenOverRequest ||
            type == T::ClearTakenOverRequest || type == T::ResetNonValueRequest)
            continue; // these carry no payload
        EXPECT_EQ(t->applyRequest(current, State(type)).data(), current.data()) << type;
    }
    EXPECT_EQ(t->applyRequest(current, State(1023)).data(), current.data());
    EXPECT_EQ(t->applyRequest(State::makeDeltaAction(), State(T::RestoreRequest)).type(), 7);
}

TEST_F(NormalizedFloatTest, ReadsOfAForeignStateAreNeutral)
{
    zul::refptr<T> t(new T(nullptr));
    t->replaceState(State::makeDeltaAction());
    EXPECT_EQ(t->value(), 0.0f);
    EXPECT_EQ(t->unnormalized(), 0.0f);
    EXPECT_EQ(t->string(), QString());
    EXPECT_EQ(t->format(), QString());
    EXPECT_FALSE(t->editable());
    QJsonObject json;
    t->toJson(json, t->getState());
    EXPECT_TRUE(json.isEmpty());
    t->setValue(0.3f); // no owner and no own state: nothing to send, nothing breaks
}

} // namespace
