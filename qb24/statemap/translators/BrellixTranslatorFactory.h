// BrellixTranslatorFactory: the program's translator factory, which creates the translator of every
// kind by its type code. The application creates one on the main thread; createTranslator is
// called on the idle thread only, the other operations on any thread.
#pragma once

#include "statemap/tree/TranslatorFactory.h"

class BrellixTranslatorFactory : public TranslatorFactory
{
public:
    BrellixTranslatorFactory() = default;
    ~BrellixTranslatorFactory() override = default;

    // The translator of kind `type` for `owner` (reference count 0); null for 22 and every code
    // outside 0 to 27.
    Translator* createTranslator(Property* owner, int32_t type) override;
};
