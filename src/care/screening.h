#pragma once
// Screening sheets of a patient: the sheet as the window edits it, the checks a save runs in
// their order, the write, the list joined on the cases and the values its printout takes.

#include "data/db.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>
#include <array>
#include <optional>
#include <utility>

namespace zk::screening {

constexpr int kItemCount = 6;

// The six screening items in the order the save checks them.
struct ItemInfo {
    QString field;   // Szures column
    QString caption; // the label on the sheet
};
const std::array<ItemInfo, kItemCount>& items();

// The four speciality consultations: Szures column and label.
struct SpecialityInfo {
    QString field;
    QString caption;
};
const std::array<SpecialityInfo, 4>& specialities();

inline const QString kYes = QStringLiteral("igen");
inline const QString kNo = QStringLiteral("nem");

struct Sheet {
    qlonglong id = 0; // Azonosito; 0 for a sheet not yet stored
    qlonglong patientId = 0;
    qlonglong caseId = 0;
    QString regiszter;
    // Per item: true "van", false "nincs", empty when neither box is ticked.
    std::array<std::optional<bool>, kItemCount> findings;
    QString egyeb;
    QDate datum;
    bool kezeles = false;                   // further treatment needed ("Szükséges")
    std::array<QString, 4> specialityTexts; // "igen", "nem" or empty
};

// A new sheet for the case: the case id proposed as register number, every item "nincs",
// treatment not needed, every speciality "nem", dated today.
Sheet newSheet(qlonglong patientId, qlonglong caseId, const QDate& today);

// The first check a save fails, with its message; empty when the sheet may be stored.
struct CheckFailure {
    enum class Where { Register, Item, Case };
    Where where = Where::Register;
    int item = -1; // index into items() for Where::Item
    QString text;
    QString caption;
};
std::optional<CheckFailure> check(const Sheet& sheet);

// Inserts a new sheet or changes the stored one (by its Azonosito); returns its Azonosito.
// Throws DbError, also when a changed sheet is no longer there.
qlonglong save(const Sheet& sheet, Database& db = Database::main());

// The patient's sheets with the date, log number and doctor of their case, by case date. Sheets
// whose case was deleted are left out.
Query sheetList(qlonglong patientId, Database& db = Database::main());
// One row of that list as a sheet.
Sheet fromRow(const Query& list, int row);

// Name, TAJ and address (post code, town and street joined by spaces) of the patient.
struct PatientHeader {
    QString name, taj, address;
};
PatientHeader patientHeader(qlonglong patientId, Database& db = Database::main());

// The parameters of the printed sheet, by name (pNev, pTaj, pReg, pLakhely, pDatum, pKezeles,
// pSzajseb, pPara, pFogpotl, pFogszab), and the one data row the layout reads the items from.
QVector<std::pair<QString, QVariant>> printParams(const Sheet& sheet, const PatientHeader& patient);
Query printData(const Sheet& sheet);

} // namespace zk::screening
