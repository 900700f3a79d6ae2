#include "didiro/mixer/RiserFXControl.h"

#include "dsp/framework/yqDSP.h"
#include "dsp/framework/yqParameterRecord.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <QDir>
#include <QFileInfo>

const int RiserFXControl::StopAllCommand = yqFourCC("K7zz");

const char* const RiserFXControl::DelayTimes[20] = {
    "1/32", "1/16T", "1/32D", "1/16", "1/8T", "1/16D", "1/8", "1/4T", "1/8D", "1/4",
    "1/2T", "1/4D",  "2/4",   "5/8",  "3/4",  "7/8",   "4/4", "---",  "---",  "---"};

RiserFXControl::RiserFXControl(StateNode* mainNode, StateMap* stateMap, int unitIndex,
                               yqDSP* module)
    : RefcountedStateNode(mainNode, "RiserFX" + std::to_string(unitIndex + 1), stateMap),
      K7ParamWrapper(this), m_unitIndex(unitIndex)
{
    if (module)
        module->setData(StartRequest, nullptr, 0);
    setModule(module);
    if (stateMap) {
        m_presetPath =
            zul::refptr<Property>(stateMap->getProperty("/Client/Locations/RiserPresetPath"));
    }
    m_active = createProperty("Active", State::makeTwoState(false, false, "On", "Off", false), 5);
    m_direction =
        createProperty("Direction", State::makeTwoState(false, false, "Rise", "Fall", true), 5);
    for (int k = 0; k < 3; ++k)
        m_toggle[k] = createProperty("Toggle" + std::to_string(k + 1),
                                     State::makeTwoState(false, false, "Off", "On", true), 3);
    for (int k = 0; k < 3; ++k)
        m_hold[k] = createProperty("Hold" + std::to_string(k + 1),
                                   State::createHoldButton(false, false, "Off", "On", true), 3);
    for (int k = 0; k < 3; ++k)
        m_padState[k] = createProperty("PadState" + std::to_string(k + 1),
                                       State::makeTwoState(false, false, "Off", "On", false), 2);

    for (int k = 0; k < 3; ++k)
        addParameter(5 + k, QStringLiteral("Length%1").arg(k + 1), 5, UseDefault, true, ChoiceKind,
                     {});
    addParameter(39, QStringLiteral("RiserActive"), {});
    addParameter(43, QStringLiteral("Position"), {});
    addParameter(47, QStringLiteral("AbsolutLength"), {});
    addParameter(51, QStringLiteral("TimeSinceEnd"), {});
    addParameter(17, QStringLiteral("Level"), 7, UseDefault, true, ChoiceKind, {});
    addParameter(22, QStringLiteral("ReverbLevel"), 12, UseDefault, true, ChoiceKind, {});
    addParameter(25, QStringLiteral("ReverbTime"), 12, UseDefault, true, ChoiceKind, {});
    addParameter(27, QStringLiteral("DelayLevel"), 12, UseDefault, true, ChoiceKind, {});
    QStringList delayTimes;
    for (const char* text : DelayTimes)
        delayTimes << QString::fromLatin1(text);
    addParameter(31, QStringLiteral("DelayTime"), 5, UseDefault, true, ChoiceKind, delayTimes);
    addParameter(34, QStringLiteral("PumperDepth"), 12, UseDefault, true, ChoiceKind, {});
    addParameter(35, QStringLiteral("PumperRate"), 5, UseDefault, true, ChoiceKind, {});
    addDataProperty(66, QStringLiteral("CurrentKey"), false, false);

    m_presets = createProperty("PresetList",
                               State::makeStringList(0, 0, presetNames(presetFolder()), false), 5);
    // The folder's current value (reported while the observer is added) is the one just listed.
    if (m_presetPath)
        m_presetPath->addObserver(this);
    m_constructed = true;
}

RiserFXControl::~RiserFXControl()
{
    if (m_presetPath)
        m_presetPath->removeObserver(this);
    setModule(nullptr);
    m_presetPath.reset();
    m_presets.reset();
    for (int k = 0; k < 3; ++k) {
        m_padState[k].reset();
        m_hold[k].reset();
        m_toggle[k].reset();
    }
    m_direction.reset();
    m_active.reset();
}

