#include "statemap/qml/SelectableStringListTranslatorPropertyModel.h"

#include "statemap/qml/StringListRows.h"
#include "statemap/translators/SelectableStringListTranslator.h"

#include <QMetaObject>
#include <QThread>

SelectableStringListTranslatorPropertyModel::SelectableStringListTranslatorPropertyModel(
    QObject* parent)
    : QStringListModel(parent), QPropertyObserver(false)
{}

SelectableStringListTranslatorPropertyModel::~SelectableStringListTranslatorPropertyModel()
{
    stopForwarding();
    if (m_watched)
        m_watched->removeObserver(propertyObserver());
    m_watched.reset();
}

zul::refptr<SelectableStringListTranslator>
SelectableStringListTranslatorPropertyModel::selectableTranslator() const
{
    return m_watched ? m_watched->translatorAs<SelectableStringListTranslator>()
                     : zul::refptr<SelectableStringListTranslator>();
}

QHash<int, QByteArray> SelectableStringListTranslatorPropertyModel::roleNames() const
{
    QHash<int, QByteArray> roles = QAbstractItemModel::roleNames();
    roles.insert(SelectedRole, QByteArrayLiteral("selected"));
    return roles;
}

QVariant SelectableStringListTranslatorPropertyModel::data(const QModelIndex& index, int role) const
{
    if (role != SelectedRole)
        return QStringListModel::data(index, role);
    const int row = index.row();
    if (row < 0 || row >= rowCount())
        return QVariant();
    zul::refptr<SelectableStringListTranslator> translator = selectableTranslator();
    if (!translator)
        return QVariant();
    return translator->selection().contains(row);
}

bool SelectableStringListTranslatorPropertyModel::setData(const QModelIndex& index,
                                                          const QVariant& value, int role)
{
    if (role != SelectedRole)
        return QStringListModel::setData(index, value, role);
    const int row = index.row();
    if (row < 0 || row >= rowCount())
        return false;
    zul::refptr<SelectableStringListTranslator> translator = selectableTranslator();
    if (!translator)
        return false;
    // Any write selects the row: the value is not examined.
    QList<int> selection = translator->selection();
    selection.append(row);
    translator->setSelection(selection);
    return true;
}

void SelectableStringListTranslatorPropertyModel::setStateProperty(QObjProperty* property)
{
    if (m_stateProperty.data() == property)
        return;
    // The watched property is let go also when its wrapper has gone away meanwhile.
    if (m_watched)
        m_watched->removeObserver(propertyObserver());
    if (!property) {
        m_stateProperty = nullptr;
        m_watched.reset();
    } else {
        m_stateProperty = property;
        m_watched = property->property();
        if (m_watched)
            m_watched->addObserver(propertyObserver());
    }
    emit statePropertyChanged();
}

void SelectableStringListTranslatorPropertyModel::stateChanged(Property* property)
{
    zul::refptr<Property> held(property);
    if (QThread::currentThread() == thread()) {
        update(held);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, held] { update(held); }, Qt::QueuedConnection);
}

void SelectableStringListTranslatorPropertyModel::update(const zul::refptr<Property>& property)
{
    if (!m_stateProperty || !property || property != m_watched)
        return;
    zul::refptr<SelectableStringListTranslator> translator = selectableTranslator();
    const QStringList entries = translator ? translator->entries() : QStringList();
    if (entries == m_cached) {
        // Same rows, maybe another selection: views read "selected" again.
        beginResetModel();
        endResetModel();
        return;
    }
    statemapqml::bringRowsInLine(*this, m_cached, entries);
    m_cached = entries;
}
