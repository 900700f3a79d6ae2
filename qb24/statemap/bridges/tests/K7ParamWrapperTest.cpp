#include "statemap/bridges/K7ParamWrapper.h"

#include "dsp/framework/yqDSP.h"
#include "dsp/framework/yqParameterTypeFloat.h"
#include "dsp/framework/yqParameterTypeInt.h"
#include "dsp/framework/yqParameterTypeString.h"
#include "statemap/base/StateMapLogging.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/translators/yqParamTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/tree/StateDeSerializerBase.h"

#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- A module with one parameter of every class the wrapper converts --------------------------

enum Param : int {
    Level,     // percent, default 0.5
    Transpose, // integer -12..12
    Mode,      // four choices
    Pitch,     // float -24..24, "%+.2f", "Semi"
    Mix,       // float 0..100, "%f", "%"
    Name,      // text data item (no type)
    Toggle,    // percent, default 0
    Amount,    // percent, default 0.25
    ParamCount
};

yqParameterTypeFloat gPercent(0.0f, 100.0f, "%.0f", "%");
yqParameterTypeInt gSemitones(-12, 24, "%d", "st");
yqParameterTypeString gModes("Repitch|ElastiquePro|Drum/Perc|Solo/Vocals");
yqParameterTypeFloat gPitch(-24.0f, 24.0f, "%+.2f", "Semi");
yqParameterTypeFloat gMix(0.0f, 100.0f, "%f", "%");

const yqParameterRecord kTable[ParamCount] = {
    {Level, "Level", 0, 0.5f, "Level", &gPercent, "", 0},
    {Transpose, "Transpose", 0, 0.5f, "Transpose", &gSemitones, "", 0},
    {Mode, "Mode", 0, 1.0f / 3.0f, "Mode", &gModes, "", 2},
    {Pitch, "Pitch", 0, 0.5f, "Pitch", &gPitch, "", 0},
    {Mix, "Mix", 0, 0.0f, "Mix", &gMix, "", 0},
    {Name, "Name", yqFourCC("text"), 0.0f, "Name", nullptr, "", 0},
    {Toggle, "Toggle", 0, 0.0f, "Toggle", &gPercent, "", 0},
    {Amount, "Amount", 0, 0.25f, "Amount", &gPercent, "", 0},
};

class TestModule : public yqDSP
{
public:
    TestModule() : yqDSP(nullptr, nullptr) { initParameters(kTable, ParamCount, ParamCount); }

    void setParameter(int index, float value) override
    {
        ++sets;
        if (inverting) // a faulty module: stores a mirrored, narrowed value
            value = 0.9f - 0.8f * value;
        yqDSP::setParameter(index, value);
    }

    int setData(int code, const void* data, int size) override
    {
        ++dataSets;
        texts[code] = std::string(static_cast<const char*>(data), size_t(size));
        return 1;
    }
    void* getData(int code, int& size) override
    {
        const auto it = texts.find(code);
        if (it == texts.end()) {
            size = 0;
            return nullptr;
        }
        size = int(it->second.size());
        return it->second.data();
    }

    // Changes made by the module itself.
    void changeOwnParameter(int index, float value)
    {
        storeParameter(index, value);
        notifyObserver(yqObserver::ParameterChanged, index, value);
    }
    void changeText(int code, const std::string& text)
    {
        texts[code] = text;
        notifyObserver(yqObserver::DataChanged, code, 0.0f);
    }
    // Stores silently (the property does not hear of it).
    void preset(int index, float value) { storeParameter(index, value); }

    int sets = 0;
    int dataSets = 0;
    bool inverting = false;
    std::map<int, std::string> texts;
};

// ---- A deck control built on the wrapper
// ----------------------------------------------------------

class TestControl : public RefcountedStateNode, public K7ParamWrapper
{
public:
    explicit TestControl(StateMap* map)
        : RefcountedStateNode(nullptr, "Deck", map), K7ParamWrapper(this)
    {}

    void stateChanged(Property* property) override
    {
        propertyChanged(property);
        if (afterChange)
            afterChange(property);
    }

