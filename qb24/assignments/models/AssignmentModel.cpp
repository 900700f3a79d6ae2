#include "assignments/models/AssignmentModel.h"

#include "statemap/translators/ChildListTranslator.h"
#include "statemap/tree/Property.h"

namespace zulAssignments {

const QStringList OutputAssignmentTypes{QStringLiteral("ValueOutputAssignment"),
                                        QStringLiteral("OutputAssignment"),
                                        QStringLiteral("ColorOutputAssignment")};
const QStringList InputAssignmentTypes{
    QStringLiteral("ValueNoteAssignment"), QStringLiteral("ValueCCAssignment"),
    QStringLiteral("NoteAssignment"), QStringLiteral("CCAssignment"),
    QStringLiteral("InputAssignment")};

namespace {

QString categoryOf(const QString& type)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("ValueOutputAssignment"), QStringLiteral("Output")},
        {QStringLiteral("OutputAssignment"), QStringLiteral("Output")},
        {QStringLiteral("ColorOutputAssignment"), QStringLiteral("Color")},
        {QStringLiteral("ValueNoteAssignment"), QStringLiteral("Note")},
        {QStringLiteral("NoteAssignment"), QStringLiteral("Note")},
        {QStringLiteral("ValueCCAssignment"), QStringLiteral("CC")},
        {QStringLiteral("CCAssignment"), QStringLiteral("CC")},
        {QStringLiteral("InputAssignment"), QStringLiteral("Input")},
    };
    return names.value(type, type);
}
} // namespace

AssignmentModel::AssignmentModel(zul::refptr<StateMap> stateMap, const QString& devicePath,
                                 QObject* parent)
    : Model(std::move(stateMap), devicePath,
            QStringLiteral("%1Assignment/Root/children").arg(devicePath),
            {{QStringLiteral("name"), QStringLiteral("Assignment/Root/%1/_property_objectName/Assignment")},
             {QStringLiteral("type"), QStringLiteral("Assignment/Root/%1/Type")},
             {QStringLiteral("subType"), QStringLiteral("Assignment/Root/%1/Child-1/Type")}},
            parent)
{
}

void AssignmentModel::setFilter(int f)
{
    if (f == m_filter)
        return;
    beginResetModel();
    m_filter = f;
    resetEntries();
    endResetModel();
    buildEntries();
    emit filterChanged();
}

void AssignmentModel::buildEntries()
{
    const auto list = m_watchedProperty ? m_watchedProperty->translatorAs<ChildListTranslator>()
                                        : zul::refptr<ChildListTranslator>();
    if (!list)
        return;
    ++m_generation;
    const QStringList children = list->children();
    for (int n = 0; n < children.size(); ++n) {
        const QString childPath = QStringLiteral("%1Assignment/Root/%2").arg(m_basePath, children[n]);
        bool hasType = false;
        bool unused = false;
        const QString type = stringAt(childPath + QStringLiteral("/Type"), &hasType);
        if (!hasType)
            continue;
        const QString name = stringAt(childPath + QStringLiteral("/_property_objectName/Assignment"), &unused);
        QString delegateType;
        QString delegateName;
        if (type == QLatin1String("Repeater")) {
            delegateType = stringAt(childPath + QStringLiteral("/Child-1/Type"), &unused);
            delegateName = stringAt(
                childPath + QStringLiteral("/Child-1/_property_objectName/Assignment"), &unused);
        }
        const bool isOutput = OutputAssignmentTypes.contains(type) || OutputAssignmentTypes.contains(delegateType);
        const bool isInput = InputAssignmentTypes.contains(type);
        const bool delegateInput = InputAssignmentTypes.contains(delegateType);
        ModelEntry* parent = m_root.get();
        const auto category = [this](const char* name) {
            return findOrCreateChild(m_root.get(), QString::fromLatin1(name), QString());
        };
        if (isInput || (!isOutput && delegateInput)) {
            if (m_filter == 2)
                continue;
            if (m_filter == 0)
                parent = category("Inputs");
        } else if (isOutput) {
            if (m_filter == 1)
                continue;
            if (m_filter == 0)
                parent = category("Outputs");
        } else {
            parent = category("Other");
        }
        QString text = !delegateName.isEmpty() ? delegateName
            : !name.isEmpty()                  ? name
                                               : QStringLiteral("Assignment %1").arg(n + 1);
        text = text.remove(QLatin1Char('"')).trimmed();
        if (!text.contains(QLatin1Char('/'))) {
            const QString group = !delegateType.isEmpty() ? categoryOf(delegateType) : categoryOf(type);
            parent = findOrCreateChild(parent, group, QString());
        } else {
            const QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (parts.size() > 1) {
                for (int i = 0; i + 1 < parts.size(); ++i)
                    parent = findOrCreateChild(parent, parts[i], QString());
                text = parts.last();
            }
        }
        addOrUpdateEntry(parent, text, children[n], n);
    }
    removeStaleEntries(m_root.get());
}

} // namespace zulAssignments
