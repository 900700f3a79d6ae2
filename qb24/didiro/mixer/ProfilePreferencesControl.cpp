#include "didiro/mixer/ProfilePreferencesControl.h"

#include "didiro/BrellixTimer.h"
#include "didiro/mixer/PreferenceStates.h"
#include "statemap/base/StateMapLogging.h"
#include "statemap/io/StateDeSerializer.h"
#include "statemap/io/StateSerializer.h"
#include "statemap/translators/ChildListTranslator.h"
#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/StateMap.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <algorithm>

const char* const ProfilePreferencesControl::kDefaultColorA = "#2b84ef";
const char* const ProfilePreferencesControl::kDefaultColorB = "#02c63e";

namespace {

// Properties reset by resetToDefaults, in order ("Name" and the colours are handled apart).
const char* const kResetOrder[] = {"DefaultPlayBackPosition",
                                   "TrackEndWarningTime",
                                   "OnAirMode",
                                   "LockPlayingDeck",
                                   "NeedleLock",
                                   "KeyDisplayMode",
                                   "QuantizeToGrid",
                                   "LoopOutMode",
                                   "CueToLoopIn",
                                   "SyncMode",
                                   "SyncButtonAction",
                                   "PitchBendAction",
                                   "AutoPlay",
                                   "BpmTolerance",
                                   "KeyCompatibility",
                                   "DefaultSpeedRange",
                                   "DefaultLoopSize",
                                   "BPMRange",
                                   "TimeDisplayMode",
                                   "PadLock",
                                   "PausedHotCueBehaviour",
                                   "PlatterMode",
                                   "DisplayFileName"};

// Properties copied into the "User" set, in order (the colours follow).
const char* const kCopyOrder[] = {"Name",
                                  "DefaultPlayBackPosition",
                                  "TrackEndWarningTime",
                                  "LockPlayingDeck",
                                  "KeyDisplayMode",
                                  "QuantizeToGrid",
                                  "LoopOutMode",
                                  "CueToLoopIn",
                                  "SyncMode",
                                  "SyncButtonAction",
                                  "PitchBendAction",
                                  "BpmTolerance",
                                  "KeyCompatibility",
                                  "DefaultSpeedRange",
                                  "DefaultLoopSize",
                                  "BPMRange",
                                  "NeedleLock",
                                  "AutoPlay",
                                  "OnAirMode",
                                  "PadLock",
                                  "DisplayFileName"};

QString playerColorName(int player, const char* side)
{
    return QStringLiteral("PlayerColor%1%2").arg(player).arg(QLatin1String(side));
}

QString consoleColorName(int player)
{
    return QStringLiteral("PlayerColor%1").arg(player);
}

const char* consoleDefault(int player)
{
    return player <= 2 ? ProfilePreferencesControl::kDefaultColorA
                       : ProfilePreferencesControl::kDefaultColorB;
}

// Copies the value of one property into another of the same kind.
void copyValue(Property* from, Property* to)
{
    if (!from || !to)
        return;
    if (auto s = from->translatorAs<StringTranslator>()) {
        if (auto t = to->translatorAs<StringTranslator>())
            t->setString(s->string());
    } else if (auto l = from->translatorAs<StringListTranslator>()) {
        if (auto t = to->translatorAs<StringListTranslator>())
            t->setIndex(l->index());
    } else if (auto f = from->translatorAs<NormalizedFloatTranslator>()) {
        if (auto t = to->translatorAs<NormalizedFloatTranslator>())
            t->setValue(f->value());
    } else if (auto b = from->translatorAs<TwoStateTranslator>()) {
        if (auto t = to->translatorAs<TwoStateTranslator>())
            t->setState(b->state());
    } else if (auto c = from->translatorAs<ColorTranslator>()) {
        if (auto t = to->translatorAs<ColorTranslator>())
            t->setColor(c->color());
    }
}

} // namespace

