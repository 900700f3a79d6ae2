// Logging categories of the property tree and its base types, under the names the property tree
// uses. The categories themselves are the program's (tables/LoggingCategories.h). Any thread.
#pragma once

#include "tables/LoggingCategories.h"

// lcStatemap() "zul.statemap", lcThread() "zul.thread" and lcFreeze() "zul.freeze" come from the
// program's table as they are.

// "zul.statemap.translator": translators and the DSP parameter wrapper.
inline const QLoggingCategory& lcTranslator()
{
    return lcStatemapTranslator();
}
// "zul.statemap.threadawareproperty": properties used from controller-script threads.
inline const QLoggingCategory& lcThreadAwareProperty()
{
    return lcStatemapThreadawareproperty();
}
// "zul.statemap.networkadapter": remote state between units.
inline const QLoggingCategory& lcNetworkAdapter()
{
    return lcStatemapNetworkadapter();
}