    using K7ParamWrapper::insertParameterEntry;
    using K7ParamWrapper::parameterEntries;

    std::function<void(Property*)> afterChange;
};

// Captures the warnings of the translator category while it exists.
class WarningLog
{
public:
    WarningLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&WarningLog::handler);
    }
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    int count(const QString& fragment) const
    {
        int n = 0;
        for (const QString& line : lines)
            n += line.contains(fragment) ? 1 : 0;
        return n;
    }
    QStringList lines;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (s_current && type >= QtWarningMsg &&
            QByteArray(context.category) == "zul.statemap.translator")
            s_current->lines << text;
    }
    static inline WarningLog* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// A state document holding saved states by path.
class SavedStates : public StateDeSerializerBase
{
public:
    explicit SavedStates(StateMap* map) : m_map(map) {}
    bool restoreOnCreate(const std::string& path, const State&) override
    {
        const auto it = saved.find(path);
        if (it == saved.end())
            return false;
        m_map->getProperty(path)->setState(it->second);
        return true;
    }
    bool loadNode(StateNode*, int, StateLoadProgress*, bool) override { return false; }
    std::map<std::string, State> saved;

private:
    StateMap* m_map;
};

class K7ParamWrapperTest : public ::testing::Test
{
protected:
    K7ParamWrapperTest()
        : m_factory(new BrellixTranslatorFactory), m_map(new BrellixStateMap(m_factory.get())),
          m_control(new TestControl(m_map.get()))
    {
        m_map->setIdleThread(QThread::currentThreadId());
        m_control->setModule(&m_module);
    }
    ~K7ParamWrapperTest() override
    {
        m_control->setModule(nullptr);
        m_control->detach();
    }

    template <class T>
    zul::refptr<T> translator(Property* property)
    {
        return property ? property->translatorAs<T>() : zul::refptr<T>();
    }

    TestModule m_module;
    zul::refptr<BrellixTranslatorFactory> m_factory;
    zul::refptr<StateMap> m_map;
    zul::refptr<TestControl> m_control;
};

// ---- Creation ---------------------------------------------------------------------------------

TEST_F(K7ParamWrapperTest, EachKindBuildsItsPropertyFromTheParameter)
{
    const struct Case
    {
        int kind;
        int index;
        int32_t type;
        QString text;    // the display text of the parameter's default
        float parameter; // the parameter afterwards
    } cases[] = {
        // A two-state is on above 0 when built and above 0.5 when it follows the parameter; its
        // value then goes back as 0 or 1.
        {0, Level, 1, QStringLiteral("Off"), 0.0f},
        {0, Toggle, 1, QStringLiteral("Off"), 0.0f},
        {1, Amount, 2, QStringLiteral("Off"), 0.0f},
        {2, Level, 0, QStringLiteral("50.00 %"), 0.5f},
        {3, Level, 0, QStringLiteral("50.000000 %"), 0.5f},
        {4, Level, 11, QStringLiteral("0 %"), 0.5f},
        {5, Mode, 4, QStringLiteral("ElastiquePro"), 1.0f / 3.0f},
        {6, Transpose, 4, QStringLiteral("0"), 0.5f},
        {7, Level, 0, QString(), 0.5f},
        {8, Pitch, 0, QStringLiteral("0.00 Semi"), 0.5f},
        {8, Mix, 0, QStringLiteral("0 %"), 0.0f}, // a "%" unit stays text
        {9, Level, 0, QStringLiteral("0.00 Semi"), 0.5f},
        {10, Amount, 0, QStringLiteral("-1.50 Semi"), 0.25f},
        {12, Amount, 0, QStringLiteral("25 %"), 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " parameter " << c.index);
        m_control->setModule(&m_module); // drops the entries of the previous case
        m_module.resetParameters();
        m_module.sets = 0;
        const QString name = QStringLiteral("K%1P%2").arg(c.kind).arg(c.index);
        Property* p = m_control->addParameter(c.index, name, true, c.kind);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->getPath(), "/Deck/" + name.toStdString());
        EXPECT_EQ(p->getType(), c.type);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(p->translator()->toString(), c.text);
        }
        EXPECT_EQ(m_control->parameterEntries().count(c.index), 1u);
        EXPECT_FLOAT_EQ(m_module.getParameter(c.index), c.parameter);
        EXPECT_EQ(m_module.sets, c.parameter == kTable[c.index].defaultValue ? 0 : 1)
            << "only a value that differs is written back";
    }
}

