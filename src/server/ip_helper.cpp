/*
 * Both lookups return empty results: no adapters, and an empty address.
 */
#include "server/ip_helper.h"

namespace modIPHelper {
QVector<IPAdapterInfo> funGetIPAdapters() { return {}; }
QString funGetIPfromMac(const QString&) { return {}; }
}  // namespace modIPHelper
