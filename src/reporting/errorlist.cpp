/*
 * Runs plausibility rules over every report row and collects one finding per broken rule. A
 * Checker reads the code table, live patients, payment categories, live doctors and live surgeries
 * into hashes when it is built, then preloads the procedures of repeat-limited codes and the
 * logged insurance checks for the report's date span. runErrorList reads the report rows sorted by
 * patient and day, gathers consecutive rows into one block using Row::sameDay, and passes each
 * block to checkDay. checkDay builds that day's list of entries and then checks each row against
 * it. Lookups that fall outside the preloaded span use prepared statements that the Checker keeps
 * and reuses.
 */
#include "reporting/errorlist.h"

#include "data/db.h"
#include "data/largecache.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <array>
#include <cmath>
#include <memory>

namespace zk::report {

namespace {

// The code table fields the rules read.
struct Code {
    // erv is compared as text with the dotted case date; jel picks the tooth-marking rule, fog the
    // tooth-kind rule, and szint holds the service levels the code may be billed at.
    QString kod, nev, erv, jel, fog, szint;
    double pont = 0;
    int max1 = 0, ikNap = 0, ikHonap = 0, ikMenny = 0, ikTanev = 0;
    // kizaro holds codes that may not share a tooth and surface with this one on the same day;
    // kell holds companion codes, where kell[0] has special handling in checkRow; t holds the
    // payment categories the code allows.
    std::array<QString, 4> kizaro, kell;
    std::array<QString, 24> t;
};

// One report row as the rules read it (NULL reads as empty), with the patient of its case: the
// case's patient, else (a row without its case) the patient holding its TAJ; 0 when neither is
// known. A storno row has no TAJ, so the identifier text cannot tell whose row it is.
struct Row {
    // Filled in declaration order from columns 0 to 17 of kRowSelect, so the field order and the
    // select order must stay the same.
    QString idoszak, szekod, kukod, orvkod, naplo, kedat, taj, szul, terkat, kfj, kffj, tevkod, tevdb, bno,
        borvAzon, badat, elsznyil, trankod;
    qlonglong esetId = 0, patientId = 0;

