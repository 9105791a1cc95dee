#pragma once
// The referral tests' patient: apostrophes in the name and the mother's name, an address with
// Hungarian letters.

#include "data/rutin.h"
#include "fixtures.h"

namespace zk::test {

inline qlonglong insertApostrophePatient(Database& db) {
    PatientRow p;
    p.nev = "O'Brien Kata";
    const qlonglong id = insertPatient(db, p);
    ExecSql(
        "UPDATE Betegtorzs SET aNev='D''Arc Ilona', varos='Pécs', utca='Rákóczi út 2.' WHERE Azonosito=:id",
        {{"id", id}});
    return id;
}

} // namespace zk::test
