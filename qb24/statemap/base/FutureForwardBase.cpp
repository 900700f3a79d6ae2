#include "statemap/base/FutureForwardBase.h"

#include <QDebug>
#include <QMetaMethod>

namespace zulUtils {
namespace future {
namespace detail {

void warnUnableToInvoke(const QMetaMethod& method)
{
    qWarning() << "FutureForward Unable to invoke method" << method.name();
}

} // namespace detail
} // namespace future
} // namespace zulUtils
