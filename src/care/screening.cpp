/*
 * Builds, checks, stores and reloads a patient's screening sheets, and turns one sheet into the
 * parameters and data row of its printout. The item and speciality tables fix the index that the
 * other functions use. check, save, fromRow and printData all walk items() by the same index i, so
 * findings[i] always pairs with items()[i].field. A sheet comes from newSheet or fromRow, goes
 * through check, and only a sheet that passes is handed to save.
 */
#include "care/screening.h"

#include <QStringList>

namespace zk::screening {

const std::array<ItemInfo, kItemCount>& items() {
    // Built once on the first call and shared after that. This order decides which missing item
    // check reports first, and it is also the column order of printData.
    static const std::array<ItemInfo, kItemCount> list{{
        {QStringLiteral("Stoonk_szures"), QStringLiteral("Stomato onkológiai szűrővizsg.:")},
        {QStringLiteral("Para_szures"), QStringLiteral("Paradontális szűrővizsgálat:")},
        {QStringLiteral("Cario_szures"), QStringLiteral("Cariológiai szűrővizsgálat:")},
        {QStringLiteral("Foghiany"), QStringLiteral("Foghiány:")},
        {QStringLiteral("Fogazat_rendell"), QStringLiteral("Fogazati rendellenesség:")},
        {QStringLiteral("Fejl_rendell"), QStringLiteral("Fejlődési rendellenesség:")},
    }};
    return list;
}

const std::array<SpecialityInfo, 4>& specialities() {
    static const std::array<SpecialityInfo, 4> list{{
        {QStringLiteral("szajseb"), QStringLiteral("Szájsebészet:")},
        {QStringLiteral("para"), QStringLiteral("Paradontológia:")},
        {QStringLiteral("fogpotl"), QStringLiteral("Fogpótlás:")},
        {QStringLiteral("fogszab"), QStringLiteral("Fogszabályozás:")},
    }};
    return list;
}

// id stays 0, so save inserts this sheet. Filling findings with false makes every item start as
// "nincs", which already passes the item check.
Sheet newSheet(qlonglong patientId, qlonglong caseId, const QDate& today) {
    Sheet s;
    s.patientId = patientId;
    s.caseId = caseId;
    s.regiszter = QString::number(caseId);
    s.findings.fill(false);
    s.datum = today;
    s.specialityTexts.fill(kNo);
    return s;
}

std::optional<CheckFailure> check(const Sheet& sheet) {
    using Where = CheckFailure::Where;
    // The checks run in a fixed order and stop at the first failure. A blank or whitespace-only
    // register number comes before any item, and items come before the case, so a sheet with no
    // case and an unticked item reports the item.
    if (sheet.regiszter.trimmed().isEmpty())
        return CheckFailure{Where::Register, -1, QStringLiteral("Hibás regiszter-szám!"),
                            QStringLiteral("Hiba a rögzítéskor")};
    for (int i = 0; i < kItemCount; ++i)
        if (!sheet.findings[i].has_value())
            return CheckFailure{Where::Item, i,
                                QStringLiteral("Adjon meg egy értéket! ") + items()[i].caption,
                                QStringLiteral("Hiba a rögzítéskor!")};
    // A sheet without a case (caseId 0 or negative) fails last, after the register number and
    // every item have passed.
    if (sheet.caseId < 1)
        return CheckFailure{Where::Case, -1, QStringLiteral("Egyéb hiba!"),
                            QStringLiteral("Hiba a rögzítéskor")};
    return std::nullopt;
}

qlonglong save(const Sheet& sheet, Database& db) {
    Fields f{{QStringLiteral("BetegID"), sheet.patientId},
             {QStringLiteral("EsetID"), sheet.caseId},
             {QStringLiteral("Regiszter"), sheet.regiszter},
             {QStringLiteral("Egyeb"), sheet.egyeb},
             {QStringLiteral("Datum"), dottedDate(sheet.datum)},
             {QStringLiteral("Kezeles"), sheet.kezeles ? 1 : 0}};
    // An item with no value would be written as 0, the same as "nincs". After a passed check every
    // item has a value.
    for (int i = 0; i < kItemCount; ++i)
        f.append({items()[i].field, sheet.findings[i].value_or(false) ? 1 : 0});
    // Speciality texts are written as they are, so an empty text stays empty in the table.
    for (int i = 0; i < 4; ++i)
        f.append({specialities()[i].field, sheet.specialityTexts[i]});
    // An id of 0 or below means the sheet is not yet stored. It is inserted inside a transaction
    // and the new Azonosito is returned.
    if (sheet.id <= 0) {
        Transaction t(db);
        const qlonglong id = db.insert(QStringLiteral("Szures"), f);
        t.commit();
        return id;
    }
    // The update must hit exactly one row. Zero rows means the sheet is gone, and the DbError goes
    // to the caller's handler.
    if (db.update(QStringLiteral("Szures"), f, QStringLiteral("Azonosito"), sheet.id) != 1)
        throw DbError(QStringLiteral("A szűrőlap már nem található az adatbázisban."));
    return sheet.id;
}

Query sheetList(qlonglong patientId, Database& db) {
    // The inner join drops sheets whose case row no longer exists. Sheets with the same case date
    // are ordered by Azonosito.
    return db.select(QStringLiteral("SELECT Szures.*, eset.Felvdatum, eset.naplo, eset.orvoskod  FROM Szures "
                                    "INNER JOIN Eset ON Eset.EsetId=Szures.Esetid WHERE "
                                    "Szures.betegid=:mvbetegazon ORDER By felvdatum, Szures.Azonosito"),
                     {{QStringLiteral("mvbetegazon"), patientId}});
}

Sheet fromRow(const Query& list, int row) {
    Sheet s;
    s.id = list.value(row, QStringLiteral("Azonosito")).toLongLong();
    s.patientId = list.value(row, QStringLiteral("BetegID")).toLongLong();
    s.caseId = list.value(row, QStringLiteral("EsetID")).toLongLong();
    s.regiszter = list.text(row, QStringLiteral("Regiszter"));
    for (int i = 0; i < kItemCount; ++i)
        s.findings[i] = list.value(row, items()[i].field).toInt() != 0;
    s.egyeb = list.text(row, QStringLiteral("Egyeb"));
    s.datum = parseDottedDate(list.text(row, QStringLiteral("Datum")));
    s.kezeles = list.value(row, QStringLiteral("Kezeles")).toInt() != 0;
    for (int i = 0; i < 4; ++i)
        s.specialityTexts[i] = list.text(row, specialities()[i].field);
    return s;
}

PatientHeader patientHeader(qlonglong patientId, Database& db) {
    const Query q = db.select(
        QStringLiteral("SELECT Nev, TAJ, irszam, varos, utca FROM Betegtorzs WHERE Azonosito=:mvbetegazon"),
        {{QStringLiteral("mvbetegazon"), patientId}});
    if (q.isEmpty()) return {};
    // Post code, town and street joined by spaces; a missing part leaves no double space.
    QStringList parts;
    // Each part is trimmed, so a part holding only spaces counts as missing.
    for (const char* f : {"irszam", "varos", "utca"}) {
        const QString part = q.text(0, QLatin1String(f)).trimmed();
        if (!part.isEmpty()) parts << part;
    }
    return {q.text(0, QStringLiteral("Nev")), q.text(0, QStringLiteral("TAJ")), parts.join(QLatin1Char(' '))};
}

// pDatum is empty when the sheet's date is invalid.
QVector<std::pair<QString, QVariant>> printParams(const Sheet& sheet, const PatientHeader& patient) {
    return {{QStringLiteral("pNev"), patient.name},
            {QStringLiteral("pTaj"), patient.taj},
            {QStringLiteral("pReg"), sheet.regiszter},
            {QStringLiteral("pLakhely"), patient.address},
            {QStringLiteral("pDatum"), sheet.datum.isValid() ? dottedDate(sheet.datum) : QString()},
            // The printed sheet's own code: "N" stands for needed.
            {QStringLiteral("pKezeles"), sheet.kezeles ? QStringLiteral("N") : QStringLiteral("Y")},
            {QStringLiteral("pSzajseb"), sheet.specialityTexts[0]},
            {QStringLiteral("pPara"), sheet.specialityTexts[1]},
            {QStringLiteral("pFogpotl"), sheet.specialityTexts[2]},
            {QStringLiteral("pFogszab"), sheet.specialityTexts[3]}};
}

Query printData(const Sheet& sheet) {
    QStringList columns;
    QVector<QVariant> row;
    for (int i = 0; i < kItemCount; ++i) {
        columns << items()[i].field;
        // An item without a tick prints blank rather than as a finding either way.
        row << (sheet.findings[i].has_value()
                    ? (*sheet.findings[i] ? QStringLiteral("van") : QStringLiteral("nincs"))
                    : QString());
    }
    columns << QStringLiteral("Egyeb") << QStringLiteral("KezelesSzukseges") << QStringLiteral("KezelesNem");
    // Exactly one of the two treatment columns holds "X". For example, kezeles true gives "X" for
    // KezelesSzukseges and an empty KezelesNem.
    row << sheet.egyeb << (sheet.kezeles ? QStringLiteral("X") : QString())
        << (sheet.kezeles ? QString() : QStringLiteral("X"));
    // A one-row data set: the six item fields as "van", "nincs" or blank, then Egyeb and the two
    // treatment marks.
    return Query(columns, {row});
}

} // namespace zk::screening
