// Interface through which hardware controllers, controller scripts and deck controls drive a
// translator without knowing its kind. Implemented by the controller-driven translator kinds as
// their second base; reachable with qobject_cast<ExternalControllerTranslator*> or
// qt_metacast("ExternalControllerTranslator"). May be called on any thread: setters only send
// requests through the state map, reads take a copy of the current state.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include "statemap/base/refcounted.h"

class ExternalControllerTranslator : public virtual zul::Irefcounted
{
public:
    ~ExternalControllerTranslator() override = default;

    // Sets the value as a controller would. takeOverType: 0 not from hardware, 1 hardware without
    // soft take-over, 2 and above one hardware control (bit 28 forces the take-over).
    virtual void setValue(float value, unsigned int takeOverType, unsigned int changeType) = 0;
    // Normalised value and default (0..1 for continuous kinds, 0 or 1 for two-state kinds).
    virtual float value() const = 0;
    virtual float defaultValue() const = 0;
    virtual void incValue(float diff, float limit, float lowLimit, bool roundRobin,
                          bool unNormalized, double timestamp) = 0;
    virtual void decValue(float diff, float limit, float highLimit, bool roundRobin,
                          bool unNormalized, double timestamp) = 0;
    virtual void setValueToDefault() = 0;
    virtual void storeState() = 0;
    virtual void restoreState() = 0;
    virtual void markTakenOver() = 0;
    virtual void clearTakenOver() = 0;
    // "ContinuousValue", "TwoStateValue", "HoldAction", "Action", "IntegerValue", "Meter",
    // "DiscreteValue", ...: tells a controller assignment how to drive the property.
    virtual const char* valueType() const = 0;
    // Display text of the current value.
    virtual QString string() const = 0;
    // What the last applied request changed; above 4 means no value changed.
    virtual int lastChangeType() const = 0;
    virtual bool flashing() const = 0;
    virtual void setFlashing(bool flashing) = 0;
    virtual bool editable() const = 0;
    virtual void setEditable(bool editable) = 0;
    virtual void setShowSoft(bool showSoft) = 0;
    virtual void setSoftValue(float softValue) = 0;
    // The value in the units the user sees.
    virtual float unnormalized() const = 0;
    // A text the controller side keeps with the property; kinds without one keep these defaults.
    virtual void setLearnedExpression(const QString& expression) { Q_UNUSED(expression); }
    virtual QString learnedExpression() const { return QString(); }
    // Time stamp carried by the last value change; 0 when the kind keeps none.
    virtual double lastChangeTime() const { return 0.0; }
};

Q_DECLARE_INTERFACE(ExternalControllerTranslator, "ExternalControllerTranslator")
