#pragma once
// Log numbers ("naplósorszám"): they run from 1 per surgery and calendar year of the visit date;
// one number may be shared by several cases of one patient, never by two patients.

#include "data/db.h"

#include <QString>

namespace zk {

// Next log number for a new case: when the patient (by TAJ) already has a case at the surgery on
// that day, asks whether to keep that day's number; otherwise the year's largest number plus one
// (1 for the surgery's first case of the year).
int nextLogNumber(const QString& surgery, const QString& dottedVisitDate, const QString& taj,
                  Database& db = Database::main());

// True when no case of another patient (other than case caseId) has the number at that surgery
// in that year (four-digit text).
bool logNumberFree(const QString& surgery, const QString& year, qlonglong patientId, qlonglong caseId,
                   int number, Database& db = Database::main());

} // namespace zk
