#pragma once
// The text of a failed network transfer as the user reads it: what happened, in Hungarian, and
// the network library's own reason after it for the one who looks into the fault.

#include <QString>

namespace zk {

// curlCode is the transfer's CURLcode; technical the library's error buffer (may be empty).
QString networkErrorText(int curlCode, const QString& technical = QString());

} // namespace zk
