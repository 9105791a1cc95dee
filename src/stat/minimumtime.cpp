#include "stat/minimumtime.h"

#include "data/appstate.h"
#include "data/ini.h"
#include "reporting/reportcommon.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace zk::stat {

namespace {

// The work table of the connection: the period's procedure rows with their marks and times.
const QString kWorkTable = QStringLiteral(
    "CREATE TEMP TABLE IF NOT EXISTS minido_MA (EsetID INTEGER, BeavKod VARCHAR(5), mennyiseg INTEGER, "
    "jeloles VARCHAR(10), minido INTEGER, Tminido INTEGER, betegid INTEGER, rendelokod VARCHAR(9), "
    "felvdatum VARCHAR(11), felvido VARCHAR(5), esetszam INTEGER)");
// Every procedure row of the period, surgery and doctors with its code's mark and time.
const QString kFillWorkTable = QStringLiteral(
    "INSERT INTO minido_MA (EsetID, RendeloKod, FelvDatum, FelvIdo, BeavKod, jeloles, minido, mennyiseg, "
    "Tminido) SELECT Eset.ESETID, Eset.RendeloKod, Eset.FelvDatum, Eset.FelvIdo, VegzettBeav.BeavKod, "
    "FOGBEAV.jeloles, FOGBEAV.MinIdo, VegzettBeav.Mennyiseg, VegzettBeav.mennyiseg*FOGBEAV.minido "
    "FROM (Eset INNER JOIN VegzettBeav ON Eset.EsetID=VegzettBeav.EsetID) "
    "INNER JOIN FOGBEAV ON VegzettBeav.BeavKod=FOGBEAV.KOD "
    "WHERE Eset.Felvdatum BETWEEN :first AND :last AND Eset.Rendelokod=:rendelo AND Eset.Orvoskod IN ");

// A sum read as a whole number of minutes (ties to even).
qint64 whole(double v) {
    return qint64(std::nearbyint(v));
}

// One case's procedures: db, the number of its rows, plusz1, the number of its rows marked "+",
// the longest and the total time of its unmarked rows and the longest of its "+" rows.
struct CaseTimes {
    int db = 0, plusz1 = 0;
    std::optional<qint64> maxUnmarked, maxPlus;
    qint64 sumUnmarked = 0;
};

// The five sums over the work table in one pass:
//  - unmarked procedures of cases that also have "+" ones: the longest in full, the others at 90 %;
//  - cases made only of "+" procedures: their longest ("+" ones beside other marks do not count);
//  - "++": the longest per appointment (surgery, date and time), whichever case it belongs to;
//  - unmarked procedures of cases without "+" ones: the longest in full, the others at 90 %;
//  - "+++": the longest per case and code.
// A procedure whose code has no minimum time counts as no row of its kind in the sums.
MinidoSums sumWorkTable(Database& db) {
    std::unordered_map<qint64, CaseTimes> cases;
    QHash<QString, qint64> appointments, perCode;
    // The mark as a number: 0 unmarked, 1 "+", 2 "++", 3 "+++", 4 any other.
    Statement rows(
        db, QStringLiteral("SELECT EsetID, CASE WHEN jeloles IS NULL THEN 0 ELSE CASE trim(jeloles) "
                           "WHEN '' THEN 0 WHEN '+' THEN 1 WHEN '++' THEN 2 WHEN '+++' THEN 3 ELSE 4 "
                           "END END, Tminido, rendelokod, felvdatum, felvido, BeavKod FROM minido_MA"));
    while (rows.step()) {
        const qint64 eset = rows.column(0).toLongLong();
        const int mark = rows.column(1).toInt();
        const QVariant t = rows.column(2);
        CaseTimes& c = cases[eset];
        ++c.db;
        if (mark == 1) ++c.plusz1;
        if (t.isNull()) continue;
        const qint64 minutes = t.toLongLong();
        auto longest = [minutes](std::optional<qint64>& m) { m = m ? std::max(*m, minutes) : minutes; };
        auto keep = [minutes](QHash<QString, qint64>& h, const QString& key) {
            auto it = h.find(key);
            if (it == h.end())
                h.insert(key, minutes);
            else
                *it = std::max(*it, minutes);
        };
        switch (mark) {
        case 0:
            longest(c.maxUnmarked);
            c.sumUnmarked += minutes;
            break;
        case 1:
            longest(c.maxPlus);
            break;
        case 2:
            keep(appointments, rows.column(3).toString() + u'|' + rows.column(4).toString() + u'|' +
                                   rows.column(5).toString());
            break;
        case 3:
            keep(perCode, QString::number(eset) + u'|' + rows.column(6).toString());
            break;
        default:
            break;
        }
    }
    double mixed = 0, onlyPlus = 0, unmarked = 0, appointment = 0, byCode = 0;
    for (const auto& [id, c] : cases) {
        if (c.db == c.plusz1) {
            if (c.maxPlus) onlyPlus += double(*c.maxPlus);
        } else if (c.maxUnmarked) {
            const double t = double(*c.maxUnmarked) + double(c.sumUnmarked - *c.maxUnmarked) * 0.9;
            (c.plusz1 > 0 ? mixed : unmarked) += t;
        }
    }
    for (qint64 m : appointments)
        appointment += double(m);
    for (qint64 m : perCode)
        byCode += double(m);
    return {whole(mixed), whole(onlyPlus), whole(appointment), whole(unmarked), whole(byCode)};
}

MinidoResult& last() {
    static MinidoResult r;
    return r;
}

} // namespace

