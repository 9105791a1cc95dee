/*
 * Keeps the open case's procedure rows, the selected list and the unit table in step as the case
 * is edited. Rows come in from a code list row, from macro table rows, from tooth window entries,
 * from a saved case, or are changed by quick correction. Every way in fills code data through
 * copyCodeIntoRow. A selected entry is added only when the code was found, and, for macros and
 * loaded cases, only when it has no tooth marking (jel empty). The unit table is rebuilt after
 * adding a code, confirming the tooth window and loading a case, but not after macros or removals.
 * The free helpers convert between tooth labels, surface ticks and positions in the
 * quick-correction list.
 */
#include "care/caseentry.h"

#include "care/codestore.h"

namespace zk {

// Walks the six boxes in kSurfaceNames order, so ticks {true,false,true,false,false,false} give
// "MD" whatever order they were ticked in.
QString surfaceText(const SurfaceTicks& ticks) {
    QString s;
    for (int i = 0; i < 6; ++i)
        if (ticks[size_t(i)]) s += kSurfaceNames[i].at(0);
    return s;
}

// The inverse of surfaceText, ignoring letter order and repeats: "DM" and "MDM" both tick Mesialis
// and Distalis.
SurfaceTicks surfaceTicks(const QString& felszin) {
    SurfaceTicks t{};
    for (int i = 0; i < 6; ++i)
        t[size_t(i)] = felszin.contains(kSurfaceNames[i].at(0));
    return t;
}

bool isToothNumber(const QString& label) {
    return label.size() == 2 && label.at(0).isDigit() && label.at(1).isDigit();
}

// Quadrants 1-4 map to 5-8, so "15" gives "55". Labels like "F", "A", "3" or "Q3" fail
// isToothNumber and come back as they are.
QString deciduousOf(const QString& tooth) {
    if (!isToothNumber(tooth) || tooth.at(0).digitValue() > 4) return tooth;
    return QString::number(tooth.at(0).digitValue() + 4) + tooth.at(1);
}

// Mirror of deciduousOf: "55" gives "15", while "15" and non-numeric labels are returned
// unchanged.
QString permanentOf(const QString& tooth) {
    if (!isToothNumber(tooth) || tooth.at(0).digitValue() <= 4) return tooth;
    return QString::number(tooth.at(0).digitValue() - 4) + tooth.at(1);
}

// "F" and "A" are whole jaws, a leading "Q" marks a quadrant ("Q3" gives "3. kvadráns kezelése"),
// and any other label is treated as a tooth number.
QString toothCaption(const QString& label) {
    if (label == QLatin1String("F")) return QStringLiteral("Felső állcsont kezelése");
    if (label == QLatin1String("A")) return QStringLiteral("Alsó állcsont kezelése");
    if (label.startsWith(QLatin1Char('Q'))) return label.mid(1) + QStringLiteral(". kvadráns kezelése");
    return label + QStringLiteral(" számú fog kezelése");
}

QString rememberedTooth(const QString& label) {
    return label.startsWith(QLatin1Char('Q')) ? label.mid(1) : label;
}

// Built once on first call. Positions 0-6 are the header and the quadrant and jaw items, 7-38 are
// teeth 11..48 and 39-70 are 51..88, eight teeth per quadrant.
const QStringList& correctionToothItems() {
    static const QStringList items = [] {
        QStringList l{QStringLiteral("Fogszám"), QStringLiteral("1"), QStringLiteral("2"),
                      QStringLiteral("3"),       QStringLiteral("4"), QStringLiteral("A"),
                      QStringLiteral("F")};
        for (int q = 1; q <= 8; ++q)
            for (int t = 1; t <= 8; ++t)
                l << QString::number(q * 10 + t);
        return l;
    }();
    return items;
}

// 32 is the count of teeth in quadrants 1-4 of correctionToothItems, so position 7 ("11") becomes
// 39 ("51"). Positions 0-6 never move.
int switchToothPosition(int position, bool deciduous) {
    if (deciduous && position >= 7 && position <= 38) return position + 32;
    if (!deciduous && position >= 39) return position - 32;
    return position;
}

void CaseEntry::clear() {
    rows.clear();
    selected.clear();
    units.clear();
}

// With no rows the unit table is left untouched and 0 is returned.
int CaseEntry::rebuildUnits() {
    if (rows.isEmpty()) return 0;
    return units.rebuild(rows);
}

// An out-of-range row is ignored. Points are computed from the code's PONT and the quantity, and
// the same values go into the selected list, so both lists agree.
void CaseEntry::addCode(const Query& codes, int codeRow, int quantityPosition) {
    if (codeRow < 0 || codeRow >= codes.size()) return;
    const int q = quantityPosition >= 1 && quantityPosition <= 9 ? quantityPosition : 1;
    ProcedureRow row;
    row.kod = codes.text(codeRow, QStringLiteral("KOD"));
    row.mennyiseg = q;
    row.pont = rowPoints(codes.value(codeRow, QStringLiteral("PONT")).toDouble(), q);
    copyCodeIntoRow(row, codes);
    selected.push_back({row.kod, q, row.pont, row.megnevezes});
    rows.push_back(row);
    rebuildUnits();
}

// Only the first five characters are compared, so codes sharing that prefix count as already
// selected.
bool CaseEntry::addEnabled(const QString& highlightedCode) const {
    for (const SelectedEntry& e : selected)
        if (e.kod.left(5) == highlightedCode.left(5)) return false;
    return true;
}

void CaseEntry::removeSelected(int entry) {
    if (entry < 0 || entry >= selected.size()) return;
    // Every entry of the code goes with its rows, so that the list keeps mirroring the case.
    const QString kod = selected[entry].kod.left(5);
    // Selected entries are matched on their five-character prefix, but rows only when their whole
    // code equals that prefix.
    selected.removeIf([&](const SelectedEntry& e) { return e.kod.left(5) == kod; });
    rows.removeIf([&](const ProcedureRow& r) { return r.kod == kod; });
}

// Codes are taken from the valid code list. A macro row whose code is not found there is still
// added, but without points, validity or a selected entry.
bool CaseEntry::applyMacro(const QString& name, Database& db) {
    const Query codes = CodeStore(db).codes(CodeList::valid());
    // Table order: the order the rows were stored in.
    const Query macros = db.select(QStringLiteral("SELECT * from macros ORDER BY rowid"));
    bool any = false;
    for (int m = 0; m < macros.size(); ++m) {
        // The stored name is trimmed before comparing; the name passed in is not.
        if (macros.text(m, QStringLiteral("azonosito")).trimmed() != name) continue;
        any = true;
        ProcedureRow row;
        row.kod = macros.text(m, QStringLiteral("beavkod"));
        const int q = macros.value(m, QStringLiteral("mennyiseg")).toInt();
        const bool located = copyCodeIntoRow(row, codes);
        if (located) {
            int c = 0;
            // copyCodeIntoRow reported the code as found, and this loop relocates its row for PONT
            // and ERV.
            while (codes.text(c, QStringLiteral("KOD")) != row.kod)
                ++c;
            row.pont = rowPoints(codes.value(c, QStringLiteral("PONT")).toDouble(), q);
            row.erv = codes.text(c, QStringLiteral("ERV"));
        }
        row.fogszam = macros.text(m, QStringLiteral("fogszam"));
        row.felszin = macros.text(m, QStringLiteral("felszin"));
        row.mennyiseg = q;
        row.bno = macros.text(m, QStringLiteral("BNO"));
        if (located && row.jel.isEmpty()) selected.push_back({row.kod, q, row.pont, row.megnevezes});
        rows.push_back(row);
    }
    return any;
}

// Each macro row removes at most the first case row with the same code, tooth and surface.
// Matching selected entries go by whole code, so every entry of that code is dropped at once.
void CaseEntry::removeMacro(const QString& name, Database& db) {
    const Query macros = db.select(QStringLiteral("SELECT * from macros ORDER BY rowid"));
    for (int m = 0; m < macros.size(); ++m) {
        if (macros.text(m, QStringLiteral("azonosito")).trimmed() != name) continue;
        const QString kod = macros.text(m, QStringLiteral("beavkod"));
        const int r = findRow(kod, macros.text(m, QStringLiteral("fogszam")),
                              macros.text(m, QStringLiteral("felszin")));
        if (r < 0) continue;
        rows.removeAt(r);
        selected.removeIf([&](const SelectedEntry& e) { return e.kod == kod; });
    }
}

void CaseEntry::setBno(int row, const QString& bno) {
    if (row >= 0 && row < rows.size()) rows[row].bno = bno;
}

// A BNO of only spaces counts as missing and is overwritten.
void CaseEntry::bnoForAll(const QString& bno) {
    for (ProcedureRow& r : rows)
        if (r.bno.trimmed().isEmpty()) r.bno = bno;
}

void CaseEntry::clearAllBno() {
    for (ProcedureRow& r : rows)
        r.bno.clear();
}

// For "15" this returns rows of "15" and "55". Quadrant and jaw labels match only rows carrying
// exactly that label.
QVector<ToothEntry> CaseEntry::toothEntries(const QString& label) const {
    QVector<ToothEntry> out;
    for (const ProcedureRow& r : rows) {
        const bool own = r.fogszam == label;
        const bool counterpart =
            isToothNumber(r.fogszam) && r.fogszam.at(0).digitValue() > 4 && permanentOf(r.fogszam) == label;
        if (own || counterpart)
            out.push_back({r.kod, r.mennyiseg, r.fogszam, r.felszin, r.pont, r.megnevezes});
    }
    return out;
}

bool CaseEntry::confirmTooth(const QString& tooth, const QVector<ToothEntry>& entries, const Query& codes) {
    // A label that is not two characters (a quadrant "3" or jaw "F") is paired with "00" as its
    // second match.
    const QString counterpart = tooth.size() == 2 ? deciduousOf(tooth) : QStringLiteral("00");
    // The tooth's rows are dropped first, so entries are written back fresh. findRow can then only
    // hit rows of other teeth or rows already written from an earlier entry, and two identical
    // entries merge into one row.
    rows.removeIf([&](const ProcedureRow& r) { return r.fogszam == tooth || r.fogszam == counterpart; });
    for (const ToothEntry& e : entries) {
        int r = findRow(e.kod, e.fogszam, e.felszin);
        if (r < 0) {
            rows.push_back(ProcedureRow{});
            r = int(rows.size()) - 1;
        }
        ProcedureRow& row = rows[r];
        // An entry without a code leaves the matched or new row's identity alone and only sets its
        // points and code data.
        if (!e.kod.isEmpty()) {
            row.kod = e.kod;
            row.mennyiseg = e.mennyiseg;
            row.fogszam = e.fogszam;
            row.felszin = e.felszin;
            row.megnevezes = e.nev;
        }
        row.pont = e.pont;
        copyCodeIntoRow(row, codes);
    }
    if (rows.isEmpty()) return false;
    rebuildUnits();
    return true;
}

// Looks the code up by exact KOD; when it is unknown, false is returned and the row stays as it
// was.
bool CaseEntry::correctRow(int r, int quantity, const QString& tooth, const QString& surface, Database& db) {
    if (r < 0 || r >= rows.size()) return false;
    const Query codes = db.select(QStringLiteral("Select * From fogbeav WHERE KOD=:k"), {{"k", rows[r].kod}});
    if (codes.isEmpty()) return false;
    ProcedureRow& row = rows[r];
    row.mennyiseg = quantity > 0 ? quantity : 1;
    // Only the first two characters of the chosen item are kept as the tooth.
    row.fogszam = tooth.left(2);
    row.felszin = surface;
    row.pont = rowPoints(codes.value(0, QStringLiteral("PONT")).toDouble(), row.mennyiseg);
    copyCodeIntoRow(row, codes);
    return true;
}

void CaseEntry::deleteRow(int r) {
    if (r < 0 || r >= rows.size()) return;
    const QString kod = rows[r].kod;
    // Scans from the end and removes one entry only, so with two rows of a code one selected entry
    // remains.
    for (int i = int(selected.size()) - 1; i >= 0; --i) {
        if (selected[i].kod == kod) {
            selected.removeAt(i);
            break;
        }
    }
    rows.removeAt(r);
}

bool CaseEntry::loadCase(qlonglong caseId, qlonglong patientId, Database& db) {
    // The history is loaded before clear(), which leaves it alone.
    history = PatientHistory::load(patientId, db);
    clear();
    const Query procs = db.select(
        QStringLiteral(
            "SELECT BeavKod, BNO, Mennyiseg, Fogszam, Felszin FROM VegzettBeav WHERE EsetID=:mvEsetAzon "
            "ORDER BY BeavID"),
        {{"mvEsetAzon", caseId}});
    // Every attribute of the code, so that a loaded case is checked like a new one.
    const Query codes = db.select(QStringLiteral("Select * From Fogbeav"));
    for (int i = 0; i < procs.size(); ++i) {
        ProcedureRow row;
        row.kod = procs.text(i, QStringLiteral("BeavKod"));
        row.bno = procs.text(i, QStringLiteral("BNO"));
        row.mennyiseg = procs.value(i, QStringLiteral("Mennyiseg")).toInt();
        row.fogszam = procs.text(i, QStringLiteral("Fogszam"));
        row.felszin = procs.text(i, QStringLiteral("Felszin"));
        // A row whose code is missing from Fogbeav is kept with default points and no selected
        // entry.
        if (copyCodeIntoRow(row, codes)) {
            int c = 0;
            while (codes.text(c, QStringLiteral("KOD")) != row.kod)
                ++c;
            row.pont = rowPoints(codes.value(c, QStringLiteral("PONT")).toDouble(), row.mennyiseg);
            if (row.jel.isEmpty()) selected.push_back({row.kod, row.mennyiseg, row.pont, row.megnevezes});
        }
        rows.push_back(row);
    }
    if (rows.isEmpty()) return false;
    rebuildUnits();
    return true;
}

// First match on code, tooth and surface together; -1 when none.
int CaseEntry::findRow(const QString& kod, const QString& fogszam, const QString& felszin) const {
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].kod == kod && rows[i].fogszam == fogszam && rows[i].felszin == felszin) return i;
    return -1;
}

} // namespace zk
