#include "assignments/models/ControlModel.h"

#include "statemap/translators/ChildListTranslator.h"
#include "statemap/tree/Property.h"

namespace zulAssignments {

namespace {
QList<ModelRole> controlRoles()
{
    const char* const names[][2] = {
        {"name", "name"},           {"mainType", "mainType"},
        {"subType", "subType"},     {"messageType", "messageType"},
        {"channel", "channel"},     {"midiIndex", "index"},
        {"lsbMidiIndex", "lsbIndex"}, {"hasVelocity", "hasVelocity"},
        {"hasAftertouch", "hasAftertouch"}, {"hasDoublePrecision", "hasDoublePrecision"},
        {"encoderType", "encoderType"},
    };
    QList<ModelRole> roles;
    for (const auto& n : names)
        roles.append({QString::fromLatin1(n[0]),
                      QStringLiteral("Device/Root/_property_controls/%1/Component/_property_%2/Assignment")
                          .arg(QStringLiteral("%1"), QString::fromLatin1(n[1]))});
    return roles;
}
} // namespace

ControlModel::ControlModel(zul::refptr<StateMap> stateMap, const QString& devicePath,
                           QObject* parent)
    : Model(std::move(stateMap), devicePath,
            QStringLiteral("%1Device/Root/_property_controls/children").arg(devicePath),
            controlRoles(), parent)
{
}

void ControlModel::buildEntries()
{
    ++m_generation;
    const auto list = m_watchedProperty ? m_watchedProperty->translatorAs<ChildListTranslator>()
                                        : zul::refptr<ChildListTranslator>();
    const QStringList children = list ? list->children() : QStringList();
    for (int i = 0; i < children.size(); ++i) {
        const QString component =
            QStringLiteral("%1Device/Root/_property_controls/%2/Component").arg(m_basePath).arg(i);
        bool hasMessage = false, hasMain = false, hasIndex = false, unused = false;
        const auto read = [&](const char* name, bool* exists) {
            return stringAt(component + QStringLiteral("/_property_%1/Assignment").arg(QLatin1String(name)),
                            exists)
                .remove(QLatin1Char('"'));
        };
        const QString messageType = read("messageType", &hasMessage);
        const QString mainType = read("mainType", &hasMain);
        const QString subType = read("subType", &unused);
        const QString indexText = read("index", &hasIndex);
        if (!hasMessage || !hasMain || !hasIndex)
            continue;
        bool isNumber = false;
        int midiIndex = indexText.toInt(&isNumber);
        if (!isNumber)
            midiIndex = indexText.startsWith(QLatin1String("true"), Qt::CaseInsensitive) ? 1 : 0;
        ModelEntry* parent = findOrCreateChild(m_root.get(), messageType, QString());
        parent = findOrCreateChild(parent, mainType, QString());
        if (!subType.isEmpty() && subType != QLatin1String("None"))
            parent = findOrCreateChild(parent, subType, QString());
        addOrUpdateEntry(parent, QString::number(midiIndex), children[i], i);
    }
    removeStaleEntries(m_root.get());
}

} // namespace zulAssignments
