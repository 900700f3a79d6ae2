#include "library/jobs/SignalObject.h"

SignalObject::SignalObject() : QObject(nullptr) {}

SignalObject::~SignalObject()
{
    emit finished();
}
