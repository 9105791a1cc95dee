#pragma once
// The crash log zkerrlog.LOG beside the program: numbered, time-stamped entries. Known secrets
// (passwords, keys) are masked before anything is written.

#include <QString>

namespace zk {

QString crashLogPath();
// Appends an entry; returns its number.
int appendCrashLog(const QString& message);
// The text with every known secret of the running program replaced by "***".
QString maskSecrets(const QString& text);

} // namespace zk