ProfilePreferencesControl::ProfilePreferencesControl(const std::string& name, zul::INode* parent,
                                                     StateMap* map, BrellixTimer* timer)
    : RefcountedStateNode(parent, name, map), m_name(name), m_timer(timer)
{
    if (timer) {
        m_increaseRepeater.reset(
            new Brellix::Utils::TimedRepeater(timer, [this] { stepWarningTime(true); }));
        m_decreaseRepeater.reset(
            new Brellix::Utils::TimedRepeater(timer, [this] { stepWarningTime(false); }));
    }
    m_serializer = new StateSerializer(zul::refptr<StateMap>(map), nullptr);
    m_deserializer =
        new StateDeSerializer(zul::refptr<StateMap>(map), QCoreApplication::applicationVersion());

    using P = PreferenceStates;
    m_nameProperty = create("Name", State::createEmptyString());
    create("DefaultPlayBackPosition", P::list(0, 0,
                                              {QStringLiteral("Start"), QStringLiteral("First Cue"),
                                               QStringLiteral("Last Position")}));
    m_warningTime =
        create("TrackEndWarningTime", P::normalized(0.25f, 0.0f, 120.0f, 1.0f, "%.0f s"));
    m_increaseWarningTime = create("IncrementTrackEndWarningTime", P::holdButton(), Observe);
    m_decreaseWarningTime = create("DecrementTrackEndWarningTime", P::holdButton(), Observe);
    create("OnAirMode", P::twoState(false, "Off", "On"));
    create("LockPlayingDeck", P::twoState(false, "Off", "On"));
    create("NeedleLock", P::twoState(false, "Off", "On"));
    create("KeyDisplayMode", P::list(0, 0,
                                     {QStringLiteral("Classic"), QStringLiteral("Classic Flat"),
                                      QStringLiteral("Open Key"), QStringLiteral("Camelot")}));
    create("ColorizeKey", P::twoState(true, "Off", "On"));
    create("QuantizeToGrid", P::twoState(true, "Off", "On"));
    create("LoopOutMode", P::list(0, 0, {QStringLiteral("Exit"), QStringLiteral("Reloop")}));
    create("CueToLoopIn", P::twoState(false, "Off", "On"));
    create("SyncMode", P::list(1, 1, {QStringLiteral("Tempo"), QStringLiteral("Tempo & Phase")}));
    create("SyncButtonAction",
           P::list(0, 0, {QStringLiteral("Sync"), QStringLiteral("Sync Lock")}));
    create("PitchBendAction",
           P::list(0, 0, {QStringLiteral("Nudge"), QStringLiteral("Pitch Bend")}));
    create("AutoPlay", P::twoState(false, "Off", "On"));
    create("BpmTolerance", P::normalized(0.1f, 0.0f, 10.0f, 0.1f, "%.1f %%"));
    create("KeyCompatibility", P::twoState(false, "Off", "On"));
    create(
        "DefaultSpeedRange",
        P::list(3, 3,
                {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("8"),
                 QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("16"),
                 QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("100")}));
    create("DefaultLoopSize",
           P::list(7, 7,
                   {QStringLiteral("1/32"), QStringLiteral("1/16"), QStringLiteral("1/8"),
                    QStringLiteral("1/4"), QStringLiteral("1/2"), QStringLiteral("1"),
                    QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8"),
                    QStringLiteral("16"), QStringLiteral("32")}));
    create("BPMRange",
           P::list(2, 2,
                   {QStringLiteral("58-115"), QStringLiteral("68-135"), QStringLiteral("78-155"),
                    QStringLiteral("88-175"), QStringLiteral("98-195")}));
    for (int player = 1; player <= 4; ++player) {
        create(playerColorName(player, "A").toUtf8().constData(),
               State::createColor(QColor(kDefaultColorA)));
        create(playerColorName(player, "B").toUtf8().constData(),
               State::createColor(QColor(kDefaultColorB)));
    }
    for (int player = 1; player <= 4; ++player)
        create(consoleColorName(player).toUtf8().constData(),
               State::createColor(QColor(consoleDefault(player))));
    create("TimeDisplayMode",
           P::list(0, 0, {QStringLiteral("Elapsed"), QStringLiteral("Remaining")}));
    create("PadLock", P::twoState(false, "Off", "On"));
    create("DisplayFileName", P::twoState(false, "Off", "On"));
    create("RemoteStartStop", P::twoState(false, "Off", "On"));
    create("PausedHotCueBehaviour", P::list(0, 0, {QStringLiteral("Play"), QStringLiteral("Cue")}));
    create("PlatterMode", P::list(0, 0, {QStringLiteral("Vinyl"), QStringLiteral("CDJ")}));
    create("Product", State::createEmptyString());
}

ProfilePreferencesControl::~ProfilePreferencesControl()
{
    m_deserializer.reset();
    m_serializer.reset();
    m_decreaseRepeater.reset();
    m_increaseRepeater.reset();
}

zul::refptr<Property> ProfilePreferencesControl::create(const char* name, const State& initial,
                                                        int flags)
{
    zul::refptr<Property> p = createProperty(name, initial, flags);
    m_properties.emplace_back(QString::fromUtf8(name), p);
    return p;
}

zul::refptr<Property> ProfilePreferencesControl::property(const QString& name) const
{
    for (const auto& entry : m_properties) {
        if (entry.first == name)
            return entry.second;
    }
    return zul::refptr<Property>();
}

