/*
 * Writes the accompanying list of a reporting period as fixed-column plain text. performanceList
 * sums cases, services and points per surgery code and payment category from table Jelentes.
 * internationalList counts the Eset rows per surgery between two bounds whose Terites is
 * PaymentCategory::euCode(). Both fill an AccompanyingList, and its international flag decides
 * which of two layouts lines() writes. Both layouts have header lines, one line per result row, a
 * rule and totals summed from the rows; text() joins these lines with newlines.
 */
#include "reporting/accompanying.h"

#include "data/appstate.h"
#include "data/paymentcategory.h"
#include "reporting/reportcommon.h"

#include <cmath>

namespace zk::report {

namespace {

// Name of a surgery code: a current row's name before a deleted one's. Table Rendelo may hold a
// code more than once (a deleted and a current row); the sums must not count it twice.
const char* const kSurgeryName =
    "(SELECT r.nev FROM Rendelo r WHERE r.kod=%1 ORDER BY r.torolve, r.rowid LIMIT 1)";

// Puts text so that it starts at a 1-based column.
void at(QString& s, int column, const QString& text) {
    // Converts the 1-based column to padLine's 0-based one: at(h, 51, "Eset") starts Eset at index
    // 50.
    padLine(s, column - 1);
    s += text;
}

// Pads to a 0-based column and keeps at least one blank after a figure that reaches it, so that
// wide figures never run together.
void column(QString& s, int at) {
    padLine(s, at);
    // The blank is added only when the text already reaches the column and ends in a figure, so
    // the next figure never touches it.
    if (!s.isEmpty() && s.back() != u' ') s += u' ';
}

QString whole(double v) {
    // Rounds half away from zero: 12.5 prints as 13.
    return QString::number(qint64(std::llround(v)));
}

// Adds one member over all rows, starting from the zero of its type; an empty vector gives 0.
template <class Row, class T> T sum(const QVector<Row>& rows, T Row::*field) {
    T n{};
    for (const Row& r : rows)
        n += r.*field;
    return n;
}

} // namespace

qlonglong AccompanyingList::totalCases() const {
    return sum(rows, &AccompanyingRow::esetszam);
}
qlonglong AccompanyingList::totalServices() const {
    return sum(rows, &AccompanyingRow::szolgszam);
}
double AccompanyingList::totalPoints() const {
    return sum(rows, &AccompanyingRow::pontszam);
}
qlonglong AccompanyingList::totalRecords() const {
    return sum(euRows, &InternationalListRow::rekordszam);
}

QStringList AccompanyingList::lines() const {
    QStringList out;
    out << QStringLiteral("Készült: ") + made << QString();
    out << QStringLiteral("Intézet név: ") + institutionName
        << QStringLiteral("Intézet QEB-kód: ") + institutionCode << QString() << QString();
    if (international) {
        out << QStringLiteral("Kísérőjegyzék - 0E térítési kategória jelentése");
        out << QString(9, u' ') + startText + QStringLiteral(" - ") + endText << QString() << QString();
        out << QStringLiteral("Rendelő kód,      név    Beküldött rekordok száma") << QString(53, u'=');
        for (const auto& r : euRows) {
            QString s = r.rendelokod + u' ' + r.nev;
            // Code and name are padded to index 30, where the record count starts, and the row is
            // left-justified to 50 characters.
            padLine(s, 30);
            s += QString::number(r.rekordszam);
            out << s.leftJustified(50, u' ');
        }
        out << QString(53, u'=');
        // "Összesen:" plus 21 blanks puts the total at index 30, under the row counts.
        out << QStringLiteral("Összesen:") + QString(21, u' ') +
                   QString::number(totalRecords()).leftJustified(11, u' ');
        return out;
    }
    out << QString(14, u' ') + QStringLiteral("Kísérőjegyzék") << QString(14, u' ') + period << QString()
        << QString();
    QString h1 = QStringLiteral("Rendelő kód, név");
    at(h1, 36, QStringLiteral("térítési kat."));
    at(h1, 51, QStringLiteral("Eset"));
    at(h1, 57, QStringLiteral("Szolg."));
    at(h1, 65, QStringLiteral("Pont"));
    QString h2;
    at(h2, 51, QStringLiteral("szám"));
    at(h2, 57, QStringLiteral("szám"));
    at(h2, 65, QStringLiteral("szám"));
    out << h1 << h2 << QString(68, u'=');
    for (const auto& r : rows) {
        // The name is cut to 33 characters, so that even with a short code the category at index
        // 45 is not pushed right.
        QString s = r.szekod + u' ' + r.rendelonev.left(33);
        padLine(s, 45);
        // The category is padded to two characters and followed by three blanks, so the case count
        // starts at index 50, under "Eset".
        s += r.terkat.leftJustified(2, u' ') + QStringLiteral("   ") + QString::number(r.esetszam);
        // The figures start under their headings ("Szolg." at 57, "Pont" at 65).
        column(s, 56);
        s += QString::number(r.szolgszam);
        column(s, 64);
        s += whole(r.pontszam);
        out << s;
    }
    out << QString(68, u'=');
    // 9 characters plus 41 blanks put the case total at index 50, under the row counts.
    QString t = QStringLiteral("Összesen:") + QString(41, u' ') + QString::number(totalCases());
    column(t, 56);
    t += QString::number(totalServices());
    column(t, 64);
    t += whole(totalPoints());
    out << t;
    return out;
}

QString AccompanyingList::text() const {
    return lines().join(u'\n');
}

AccompanyingList performanceList(Database& db, const QString& name, const QString& code,
                                 const QString& period) {
    AccompanyingList list;
    list.made = dottedDate(Clock::today());
    list.institutionName = name;
    list.institutionCode = code;
    list.period = period;
    // The first part of the union counts distinct (szekod, terkat, esetid) cases with zero
    // services and points. The second part sums services and points with zero cases. The outer
    // query adds the two into one row per code, name and category. Jelentes rows whose tevkod has
    // no FOGBEAV row count toward no services or points.
    const QString sql =
        QStringLiteral(
            "SELECT altb2.szekod, altb2.Rendelonev, altb2.terkat, Sum(altb2.Esetsz) AS Esetszam, "
            "Sum(altb2.Szolgsz) AS Szolgszam, Sum(altb2.Pontsz) AS Pontszam FROM ("
            "SELECT altb.szekod, %1 AS Rendelonev, altb.terkat, count(*) AS Esetsz, 0 AS Szolgsz, 0 AS "
            "Pontsz "
            "FROM (SELECT DISTINCT szekod, terkat, esetid FROM Jelentes) AS altb "
            "WHERE EXISTS (SELECT 1 FROM Rendelo WHERE Rendelo.kod=altb.szekod AND Rendelo.torolve=0) "
            "GROUP BY altb.szekod, altb.terkat "
            "UNION ALL "
            "SELECT Jelentes.szekod, %2 AS Rendelonev, Jelentes.terkat, 0 AS Esetsz, Sum(Jelentes.tevdb) AS "
            "Szolgsz, "
            "Sum(FOGBEAV.pont*CAST(Jelentes.tevdb AS INTEGER)) AS Pontsz FROM Jelentes INNER JOIN FOGBEAV ON "
            "Jelentes.tevkod=FOGBEAV.kod "
            "WHERE EXISTS (SELECT 1 FROM Rendelo WHERE Rendelo.kod=Jelentes.szekod) "
            "GROUP BY Jelentes.szekod, Jelentes.terkat) AS altb2 "
            "GROUP BY altb2.szekod, altb2.Rendelonev, altb2.terkat "
            "ORDER BY altb2.szekod, altb2.Rendelonev, altb2.terkat")
            .arg(QString::fromLatin1(kSurgeryName).arg(QStringLiteral("altb.szekod")),
                 QString::fromLatin1(kSurgeryName).arg(QStringLiteral("Jelentes.szekod")));
    const Query q = db.select(sql);
    for (int i = 0; i < q.size(); ++i) {
        AccompanyingRow r;
        r.szekod = q.text(i, QStringLiteral("szekod"));
        r.rendelonev = q.text(i, QStringLiteral("Rendelonev"));
        r.terkat = q.text(i, QStringLiteral("terkat"));
        r.esetszam = q.value(i, QStringLiteral("Esetszam")).toLongLong();
        r.szolgszam = q.value(i, QStringLiteral("Szolgszam")).toLongLong();
        // Points are kept as a double and rounded only when printed.
        r.pontszam = q.value(i, QStringLiteral("Pontszam")).toDouble();
        list.rows.push_back(r);
    }
    return list;
}

AccompanyingList internationalList(Database& db, const QString& name, const QString& code,
                                   const QString& startText, const QString& endText) {
    AccompanyingList list;
    list.international = true;
    list.made = dottedDate(Clock::today());
    list.institutionName = name;
    list.institutionCode = code;
    list.startText = startText;
    list.endText = endText;
    list.period = startText + QStringLiteral(" - ") + endText;
    // Both bounds are inclusive and are bound exactly as the caller passed them, so they must
    // match the form in which felvdatum is stored.
    const Query q = db.select(
        QStringLiteral("SELECT Eset.Rendelokod AS Rendelokod, %1 AS nev, Count(*) AS Rekordszam FROM Eset "
                       "WHERE EXISTS (SELECT 1 FROM Rendelo WHERE Rendelo.kod=Eset.RendeloKod) "
                       "AND Eset.felvdatum>=:Kezdo AND Eset.felvdatum<=:Zaro AND Eset.Terites=:eu "
                       "GROUP BY Eset.Rendelokod ORDER BY Eset.Rendelokod")
            .arg(QString::fromLatin1(kSurgeryName).arg(QStringLiteral("Eset.Rendelokod"))),
        {{QStringLiteral("Kezdo"), startText},
         {QStringLiteral("Zaro"), endText},
         {QStringLiteral("eu"), PaymentCategory::euCode()}});
    // Each result row becomes one euRows entry with its code, its name and its record count.
    for (int i = 0; i < q.size(); ++i)
        list.euRows.push_back({q.text(i, QStringLiteral("Rendelokod")), q.text(i, QStringLiteral("nev")),
                               q.value(i, QStringLiteral("Rekordszam")).toLongLong()});
    return list;
}

} // namespace zk::report
