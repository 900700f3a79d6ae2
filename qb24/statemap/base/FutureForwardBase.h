// Non-template helpers of zulUtils::future::FutureForward<T>; used on the forwarder's thread.
#pragma once

class QMetaMethod;

namespace zulUtils {
namespace future {
namespace detail {

// Logs "FutureForward Unable to invoke method" with the method's name.
void warnUnableToInvoke(const QMetaMethod& method);

} // namespace detail
} // namespace future
} // namespace zulUtils
