#pragma once
// Correction and storno marks of reported cases: the case list of a period, the procedures of one
// case, the mark of one case and the mark of every case of a period. The report collection reads
// the marks (correction months, "Csak korrekciós esetek").

#include "data/db.h"
#include "reporting/reportcommon.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace zk::report {

// What the correction window's parameters hold.
struct CorrectionFilter {
    QDate start, end;
    bool allDoctors = false;   // "mindegyik orvos "
    QStringList doctors;       // ticked doctor codes
    bool allSurgeries = false; // "mindegyik rendelő "
    QStringList surgeries;     // ticked surgery codes
};

// The cases of the period, newest first, of current patients: EsetID, korr, torlo, Orvoskod,
// naplo, felvdatum, felvido, Taj, szuldatum, nev, Terites, korr_datum, korr_j_datum. A list without
// any ticked item matches nothing.
Query correctionCases(Database& db, const CorrectionFilter& f);

// The procedure text of one case under the list; empty when the case has no procedures.
QStringList caseProcedureLines(Database& db, qlonglong esetId);

// First row whose column begins with text (case-insensitive); -1 when none.
int findCaseRow(const Query& cases, const QString& column, const QString& text);

// Marks one case: korr and torlo as ticked; a storno case is always a correction case and a
// normal case never a storno one.
void markCase(Database& db, qlonglong esetId, bool correction, bool storno);

// "Teljes időszak korrekció" (correction) / "Teljes időszak normál": checks the lists, asks, and
// sets korr on every case of the period (also of deleted patients); the normal button also clears
// torlo. All cases change or none. Returns the number of cases set, -1 when stopped (the message
// shown).
int markPeriod(Database& db, const CorrectionFilter& f, bool correction, const Progress& progress = {});

} // namespace zk::report
