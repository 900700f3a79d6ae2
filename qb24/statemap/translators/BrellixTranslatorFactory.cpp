#include "statemap/translators/BrellixTranslatorFactory.h"

#include "statemap/translators/ActionHoldTranslator.h"
#include "statemap/translators/ActionTriggerTranslator.h"
#include "statemap/translators/BPCLaneTranslator.h"
#include "statemap/translators/BiLinearTranslator.h"
#include "statemap/translators/BufferTranslator.h"
#include "statemap/translators/ByteArrayTranslator.h"
#include "statemap/translators/ChildListTranslator.h"
#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/DeltaActionTranslator.h"
#include "statemap/translators/DoubleTranslator.h"
#include "statemap/translators/Int64ArrayTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/LockFreeRingBufferTranslator.h"
#include "statemap/translators/MeterTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/PingTranslator.h"
#include "statemap/translators/PlatterMidiTranslator.h"
#include "statemap/translators/SelectableStringListTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringMapTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TimeCodeLengthTranslator.h"
#include "statemap/translators/TimeCodeTranslator.h"
#include "statemap/translators/TimeTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/translators/UrlTranslator.h"
#include "statemap/translators/yqParamTranslator.h"

Translator* BrellixTranslatorFactory::createTranslator(Property* owner, int32_t type)
{
    switch (type) {
    case 0: return new NormalizedFloatTranslator(owner);
    case 1: return new TwoStateTranslator(owner);
    case 2: return new ActionHoldTranslator(owner);
    case 3: return new ActionTriggerTranslator(owner);
    case 4: return new StringListTranslator(owner);
    case 5: return new SelectableStringListTranslator(owner);
    case 6: return new ChildListTranslator(owner);
    case 7: return new DeltaActionTranslator(owner);
    case 8: return new StringTranslator(owner);
    case 9: return new PingTranslator(owner);
    case 10: return new IntegerTranslator(owner);
    case 11: return new BiLinearTranslator(owner);
    case 12: return new TimeTranslator(owner);
    case 13: return new MeterTranslator(owner);
    case 14: return new DoubleTranslator(owner);
    case 15: return new ByteArrayTranslator(owner);
    case 16: return new ColorTranslator(owner);
    case 17: return new Int64ArrayTranslator(owner);
    case 18: return new TimeCodeTranslator(owner);
    case 19: return new TimeCodeLengthTranslator(owner);
    case 20: return new BufferTranslator(owner);
    case 21: return new yqParamTranslator(owner);
    case 23: return new BPCLaneTranslator(owner);
    case 24: return new LockFreeRingBufferTranslator(owner);
    case 25: return new StringMapTranslator(owner);
    case 26: return new PlatterMidiTranslator(owner);
    case 27: return new UrlTranslator(owner);
    default: return nullptr;
    }
}