QStringList RiserFXControl::presetNames(const QString& folder)
{
    QStringList names;
    if (folder.isEmpty())
        return names;
    const QDir dir(folder);
    for (const QFileInfo& file :
         dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        const QString name = file.fileName();
        // Only preset files: a file named otherwise would be offered and sent as a ".tfx" path
        // that does not exist.
        if (name.endsWith(QLatin1String(".tfx")) && name.size() > 4)
            names << name.left(name.size() - 4);
    }
    return names;
}

QString RiserFXControl::presetFolder() const
{
    auto text = m_presetPath ? m_presetPath->translatorAs<StringTranslator>() : nullptr;
    return text ? text->string() : QString();
}

void RiserFXControl::refreshPresets()
{
    if (auto list = m_presets ? m_presets->translatorAs<StringListTranslator>() : nullptr)
        list->setQStringListWithIndex(presetNames(presetFolder()), 0, 0);
}

void RiserFXControl::setFlag(Property* property, bool on)
{
    if (auto t = property ? property->translatorAs<TwoStateTranslator>() : nullptr)
        t->setState(on);
}

bool RiserFXControl::flag(Property* property) const
{
    auto t = property ? property->translatorAs<TwoStateTranslator>() : nullptr;
    return t && t->state();
}

void RiserFXControl::startPad(int pad)
{
    m_noteOn[1] = uint8_t(48 + pad);
    m_noteOn[2] = 127;
    if (m_noteOutput)
        m_noteOutput(m_noteOn, 3);
}

void RiserFXControl::stopPad(int pad)
{
    m_noteOff[1] = uint8_t(48 + pad);
    m_noteOff[2] = 0;
    if (m_noteOutput)
        m_noteOutput(m_noteOff, 3);
}

void RiserFXControl::stateChanged(Property* property)
{
    if (!property)
        return;
    propertyChanged(property);
    if (property == m_active.get()) {
        if (flag(property))
            return;
        // Switched off: every pad stops and the module ends what sounds.
        for (int k = 0; k < 3; ++k) {
            setFlag(m_toggle[k].get(), false);
            setFlag(m_hold[k].get(), false);
        }
        if (yqDSP* m = module())
            m->setData(StopAllCommand, nullptr, 0);
        return;
    }
    for (int k = 0; k < 3; ++k) {
        if (property == m_toggle[k].get()) {
            if (!module())
                return;
            if (flag(property)) {
                if (flag(m_padState[k].get())) {
                    setFlag(property, false);
                    return;
                }
                startPad(k);
                setFlag(m_padState[k].get(), true);
                for (int other = 0; other < 3; ++other) {
                    if (other != k)
                        setFlag(m_toggle[other].get(), false);
                }
            } else if (flag(m_padState[k].get())) {
                // A toggle set off again (or one that never played) sends no second note-off.
                stopPad(k);
                setFlag(m_padState[k].get(), false);
            }
            return;
        }
        if (property == m_hold[k].get()) {
            if (!module())
                return;
            if (flag(property)) {
                for (int other = 0; other < 3; ++other) {
                    if (other != k && flag(m_toggle[other].get()))
                        setFlag(m_toggle[other].get(), false);
                }
                startPad(k);
                setFlag(m_padState[k].get(), true);
            } else {
                if (flag(m_padState[k].get())) {
                    stopPad(k);
                    setFlag(m_padState[k].get(), false);
                }
                setFlag(m_toggle[k].get(), false);
            }
            return;
        }
    }
    if (property == m_direction.get()) {
        if (yqDSP* m = module())
            m->setParameter(0, flag(property) ? 1.0f : 0.0f);
    } else if (property == m_presets.get()) {
        auto list = property->translatorAs<StringListTranslator>();
        yqDSP* m = module();
        if (!list || !m || list->numEntries() == 0)
            return;
        const QByteArray path =
            (presetFolder() + QLatin1Char('/') + list->string() + QLatin1String(".tfx")).toUtf8();
        m->setData(PresetRequest, path.constData(), path.size());
    } else if (property == m_presetPath.get() && m_constructed) {
        refreshPresets();
    }
}
