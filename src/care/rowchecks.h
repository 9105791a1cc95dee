#pragma once
// Procedure row checks of the open case: the case procedure list row, the procedure unit table,
// the patient history held in memory for the open case, the seventeen checks and the two repeat
// limits. The checks advise; they never stop a save.
//
// The procedure grid uses checkRows() once per change of the list or the header (or per paint:
// it is cheap, the history is read once per case): a flagged row is painted red with yellow bold
// text, the others white with black bold text, and the selected row's messages go under the grid.

#include "data/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace zk {

// One row of the case procedure list.
struct ProcedureRow {
    QString kod;
    QString bno;
    int mennyiseg = 1;
    int pont = 0;
    QString fogszam; // tooth, quadrant "1"-"4", jaw "A"/"F", or empty
    QString felszin; // surface letters M, O, D, B, L, P in that order, or empty
    QString megnevezes;
    QString jel; // first character of the code's Jel
    int max1 = 0;
    int max2 = 0;
    QString fog;
    QStringList kizaro = QStringList(6, QString()); // KIZARO1 ... Kizaro6
    QStringList kell = QStringList(4, QString());   // KELL1 ... KELL4
    bool bnokell = false;
    QString leiras;
    int ikHonap = 0, ikNap = 0, ikMenny = 0, ikTanev = 0;
    QString erv; // last valid date; filled only for rows added by a macro
    QString szint;
    QStringList t = QStringList(24, QString()); // t1 ... t24
};

// Points of a row: the code's points rounded to a whole number, times the quantity.
int rowPoints(double pont, int mennyiseg);

// Copies the attributes of the code row.kod from an open code list (FOGBEAV rows) into the row.
// Kod, quantity, points, tooth, surface, BNO and erv are left to the caller. False when the code
// is not in the list: the row keeps the attributes it had.
bool copyCodeIntoRow(ProcedureRow& row, const Query& codes);

// Procedure unit table: one entry per unit of quantity of the list, in list order, 50 entries.
struct UnitEntry {
    QString code;    // up to 5 characters
    QString tooth;   // up to 2
    QString surface; // up to 6
};

class UnitTable {
  public:
    static constexpr int kSize = 50;

    // Fills the table from the list. Units beyond the 50th are left out of the table (the rows
    // themselves stay in the list and are saved); returns how many were left out. An empty list
    // leaves the table empty.
    int rebuild(const QVector<ProcedureRow>& rows);
    void clear();
    int used() const { return m_used; }
    int leftOut() const { return m_leftOut; }
    const UnitEntry& at(int i) const { return m_entries[size_t(i)]; }

    // True when more than `limit` entries have the code `key`.
    bool unitCount(const QString& key, int limit) const;
    // The last exclusion code (in kizaro order) of the row present on the same tooth and surface.
    QString exclusionPartner(const ProcedureRow& row) const;

  private:
    std::array<UnitEntry, kSize> m_entries;
    int m_used = 0;
    int m_leftOut = 0;
};

// The patient's earlier procedure rows, read once when a case is started or loaded.
struct HistoryRow {
    qlonglong esetId = 0;
    int naplo = 0;
    QString felvDatum;
    QString felvIdo;
    qint64 day = 0;     // Felvdatum as a Julian day
    bool dated = false; // Felvdatum parses as a date
    QString beavKod;
    QString fogszam; // trimmed
    QString felszin; // trimmed
    int mennyiseg = 0;
};

struct PatientHistory {
    QVector<HistoryRow> rows; // by visit date, oldest first
    static PatientHistory load(qlonglong patientId, Database& db = Database::main());
};

// Period repeat limit: the log number of the history's newest row when the code on the same
// tooth and surface exceeds ikMenny units within ikNap days (or ikHonap × 30) before the visit;
// else 0. caseId > 0 is a changed case whose own saved rows do not count.
int periodRepeatLimit(int ikHonap, int ikNap, int ikMenny, qlonglong caseId, const PatientHistory& history,
                      const QString& surface, const QString& tooth, const QString& code, int quantity,
                      const QDate& visit);
// School-year (ikHonap 12) or half-year (ikHonap 6) repeat limit; the surface is not compared.
int schoolYearRepeatLimit(int ikHonap, int ikMenny, int quantity, qlonglong caseId,
                          const PatientHistory& history, const QString& tooth, const QString& code,
                          const QDate& visit);

// What the checks read from the case header.
struct CaseCheckContext {
    bool caseOpen = false; // the case id box is not empty
    qlonglong caseId = -1; // -1 for a new case
    QString ellszint;      // level of care of the surgery chosen (surgeryLevel)
    QDate visitDate;
    QDate birthDate;
    QString category;        // payment category code
    bool warnOver18 = false; // "Figyelmeztetés 18 év fölött"
};

// Level of care (ellszint) of a surgery code; a current row is preferred to a deleted one.
QString surgeryLevel(const QString& surgeryCode, Database& db = Database::main());

struct RowCheckResult {
    bool flagged = false;
    bool bnoMissing = false; // no diagnosis: the BNO tab may move to the code's recommended diagnosis
    QStringList messages;    // in check order
};

// The seventeen checks of one row.
RowCheckResult checkRow(const ProcedureRow& row, const CaseCheckContext& ctx, const UnitTable& units,
                        const PatientHistory& history);
// Every row of the list; empty when no case is open or the list is empty.
QVector<RowCheckResult> checkRows(const QVector<ProcedureRow>& rows, const CaseCheckContext& ctx,
                                  const UnitTable& units, const PatientHistory& history);

} // namespace zk
