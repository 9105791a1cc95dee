#pragma once
// The printouts other windows call, each filling its report definition through the print frame.
// Registered window names (gui::openWindow(name, parent, arg)):
//   "print:patientSheet"        arg = Betegtorzs.Azonosito   patient sheet
//   "print:patientHistory"      arg = Betegtorzs.Azonosito   patient history
//   "print:caseSheet"           arg = Eset.EsetID            case sheet
//   "print:eForm"               arg = Eset.EsetID            foreign-insurance data sheet
//   "print:masterList"          arg = master data page 1-8   master-data list (non-deleted rows)
//   "print:errorList"           preliminary error list; from the report window with its insurance
//                               watch box and progress bar, else arg 1 = watch on
//   "print:accompanyingList"    accompanying list of the performance report
//   "print:accompanyingListEU"  accompanying list of the international report
// The last two take the period from the report window when it is the caller, else the whole
// report month of the application state.

#include "reporting/reportcommon.h"

#include <QString>

class QWidget;
class QProgressBar;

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

// "Kísérőjegyzék": prints the list and leaves FKJccccMM.pdf/.html/.txt/.rtf in the Kisero folder of
// the month. tolig is the period text; kezdo and zaro the dotted start and end (international list).
bool Kisero(QWidget* parent, report::ReportType type, const report::ReportId& id, const QString& intnev,
            const QString& tolig, const QString& kezdo = QString(), const QString& zaro = QString());

// "Hibalista": the notice, the check with the progress bar (a window of its own when none is
// given) and the printed list, or "Az ellenőrzés nem talált hibát!".
bool Hibalista(QWidget* parent, bool insuranceWatch, QProgressBar* bar = nullptr);

} // namespace zk::print

namespace zk {
void registerPrintingWindows();
}