TEST_F(K7ParamWrapperTest, RefusedParametersCreateNothing)
{
    const struct Case
    {
        const char* why;
        int index;
        int kind;
    } cases[] = {
        {"unknown index", 42, 2},
        {"negative index", -1, 2},
        {"data item without type", Name, 2},
        {"choice kind on a float type", Level, 5},
        {"integer kind on a float type", Pitch, 6},
        {"float kind on an integer type", Transpose, 8},
        {"control-only kind 11", Level, 11},
        {"control-only kind 13", Level, 13},
        {"control-only kind -1", Level, -1},
        {"no such kind", Level, 99},
    };
    const size_t before = m_map->propertyCount();
    for (const Case& c : cases)
        EXPECT_EQ(m_control->addParameter(c.index, QStringLiteral("X"), true, c.kind), nullptr)
            << c.why;
    EXPECT_EQ(m_map->propertyCount(), before);

    m_control->setModule(nullptr);
    EXPECT_EQ(m_control->addParameter(Level, QStringLiteral("X"), true, 2), nullptr) << "no module";
}

TEST_F(K7ParamWrapperTest, IntegerChoicesListTheTypeValues)
{
    Property* p = m_control->addParameter(Transpose, QStringLiteral("Transpose"), true, 6);
    auto list = translator<StringListTranslator>(p);
    ASSERT_TRUE(list);
    const QStringList entries = list->entries();
    ASSERT_EQ(entries.size(), 25);
    EXPECT_EQ(entries.first(), QStringLiteral("-12"));
    EXPECT_EQ(entries.last(), QStringLiteral("12"));
    EXPECT_EQ(list->index(), 12); // stands for 0

    list->setIndex(14);
    EXPECT_FLOAT_EQ(m_module.getParameter(Transpose), 14.0f / 24.0f);
    m_module.setParameter(Transpose, 0.0f);
    EXPECT_EQ(list->index(), 0);
    EXPECT_EQ(list->string(), QStringLiteral("-12"));
}

TEST_F(K7ParamWrapperTest, ChoiceListsMapPlaceholdersBothWays)
{
    // The caller's texts replace the type's; "---" hides a choice.
    Property* p = m_control->addParameter(Mode, QStringLiteral("Mode"), true, 5,
                                          {"Pitch", "---", "Drums", "Voice"});
    auto list = translator<StringListTranslator>(p);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->entries(), (QStringList{"Pitch", "Drums", "Voice"}));
    EXPECT_EQ(list->string(), QStringLiteral("Drums"))
        << "the default choice 1 is hidden: the next one";

    const struct
    {
        int listIndex;
        float parameter;
    } writes[] = {{0, 0.0f}, {1, 2.0f / 3.0f}, {2, 1.0f}};
    for (const auto& w : writes) {
        list->setIndex(w.listIndex);
        EXPECT_FLOAT_EQ(m_module.getParameter(Mode), w.parameter) << w.listIndex;
    }
    m_module.setParameter(Mode, 2.0f / 3.0f);
    EXPECT_EQ(list->string(), QStringLiteral("Drums"));

    // A caller list that does not fit the type is not used in either direction.
    Property* q = m_control->addParameter(Mode, QStringLiteral("Mode2"), true, 5, {"A", "B"});
    auto other = translator<StringListTranslator>(q);
    EXPECT_EQ(other->entries(),
              (QStringList{"Repitch", "ElastiquePro", "Drum/Perc", "Solo/Vocals"}));
    other->setIndex(3);
    EXPECT_FLOAT_EQ(m_module.getParameter(Mode), 1.0f);
    EXPECT_EQ(other->string(), QStringLiteral("Solo/Vocals"));
}