std::string ProfilePreferencesControl::setPath() const
{
    return getPath();
}

void ProfilePreferencesControl::setProfileName(const QString& name)
{
    if (!m_nameProperty)
        return;
    if (auto t = m_nameProperty->translatorAs<StringTranslator>())
        t->setString(QString::fromUtf8(name.toUtf8()));
}

QString ProfilePreferencesControl::profileName() const
{
    auto t = m_nameProperty ? m_nameProperty->translatorAs<StringTranslator>()
                            : zul::refptr<StringTranslator>();
    return t ? t->string() : QString();
}

void ProfilePreferencesControl::resetToDefaults()
{
    setProfileName(QString());
    for (const char* name : kResetOrder)
        PreferenceStates::setToDefault(property(QString::fromLatin1(name)).get());
    for (int player = 1; player <= 4; ++player) {
        for (const char* side : {"A", "B"}) {
            if (auto p = property(playerColorName(player, side))) {
                if (auto c = p->translatorAs<ColorTranslator>())
                    c->setColor(QColor(side[0] == 'A' ? kDefaultColorA : kDefaultColorB));
            }
        }
    }
    for (int player = 1; player <= 4; ++player) {
        if (auto p = property(consoleColorName(player))) {
            if (auto c = p->translatorAs<ColorTranslator>())
                c->setColor(QColor(consoleDefault(player)));
        }
    }
}

void ProfilePreferencesControl::copyToUserSet()
{
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    const QString parentPath = QString::fromStdString(setPath()).section(QLatin1Char('/'), 0, -2);
    auto copy = [&](const QString& name) {
        const std::string target = (parentPath + QStringLiteral("/User/") + name).toStdString();
        copyValue(property(name).get(), map->getProperty(target));
    };
    for (const char* name : kCopyOrder)
        copy(QString::fromLatin1(name));
    for (int player = 1; player <= 4; ++player) {
        copy(playerColorName(player, "A"));
        copy(playerColorName(player, "B"));
    }
    for (int player = 1; player <= 4; ++player)
        copy(consoleColorName(player));
}

bool ProfilePreferencesControl::saveToFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (m_name != "User")
        copyToUserSet();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString parentPath = QString::fromStdString(setPath()).section(QLatin1Char('/'), 0, -2);
    return m_serializer->writeFile(path, {parentPath + QStringLiteral("/User/")},
                                   QCoreApplication::applicationVersion());
}

bool ProfilePreferencesControl::loadFromFile(const QString& path)
{
    const std::vector<std::string> before = childListNames();
    bool applied = false;
    zul::refptr<StateMap> map = stateMap();
    if (!path.isEmpty() && map) {
        const QJsonObject document =
            QFileInfo::exists(path) ? m_deserializer->readJsonFile(path) : QJsonObject();
        const QJsonObject data = document.value(QStringLiteral("data")).toObject();
        if (data.contains(QStringLiteral("User"))) {
            const QJsonObject user = data.value(QStringLiteral("User")).toObject();
            map->setDeSerializer(m_deserializer);
            if (m_deserializer->setDocument(document)) {
                applied = m_deserializer->applyNodeObject(user, QString::fromStdString(setPath()) +
                                                                    QLatin1Char('/'));
            }
            m_deserializer->reset();
            map->setDeSerializer(zul::refptr<StateDeSerializerBase>());
            if (applied)
                notifyAll();
        }
    }
    // The load may have rebuilt the child list from the file: names it had before stay.
    zul::refptr<Property> children = childrenProperty();
    auto list = children ? children->translatorAs<ChildListTranslator>()
                         : zul::refptr<ChildListTranslator>();
    if (list) {
        for (const std::string& name : before) {
            if (!childListContains(name))
                list->addChild(name.c_str());
        }
    }
    return applied;
}

void ProfilePreferencesControl::stepWarningTime(bool up)
{
    if (!m_warningTime)
        return;
    if (auto f = m_warningTime->translatorAs<NormalizedFloatTranslator>())
        f->setUnnormalized(f->unnormalized() + (up ? 1.0f : -1.0f));
}

void ProfilePreferencesControl::stateChanged(Property* changed)
{
    if (!changed || PreferenceStates::isIgnoredControllerChange(changed))
        return;
    const bool increase = changed == m_increaseWarningTime.get();
    const bool decrease = changed == m_decreaseWarningTime.get();
    if (!increase && !decrease)
        return;
    auto button = changed->translatorAs<TwoStateTranslator>();
    Brellix::Utils::TimedRepeater* repeater =
        increase ? m_increaseRepeater.get() : m_decreaseRepeater.get();
    if (!button || !repeater)
        return;
    if (button->state())
        repeater->start();
    else
        repeater->stop();
}
