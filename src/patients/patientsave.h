#pragma once
// Saving a patient of the register page: the checks in a fixed order, the write and the hooks run
// after a new patient; the payment category that follows the birth date and the 7K question.
// The page maps its controls into PatientEdit and marks the field a failure names.

#include "data/db.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

namespace zk {

enum class PatientField { None, TajType, Taj, Name, BirthDate, Citizenship, Sex };

struct PatientEdit {
    bool modify = false; // modify mode (else new)
    qlonglong id = 0;    // modify: Azonosito of the row
    QString rowUser;     // modify: user of the row
    int tajTypePos = 1;  // position in tajTypeItems()
    QString taj;         // as typed
    QString nev;
    QDate szuldatum = QDate(1900, 1, 1);
    int nemPos = 0; // 0 not chosen, 1 man, 2 woman
    QString allampolg;
    QString terkat2; // category code; empty when nothing is chosen
    // Every other field of the page by its Betegtorzs name; a null value stores NULL. Tooth
    // fields fog1-fog32 not given here are emptied.
    QMap<QString, QVariant> fields;
};

struct PatientCheck {
    bool ok = true;
    QString message;
    QString caption;
    PatientField field = PatientField::None;
};

// Runs the checks; the first failure, nothing shown.
PatientCheck checkPatientSave(const PatientEdit& e, Database& db = Database::main());

struct PatientSaveResult {
    bool saved = false;
    qlonglong id = 0;
    QString taj;          // the identifier stored (generated when it was left empty)
    PatientCheck failure; // when not saved
};

// "Rögzít" of the patient page: the checks (a failure is shown, caption "Hiba a rögzítéskor"),
// the generated identifier with its message, the write in one transaction ("Hiba történt az
// adatok lemezre írásakor!" on a database error), then the new-patient hooks.
PatientSaveResult savePatient(const PatientEdit& e, Database& db = Database::main());

// Run after a new patient has been saved (exports to other registers register here).
using NewPatientHook = std::function<void(qlonglong id)>;
QVector<NewPatientHook>& newPatientHooks();

// "Törlés" / "Visszaállít" on the patient page: only the recording user may do it ("Jogosultsági
// hiba" otherwise); asks for confirmation and inverts torolve. True when the flag was changed.
bool togglePatientDeleted(qlonglong id, Database& db = Database::main());

// "Családi állapot:" entries: entry n stands for the stored code n (0 not given, stored as NULL).
const QStringList& maritalStatusItems();
// Entry of a stored code; an unknown value shows "not given". 5 was the widowed entry of an earlier
// five-entry list and is shown as widowed.
int maritalStatusEntry(int stored);

// Payment category by age on a day: before the 18th birthday "7G", after the 62nd "7I", else "01".
QString categoryForAge(const QDate& birth, const QDate& on);

// Typing a certificate number: when the category is not "7K", asks whether it should be; true
// when the user answers yes (the page then selects "7K").
bool askCategory7K(const QString& currentCategory);

} // namespace zk