// ---- Module -> property
// ---------------------------------------------------------------------------

TEST_F(K7ParamWrapperTest, ParameterChangesWithinTheToleranceLeaveThePropertyAlone)
{
    const struct Case
    {
        int kind;
        float property;
        float parameter;
        bool changes;
    } cases[] = {
        {2, 0.5024f, 0.5f, false}, // relative difference 0.0048
        {2, 0.51f, 0.5f, true},       {2, 0.0f, 0.0f, false},
        {2, 0.0f, 0.001f, true},      {12, 0.4976f, 0.5f, false},
        {12, 0.497f, 0.5f, true},     {3, 0.50001f, 0.5f, true}, // the fine kind is tight
        {3, 0.5000001f, 0.5f, false}, {4, 0.5024f, 0.5f, false},
        {7, 0.3f, 0.6f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " property " << c.property);
        m_control->setModule(&m_module);
        Property* p = m_control->addParameter(Level, QStringLiteral("L"), true, c.kind);
        auto t = translator<NormalizedFloatTranslator>(p);
        ASSERT_TRUE(t);
        t->setValue(c.property, 0u, 0u);
        ASSERT_FLOAT_EQ(m_module.getParameter(Level), c.property);
        m_module.setParameter(Level, c.parameter);
        EXPECT_FLOAT_EQ(t->value(), c.changes ? c.parameter : c.property);
    }
}

TEST_F(K7ParamWrapperTest, SemitoneKindsUseTheSquareLaw)
{
    const struct Case
    {
        int kind;
        float parameter;
        float property;
    } cases[] = {
        {9, 0.75f, 0.625f}, {9, 0.25f, 0.375f}, {9, 1.0f, 1.0f},
        {10, 0.0f, 0.0f},   {10, 0.6f, 0.52f},
    };
    Property* p9 = m_control->addParameter(Level, QStringLiteral("Semi24"), true, 9);
    Property* p10 = m_control->addParameter(Amount, QStringLiteral("Semi6"), true, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " parameter " << c.parameter);
        const int index = c.kind == 9 ? Level : Amount;
        auto t = translator<NormalizedFloatTranslator>(c.kind == 9 ? p9 : p10);
        m_module.setParameter(index, c.parameter);
        EXPECT_NEAR(t->value(), c.property, 1e-6);
        // And back: the property's value writes the parameter it came from.
        m_module.preset(index, 0.5f);
        t->setValue(0.5f, 0u, 0u);
        t->setValue(c.property, 0u, 0u);
        EXPECT_NEAR(m_module.getParameter(index), c.parameter, 1e-5);
    }
}

TEST_F(K7ParamWrapperTest, FollowFlagDecidesOverValueNotificationsOnly)
{
    Property* followed = m_control->addParameter(Level, QStringLiteral("Followed"), true, 2);
    Property* free = m_control->addParameter(Amount, QStringLiteral("Free"), false, 2);
    auto f = translator<NormalizedFloatTranslator>(followed);
    auto u = translator<NormalizedFloatTranslator>(free);

    m_module.setParameter(Level, 0.8f);
    m_module.setParameter(Amount, 0.8f);
    EXPECT_FLOAT_EQ(f->value(), 0.8f);
    EXPECT_FLOAT_EQ(u->value(), 0.25f) << "kind 1 leaves an entry without follow alone";

    m_module.changeOwnParameter(Amount, 0.9f);
    EXPECT_FLOAT_EQ(u->value(), 0.9f) << "kind 2 updates it";

    // Notifications of another module are ignored.
    TestModule other;
    m_control->notify(&other, 2, Level, 0.1f, 0, 0);
    EXPECT_FLOAT_EQ(f->value(), 0.8f);
}

