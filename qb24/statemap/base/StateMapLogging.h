// Logging categories of the property tree and its base types. Usable from any thread.
#pragma once

#include <QLoggingCategory>

// "zul.statemap": properties, the state map and state files.
const QLoggingCategory& lcStatemap();
// "zul.statemap.translator": translators and the DSP parameter wrapper.
const QLoggingCategory& lcTranslator();
// "zul.statemap.threadawareproperty": properties used from controller-script threads.
const QLoggingCategory& lcThreadAwareProperty();
// "zul.statemap.networkadapter": remote state between units.
const QLoggingCategory& lcNetworkAdapter();
// "zul.freeze": the freeze detector.
const QLoggingCategory& lcFreeze();
// "zul.thread": worker threads, priorities and CPU pinning.
const QLoggingCategory& lcThread();
