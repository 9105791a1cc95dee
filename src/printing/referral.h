#pragma once
// The referral printout: its single data row, built from the case window's fields and the
// patient's record with every value bound, and the layout chosen by the paper size.

#include "data/db.h"

#include <QString>

namespace zk::referral {

struct Input {
    qlonglong patientId = 0;
    QString name;        // the case window's patient name
    QString birthDate;   // dotted
    QString taj;         // the case window's TAJ
    QString institution; // the surgery chosen in the case window (its code is the first nine characters)
    QString logNumber;
    QString diagnosis; // "Kórisme:"
    QString text;      // "Szabad szöveg:"
};

// Columns nev, szuldat, taj, an, lc, beut, naplo, korisme, szoveg, all text.
Query row(const Input& in);

struct Layout {
    QString projectFile;
    QString project;
};
Layout layoutFor(bool a5);

} // namespace zk::referral
