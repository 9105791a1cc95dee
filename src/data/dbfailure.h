#pragma once
// What a database failure keeps for the crash log only. A DbError's text is what the user may
// read; the statement that failed (and the server's full report, which quotes it) is noted here
// by the database layer, per thread, and read by whoever writes the crash log.

#include <QString>

namespace zk {

void noteFailedStatement(const QString& detail);
// The detail of this thread's last database failure ("" when none).
QString lastFailedStatement();

} // namespace zk