TEST_F(K7ParamWrapperTest, TwoStateKindsSwitchAtTheMiddle)
{
    Property* p = m_control->addParameter(Toggle, QStringLiteral("On"), true, 0);
    auto t = translator<TwoStateTranslator>(p);
    ASSERT_TRUE(t);
    const struct
    {
        float parameter;
        bool on;
    } steps[] = {{0.6f, true}, {0.5f, false}, {1.0f, true}, {0.0f, false}};
    for (const auto& s : steps) {
        m_module.setParameter(Toggle, s.parameter);
        EXPECT_EQ(t->state(), s.on) << s.parameter;
    }
    const int before = m_module.sets;
    t->setState(true);
    EXPECT_EQ(m_module.sets, before + 1);
    EXPECT_FLOAT_EQ(m_module.getParameter(Toggle), 1.0f);
}

TEST_F(K7ParamWrapperTest, ParametersSetOnAnotherThreadArriveAtTheIdlePass)
{
    Property* p = m_control->addParameter(Level, QStringLiteral("Level"), true, 2);
    auto t = translator<NormalizedFloatTranslator>(p);
    std::thread audio([this] {
        m_module.setParameter(Level, 0.1f);
        m_module.setParameter(Level, 0.9f);
    });
    audio.join();
    EXPECT_FLOAT_EQ(t->value(), 0.5f);
    m_module.idle();
    EXPECT_FLOAT_EQ(t->value(), 0.9f);
}

// ---- Property -> module
// ---------------------------------------------------------------------------

TEST_F(K7ParamWrapperTest, OnlyValueChangesAreWrittenAndOnlyWhenTheyDiffer)
{
    Property* p = m_control->addParameter(Level, QStringLiteral("Level"), true, 2);
    auto t = translator<NormalizedFloatTranslator>(p);
    for (uint changeType = 0; changeType <= 8; ++changeType) {
        m_module.preset(Level, 0.5f);
        const int before = m_module.sets;
        t->setValue(0.2f + 0.05f * float(changeType), 0u, changeType);
        EXPECT_EQ(m_module.sets - before, changeType <= 4 ? 1 : 0) << "change type " << changeType;
    }
    // The value the module already has makes no module call.
    t->setValue(0.3f, 0u, 0u);
    const int before = m_module.sets;
    m_module.preset(Level, 0.7f);
    t->setValue(0.7f, 0u, 0u);
    EXPECT_EQ(m_module.sets, before);

    // A property created without write back never writes.
    Property* position = m_control->addPercentParameter(Amount, QStringLiteral("Position"));
    ASSERT_TRUE(position);
    translator<NormalizedFloatTranslator>(position)->setValue(0.9f, 0u, 0u);
    EXPECT_FLOAT_EQ(m_module.getParameter(Amount), 0.25f);
    EXPECT_EQ(translator<NormalizedFloatTranslator>(position)->string(), QStringLiteral("90 %"));
}

TEST_F(K7ParamWrapperTest, StateFileValuesStandAndReachTheModule)
{
    zul::refptr<SavedStates> document(new SavedStates(m_map.get()));
    document->saved["/Deck/Level"] =
        State::makeNormalizedFloat("%.2f %%", 0, nullptr, 0.8f, 0.8f, 0, 100, 0);
    m_map->setDeSerializer(document);
    Property* p =
        m_control->addParameter(Level, QStringLiteral("Level"), true, -999.0f, 2); // persistent
    m_map->setDeSerializer(zul::refptr<StateDeSerializerBase>());
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ(translator<NormalizedFloatTranslator>(p)->value(), 0.8f);
    EXPECT_FLOAT_EQ(m_module.getParameter(Level), 0.8f);

    // Without a state file the parameter wins over an initial value.
    Property* q = m_control->addParameter(Amount, QStringLiteral("Amount"), true, 0.9f, 2);
    EXPECT_FLOAT_EQ(translator<NormalizedFloatTranslator>(q)->value(), 0.25f);
    EXPECT_FLOAT_EQ(m_module.getParameter(Amount), 0.25f);
}

// ---- Data items
// -----------------------------------------------------------------------------------