    // The block of rows checked together: one patient's day (one case's, when the patient is unknown).
    bool sameDay(const Row& o) const {
        // When no patient is known, the case id also has to match. Two unknown-patient rows from
        // different cases on the same day therefore form separate blocks.
        return kedat == o.kedat && patientId == o.patientId && (patientId != 0 || esetId == o.esetId);
    }
};

// The rows in the order of the list: by the patient's identifier, each patient's rows together,
// by day. The patient of a row without its case is looked up only by a TAJ that is not empty.
const char* const kRowSelect =
    "SELECT j.IDOSZAK, j.SZEKOD, j.KUKOD, j.ORVKOD, j.NAPLO, j.KEDAT, j.TAJ, j.SZUL, j.TERKAT, "
    "j.KFJ, j.KFFJ, j.TEVKOD, j.TEVDB, j.BNO, j.BORV_AZON, j.BADAT, j.ELSZNYIL, j.trankod, "
    "j.EsetID, p.beteg "
    "FROM (SELECT jelentes.*, jelentes.rowid AS sor, coalesce(Eset.BetegID, (SELECT min(b.Azonosito) "
    "FROM Betegtorzs b WHERE b.TAJ=jelentes.TAJ AND b.torolve=0 AND jelentes.TAJ<>'')) AS beteg "
    "FROM jelentes LEFT JOIN Eset ON Eset.EsetID=jelentes.EsetID) j "
    "LEFT JOIN (SELECT Azonosito AS beteg, TAJ AS betegtaj FROM Betegtorzs) p ON p.beteg=j.beteg "
    "ORDER BY coalesce(p.betegtaj, j.TAJ), coalesce(p.beteg, 0), "
    "CASE WHEN p.beteg IS NULL THEN j.EsetID ELSE 0 END, j.KEDAT, j.sor";

// A NULL column gives an empty string or 0, so a row with no resolved patient gets patientId 0.
Row readRow(const Statement& st) {
    auto s = [&st](int i) { return st.column(i).toString(); };
    Row r{s(0), s(1),  s(2),  s(3),  s(4),  s(5),  s(6),  s(7),  s(8),
          s(9), s(10), s(11), s(12), s(13), s(14), s(15), s(16), s(17)};
    r.esetId = st.column(18).toLongLong();
    r.patientId = st.column(19).toLongLong();
    return r;
}

// A tooth number: KFJ read as a whole number from 11 to 88.
bool isToothNumber(const QString& kfj) {
    // Only the range is checked. "16" passes, "19" or "50" also pass, and "16A" or "A" fail
    // because toInt fails.
    bool ok = false;
    const int n = kfj.trimmed().toInt(&ok);
    return ok && n >= 11 && n <= 88;
}

// "20240315" becomes "2024.03.15.". The input is not validated, so a shorter string gives a
// truncated result.
QString dottedFromCompact(const QString& k) {
    return k.left(4) + u'.' + k.mid(4, 2) + u'.' + k.mid(6, 2) + u'.';
}

// "YYYYMMDD" as a date; invalid for anything else.
QDate compactDate(const QString& k) {
    // Requires exactly eight digits after trimming. A digit string that is not a real date, such
    // as "20241301", still produces an invalid QDate.
    const QString t = k.trimmed();
    if (t.size() != 8) return QDate();
    for (const QChar c : t)
        if (!c.isDigit()) return QDate();
    return QDate(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
}

class Checker {
  public:
    // Every lookup table and the history are loaded here, before any row is checked.
    Checker(Database& db, const ErrorListOptions& options) : m_db(db), m_options(options) { load(); }

    // The whole day list is built before any row is checked, so exclusion and companion checks
    // also see rows that come later in the block.
    void checkDay(const QVector<Row>& day) {
        QStringList dayList;
        for (const Row& r : day)
            dayList << dayListEntry(r.tevkod, r.kfj, r.kffj);
        for (const Row& r : day)
            checkRow(r, dayList);
    }

    // Findings are appended in check order; runErrorList moves them out once all rows are done.
    QVector<ErrorFinding> findings;

  private:
    // For codes, categories, doctors and surgeries, the first row with a given key wins because of
    // the contains check. Patients use a plain insert, so a later row with the same Azonosito
    // replaces an earlier one.
    void load() {
        const Query codes = m_db.select(QStringLiteral("SELECT * FROM fogbeav"));
        for (int i = 0; i < codes.size(); ++i) {
            Code c;
            auto s = [&](const char* f) { return codes.text(i, QLatin1String(f)); };
            auto n = [&](const char* f) { return codes.value(i, QLatin1String(f)).toInt(); };
            c.kod = s("KOD");
            c.nev = s("NEV");
            c.erv = s("ERV");
            c.jel = s("Jel").trimmed();
            c.fog = s("FOG").trimmed();
            c.szint = s("szint");
            c.pont = codes.value(i, QStringLiteral("PONT")).toDouble();
            c.max1 = n("MAX1");
            c.ikNap = n("ik_nap");
            c.ikHonap = n("ik_honap");
            c.ikMenny = n("ik_menny");
            c.ikTanev = n("ik_tanev");
            for (int k = 0; k < 4; ++k) {
                // Trimmed so that empty checks and day-list lookups are not thrown off by padding.
                c.kizaro[k] = codes.text(i, QStringLiteral("KIZARO%1").arg(k + 1)).trimmed();
                c.kell[k] = codes.text(i, QStringLiteral("KELL%1").arg(k + 1)).trimmed();
            }
            for (int k = 0; k < 24; ++k)
                c.t[k] = codes.text(i, QStringLiteral("t%1").arg(k + 1));
            if (!m_codes.contains(c.kod)) m_codes.insert(c.kod, c);
        }
        const Query patients = m_db.select(
            QStringLiteral("SELECT Azonosito, TAJ, Nev, szuldatum FROM betegtorzs WHERE torolve=0"));
        for (int i = 0; i < patients.size(); ++i)
            m_patients.insert(patients.value(i, 0).toLongLong(),
                              {patients.text(i, QStringLiteral("TAJ")),
                               patients.text(i, QStringLiteral("Nev")),
                               patients.text(i, QStringLiteral("szuldatum"))});
        const Query cats = m_db.select(QStringLiteral("SELECT TerKat, Leiras FROM Terites"));
        for (int i = 0; i < cats.size(); ++i)
            if (!m_categories.contains(cats.text(i, QStringLiteral("TerKat"))))
                m_categories.insert(cats.text(i, QStringLiteral("TerKat")),
                                    cats.text(i, QStringLiteral("Leiras")));
        const Query docs = m_db.select(QStringLiteral("SELECT kod, nev FROM Orvosok WHERE torolve=0"));
        for (int i = 0; i < docs.size(); ++i)
            if (!m_doctors.contains(docs.text(i, QStringLiteral("kod"))))
                m_doctors.insert(docs.text(i, QStringLiteral("kod")), docs.text(i, QStringLiteral("nev")));
        const Query surgeries = m_db.select(QStringLiteral("SELECT kod, nev FROM Rendelo WHERE torolve=0"));
        for (int i = 0; i < surgeries.size(); ++i)
            if (!m_surgeries.contains(surgeries.text(i, QStringLiteral("kod"))))
                m_surgeries.insert(surgeries.text(i, QStringLiteral("kod")),
                                   surgeries.text(i, QStringLiteral("nev")));
        // Must run after the codes are loaded, because loadHistory scans m_codes.
        loadHistory();
    }

    // The procedures of the codes with a repeat limit and the logged insurance checks on the days
    // the list's windows can reach, read once instead of a statement per row; a row whose window
    // reaches further is looked up by a statement as before.
    void loadHistory() {
        // Uses the same condition as the repeat check in checkRow, so only codes that can reach
        // repeatQuantity are preloaded. widest is the largest window in days; for example, ikHonap
        // 3 with ikNap 0 gives 90.
        QStringList limited;
        int widest = 0;
        for (const Code& c : std::as_const(m_codes))
            if (c.ikTanev == 0 && (c.ikHonap >= 1 || c.ikNap >= 1)) {
                limited << c.kod;
                widest = qMax(widest, c.ikNap > 0 ? c.ikNap : 30 * c.ikHonap);
            }
        // If the table is empty or its dates are not eight digits, the function returns with
        // neither flag set, so every lookup falls back to a statement.
        const Query span = m_db.select(QStringLiteral("SELECT min(KEDAT), max(KEDAT) FROM jelentes"));
        const QDate first = compactDate(span.value(0, 0).toString()),
                    last = compactDate(span.value(0, 1).toString());
        if (!first.isValid() || !last.isValid()) return;
        // Widening the report's date span by the widest window on both sides means every row's
        // window for a preloaded code falls inside it.
        m_historyFrom = dottedDate(first.addDays(-widest));
        m_historyTo = dottedDate(last.addDays(widest));
        const Params range{{QStringLiteral("tol"), m_historyFrom}, {QStringLiteral("ig"), m_historyTo}};
        if (!limited.isEmpty()) {
            Params p = range;
            QStringList names;
            for (int i = 0; i < limited.size(); ++i) {
                // Each code gets its own placeholder, so the code values are bound rather than
                // written into the SQL.
                names << QStringLiteral(":k%1").arg(i);
                p.append({QStringLiteral("k%1").arg(i), limited[i]});
            }
            // On the file the procedures are read in their stored order, each case found by its key.
            const QString join =
                m_db.isServer() ? QStringLiteral("INNER JOIN") : QStringLiteral("CROSS JOIN");
            Statement st(m_db,
                         QStringLiteral("SELECT Eset.BetegID, Eset.Felvdatum, Vegzettbeav.beavkod, "
                                        "Vegzettbeav.fogszam, Vegzettbeav.felszin, Vegzettbeav.mennyiseg "
                                        "FROM Vegzettbeav %1 Eset ON Vegzettbeav.esetid=Eset.esetid "
                                        "WHERE Eset.Felvdatum>=:tol AND Eset.Felvdatum<=:ig AND "
                                        "Vegzettbeav.beavkod IN (")
                                 .arg(join) +
                             names.join(u',') + u')');
            st.bind(p);
            while (st.step()) {
                const QVariant beteg = st.column(0);
                if (beteg.isNull()) continue; // no patient: no row's patient equals it
                // Grouped by patient id and code, which is the key repeatQuantity looks up.
                m_history[{beteg.toLongLong(), st.column(2).toString()}].append(
                    {st.column(1).toString(), st.column(3).toString(), st.column(4).toString(),
                     st.column(5).toDouble()});
            }
        }
        // Set even when no code is limited; the history is then empty, and no row will ask for it.
        m_historyLoaded = true;
        if (m_options.insuranceWatch) {
            Statement st(m_db, QStringLiteral(
                                   "SELECT sysdate, taj FROM Talvelog WHERE sysdate>=:tol AND sysdate<=:ig"));
            st.bind(range);
            while (st.step()) {
                if (st.column(0).isNull() || st.column(1).isNull()) continue; // equal to nothing
                // The unit separator between date and TAJ keeps different pairs from joining into
                // the same key.
                m_logged.insert(st.column(0).toString() + QChar(u'\x1f') + st.column(1).toString());
            }
            m_logLoaded = true;
        }
    }

    // betegTaj starts as the row's TAJ and is replaced by the patient's own TAJ when the patient
    // is live. pont stays null when there is no code. Doctor and surgery are filled only when
    // their codes are in the live lists.
    void add(const Row& r, const Code* code, const QString& message) {
        ErrorFinding f;
        f.taj = r.taj;
        f.betegId = r.patientId;
        f.betegTaj = r.taj;
        const auto p = m_patients.constFind(r.patientId);
        if (p != m_patients.cend()) {
            f.betegTaj = p->taj;
            f.nev = p->nev;
            f.szuldat = p->szuldatum;
        }
        f.kezdat = dottedFromCompact(r.kedat);
        f.terites_kod = r.terkat;
        f.terites_nev = m_categories.value(r.terkat);
        f.beavkod = r.tevkod;
        // A quantity that is not a number counts as 0, which also makes pont 0.
        f.menny = r.tevdb.trimmed().toInt();
        if (code) {
            f.beav_nev = code->nev;
            // Points are quantity times the code's points, rounded to the nearest whole number;
            // for example, 3 × 12.5 gives 38.
            f.pont = qlonglong(std::llround(f.menny * code->pont));
        }
        f.fogszam = r.kfj;
        f.felszin = r.kffj;
        f.hibanev = message;
        f.naplo = r.naplo.trimmed().toInt();
        if (m_doctors.contains(r.orvkod)) {
            f.orvoskod = r.orvkod;
            f.orvosnev = m_doctors.value(r.orvkod);
        }
        if (m_surgeries.contains(r.szekod)) {
            f.rendelokod = r.szekod;
            f.rendelonev = m_surgeries.value(r.szekod);
        }
        findings.append(f);
    }

    // The result for each surgery code is cached, empty results included, so each code is queried
    // at most once.
    QString serviceLevel(const QString& szekod) {
        const auto it = m_levels.constFind(szekod);
        if (it != m_levels.cend()) return *it;
        const QString level =
            m_db.scalar(QStringLiteral("SELECT ellszint FROM rendelo WHERE ellszint<>'' AND kod=:kod"),
                        {{QStringLiteral("kod"), szekod}})
                .toString();
        m_levels.insert(szekod, level);
        return level;
    }

    // Sums the quantities of the same code for the same patient within the given number of days
    // before and after the case date. The sum is narrowed to the row's tooth and surface when
    // those are given. The window is ikNap days, or 30 days per ikHonap month when ikNap is 0; for
    // example, two months gives ±60 days.
    double repeatQuantity(const Code& c, const Row& r, const QDate& date) {
        const int days = c.ikNap > 0 ? c.ikNap : 30 * c.ikHonap;
        const QString kfj = r.kfj.trimmed(), kffj = r.kffj.trimmed();
        const QString from = dottedDate(date.addDays(-days)), to = dottedDate(date.addDays(days));
        // From the procedures read at the start when the window lies within what they cover.
        if (m_historyLoaded && from >= m_historyFrom && to <= m_historyTo) {
            double sum = 0;
            for (const Done& d : m_history.value({r.patientId, r.tevkod}))
                if (d.felvdatum >= from && d.felvdatum <= to && (kfj.isEmpty() || d.fogszam == kfj) &&
                    (kffj.isEmpty() || d.felszin == kffj))
                    sum += d.mennyiseg;
            return sum;
        }
        QString sql =
            QStringLiteral("SELECT Sum(vegzettbeav.mennyiseg) AS Menny FROM Eset INNER JOIN Vegzettbeav ON "
                           "Vegzettbeav.esetid=Eset.esetid WHERE Vegzettbeav.beavkod=:mvbeavkod AND "
                           "Eset.Felvdatum>=:mvfelvdatum AND "
                           "Eset.Felvdatum<=:mvfelvdatum_felso  AND Eset.BetegID=:mvBetegID ");
        Params p{{QStringLiteral("mvbeavkod"), r.tevkod},
                 {QStringLiteral("mvfelvdatum"), from},
                 {QStringLiteral("mvfelvdatum_felso"), to},
                 {QStringLiteral("mvBetegID"), r.patientId}};
        if (!kfj.isEmpty()) {
            sql += QStringLiteral(" AND Vegzettbeav.fogszam=:mvfogszam ");
            p.append({QStringLiteral("mvfogszam"), kfj});
        }
        if (!kffj.isEmpty()) {
            sql += QStringLiteral(" AND Vegzettbeav.felszin=:mvfelszin");
            p.append({QStringLiteral("mvfelszin"), kffj});
        }
        // The statement of each variant is prepared once and reused for every row.
        auto& st = m_repeat[(kfj.isEmpty() ? 0 : 1) | (kffj.isEmpty() ? 0 : 2)];
        if (!st) st = std::make_unique<Statement>(m_db, sql);
        return single(*st, p).toDouble();
    }

    // Reset after one step so the same statement can be bound again for the next row. Gives a null
    // value when there is no row.
    static QVariant single(Statement& st, const Params& p) {
        st.bind(p);
        const QVariant v = st.step() ? st.column(0) : QVariant();
        st.reset();
        return v;
    }

    // Uses the preloaded set when the date lies in the loaded span, and otherwise counts matching
    // log rows with a reused statement.
    bool insuranceLogged(const QString& date, const QString& taj) {
        if (m_logLoaded && date >= m_historyFrom && date <= m_historyTo)
            return m_logged.contains(date + QChar(u'\x1f') + taj);
        if (!m_talve)
            m_talve = std::make_unique<Statement>(
                m_db, QStringLiteral("SELECT count(*) FROM Talvelog WHERE sysdate=:nap AND taj=:taj"));
        return single(*m_talve, {{QStringLiteral("nap"), date}, {QStringLiteral("taj"), taj}}).toLongLong() >
               0;
    }

    void checkRow(const Row& r, const QStringList& dayList) {
        // Dotted so it can be compared as text with the code's erv value.
        const QString kezdat = dottedFromCompact(r.kedat);
        const QDate date = compactDate(r.kedat);
        const QString kfj = r.kfj.trimmed(), kffj = r.kffj.trimmed();
        const auto found = m_codes.constFind(r.tevkod);

        // The code must exist and be valid on the case date; nothing else is checked otherwise.
        if (found == m_codes.cend() || found->erv < kezdat) {
            add(r, found == m_codes.cend() ? nullptr : &*found,
                QStringLiteral("Érvénytelen beavatkozás kód!"));
            return;
        }
        const Code& c = *found;
        // This lambda hides the member add, so every later check reports against code c.
        auto add = [&](const QString& message) { this->add(r, &c, message); };

        // Repeat limit within the window around the case date.
        if (c.ikTanev == 0 && (c.ikHonap >= 1 || c.ikNap >= 1) && date.isValid()) {
            // Flags only when the window's total is strictly greater than ikMenny.
            if (c.ikMenny < repeatQuantity(c, r, date))
                add(QStringLiteral("Időkorláton belüli mennyiségi korlát túllépése!"));
        }

        // Service level of the surgery; referral fields at level "S".
        const QString level = serviceLevel(r.szekod);
        // An empty level skips both the level check and the referral checks.
        if (!level.isEmpty()) {
            // Substring test: for example, level "S" is accepted when szint is "AJS".
            if (!c.szint.contains(level))
                add(QStringLiteral("Az ellátási szinten: '") + level +
                    QStringLiteral("' nem elszámolható kód!: '") + r.tevkod + QStringLiteral("' - '") +
                    c.szint + u'\'');
            if (level == QLatin1String("S")) {
                const QString naplo = r.naplo;
                if (r.kukod.trimmed().isEmpty())
                    add(QStringLiteral("Kitöltetlen beutaló szolgálati egység kód! Naplósorszám:") + naplo);
                if (r.borvAzon.trimmed().isEmpty())
                    add(QStringLiteral("Kitöltetlen beutaló orvos kód! Naplósorszám:") + naplo);
                if (r.badat.trimmed().isEmpty())
                    add(QStringLiteral("Kitöltetlen beutaló naplósorszám! Naplósorszám:") + naplo);
            }
        }

        // Payment category among the code's t1-t24.
        if (std::find(c.t.begin(), c.t.end(), r.terkat) == c.t.end())
            add(QStringLiteral("A tev. kódhoz nem elszámolható térítés!'") + r.tevkod +
                QStringLiteral("'-'") + r.terkat + u'\'');

        // Settlement declarations withdrawn on 2007.07.15.
        if (r.kedat >= QLatin1String("20070715") &&
            (r.elsznyil == QLatin1String("30") || r.elsznyil == QLatin1String("40")))
            add(QStringLiteral("2007.07.15-től nem használható elszámolási nyilatkozat kód! : ") +
                r.elsznyil);

        // Insurance check, while watched.
        if (m_options.insuranceWatch && r.idoszak > QLatin1String("200809")) {
            const QString tran = r.trankod.trimmed();
            // A non-empty transaction code other than "0" must begin with the eight-character case
            // date.
            if (!tran.isEmpty() && tran != QLatin1String("0") && tran.left(8) != r.kedat.trimmed())
                add(QStringLiteral("Eltérő jogviszony ellenőrzés - eset felvétel dátum!"));
            if (!insuranceLogged(kezdat, r.taj)) add(QStringLiteral("Nem ellenőrzött jogviszony!"));
        }

        // Age and category.
        const QDate born = compactDate(r.szul);
        // Flags category "01" when the patient turned 62 before the case date.
        if (born.isValid() && date.isValid() && born.addYears(62) < date && r.terkat == QLatin1String("01"))
            add(QStringLiteral("Ellentmondó életkor-térítési kat. életkor (év): ") + dottedDate(born) +
                QStringLiteral(" térítés: 01"));

        // Tooth marking by Jel.
        const QString xMessage = QStringLiteral("X - Fogszám és felszín megjelölése szükséges!");
        if (c.jel == QLatin1String("C")) {
            if (kfj != QLatin1String("A") && kfj != QLatin1String("F"))
                add(QStringLiteral("C - Állcsontonként (A/F) jelentendő!"));
        } else if (c.jel == QLatin1String("Q")) {
            if (kfj.isEmpty() || kfj < QLatin1String("1") || kfj > QLatin1String("4"))
                add(QStringLiteral("Q - Kvadránsonként (1/2/3/4) jelentendő!"));
        } else if (c.jel == QLatin1String("F")) {
            if (!isToothNumber(r.kfj)) add(QStringLiteral("F - Fogszám megjelölése szükséges!"));
        } else if (c.jel == QLatin1String("X")) {
            // X needs a tooth number and at least one surface.
            if (!isToothNumber(r.kfj) || kffj.isEmpty()) add(xMessage);
        } else if (c.jel == QLatin1String("E")) {
            // E first needs both fields, then a tooth number with exactly one surface character.
            if (kfj.isEmpty() || kffj.isEmpty())
                add(xMessage);
            else if (!isToothNumber(r.kfj) || kffj.size() != 1)
                add(QStringLiteral("E - Csak egy felszín lehet!"));
        } else if (c.jel == QLatin1String("T")) {
            if (kfj.isEmpty() || kffj.isEmpty())
                add(xMessage);
            else if (!isToothNumber(r.kfj) || kffj.size() < 2)
                add(QStringLiteral("T - Több felszín megjelölése szükséges!"));
        }

        // Tooth kind by FOG.
        if (c.fog == QLatin1String("M")) {
            // Judged by the first character of KFJ only: 1 to 4 for M, 5 to 8 for T.
            if (kfj.isEmpty())
                add(QStringLiteral("X - Fogszám  megjelölése szükséges!"));
            else if (kfj[0] < u'1' || kfj[0] > u'4')
                add(QStringLiteral("M - Maradó fog lehet!"));
        } else if (c.fog == QLatin1String("T")) {
            if (kfj.isEmpty())
                add(QStringLiteral("F - Fogszám  megjelölése szükséges!"));
            else if (kfj[0] < u'5' || kfj[0] > u'8')
                add(QStringLiteral("T - Tejfog lehet!"));
        }

        // Quantity.
        if (c.max1 > 0 && r.tevdb.trimmed().toInt() > c.max1)
            add(QStringLiteral("Mennyiségi korlát túllépése!"));

        // Exclusions on the same tooth and surfaces that day.
        for (const QString& k : c.kizaro)
            if (!k.isEmpty() && dayList.contains(dayListEntry(k, r.kfj, r.kffj)))
                add(QStringLiteral("Külön jelentendő: ") + k + QStringLiteral(" és ") + r.tevkod);

        // Diagnosis of TA020.
        if (r.tevkod == QLatin1String("TA020")) {
            static const QStringList allowed{QStringLiteral("K1020"), QStringLiteral("K0760"),
                                             QStringLiteral("G5010"), QStringLiteral("M8690")};
            if (!allowed.contains(r.bno.trimmed()))
                add(QStringLiteral("BNO kötelezően: K1020 vagy K0760 vagy G5010 vagy M8690!"));
        }

        // Companions.
        if (c.kell[0] == QLatin1String("TA162") || c.kell[0] == QLatin1String("TA163")) {
            if (dayList.contains(dayListEntry(c.kell[0], r.kfj, r.kffj)))
                add(QStringLiteral("Másik fogra jelentendő: ") + c.kell[0] + QStringLiteral(" és ") +
                    r.tevkod);
        } else if (r.tevkod == QLatin1String("TA109")) {
            const QString want = QStringLiteral("TA103") + r.kfj;
            const bool has = std::any_of(dayList.begin(), dayList.end(),
                                         [&](const QString& e) { return e.left(7) == want; });
            if (!has) add(QStringLiteral("Együtt jelentendő: TA109 és TA103!"));
        } else {
            // In this branch only kell[1] to kell[3] are required on the same tooth and surfaces.
            for (int k = 1; k < 4; ++k)
                if (!c.kell[k].isEmpty() && !dayList.contains(dayListEntry(c.kell[k], r.kfj, r.kffj)))
                    add(QStringLiteral("Együtt jelentendő: ") + c.kell[k] + QStringLiteral(" és ") +
                        r.tevkod);
        }
    }

    struct Patient {
        QString taj, nev, szuldatum;
    };

    Database& m_db;
    ErrorListOptions m_options;
    QHash<QString, Code> m_codes;
    QHash<qlonglong, Patient> m_patients; // live patients by Azonosito
    // m_levels is the serviceLevel cache; the other three are filled by load.
    QHash<QString, QString> m_categories, m_doctors, m_surgeries, m_levels;
    // Indexed by the tooth and surface filter bits computed in repeatQuantity.
    std::unique_ptr<Statement> m_repeat[4];
    std::unique_ptr<Statement> m_talve;
    // What loadHistory() read: procedures by patient and code, logged checks by day and TAJ, both for
    // the days from m_historyFrom to m_historyTo.
    struct Done {
        QString felvdatum, fogszam, felszin;
        double mennyiseg = 0;
    };
    // Keyed by patient id and code. Only rows that have a patient were stored.
    QHash<QPair<qlonglong, QString>, QVector<Done>> m_history;
    QSet<QString> m_logged;
    QString m_historyFrom, m_historyTo;
    // Each flag is true only after loadHistory got past the span check and read its part.
    bool m_historyLoaded = false, m_logLoaded = false;
};

} // namespace

// The parts are joined with no separator, so an entry depends on how the fields are padded.
QString dayListEntry(const QString& tevkod, const QString& kfj, const QString& kffj) {
    return tevkod + kfj + kffj;
}

QVector<ErrorFinding> runErrorList(Database& db, const ErrorListOptions& options,
                                   const std::function<void(qint64, qint64)>& progress) {
    // The rows, the procedures and the logged checks are read through pages decrypted once.
    LargeCache cache(db);
    Checker checker(db, options);
    // The total comes from the plain table count, and done grows by block sizes up to it.
    const qint64 total = db.scalar(QStringLiteral("SELECT count(*) FROM jelentes")).toLongLong();
    if (progress) progress(0, total);
    // The rows of one patient on one day follow each other in this order; each day is checked
    // with its own day list once all its rows are read.
    Statement st(db, QLatin1String(kRowSelect));
    QVector<Row> day;
    qint64 done = 0;
    while (st.step()) {
        Row r = readRow(st);
        // Each row is compared with the first row of the open block. A new key ends the block and
        // sends it to be checked.
        if (!day.isEmpty() && !r.sameDay(day.first())) {
            checker.checkDay(day);
            done += day.size();
            day.clear();
            if (progress) progress(done, total);
        }
        day.append(std::move(r));
    }
    // The last block has no following row to end it, so it is checked after the loop.
    if (!day.isEmpty()) {
        checker.checkDay(day);
        done += day.size();
        if (progress) progress(done, total);
    }
    // Moved out because the checker is destroyed when the function returns.
    return std::move(checker.findings);
}

Query errorListTable(const QVector<ErrorFinding>& findings) {
    const QStringList columns{
        QStringLiteral("TAJ"),      QStringLiteral("Nev"),         QStringLiteral("szuldat"),
        QStringLiteral("kezdat"),   QStringLiteral("terites_kod"), QStringLiteral("terites_nev"),
        QStringLiteral("beavkod"),  QStringLiteral("beav_nev"),    QStringLiteral("menny"),
        QStringLiteral("pont"),     QStringLiteral("fogszam"),     QStringLiteral("felszin"),
        QStringLiteral("hibanev"),  QStringLiteral("naplo"),       QStringLiteral("orvoskod"),
        QStringLiteral("orvosnev"), QStringLiteral("Rendelokod"),  QStringLiteral("Rendelonev"),
        QStringLiteral("BetegID"),  QStringLiteral("BetegTAJ")};
    QVector<QVector<QVariant>> rows;
    rows.reserve(findings.size());
    // Values are in the same order as the column names above, ending with BetegID and BetegTAJ.
    for (const ErrorFinding& f : findings)
        rows.append({f.taj,         f.nev,        f.szuldat,    f.kezdat,  f.terites_kod,
                     f.terites_nev, f.beavkod,    f.beav_nev,   f.menny,   f.pont,
                     f.fogszam,     f.felszin,    f.hibanev,    f.naplo,   f.orvoskod,
                     f.orvosnev,    f.rendelokod, f.rendelonev, f.betegId, f.betegTaj});
    return Query(columns, rows);
}

} // namespace zk::report