QStringList codesOfList(const QString& list) {
    const QString t = list.trimmed();
    if (!t.startsWith(u'(')) return t.isEmpty() ? QStringList() : QStringList{t};
    QStringList codes;
    for (QString c : t.mid(1, t.endsWith(u')') ? t.size() - 2 : -1).split(u',')) {
        c = c.trimmed();
        if (c.size() >= 2 && (c.front() == u'"' || c.front() == u'\'') && c.back() == c.front())
            c = c.mid(1, c.size() - 2);
        if (!c.isEmpty()) codes << c;
    }
    return codes;
}

QString listOfCodes(const QStringList& codes) {
    QStringList quoted;
    for (const QString& c : codes)
        quoted << u'"' + c + u'"';
    return u'(' + quoted.join(u',') + u')';
}

double monthlyHours(double oraszam) {
    return oraszam * 52.14 / 12;
}
double monthlyMinutes(double oraszam) {
    return monthlyHours(oraszam) * 60;
}

int minidoPercent(qint64 totalMinutes, double monthly) {
    if (totalMinutes == 0 || monthly <= 0) return 0;
    return int(std::nearbyint(double(totalMinutes) / monthly * 100));
}

MinidoResult computeMinimumTime(Database& db, const MinidoInput& in, const QDate& today) {
    MinidoResult r;
    QString doctors = in.doctors, surgery = in.surgery;
    if (codesOfList(doctors).isEmpty() || codesOfList(surgery).isEmpty()) {
        doctors = IniRead(QStringLiteral("Database"), QStringLiteral("Defaultorvos"));
        surgery = IniRead(QStringLiteral("Database"), QStringLiteral("DefaultRendelo"));
    }
    r.doctors = codesOfList(doctors);
    r.surgery = codesOfList(surgery).value(0);

    // A code may stand in a deleted and a current row: the current one counts.
    const Query s = db.select(QStringLiteral("SELECT oraszam FROM Rendelo WHERE kod=:kod ORDER BY torolve"),
                              {{"kod", r.surgery}});
    r.surgeryFound = !s.isEmpty();
    if (r.surgeryFound) {
        r.oraszam = s.value(0, 0).toDouble();
        const QString month = today.toString(QStringLiteral("yyyy.MM."));
        r.first = month + QStringLiteral("01.");
        r.last = month + QStringLiteral("31.");
    }
    if (!in.first.isEmpty() || !in.last.isEmpty()) {
        r.first = in.first;
        r.last = in.last;
    }

    db.exec(kWorkTable);
    Params p{{QStringLiteral("first"), r.first},
             {QStringLiteral("last"), r.last},
             {QStringLiteral("rendelo"), r.surgery}};
    const QString doctorList = report::inList(QStringLiteral("d"), r.doctors, p);
    {
        Transaction t(db);
        db.exec(QStringLiteral("DELETE FROM minido_MA"));
        db.exec(kFillWorkTable + doctorList, p);
        t.commit();
    }
    r.sums = sumWorkTable(db);
    r.totalMinutes = r.sums.total();
    r.monthlyMinutes = monthlyMinutes(r.oraszam);
    r.percent = minidoPercent(r.totalMinutes, r.monthlyMinutes);
    return r;
}

bool minimumTimeRuns(const Database& db) {
    return AppState::instance().currentUser != QLatin1String("admin") && db.isOpen() && !db.isExclusive();
}

std::optional<MinidoResult> Minido(const MinidoInput& in) {
    Database& db = Database::main();
    if (!minimumTimeRuns(db)) return std::nullopt;
    last() = computeMinimumTime(db, in, Clock::today());
    return last();
}

const MinidoResult& lastMinidoResult() {
    return last();
}

} // namespace zk::stat