TEST_F(K7ParamWrapperTest, DataItemsMirrorTextBothWays)
{
    m_module.texts[Name] = "Kick";
    Property* name = m_control->addDataProperty(Name, QStringLiteral("Name"), false, true);
    Property* shown = m_control->addDataProperty(Name, QStringLiteral("Shown"), true, false);
    auto t = translator<StringTranslator>(name);
    auto s = translator<StringTranslator>(shown);
    ASSERT_TRUE(t && s);
    EXPECT_EQ(t->string(), QStringLiteral("Kick"));
    EXPECT_EQ(s->string(), QStringLiteral("Kick"));
    EXPECT_EQ(m_module.dataSets, 0);
    EXPECT_EQ(m_control->persistentProperties().size(), 1u)
        << "only the non-plain one is persistent";

    m_module.changeText(Name, "Snare");
    EXPECT_EQ(t->string(), QStringLiteral("Snare"));
    EXPECT_EQ(s->string(), QStringLiteral("Snare"));

    t->setString(QString::fromUtf8("H\xc3\xa4t"));
    EXPECT_EQ(m_module.dataSets, 1);
    EXPECT_EQ(m_module.texts[Name], "H\xc3\xa4t");
    s->setString(QStringLiteral("Clap")); // no write back
    EXPECT_EQ(m_module.dataSets, 1);

    // A module without the item gets the text.
    m_module.texts.erase(Name);
    t->setString(QStringLiteral("Tom"));
    EXPECT_EQ(m_module.texts[Name], "Tom");
}

// ---- Module lifetime
// ---------------------------------------------------------------------------------

TEST_F(K7ParamWrapperTest, SwappingTheModuleDropsTheEntriesButKeepsTheProperties)
{
    Property* p = m_control->addParameter(Level, QStringLiteral("Level"), true, 2);
    TestModule next;
    m_control->setModule(&next);
    EXPECT_TRUE(m_control->parameterEntries().empty());
    EXPECT_TRUE(m_map->findProperty("/Deck/Level"));

    auto t = translator<NormalizedFloatTranslator>(p);
    m_module.setParameter(Level, 0.1f); // the old module is no longer heard
    EXPECT_FLOAT_EQ(t->value(), 0.5f);
    t->setValue(0.3f, 0u, 0u); // no entry: nothing is written
    EXPECT_FLOAT_EQ(next.getParameter(Level), 0.5f);

    m_control->addParameter(Level, QStringLiteral("Level"), true, 2);
    next.setParameter(Level, 0.7f);
    EXPECT_FLOAT_EQ(t->value(), 0.7f);
    m_control->setModule(&m_module);
}

TEST_F(K7ParamWrapperTest, ReleasedModuleIsForgotten)
{
    auto* doomed = new TestModule;
    m_control->setModule(doomed);
    Property* p = m_control->addParameter(Level, QStringLiteral("Level"), true, 2);
    doomed->release();
    EXPECT_EQ(m_control->module(), nullptr);
    // Nothing reaches the destroyed module.
    translator<NormalizedFloatTranslator>(p)->setValue(0.1f, 0u, 0u);
    m_control->setModule(&m_module);
    EXPECT_EQ(m_control->module(), &m_module);
}

// ---- Entries the control builds itself
// -------------------------------------------------------------

