#include "statemap/io/JsonForm.h"

bool translatorHasJsonForm(int typeCode)
{
    if (typeCode < 0 || typeCode > 27)
        return false;
    switch (typeCode) {
    case 6:  // child list: written as "childorder" and "children" instead
    case 9:  // ping
    case 20: // buffer
    case 22: // no kind
    case 24: // lock-free ring buffer
        return false;
    default: return true;
    }
}
