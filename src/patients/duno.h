#pragma once
// Export of the program's patients to the DUNO register, the patient register of another program:
// an encrypted database file (its password a setting of six characters) reached through a
// second connection, exclusively by the master data page and shared by the automatic export of a
// new patient. Nothing is read back into the program's own tables.

#include "data/db.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace zk::duno {

// The register's password: Database/DUNO_password, six characters.
QString password();
// The second connection of the program.
Database& connection();
// Closes the connection and opens the file at path; false with the engine's error text when it
// cannot be opened.
bool open(const QString& path, bool exclusive, QString* error);

// "Nincs kiválasztva!" and one "antszkod-szolgnev" item per distinct provider.
QStringList providerItems(Database& duno);
inline QString providerCodeOfItem(const QString& item) {
    return item.left(9);
}

// The program's patients to export: those of the current user in sharing mode "1", otherwise all
// (deleted ones included).
Query patientsToExport(Database& main, const QString& sharingMode, const QString& user);

struct Counts {
    int patients = 0;
    int persons = -1; // -1: no provider chosen
    int exportable() const { return persons < 0 ? 0 : patients - persons; }
};
Counts count(Database& main, Database& duno, const QString& providerCode, const QString& sharingMode,
             const QString& user);
// The lines the page shows for the counts.
QString countText(const Counts& c);

// Writes a person for every patient not yet in the register for the provider; returns how many
// were written. progress(position) runs after each patient.
int exportPatients(Database& duno, const Query& patients, const QString& providerCode, bool withBirthNames,
                   const std::function<void(int)>& progress = {});

// After a new patient was saved: when the automatic export is on (Egyeb/DUNO_export), the default
// surgery has a nine-character code that the register knows and the register file exists, the
// patient is added (opened shared). Returns the number of persons written; failures stay silent
// except for the register that cannot be opened (its error in *error).
int autoExport(Database& main, const QString& taj, QString* error = nullptr);

} // namespace zk::duno
