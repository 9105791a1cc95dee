#pragma once
// The patient register's table (Betegtorzs): the record the patient page edits, its checks in a
// fixed order and its write, returned as verdicts and never shown from here; the reads the other
// windows and prints make of one patient; the payment category that follows the birth date.

#include "data/db.h"
#include "data/verdict.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

namespace zk {

// One patient as the page edits it.
struct Patient {
    qlonglong id = 0; // Azonosito; 0 for a patient not yet saved
    QString user;     // the recording user of a stored row
    QString tajType;  // identifier type code (tajTypeCode); "" when the chosen type is none
    QString taj;      // as typed
    QString nev;
    QDate szuldatum = QDate(1900, 1, 1);
    int nem = 0; // 0 not chosen, 1 man, 2 woman
    QString allampolg;
    QString terkat2; // category code; empty when nothing is chosen
    // Every other field of the page by its Betegtorzs name; a null value stores NULL. Tooth
    // fields fog1-fog32 not given here are emptied.
    QMap<QString, QVariant> fields;

    bool isNew() const { return id == 0; }
};

// The field names a finding of the checks gives.
namespace patientfield {
inline const QString kTajType = QStringLiteral("TajTip");
inline const QString kTaj = QStringLiteral("TAJ");
inline const QString kName = QStringLiteral("Nev");
inline const QString kBirthDate = QStringLiteral("szuldatum");
inline const QString kCitizenship = QStringLiteral("allampolg");
inline const QString kSex = QStringLiteral("nem");
} // namespace patientfield

struct PatientSaveResult {
    bool saved = false;
    bool writeFailed = false; // not saved because the database refused the write
    qlonglong id = 0;
    QString taj;     // the identifier stored (generated when it was left empty)
    Verdict verdict; // not saved: the failed check or the write error; saved: what to tell the user
};

// Run after a new patient has been saved (exports to other registers register here).
using NewPatientHook = std::function<void(qlonglong id)>;
QVector<NewPatientHook>& newPatientHooks();

class PatientStore {
  public:
    explicit PatientStore(Database& db = Database::main()) : m_db(db) {}

    // The checks of "Rögzít" in their order; the first failure as an error (caption "Hiba a
    // rögzítéskor") naming its field.
    Verdict check(const Patient& p) const;
    // The checks, the identifier generated for an empty one (a warning saying which), the write
    // in one transaction ("Hiba történt az adatok lemezre írásakor!" on a database error), then
    // the new-patient hooks. A field of p.fields the table does not have throws DbError.
    PatientSaveResult save(const Patient& p);

    // "Törlés" / "Visszaállít": only the recording user may do it (an error, "Jogosultsági
    // hiba"); asks for confirmation (question "delete", default No) unless answers hold its Yes;
    // then inverts torolve. *changed tells whether the flag changed.
    Verdict toggleDeleted(qlonglong id, const Answers& answers, bool* changed);

    // Every field of one patient; empty when there is none.
    Query row(qlonglong id) const;
    QString name(qlonglong id) const;
    // The stored identifier; "" when there is no such patient.
    QString taj(qlonglong id) const;
    // The name of the patient with the identifier; "" when none.
    QString nameByTaj(const QString& taj) const;
    // Stored sex code (0 not given, 1, 2).
    int sex(qlonglong id) const;
    // Live patients with the identifier: name, identifier, birth date and address (printed sheets).
    Query addressByTaj(const QString& taj) const;
    qlonglong count() const;
    // The case window's register: every field of the live patients, sharing mode "1" only the
    // user's own; in name order (COLLATE HU), or by the named field of the result.
    Query caseRegister(const QString& sharingMode, const QString& user, const QString& orderField = {}) const;

  private:
    Database& m_db;
};

// "Családi állapot:" entries: entry n stands for the stored code n (0 not given, stored as NULL).
const QStringList& maritalStatusItems();
// Entry of a stored code; an unknown value shows "not given". 5 was the widowed entry of an earlier
// five-entry list and is shown as widowed.
int maritalStatusEntry(int stored);

// Payment category by age on a day: before the 18th birthday "7G", after the 62nd "7I", else "01".
QString categoryForAge(const QDate& birth, const QDate& on);

// Typing a certificate number: when the category is not "7K", the question whether it should be
// (default No; the page selects "7K" on Yes). Empty verdict when the category is "7K" already.
Verdict category7KQuestion(const QString& currentCategory);

} // namespace zk
