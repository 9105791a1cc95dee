#pragma once
// The QEB check workbook as the statistics window starts it.

class QWidget;

namespace zk {

// Writes the workbook of the configured period and TAJ list into the program folder with a
// progress bar, then opens it with the system's default program. False when nothing was written.
bool runQebCheckExport(QWidget* parent);

} // namespace zk
