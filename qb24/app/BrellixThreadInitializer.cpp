#include "app/BrellixThreadInitializer.h"

void BrellixThreadInitializer::threadStarted(int initializerTag)
{
    static_cast<void>(initializerTag);
}

void BrellixThreadInitializer::threadFinished(int initializerTag)
{
    static_cast<void>(initializerTag);
}
