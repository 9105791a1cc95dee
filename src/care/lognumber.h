#pragma once
// Log numbers ("naplósorszám"): they run from 1 per surgery and calendar year of the visit date;
// one number may be shared by several cases of one patient, never by two patients.

#include "data/db.h"
#include "data/verdict.h"

#include <QString>

namespace zk {

// The key of the question whether to keep the number the patient got that day (Finding::question).
inline const QString kKeepTodaysLogNumber = QStringLiteral("keepTodaysLogNumber");

struct NextLogNumber {
    int number = 0;  // 0 while the question is open
    Verdict verdict; // the open question, else empty
};

// Next log number for a new case: the year's largest number plus one (1 for the surgery's first
// case of the year). When the patient (by TAJ) already has a case at the surgery on that day, the
// answer to kKeepTodaysLogNumber decides: Yes keeps that day's number, No takes the next one;
// without the answer the result is the question and no number.
NextLogNumber nextLogNumber(const QString& surgery, const QString& dottedVisitDate, const QString& taj,
                            const Answers& answers = {}, Database& db = Database::main());

// True when no case of another patient (other than case caseId) has the number at that surgery
// in that year (four-digit text).
bool logNumberFree(const QString& surgery, const QString& year, qlonglong patientId, qlonglong caseId,
                   int number, Database& db = Database::main());

} // namespace zk
