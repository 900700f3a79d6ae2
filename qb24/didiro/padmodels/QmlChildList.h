// qmlChildList: the QQmlListProperty over a model's vector of child models: count, at (null
// outside the list), append (the appended object becomes the model's child) and clear. Idle
// thread (the QML engine's).
#pragma once

#include <QQmlListProperty>
#include <QVector>

template <class Owner, class T, QVector<T*> Owner::*Items>
struct QmlChildList
{
    static QQmlListProperty<T> of(Owner* owner)
    {
        return QQmlListProperty<T>(owner, nullptr, &append, &count, &at, &clear);
    }

private:
    static QVector<T*>& items(QQmlListProperty<T>* list)
    {
        return static_cast<Owner*>(list->object)->*Items;
    }
    static int count(QQmlListProperty<T>* list) { return items(list).size(); }
    static T* at(QQmlListProperty<T>* list, int index)
    {
        const QVector<T*>& v = items(list);
        return index >= 0 && index < v.size() ? v.at(index) : nullptr;
    }
    static void append(QQmlListProperty<T>* list, T* item)
    {
        if (!item)
            return;
        item->setParent(list->object);
        items(list).append(item);
    }
    static void clear(QQmlListProperty<T>* list) { items(list).clear(); }
};
