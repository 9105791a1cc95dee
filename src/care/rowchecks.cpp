/*
 * Checks the procedure rows of an open case against the code table's rules, the case's other units
 * and the patient's saved history. copyCodeIntoRow fills a row's rule fields from the code list.
 * UnitTable flattens the case's rows into one entry per unit for the quantity, exclusion and
 * same-tooth checks. PatientHistory holds the patient's saved procedures in date order for the
 * repeat limits. checkRow runs every check on one row and collects every message, and checkRows
 * does this for all rows, but only in an open case.
 */
#include "care/rowchecks.h"

#include <cmath>

namespace zk {

int rowPoints(double pont, int mennyiseg) {
    // Rounds the point value before multiplying; lround rounds halves away from zero, so 12.5
    // points times 3 gives 13 × 3 = 39.
    return int(std::lround(pont)) * mennyiseg;
}

// Returns false and leaves the row untouched when the list has no KOD column or no row with the
// row's code; the first matching row wins.
bool copyCodeIntoRow(ProcedureRow& row, const Query& codes) {
    const int kodCol = codes.columnIndex(QStringLiteral("KOD"));
    if (kodCol < 0) return false;
    int found = -1;
    for (int r = 0; r < codes.size() && found < 0; ++r)
        if (codes.value(r, kodCol).toString() == row.kod) found = r;
    if (found < 0) return false;
    auto text = [&](const QString& col) { return codes.text(found, col); };
    auto number = [&](const QString& col) { return codes.value(found, col).toInt(); };
    row.megnevezes = text(QStringLiteral("NEV"));
    // Only the first non-blank character of the marking is kept, for the single-letter tests in
    // checkRow.
    row.jel = text(QStringLiteral("Jel")).trimmed().left(1);
    row.max1 = number(QStringLiteral("MAX1"));
    row.max2 = number(QStringLiteral("MAX2"));
    row.fog = text(QStringLiteral("FOG"));
    static const char* kizaro[] = {"KIZARO1", "KIZARO2", "KIZARO3", "KIZARO4", "Kizaro5", "Kizaro6"};
    for (int i = 0; i < 6; ++i)
        row.kizaro[i] = text(QLatin1String(kizaro[i]));
    for (int i = 0; i < 4; ++i)
        row.kell[i] = text(QStringLiteral("KELL%1").arg(i + 1));
    row.bnokell = number(QStringLiteral("BNOKELL")) != 0;
    row.leiras = text(QStringLiteral("LEIRAS"));
    row.ikHonap = number(QStringLiteral("ik_honap"));
    row.ikNap = number(QStringLiteral("ik_nap"));
    row.ikMenny = number(QStringLiteral("ik_menny"));
    row.ikTanev = number(QStringLiteral("ik_tanev"));
    row.szint = text(QStringLiteral("szint"));
    for (int i = 0; i < 24; ++i)
        row.t[i] = text(QStringLiteral("t%1").arg(i + 1));
    return true;
}

// ---- procedure unit table ----

void UnitTable::clear() {
    // Resets all kSize entries, not only the used ones.
    for (UnitEntry& e : m_entries)
        e = UnitEntry{};
    m_used = 0;
    m_leftOut = 0;
}

// Each unit of quantity becomes one entry, with the code cut to 5, the tooth to 2 and the surface
// to 6 characters; rows of quantities 2 and 3 give 5 entries. Units past kSize are only counted,
// and that count is returned.
int UnitTable::rebuild(const QVector<ProcedureRow>& rows) {
    clear();
    for (const ProcedureRow& row : rows) {
        for (int u = 0; u < row.mennyiseg; ++u) {
            if (m_used == kSize) {
                ++m_leftOut;
                continue;
            }
            m_entries[size_t(m_used++)] = {row.kod.left(5), row.fogszam.left(2), row.felszin.left(6)};
        }
    }
    return m_leftOut;
}

// Stops at the first match past the limit; limit 2 with three matching entries returns true on the
// third.
bool UnitTable::unitCount(const QString& key, int limit) const {
    int count = 0;
    for (int i = 0; i < m_used; ++i)
        if (m_entries[size_t(i)].code == key && ++count > limit) return true;
    return false;
}

// Walks the exclusion codes in order up to the first blank one, looking for an entry with that
// code on the same tooth and surface. A later match overwrites an earlier one, so the last
// exclusion code found is returned.
QString UnitTable::exclusionPartner(const ProcedureRow& row) const {
    QString partner;
    for (const QString& k : row.kizaro) {
        const QString e = k.trimmed();
        if (e.isEmpty()) break;
        for (int i = 0; i < m_used; ++i) {
            const UnitEntry& u = m_entries[size_t(i)];
            if (u.code == e && u.tooth == row.fogszam && u.surface == row.felszin) {
                partner = e;
                break;
            }
        }
    }
    return partner;
}

// ---- patient history ----

PatientHistory PatientHistory::load(qlonglong patientId, Database& db) {
    // The order by date, time, case and procedure id makes history.rows.last() the latest saved
    // procedure. Rows whose date does not parse get dated false and are skipped by both repeat
    // checks; tooth and surface are trimmed to match the trimmed row values.
    const Query q = db.select(
        QStringLiteral(
            "SELECT Eset.EsetID, Eset.Naplo, Eset.FelvDatum, Eset.FelvIdo, VegzettBeav.BeavKod, "
            "VegzettBeav.Fogszam, VegzettBeav.Felszin, VegzettBeav.Mennyiseg FROM Eset, VegzettBeav "
            "WHERE Eset.BetegID=:mvBetegazon AND VegzettBeav.EsetID=Eset.EsetID "
            "ORDER BY Eset.FelvDatum, Eset.FelvIdo, Eset.EsetID, VegzettBeav.BeavID"),
        {{"mvBetegazon", patientId}});
    PatientHistory h;
    h.rows.reserve(q.size());
    for (int r = 0; r < q.size(); ++r) {
        HistoryRow row;
        row.esetId = q.value(r, 0).toLongLong();
        row.naplo = q.value(r, 1).toInt();
        row.felvDatum = q.value(r, 2).toString();
        row.felvIdo = q.value(r, 3).toString();
        const QDate d = parseDottedDate(row.felvDatum);
        row.dated = d.isValid();
        row.day = row.dated ? d.toJulianDay() : 0;
        row.beavKod = q.value(r, 4).toString();
        row.fogszam = q.value(r, 5).toString().trimmed();
        row.felszin = q.value(r, 6).toString().trimmed();
        row.mennyiseg = q.value(r, 7).toInt();
        h.rows.push_back(row);
    }
    return h;
}

// The window starts ikNap days before the visit, or ikHonap × 30 days when no day count is set
// (ikHonap 6 gives 180). Units of the same code, tooth and surface inside it are summed, and the
// result is the latest history row's log number when units plus quantity exceed ikMenny. For
// example, ikMenny 1, one unit found and quantity 1 give 1 < 2, so the row is flagged. An empty
// history or an invalid visit date gives 0.
int periodRepeatLimit(int ikHonap, int ikNap, int ikMenny, qlonglong caseId, const PatientHistory& history,
                      const QString& surface, const QString& tooth, const QString& code, int quantity,
                      const QDate& visit) {
    if (history.rows.isEmpty() || !visit.isValid()) return 0;
    const qint64 w = visit.toJulianDay() - (ikNap > 0 ? qint64(ikNap) : qint64(ikHonap) * 30);
    const QString f = tooth.trimmed(), s = surface.trimmed();
    const bool changed = caseId > 0;
    int units = 0;
    for (const HistoryRow& h : history.rows) {
        if (!h.dated || h.beavKod != code || h.fogszam != f || h.felszin != s) continue;
        // A changed case: its own saved rows do not count (and the window start is exclusive).
        const bool inside = changed ? (h.day > w && h.esetId != caseId) : h.day >= w;
        if (inside) units += h.mennyiseg;
    }
    return ikMenny < quantity + units ? history.rows.last().naplo : 0;
}

// ikHonap 6 uses terms that start on the first of February or August, and a visit in January falls
// in the term that began the previous August. ikHonap 12 runs from August 1 to July 31. Any other
// value finds no term, so only the row's own quantity is compared with ikMenny. Unlike the period
// check, the surface is not compared, and the case's own saved rows are skipped whenever caseId is
// positive.
int schoolYearRepeatLimit(int ikHonap, int ikMenny, int quantity, qlonglong caseId,
                          const PatientHistory& history, const QString& tooth, const QString& code,
                          const QDate& visit) {
    if (history.rows.isEmpty() || !visit.isValid()) return 0;
    const int y = visit.year(), m = visit.month();
    QDate a, b;
    if (ikHonap == 6) {
        if (m >= 2 && m <= 7) {
            a = QDate(y, 2, 1);
            b = QDate(y, 8, 1);
        } else if (m >= 8) {
            a = QDate(y, 8, 1);
            b = QDate(y + 1, 2, 1);
        } else {
            a = QDate(y - 1, 8, 1);
            b = QDate(y, 2, 1);
        }
    } else if (ikHonap == 12) {
        if (m <= 7) {
            a = QDate(y - 1, 8, 1);
            b = QDate(y, 7, 31);
        } else {
            a = QDate(y, 8, 1);
            b = QDate(y + 1, 7, 31);
        }
    }
    const QString f = tooth.trimmed();
    int units = 0;
    if (a.isValid()) {
        const qint64 from = a.toJulianDay(), to = b.toJulianDay();
        for (const HistoryRow& h : history.rows) {
            if (!h.dated || h.day < from || h.day > to || h.beavKod != code || h.fogszam != f) continue;
            if (caseId > 0 && h.esetId == caseId) continue;
            units += h.mennyiseg;
        }
    }
    return ikMenny < quantity + units ? history.rows.last().naplo : 0;
}

// The first Rendelo row with the code, lowest torolve first; a missing row gives empty text, which
// turns the level check off.
QString surgeryLevel(const QString& surgeryCode, Database& db) {
    return db
        .scalar(QStringLiteral("SELECT ellszint FROM Rendelo WHERE kod=:kod ORDER BY torolve LIMIT 1"),
                {{"kod", surgeryCode}})
        .toString()
        .trimmed();
}

// ---- the checks ----

namespace {

// Codes matched, with the tooth appended, against the case's units in the same-tooth check.
const QStringList& sameToothCodes() {
    static const QStringList codes{
        "TA100", "TA101", "TA102", "TA103", "TA104", "TA105", "TA107", "TA116", "TA109", "TA110", "TA114",
        "TB113", "TB114", "TB115", "TA120", "TA121", "TB126", "TB141", "TB142", "TA148", "TB152", "TA171",
        "TA172", "TA161", "TA162", "TA164", "TA167", "TA190", "TA192", "TA193", "TA194", "TA197", "TA198"};
    return codes;
}

// Codes that may not stand on one tooth with the row's code, beyond the shared list.
QStringList sameToothPartners(const QString& kod) {
    if (kod == QLatin1String("TA130")) return {QStringLiteral("TB132")};
    if (kod == QLatin1String("TB131")) return {QStringLiteral("TA130"), QStringLiteral("TB132")};
    if (kod == QLatin1String("TB132")) return {QStringLiteral("TB131"), QStringLiteral("TA130")};
    return {};
}

} // namespace

// Every check runs, even after a failure, so one row can collect several messages. For the
// marking, F needs a tooth, Q a quadrant compared as text, C an arch letter A or F, E exactly one
// surface character, T at least two and X at least one.
RowCheckResult checkRow(const ProcedureRow& row, const CaseCheckContext& ctx, const UnitTable& units,
                        const PatientHistory& history) {
    RowCheckResult r;
    const QString& kod = row.kod;
    auto fail = [&](const QString& message) {
        r.flagged = true;
        r.messages << message;
    };

    // Diagnosis given.
    if (row.bno.trimmed().isEmpty()) {
        r.bnoMissing = true;
        fail(kod + QStringLiteral(" Kötelezően kitöltendő mező: BNO!"));
    }
    // Level of care of the surgery.
    if (!ctx.ellszint.isEmpty() && !row.szint.contains(ctx.ellszint))
        fail(QStringLiteral("A beállított ellátási szinten: ") + ctx.ellszint +
             QStringLiteral(" nem elszámolható tevékenység!: ") + kod + QStringLiteral(" - ") + row.szint);
    // Diagnoses allowed for TA020.
    static const QStringList ta020Bno{"K1020", "K0760", "G5010", "M8690"};
    if (kod == QLatin1String("TA020") && !ta020Bno.contains(row.bno))
        fail(kod + QStringLiteral(" BNO kötelezően az alábbiak valamelyike: K1020, K0760, G5010, M8690!"));
    // Where the procedure is located: tooth, quadrant, arch or surfaces as the code's marking asks.
    const QString felszin = row.felszin.trimmed();
    const QString fogszam = row.fogszam.trimmed();
    if (row.jel == QLatin1String("F") && fogszam.isEmpty())
        fail(kod + QStringLiteral(" Fogszám megjelölése szükséges!"));
    if (row.jel == QLatin1String("Q") &&
        (fogszam.isEmpty() || fogszam <= QLatin1String("0") || fogszam > QLatin1String("4")))
        fail(kod + QStringLiteral(" Kvadráns (1,2,3,4) megjelölése szükséges!"));
    if (row.jel == QLatin1String("C") && fogszam != QLatin1String("A") && fogszam != QLatin1String("F"))
        fail(kod + QStringLiteral(" Fogsor (A/F) megjelölése szükséges!"));
    if (row.jel == QLatin1String("E") && felszin.size() != 1)
        fail(kod + QStringLiteral(" Legalább/legfeljebb egy felszín megjelölése szükséges/lehetséges!"));
    if (row.jel == QLatin1String("T") && felszin.size() <= 1)
        fail(kod + QStringLiteral(" Több felszín megjelölése szükséges!"));
    if (row.jel == QLatin1String("X") && felszin.isEmpty())
        fail(kod + QStringLiteral(" Felszín megjelölése szükséges!"));
    // Quantity limit of the row.
    if (row.max1 > 0 && row.mennyiseg > row.max1) fail(kod + QStringLiteral(" Mennyiségi korlát túllépése!"));
    // Repeat limit within months or days.
    if (row.ikTanev == 0 && ctx.caseOpen && (row.ikHonap != 0 || row.ikNap != 0)) {
        // The period limit applies only to codes without the school-year flag that have a month or
        // day count.
        const int n = periodRepeatLimit(row.ikHonap, row.ikNap, row.ikMenny, ctx.caseId, history, row.felszin,
                                        row.fogszam, kod, row.mennyiseg, ctx.visitDate);
        if (n > 0) fail(kod + QStringLiteral(" Időkorlát túllépése! naplósorszám: ") + QString::number(n));
    }
    // Repeat limit within the school year.
    if (row.ikTanev != 0 && ctx.caseOpen) {
        // A school-year code is checked with its term, whatever its month and day fields hold.
        const int n = schoolYearRepeatLimit(row.ikHonap, row.ikMenny, row.mennyiseg, ctx.caseId, history,
                                            row.fogszam, kod, ctx.visitDate);
        if (n > 0)
            fail(kod + QStringLiteral(" Tanéven belüli időkorlát túllépése! naplósorszám: ") +
                 QString::number(n));
    }
    // Quantity limit over the code's units in the whole case (the key only matches rows without
    // tooth and surface)
    if (row.max1 > 0 && units.unitCount(kod + row.fogszam + row.felszin, row.max1))
        fail(kod + QStringLiteral(" Mennyiségi korlát túllépése!"));
    // Codes that exclude each other.
    if (!row.kizaro.value(0).isEmpty()) {
        // Looked up only when the first exclusion code is filled in.
        const QString partner = units.exclusionPartner(row);
        if (!partner.isEmpty())
            fail(kod + QStringLiteral(" Együtt nem elszámolható kódok: ") + kod + QStringLiteral(" és ") +
                 partner);
    }
    // Category 7G after the age of 18.
    if (ctx.warnOver18 && ctx.birthDate.isValid() && ctx.visitDate > ctx.birthDate.addYears(18) &&
        ctx.category == QLatin1String("7G"))
        fail(QStringLiteral("7G térítési kategória-18 évnél idősebb paciens"));
    // Code no longer valid on the visit date.
    if (!row.erv.isEmpty() && dottedDate(ctx.visitDate) > row.erv)
        fail(kod + QStringLiteral(" ") + row.erv + QStringLiteral(" - től érvénytelen kód!"));
    // Codes that cannot go on the same tooth.
    if (kod == QLatin1String("TA130") || kod == QLatin1String("TB131") || kod == QLatin1String("TB132")) {
        // Each key is a code plus the row's tooth, compared with the first 7 characters of an
        // entry's code and tooth. For example, TA130 on tooth 11 builds "TB13211" among others,
        // and a TB132 entry on tooth 11 matches it; each matching entry adds its own message.
        const QString t = row.fogszam.trimmed();
        QStringList keys;
        for (const QString& c : sameToothCodes())
            keys << c + t;
        for (const QString& c : sameToothPartners(kod))
            keys << c + t;
        for (int i = 0; i < units.used(); ++i) {
            const UnitEntry& e = units.at(i);
            if (keys.contains((e.code + e.tooth).left(7)))
                fail(QStringLiteral("Együtt, egy fogon nem elszámolható tevékenységek: ") + kod +
                     QStringLiteral(" és ") + e.code);
        }
    }
    return r;
}

QVector<RowCheckResult> checkRows(const QVector<ProcedureRow>& rows, const CaseCheckContext& ctx,
                                  const UnitTable& units, const PatientHistory& history) {
    QVector<RowCheckResult> out;
    // Returns nothing for a case that is not open or has no rows; otherwise one result per row, in
    // row order.
    if (!ctx.caseOpen || rows.isEmpty()) return out;
    out.reserve(rows.size());
    for (const ProcedureRow& row : rows)
        out.push_back(checkRow(row, ctx, units, history));
    return out;
}

} // namespace zk
