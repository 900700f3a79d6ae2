#include "statemap/base/StateMapLogging.h"

Q_LOGGING_CATEGORY(lcStatemapCategory, "zul.statemap", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTranslatorCategory, "zul.statemap.translator", QtWarningMsg)
Q_LOGGING_CATEGORY(lcThreadAwarePropertyCategory, "zul.statemap.threadawareproperty", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNetworkAdapterCategory, "zul.statemap.networkadapter", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFreezeCategory, "zul.freeze", QtWarningMsg)
Q_LOGGING_CATEGORY(lcThreadCategory, "zul.thread", QtWarningMsg)

const QLoggingCategory& lcStatemap() {
  return lcStatemapCategory();
}
const QLoggingCategory& lcTranslator() {
  return lcTranslatorCategory();
}
const QLoggingCategory& lcThreadAwareProperty() {
  return lcThreadAwarePropertyCategory();
}
const QLoggingCategory& lcNetworkAdapter() {
  return lcNetworkAdapterCategory();
}
const QLoggingCategory& lcFreeze() {
  return lcFreezeCategory();
}
const QLoggingCategory& lcThread() {
  return lcThreadCategory();
}
