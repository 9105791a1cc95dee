#pragma once
// The printouts other windows call, each filling its report definition through the print frame.
// Registered window names (gui::openWindow(name, parent, arg)):
//   "print:patientSheet"        arg = Betegtorzs.Azonosito   patient sheet
//   "print:patientHistory"      arg = Betegtorzs.Azonosito   patient history
//   "print:caseSheet"           arg = Eset.EsetID            case sheet
//   "print:eForm"               arg = Eset.EsetID            foreign-insurance data sheet
//   "print:masterList"          arg = master data page 1-8   master-data list (non-deleted rows)

#include <QString>

class QWidget;

namespace zk {
class Query;
}

namespace zk::print {

// The sheet of one patient, chosen by Azonosito (an identifier may be shared by several patients).
bool printPatientSheet(QWidget* parent, qlonglong betegId);
bool printHistory(QWidget* parent, qlonglong betegId);
bool printCaseSheet(QWidget* parent, qlonglong esetId);
bool printEForm(QWidget* parent, qlonglong esetId, qlonglong betegId);
// Master-data list of a page (1 surgeries … 8 post codes) over the rows the page shows; the
// second form reads the page's table itself (PrintStore::masterList: non-deleted rows, the page's
// order).
bool printMasterList(QWidget* parent, int page, const Query& rows);
bool printMasterList(QWidget* parent, int page);

} // namespace zk::print

namespace zk {
void registerPrintingWindows();
}