TEST_F(K7ParamWrapperTest, TranslatorKindConvertsSupportedStatesAndLogsFaultyOnes)
{
    const struct Case
    {
        const char* name;
        State state;
        float parameter;
        float written; // what the property writes back after the update
    } cases[] = {
        {"normalized", State::makeNormalizedFloat("%.1f", 0, nullptr, 0.2f, 0.2f, 0, 1, 0), 0.7f,
         0.7f},
        {"two-state", State::makeTwoState(false, false, "Off", "On", false), 0.7f, 1.0f},
        {"string list", State::makeStringList(0, 0, {"a", "b", "c", "d"}, false), 2.0f / 3.0f,
         2.0f / 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_control->setModule(&m_module);
        zul::refptr<Property> property =
            m_control->createProperty(std::string("T_") + c.name, c.state, 1);
        K7ParamWrapper::ParameterEntry entry;
        entry.kind = K7ParamWrapper::TranslatorKind;
        entry.parameterIndex = c.name[0] == 's' ? Mode : Level;
        entry.property = property;
        m_control->insertParameterEntry(entry);
        m_module.setParameter(entry.parameterIndex, c.parameter);
        m_module.preset(entry.parameterIndex, 0.0f);
        m_control->propertyChanged(property.get());
        EXPECT_FLOAT_EQ(m_module.getParameter(entry.parameterIndex), c.written);
    }

    // A text property cannot be converted: the error is logged at the boundary, nothing crashes.
    WarningLog log;
    zul::refptr<Property> text = m_control->createProperty("T_text", State::makeString("x"), 1);
    K7ParamWrapper::ParameterEntry entry;
    entry.kind = K7ParamWrapper::TranslatorKind;
    entry.parameterIndex = Amount;
    entry.property = text;
    m_control->insertParameterEntry(entry);
    m_module.setParameter(Amount, 0.6f);
    translator<StringTranslator>(text.get())->setString(QStringLiteral("y"));
    EXPECT_EQ(log.count("K7ParamWrapper::getValueFromTranslator() called with faulty translator"),
              2);
    EXPECT_EQ(m_control->recursionDepth(), 0);
}

TEST_F(K7ParamWrapperTest, ParamTextKindRebuildsTheWholeState)
{
    zul::refptr<Property> p = m_control->createProperty(
        "Semis", yqParamTranslator::createState(0, 0, 0, QByteArray()), 1);
    K7ParamWrapper::ParameterEntry entry;
    entry.kind = K7ParamWrapper::ParamTextKind;
    entry.parameterIndex = Transpose;
    entry.property = p;
    m_control->insertParameterEntry(entry);

    m_module.setParameter(Transpose, 0.75f);
    auto t = translator<yqParamTranslator>(p.get());
    ASSERT_TRUE(t);
    EXPECT_FLOAT_EQ(t->value(), 0.75f);
    EXPECT_FLOAT_EQ(t->defaultValue(), 0.5f);
    EXPECT_EQ(t->steps(), 24);
    EXPECT_EQ(t->string(), QStringLiteral("6st"));

    t->setValue(0.25f);
    EXPECT_FLOAT_EQ(m_module.getParameter(Transpose), 0.25f);
    EXPECT_EQ(t->string(), QStringLiteral("-6st")) << "rebuilt from the parameter";

    // A parameter without type still mirrors its value.
    m_control->setModule(&m_module);
    entry.parameterIndex = Name;
    m_control->insertParameterEntry(entry);
    m_module.setParameter(Name, 0.5f);
    EXPECT_FLOAT_EQ(t->value(), 0.5f);
    EXPECT_EQ(t->string(), QString());
}

// ---- Recursion guard
// ----------------------------------------------------------------------------------

TEST_F(K7ParamWrapperTest, RunawayFeedbackIsCutAndTheWrapperRecovers)
{
    Property* p = m_control->addParameter(Toggle, QStringLiteral("Toggle"), true, 0);
    auto t = translator<TwoStateTranslator>(p);
    int dropped = 0;
    m_control->afterChange = [&](Property* property) {
        // Another change arriving while the break is active is dropped too.
        if (m_control->panicActive() && dropped++ == 0)
            m_control->propertyChanged(property);
    };

    WarningLog log;
    m_module.inverting = true; // every write makes the module report the opposite state
    t->setState(true);
    m_module.inverting = false;

    EXPECT_EQ(m_module.sets, 41);
    EXPECT_EQ(log.count("Recursion warning: /Deck/Toggle"), 21);
    EXPECT_EQ(log.count("Recursion getting out of hand, aborting stack ..."), 1);
    EXPECT_EQ(log.count("Panic break active for /Deck/Toggle"), 1);
    EXPECT_EQ(m_control->recursionDepth(), 0);
    EXPECT_FALSE(m_control->panicActive()) << "the break ends with the runaway stack";

    const int before = m_module.sets;
    t->setState(!t->state());
    EXPECT_EQ(m_module.sets, before + 1);
}

} // namespace
