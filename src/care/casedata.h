#pragma once
// Master lists and case lookups of the case window and the case selection window: the selection
// entries and the codes cut from them, the header defaults, the referral lookups, the case list
// by sharing mode and deleting a case.

#include "data/db.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zk::care {

inline const QString kNoChoice = QStringLiteral("Nincs kiválasztva");
inline const QString kNoChoiceBang = QStringLiteral("Nincs kiválasztva!");

// Selection entries, each list with its first entry. Surgery: kod ":" kotetszam "-" nev when the
// volume is set, else kod "-" nev.
QStringList surgeryEntries(Database& db = Database::main());
QStringList doctorEntries(Database& db = Database::main());
QStringList referrerEntries(Database& db = Database::main()); // rows with an empty kod are left out
QStringList categoryEntries(Database& db = Database::main());
QStringList formTypeEntries(Database& db = Database::main());
QStringList macroNames(Database& db = Database::main());

inline const QStringList kSexItems{QStringLiteral("Nincs kiválasztva"), QStringLiteral("1-Férfi"),
                                   QStringLiteral("2-Nő")};
inline const QStringList kSickLeaveItems{QStringLiteral("Táppénzrevétel nem történt"),
                                         QStringLiteral("1-Keresőképtelen állományba vétel"),
                                         QStringLiteral("2-Keresőképtelenség alatti kontroll"),
                                         QStringLiteral("3-Keresőképtelen állományból kiírás")};
inline const QStringList kSettlementItems{
    QStringLiteral("Elszámolási nyilatkozat- nincs kiválasztva/nem kell kitölteni"),
    QStringLiteral(
        "60-A Vhr. 25/A. §-ának (6). bekezdése alapján az elszámolási nyilatkozatot nem kell kiállítani.")};

// Codes cut from entries (position 0 gives "").
QString surgeryCode(const QString& entry);   // characters 1-9
QString surgeryVolume(const QString& entry); // character 11 when character 10 is ":"
QString doctorCode(const QString& entry);    // characters 1-5
QString categoryCode(const QString& entry);  // characters 1-2
QString formTypeCode(const QString& entry);  // up to the first "-"

// Entry positions for the configured defaults (Database/defaultRendelo, defaultOrvos): the last
// matching entry, 0 when none matches.
int defaultSurgeryIndex(const QStringList& entries, const QString& defaultRendelo);
int defaultDoctorIndex(const QStringList& entries, const QString& defaultOrvos);
// The last entry containing the code; 0 for an empty code or no match.
int entryContaining(const QStringList& entries, const QString& code);

// Default payment category of a patient without flags: own category, else the one of his age on
// the visit date (categoryForAge).
QString defaultCategory(const QString& terkat2, const QDate& birth, const QDate& visit);
// Entry of the payment category a chosen patient and a new case start with: the last entry of
// defaultCategory on the visit date; entry 0 (nothing chosen) when the list lacks that category,
// so that the save asks for one.
int defaultCategoryIndex(const QStringList& entries, const QString& terkat2, const QDate& birth,
                         const QDate& visit);
// True when the visit is later than the 18th birthday (the "7G" age warning).
bool over18(const QDate& birth, const QDate& visit);

// Log volume of a surgery entry's row ("kod;kotetszam"); "0" when none.
QString surgeryVolumeOf(const QString& code, const QString& volume, Database& db = Database::main());

// Referring unit of the patient's last case; of the latest case of the whole table for patientId 0.
QString lastReferrer(qlonglong patientId, Database& db = Database::main());

struct Referral {
    bool found = false;
    QString badat;
    QString borvAzon;
};
// The newest case of the patient with that referring unit and a referring log number.
Referral lastReferral(qlonglong patientId, const QString& kuldoKod, Database& db = Database::main());

// Visit date and time of the latest case of the table ("Utolsó eset"); invalid when none parses.
QDateTime latestVisit(Database& db = Database::main());

// The case list of the selection window: sharing mode "3" every case of the patient, newest
// visit first; any other mode only the user's own cases, newest case number first.
Query caseList(qlonglong patientId, const QString& sharingMode, const QString& user,
               Database& db = Database::main());
// Procedures of a case as the selection window shows them.
Query caseProcedures(qlonglong caseId, Database& db = Database::main());
// The case's foreign-insurance row joined with the patient; empty when the case has none.
Query caseEuForm(qlonglong caseId, qlonglong patientId, Database& db = Database::main());

// Deletes the case and its procedures in one transaction. Its Eset_EU row and screening records
// stay. Throws DbError; nothing is deleted then.
void deleteCase(qlonglong caseId, Database& db = Database::main());

} // namespace zk::care
