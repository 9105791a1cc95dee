/*
 * Maps procedure codes to the numbered fields of the dental summary form, and computes that form's
 * printed values. SummaryAssignment holds the settings window's state: the code list, a
 * name-to-position index, and five slots for each assignable field. load() fills it from FOGBEAV.
 * The window then edits the slots through add, drop, clear and tidy. saveAssignment() turns the
 * slots into per-code field numbers through toStore() and writes them back. computeSummary() is
 * separate from that state: it runs grouped counts over cases in a period, a surgery and a set of
 * doctors, and keys each result by field number.
 */
#include "stat/annualsummary.h"

#include "data/appstate.h"
#include "reporting/reportcommon.h"

#include <QDate>

namespace zk::stat {

namespace {

// One assignable field: its number on the form and the hint shown as the field label's tooltip.
struct FieldDef {
    int field;
    const char* hint;
};

// In the settings window's order.
const FieldDef kFields[] = {
    {3, "fogászati rtg. felvételek"},
    {4, "műtéti beavatkozások"},
    {5, "fogeltávolítások"},
    {6, "amalgám"},
    {7, "esztétikus"},
    {8, "betétek (inlay-k)"},
    {9, "gyökértömések (foganként)"},
    {10, "fogkő eltávolítások"},
    {11, "nyálkahártya és paradontológiai kezelések"},
    {12, "stomato-onkológiai esetek"},
    {13, "húzott"},
    {14, "tisztán fémből"},
    {15, "esztétikus"},
    {16, "akrilát"},
    {17, "hidak"},
    {18, "egybeöntött hidak"},
    {19, "akrilát"},
    {23, "tejfog tömések"},
    {25, "maradófog tömések"},
    {20, "fémvázas akrilát"},
    {24, "tejfog pulpotómiák"},
    {26, "maradófog gyökértömések"},
    {27, "maradófog eltávolítások"},
};

// Reads a nullable integer column, mapping NULL to 0; 0 means "no field" throughout this file.
int intOf(const QVariant& v) {
    return v.isNull() ? 0 : v.toInt();
}

} // namespace

const QVector<int>& summaryFields() {
    // Built once on first call from kFields, so the order is the table's order, not numeric order
    // (23, 25 come before 20).
    static const QVector<int> fields = [] {
        QVector<int> f;
        for (const FieldDef& d : kFields)
            f << d.field;
        return f;
    }();
    return fields;
}

QString fieldHint(int field) {
    // Linear search of the table; a number not listed yields an empty string.
    for (const FieldDef& d : kFields)
        if (d.field == field) return QString::fromUtf8(d.hint);
    return {};
}

SummaryAssignment SummaryAssignment::load(Database& db) {
    SummaryAssignment a;
    // Every field starts with kSlotsPerField empty strings, so slots(field) always has five
    // entries for a known field.
    for (int f : summaryFields())
        a.m_slots.insert(f, QStringList(kSlotsPerField, QString()));
    // The text literal is compared as a string with erv, so it relies on the dotted date format
    // sorting like the date it stands for.
    const Query q = db.select(QStringLiteral("SELECT kod, nev, Evesstat, Evesstat_7G FROM Fogbeav "
                                             "WHERE erv>'2008.05.31.' ORDER BY kod"));
    for (int r = 0; r < q.size(); ++r)
        a.addCode({q.text(r, QStringLiteral("kod")), q.text(r, QStringLiteral("nev"))},
                  intOf(q.value(r, QStringLiteral("Evesstat"))),
                  intOf(q.value(r, QStringLiteral("Evesstat_7G"))));
    return a;
}

// Duplicate and empty codes are ignored so that each code has exactly one button and one index
// entry.
void SummaryAssignment::addCode(const CodeInfo& code, int evesstat, int evesstat7g) {
    if (code.kod.isEmpty() || m_index.contains(code.kod)) return; // one button per code
    // Slots are created here as well as in load(), so addCode also works on a default-constructed
    // assignment.
    if (m_slots.isEmpty())
        for (int f : summaryFields())
            m_slots.insert(f, QStringList(kSlotsPerField, QString()));
    // The index maps a code to its position in m_codes; drop() uses it to reject codes that have
    // no button.
    m_index.insert(code.kod, int(m_codes.size()));
    m_codes << code;
    // A stored field that has no slot set (e.g. 21, which is not in kFields), or whose five slots
    // are taken, goes into m_notShown as "kod (field)", e.g. "A12 (21)".
    for (int field : {evesstat, evesstat7g})
        if (field != 0 && !add(field, code.kod))
            m_notShown << QStringLiteral("%1 (%2)").arg(code.kod).arg(field);
}

// A field is full only when all five slots hold a non-blank code; an unknown field yields an empty
// list and so is never full.
bool SummaryAssignment::full(int field) const {
    const QStringList s = m_slots.value(field);
    for (const QString& c : s)
        if (c.trimmed().isEmpty()) return false;
    return !s.isEmpty();
}

// Fills the first blank slot only; codes already placed are never moved or replaced here.
bool SummaryAssignment::add(int field, const QString& kod) {
    auto it = m_slots.find(field);
    if (it == m_slots.end()) return false;
    for (QString& s : *it)
        if (s.trimmed().isEmpty()) {
            s = kod;
            return true;
        }
    return false;
}

// A full field refuses any drop, even onto an occupied slot, so a code must be cleared out before
// another takes its place.
bool SummaryAssignment::drop(int field, int slot, const QString& kod) {
    if (!m_slots.contains(field) || slot < 0 || slot >= kSlotsPerField || !m_index.contains(kod) ||
        full(field))
        return false;
    // The dropped code overwrites the slot; if the same code already stood elsewhere in the field,
    // tidy() keeps only its first occurrence.
    m_slots[field][slot] = kod;
    tidy(field);
    return true;
}

bool SummaryAssignment::clear(int field, int slot) {
    if (!m_slots.contains(field) || slot < 0 || slot >= kSlotsPerField) return false;
    m_slots[field][slot].clear();
    tidy(field);
    return true;
}

// Compacts one field: blanks and repeats are removed and the rest are padded back to five, e.g.
// ["A","","A","B",""] becomes ["A","B","","",""].
void SummaryAssignment::tidy(int field) {
    auto it = m_slots.find(field);
    if (it == m_slots.end()) return;
    QStringList kept;
    for (const QString& s : *it)
        if (!s.trimmed().isEmpty() && !kept.contains(s)) kept << s;
    while (kept.size() < kSlotsPerField)
        kept << QString();
    *it = kept;
}

// Checks every field's slots; a code in any field up to 20 counts as adult, a code in any later
// field counts as child.
CodeColour SummaryAssignment::colour(const QString& kod) const {
    bool adult = false, child = false;
    for (auto it = m_slots.begin(); it != m_slots.end(); ++it)
        if (it->contains(kod)) (isAdultField(it.key()) ? adult : child) = true;
    if (adult && child) return CodeColour::Both;
    if (adult) return CodeColour::Adult;
    return child ? CodeColour::Child : CodeColour::None;
}

// Walks the fields in summaryFields() order, so a later field of the same group overwrites an
// earlier one. For example, a code in both 19 and 20 is stored with evesstat 20.
QMap<QString, SummaryAssignment::Stored> SummaryAssignment::toStore() const {
    QMap<QString, Stored> out;
    for (int field : summaryFields())
        for (const QString& kod : m_slots.value(field)) {
            if (kod.trimmed().isEmpty()) continue;
            Stored& s = out[kod];
            (isAdultField(field) ? s.evesstat : s.evesstat7g) = field;
        }
    return out;
}

// The same colour rules as colour(), applied to the stored column values rather than the slots.
CodeColour storedColour(int evesstat, int evesstat7g) {
    if (evesstat != 0 && evesstat7g != 0) return CodeColour::Both;
    if (evesstat != 0) return CodeColour::Adult;
    return evesstat7g != 0 ? CodeColour::Child : CodeColour::None;
}

QHash<QString, CodeColour> saveAssignment(Database& db, const SummaryAssignment& a) {
    {
        // All or nothing: a failure half-way must not leave the codes cleared.
        Transaction t(db);
        // Both columns are zeroed for every row first, so codes no longer in any slot lose their
        // old fields.
        db.exec(QStringLiteral("UPDATE Fogbeav SET Evesstat=0"));
        db.exec(QStringLiteral("UPDATE Fogbeav SET Evesstat_7G=0"));
        const auto store = a.toStore();
        // One UPDATE per column per code; a kod with no table row matches nothing and is skipped
        // without error.
        for (auto it = store.begin(); it != store.end(); ++it) {
            if (it->evesstat != 0)
                db.exec(QStringLiteral("UPDATE Fogbeav SET Evesstat=:f WHERE kod=:k"),
                        {{"f", it->evesstat}, {"k", it.key()}});
            if (it->evesstat7g != 0)
                db.exec(QStringLiteral("UPDATE Fogbeav SET Evesstat_7G=:f WHERE kod=:k"),
                        {{"f", it->evesstat7g}, {"k", it.key()}});
        }
        t.commit();
    }
    QHash<QString, CodeColour> colours;
    // Re-reads the table after the commit, so the colours come from what was stored. If a kod
    // appears in several rows, the first row in kod order decides.
    const Query q = db.select(QStringLiteral("SELECT kod, Evesstat, Evesstat_7G FROM Fogbeav ORDER BY kod"));
    for (int r = 0; r < q.size(); ++r) {
        const QString kod = q.text(r, QStringLiteral("kod"));
        if (!colours.contains(kod))
            colours.insert(kod, storedColour(intOf(q.value(r, QStringLiteral("Evesstat"))),
                                             intOf(q.value(r, QStringLiteral("Evesstat_7G")))));
    }
    return colours;
}

namespace {

// Procedure records per field of one group, in the cases of the period, the surgery and the doctors.
QString groupSums(const QString& field, const QString& category, const QString& d, const QString& r) {
    // The inner query counts performed procedures per code. The outer query joins those counts to
    // FOGBEAV and sums them per field value. Rows with field 0 are dropped. Column 0 is the sum
    // and column 1 is the field number. %1 is the field column and appears twice; %2 is the doctor
    // list, %3 the surgery list and %4 the category condition.
    return QStringLiteral(
               "SELECT Sum(altb.darab) AS dbossz, Fogbeav.%1 AS mezo FROM "
               "(SELECT Vegzettbeav.beavkod, Count(Vegzettbeav.beavkod) AS darab "
               "FROM Eset INNER JOIN Vegzettbeav ON Eset.EsetID=Vegzettbeav.EsetID "
               "WHERE Eset.Orvoskod IN %2 AND Eset.Felvdatum BETWEEN :s AND :e "
               "AND Eset.Rendelokod IN %3 AND %4 "
               "AND Vegzettbeav.esetid IN (SELECT Esetid FROM Eset) "
               "GROUP BY Vegzettbeav.beavkod) AS altb LEFT JOIN Fogbeav ON Fogbeav.kod=altb.beavkod "
               "WHERE Fogbeav.%1<>0 GROUP BY Fogbeav.%1")
        .arg(field, d, r, category);
}

} // namespace

SummaryResult computeSummary(Database& db, const SummaryRequest& req,
                             const std::function<void(int)>& progress) {
    // Calls progress only when a callback was given; the steps sent are 0, 3, 6, then 7 through
    // 12.
    auto step = [&](int n) {
        if (progress) progress(n);
    };
    SummaryResult res;
    // p carries the period plus the doctor and surgery list values that the returned IN texts
    // refer to.
    Params p{{"s", req.start}, {"e", req.end}};
    const QString d = report::inList(QStringLiteral("d"), req.doctors, p);
    const QString r = report::inList(QStringLiteral("r"), req.surgeries, p);
    // pr carries the period plus only the surgery values; the case counts below filter by surgery
    // and not by doctor.
    Params pr{{"s", req.start}, {"e", req.end}};
    report::inList(QStringLiteral("r"), req.surgeries, pr);

    step(0);
    const Query adult =
        db.select(groupSums(QStringLiteral("evesstat"), QStringLiteral("Eset.Terites<>'7G'"), d, r), p);
    for (int i = 0; i < adult.size(); ++i)
        res.fields.insert(intOf(adult.value(i, 1)), adult.value(i, 0).toString());
    step(3);
    const Query child =
        db.select(groupSums(QStringLiteral("evesstat_7g"), QStringLiteral("Eset.Terites='7G'"), d, r), p);
    // Only child-group results above 20 are kept, so a child value of 20 or below cannot overwrite
    // an adult field of the same number.
    for (int i = 0; i < child.size(); ++i)
        if (intOf(child.value(i, 1)) > 20)
            res.fields.insert(intOf(child.value(i, 1)), child.value(i, 0).toString());
    step(6);

    // Case counts of the surgery in the period, whatever the doctor.
    const QString cases =
        QStringLiteral("SELECT DISTINCT Count(BetegID) AS Betegdb FROM Eset "
                       "WHERE Eset.Felvdatum BETWEEN :s AND :e %1AND Eset.Rendelokod IN %2 AND %3");
    auto count = [&](const QString& sql, const Params& params) { return db.scalar(sql, params).toString(); };
    // Field 1: non-7G cases in the period. The empty %1 leaves ":e AND", so any extra condition
    // passed in must end with a space.
    res.fields[1] = count(cases.arg(QString(), r, QStringLiteral("Eset.Terites<>'7G'")), pr);
    step(7);
    // A sick-pay date: not blank and not the null date's bare dots.
    res.fields[2] =
        count(cases.arg(QStringLiteral("AND Replace(Replace(Eset.tappenzdatum,'.',''),' ','')<>'' "), r,
                        QStringLiteral("Eset.Terites<>'7G'")),
              pr);
    step(8);
    // Field 21: distinct 7G cases that have at least one performed procedure.
    res.fields[21] =
        count(QStringLiteral("SELECT Count(*) AS Betegdb FROM (SELECT DISTINCT Vegzettbeav.EsetID "
                             "FROM Vegzettbeav INNER JOIN Eset ON Eset.EsetID=Vegzettbeav.EsetID "
                             "WHERE Eset.Felvdatum BETWEEN :s AND :e "
                             "AND Eset.Rendelokod IN %1 AND Eset.Terites='7G') AS altb")
                  .arg(r),
              pr);
    step(9);
    // Field 22: all 7G cases in the period, counted the same way as field 1.
    res.fields[22] = count(cases.arg(QString(), r, QStringLiteral("Eset.Terites='7G'")), pr);
    step(10);

    // The whole patient register, split at 18 × 365 days before today (leap days not counted).
    const Params age{{"hatar", dottedDate(Clock::today().addDays(-18 * 365))}};
    // Field 28: patients with Terkat 1, or born on or before the limit. A birth date equal to the
    // limit satisfies both this and field 29.
    res.fields[28] = count(QStringLiteral("SELECT DISTINCT Count(Azonosito) AS Betegdb FROM Betegtorzs "
                                          "WHERE Terkat=1 OR szuldatum<=:hatar"),
                           age);
    step(11);
    // Field 29: patients with Terkat 13, or born on or after the limit.
    res.fields[29] = count(QStringLiteral("SELECT DISTINCT Count(Azonosito) AS Betegdb FROM Betegtorzs "
                                          "WHERE Terkat=13 OR szuldatum>=:hatar"),
                           age);
    step(12);

    res.cim = QStringLiteral("FOGÁSZATI SZAKRENDELÉSEK ÖSSZESÍTŐ HAVI (ÉVES) JELENTÉSE ") + req.start +
              QStringLiteral(" - ") + req.end;
    // The surgery code is the first nine characters of the first chosen surgery; with no surgery
    // it is empty and the name lookup finds nothing.
    res.antszkod = req.surgeries.value(0).left(9);
    const Query surgery =
        db.select(QStringLiteral("SELECT nev FROM Rendelo WHERE kod=:k"), {{"k", res.antszkod}});
    // The name stays empty when the surgery code has no FOGBEAV counterpart in Rendelo.
    if (!surgery.isEmpty()) res.adatszolgaltato = surgery.text(0, QStringLiteral("nev"));
    return res;
}

} // namespace zk::stat
