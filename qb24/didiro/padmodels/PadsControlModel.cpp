#include "didiro/padmodels/PadsControlModel.h"

#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

namespace {

template <class T>
zul::refptr<Translator> translatorAt(StateMap* map, const QString& path)
{
    if (!map || path.isEmpty())
        return {};
    Property* property = map->getProperty(path.toStdString());
    if (!property)
        return {};
    zul::refptr<T> t = property->translatorAs<T>();
    return zul::refptr<Translator>(t.get());
}

} // namespace

QStringList PadsControlModel::padPaths(Mode mode, int deckNumber, int k)
{
    const QString track = QStringLiteral("/Didiro/Deck%1/Track/").arg(deckNumber);
    const QString n = QString::number(k);
    auto p = [&track](const QString& tail) { return track + tail; };
    switch (mode) {
    case Cues:
        return {p("QuickCue" + n + "Name"),
                p("QuickCue" + n),
                p("DeleteQuickCue" + n),
                p("QuickCue" + n + "Color"),
                p("QuickCue" + n + "Exists"),
                QString(),
                QString()};
    case LoopRegions:
        return {p("LoopRegionName" + n),
                p("LoopRegionActivate" + n),
                p("LoopRegionDelete" + n),
                p("LoopRegion" + n + "Color"),
                p("LoopRegionState" + n),
                p("LoopRegion" + n + "BackgroundActive"),
                QString()};
    case ManualLoops: {
        static const char* const press[8] = {"HalveLoop",      "DoubleLoop", "ShiftLoopLeft",
                                             "ShiftLoopRight", "LoopIn",     "LoopOut",
                                             "LoopEnable",     "Reloop"};
        const QString target = p(QString::fromLatin1(press[k - 1]));
        const QString shift = k == 5 ? p(QStringLiteral("DeleteLoopIn")) : target;
        const QString state = k == 5   ? p(QStringLiteral("LoopInState"))
                              : k == 7 ? p(QStringLiteral("LoopEnableState"))
                                       : QString();
        return {QString(), target, shift, QString(), state, QString(), QString()};
    }
    case AutoLoops: {
        const QString size = QString::number(k + 3);
        return {p("AutoLoopLabel" + size),
                p("SetAutoLoop" + size),
                p("SetAutoLoopShift" + size),
                QString(),
                p("SetAutoLoopState" + size),
                p("SetAutoLoopState" + size),
                QString()};
    }
    case LoopRoll:
        return {p("Loop/QuickLoop" + n + "Label"),
                p("Loop/QuickLoop" + n),
                p("Loop/QuickLoop" + n),
                QString(),
                QString(),
                QString(),
                QString()};
    case Slicer:
        return {p("Slicer/Slice" + n + "Label"),
                p("Slicer/Slice" + n),
                QString(),
                p("Slicer/SliceColor" + n),
                p("Slicer/SliceActive" + n),
                QString(),
                p("Slicer/Slice" + n)};
    }
    return {};
}

PadsControlModel::PadsControlModel(StateMap* map, int deckIndex, Mode mode, QObject* parent)
    : QObject(parent), m_map(map), m_deckIndex(deckIndex)
{
    for (int k = 1; k <= 8; ++k) {
        const QStringList paths = padPaths(mode, deckIndex + 1, k);
        auto* pad = new PadButtonModel(translatorAt<StringTranslator>(map, paths.at(0)),
                                       translatorAt<TwoStateTranslator>(map, paths.at(1)),
                                       translatorAt<TwoStateTranslator>(map, paths.at(2)),
                                       translatorAt<ColorTranslator>(map, paths.at(3)),
                                       translatorAt<TwoStateTranslator>(map, paths.at(4)),
                                       translatorAt<TwoStateTranslator>(map, paths.at(5)),
                                       translatorAt<TwoStateTranslator>(map, paths.at(6)));
        pad->setParent(this);
        m_pads.append(pad);
    }
}

PadsControlModel::~PadsControlModel() = default;

zul::refptr<TwoStateTranslator> PadsControlModel::trackFlag(const QString& name) const
{
    const QString path = QStringLiteral("/Didiro/Deck%1/Track/").arg(m_deckIndex + 1) + name;
    Property* property = m_map ? m_map->getProperty(path.toStdString()) : nullptr;
    return property ? property->translatorAs<TwoStateTranslator>()
                    : zul::refptr<TwoStateTranslator>();
}

void PadsControlModel::setFlag(TwoStateTranslator* flag, bool on)
{
    if (flag)
        flag->setState(on);
}

void PadsControlModel::onDeckShiftModeChanged(bool shiftMode)
{
    for (PadButtonModel* pad : m_pads)
        pad->setShiftMode(shiftMode);
}

QQmlListProperty<PadButtonModel> PadsControlModel::padButtonList()
{
    return QmlChildList<PadsControlModel, PadButtonModel, &PadsControlModel::m_pads>::of(this);
}
