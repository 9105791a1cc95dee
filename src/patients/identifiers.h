#pragma once
// Patient identifiers: the TAJ check digit, the identifier types, the numbers generated for
// patients saved without one, and the duplicate rule of the patient register.

#include "data/db.h"

#include <QString>
#include <QStringList>

namespace zk {

// The shared pseudo identifier: used when no free generated number is found; never a duplicate.
inline const QString kSharedPseudoTaj = QStringLiteral("900000007");

// Check digit rule. Any type other than "1" passes. For type "1": nine characters after trimming;
// positions 1-8 of the untrimmed text weighted 3 (odd) and 7 (even); a non-digit at an odd
// position is skipped, at an even position it ends the sum; position 9 must be the digit
// sum mod 10, and a zero sum fails ("000000000").
bool TajValid(const QString& taj, const QString& type);

// The fixed identifier-type list; an item begins with its type code (there is no type 8).
const QStringList& tajTypeItems();
// Code of the list position (0-8), "" for a position outside the list.
QString tajTypeCode(int position);
// List position of a type code, -1 when there is none.
int tajTypePosition(const QString& code);

// The next free number after an existing integer identifier (text order), else "900000007".
QString NextPseudoTaj(Database& db = Database::main());

// The identifier a patient of a type other than "1" gets when saved with an empty number: the
// type-0 sequence plus one ("000000001" without type-0 patients), or NextPseudoTaj when that is
// held by any patient or beyond nine nines.
QString generatedTaj(Database& db = Database::main());
// Text for the generated number, shown to the user (warning, OK).
QString generatedTajMessage(const QString& taj);
inline const QString kGeneratedTajCaption = QStringLiteral("TAJ szám mező bevitel");

struct DuplicateTaj {
    bool found = false;
    qlonglong id = 0;
    QString nev;
};
// Another live patient with the same identifier. Empty and "900000007" never clash. With
// ownId > 0 (modify) the patient's own row is not a duplicate.
DuplicateTaj findDuplicateTaj(const QString& taj, qlonglong ownId, Database& db = Database::main());

} // namespace zk
