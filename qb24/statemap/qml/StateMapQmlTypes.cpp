#include "statemap/qml/StateMapQmlTypes.h"

#include "statemap/qml/QObjColorProperty.h"
#include "statemap/qml/QObjProperty.h"
#include "statemap/qml/QmlPropertyFilter.h"
#include "statemap/qml/QmlPropertyObserver.h"
#include "statemap/qml/QmlRedirectStateNodeItem.h"
#include "statemap/qml/QmlSimplePropertyFilter.h"
#include "statemap/qml/QmlStateNodeItem.h"
#include "statemap/qml/QmlStatePropertyItem.h"
#include "statemap/qml/SelectableStringListTranslatorPropertyModel.h"
#include "statemap/qml/StringListTranslatorPropertyModel.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/StateNode.h"
#include "statemap/tree/Translator.h"

#include <QQmlPropertyMap>
#include <QtQml>

void registerStateMapQmlTypes()
{
    qRegisterMetaType<zul::refptr<Property>>("zul::refptr<Property>");
    qRegisterMetaType<Property*>("Property*");
    qRegisterMetaType<StateMap*>("StateMap*");
    qRegisterMetaType<QQmlPropertyMap*>("QQmlPropertyMap*");
    // The argument of the StateNode item's stateNodeChanged signal.
    qRegisterMetaType<zul::refptr<StateNode>>("zul::refptr<StateNode>");

    const char* const uri = "StateMap";
    qmlRegisterUncreatableType<Translator>(uri, 1, 0, "Translator",
                                           QStringLiteral("Translators cannot be created"));
    // QML can name these types but never make them: their default constructors end the program.
    qmlRegisterType<QObjProperty>(uri, 1, 0, "QObjProperty");
    qmlRegisterType<QObjColorProperty>(uri, 1, 0, "QObjColorProperty");
    qmlRegisterType<QmlPropertyFilter>(uri, 1, 0, "QmlPropertyFilter");
    qmlRegisterType<QmlSimplePropertyFilter>(uri, 1, 0, "QmlSimplePropertyFilter");
    qmlRegisterType<QmlPropertyObserver>(uri, 1, 0, "QmlPropertyObserver");
    qmlRegisterType<QmlStateNodeItem>(uri, 1, 0, "StateNode");
    qmlRegisterType<QmlRedirectStateNodeItem>(uri, 1, 0, "RedirectStateNode");
    qmlRegisterType<QmlStatePropertyItem>(uri, 1, 0, "StateProperty");
    qmlRegisterType<StringListTranslatorPropertyModel>(uri, 1, 0,
                                                       "StringListTranslatorPropertyModel");
    qmlRegisterType<SelectableStringListTranslatorPropertyModel>(
        uri, 1, 0, "SelectableStringListTranslatorPropertyModel");
}
