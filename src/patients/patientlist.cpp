#include "patients/patientlist.h"

#include "data/appstate.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <numeric>

namespace zk {

namespace {
QCollator& nameCollator() {
    static QCollator col = [] {
        QCollator c(QLocale(QLocale::Hungarian, QLocale::Hungary));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return col;
}

PatientListRow rowFrom(const QVector<QVariant>& v) {
    PatientListRow r;
    r.id = v[0].toLongLong();
    r.taj = v[1].toString();
    r.nev = v[2].toString();
    r.szuldatum = v[3].toString();
    r.irszam = v[4].toString();
    r.varos = v[5].toString();
    r.utca = v[6].toString();
    r.telefonszam = v[7].toString();
    r.allampolg = v[8].toString();
    r.torolve = v[9].toInt() != 0;
    r.user = v[10].toString();
    return r;
}

const QString kListColumns = QStringLiteral("SELECT Azonosito, TAJ, Nev, szuldatum, irszam, varos, utca, "
                                            "telefonszam, allampolg, torolve, user FROM Betegtorzs");
} // namespace

QString patientListSql(const QString& sharingMode, bool hideDeleted) {
    QString sql = kListColumns;
    QStringList where;
    if (sharingMode == QLatin1String("1")) where << QStringLiteral("user=:mvUser");
    if (hideDeleted) where << QStringLiteral("Torolve=0");
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return sql + QStringLiteral(" ORDER BY Nev COLLATE HU");
}

void PatientList::load(Database& db, bool hideDeleted) {
    const AppState& app = AppState::instance();
    load(db, app.sharingMode, app.currentUser, hideDeleted);
}

void PatientList::load(Database& db, const QString& sharingMode, const QString& currentUser,
                       bool hideDeleted) {
    QVector<PatientListRow> rows;
    // Read unordered and put in Hungarian order here: one sort key per name is far cheaper than
    // the engine calling the collation for every comparison.
    QString sql = patientListSql(sharingMode, hideDeleted);
    sql.chop(QStringLiteral(" ORDER BY Nev COLLATE HU").size());
    Statement st(db, sql);
    if (sharingMode == QLatin1String("1")) st.bind(QStringLiteral("mvUser"), currentUser);
    QVector<QVariant> values(11);
    while (st.step()) {
        for (int i = 0; i < 11; ++i)
            values[i] = st.column(i);
        rows.push_back(rowFrom(values));
    }

    QVector<QCollatorSortKey> keys;
    keys.reserve(rows.size());
    for (const PatientListRow& r : rows)
        keys.push_back(nameCollator().sortKey(r.nev));
    QVector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = keys[a].compare(keys[b]);
        if (c != 0) return c < 0;
        return rows[a].nev.compare(rows[b].nev) < 0; // same tie-break as the engine's HU order
    });

    m_rows.clear();
    m_rows.reserve(rows.size());
    m_folded.clear();
    m_folded.reserve(rows.size());
    for (int i : order) {
        m_folded.push_back(rows[i].nev.toCaseFolded());
        m_rows.push_back(std::move(rows[i]));
    }
}

bool PatientList::before(const QString& a, const QString& b) const {
    const int c = nameCollator().compare(a, b);
    return c != 0 ? c < 0 : a.compare(b) < 0;
}

int PatientList::put(const PatientListRow& row) {
    remove(row.id);
    const auto it =
        std::upper_bound(m_rows.begin(), m_rows.end(), row.nev,
                         [this](const QString& nev, const PatientListRow& r) { return before(nev, r.nev); });
    const int at = int(it - m_rows.begin());
    m_rows.insert(at, row);
    m_folded.insert(at, row.nev.toCaseFolded());
    return at;
}

void PatientList::remove(qlonglong id) {
    const int i = indexOfId(id);
    if (i < 0) return;
    m_rows.remove(i);
    m_folded.remove(i);
}

bool PatientList::readRow(Database& db, qlonglong id, PatientListRow* out) {
    const Query q = db.select(kListColumns + QStringLiteral(" WHERE Azonosito=:id"), {{"id", id}});
    if (q.isEmpty()) return false;
    *out = rowFrom(q.row(0));
    return true;
}

int PatientList::indexOfId(qlonglong id) const {
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id) return i;
    return -1;
}

int PatientList::findTaj(const QString& text) const {
    const QString t = text.trimmed();
    if (t.size() != 9) return -1;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].taj == t) return i;
    return -1;
}

int PatientList::findNamePrefix(const QString& text, int from) const {
    const QString folded = text.toCaseFolded();
    for (int i = qMax(0, from); i < m_folded.size(); ++i)
        if (m_folded[i].startsWith(folded)) return i;
    return -1;
}

QString postalAddress(const QString& irszam, const QString& varos, const QString& utca) {
    QStringList place;
    for (const QString& part : {irszam, varos})
        if (!part.trimmed().isEmpty()) place << part.trimmed();
    QStringList parts;
    if (!place.isEmpty()) parts << place.join(u' ');
    if (!utca.trimmed().isEmpty()) parts << utca.trimmed();
    return parts.join(QStringLiteral(", "));
}

QString districtPrefix(const QString& irszam) {
    static const char* const roman[] = {"I",    "II",    "III", "IV",  "V",    "VI",   "VII",  "VIII",
                                        "IX",   "X",     "XI",  "XII", "XIII", "XIV",  "XV",   "XVI",
                                        "XVII", "XVIII", "XIX", "XX",  "XXI",  "XXII", "XXIII"};
    if (!irszam.startsWith(u'1') || irszam.size() < 3) return QString();
    bool ok = false;
    const int district = irszam.mid(1, 2).toInt(&ok);
    if (!ok || district < 1 || district > 23) return QString();
    return QString::fromLatin1(roman[district - 1]) + QStringLiteral(". ");
}

void AddressBook::load(Database& db) {
    m_byTown.clear();
    m_byCode.clear();
    m_towns.clear();
    m_countries.clear();
    const Query pc = db.select(
        QStringLiteral("SELECT Irszam, Telepules FROM IRSZ2 ORDER BY Telepules COLLATE HU, Irszam"));
    for (int i = 0; i < pc.size(); ++i)
        m_byTown.push_back({pc.value(i, 0).toString(), pc.value(i, 1).toString()});
    m_byCode = m_byTown;
    std::stable_sort(m_byCode.begin(), m_byCode.end(),
                     [](const PostCode& a, const PostCode& b) { return a.irszam < b.irszam; });
    const Query t = db.select(
        QStringLiteral("SELECT Telepules FROM irsz2 GROUP BY Telepules ORDER BY Telepules COLLATE HU"));
    for (int i = 0; i < t.size(); ++i)
        m_towns << t.value(i, 0).toString();
    const Query c =
        db.select(QStringLiteral("SELECT kod, ORSZAG FROM Allampolgar ORDER BY ORSZAG COLLATE HU"));
    for (int i = 0; i < c.size(); ++i)
        m_countries.push_back({c.value(i, 0).toString(), c.value(i, 1).toString()});
}

bool AddressBook::findTown(const QString& prefix, PostCode* out) const {
    if (prefix.isEmpty()) return false;
    for (const PostCode& p : m_byTown)
        if (p.telepules.startsWith(prefix, Qt::CaseInsensitive)) {
            *out = p;
            return true;
        }
    return false;
}

bool AddressBook::findPostCode(const QString& prefix, PostCode* out) const {
    if (prefix.isEmpty()) return false;
    for (const PostCode& p : m_byCode)
        if (p.irszam.startsWith(prefix)) {
            *out = p;
            return true;
        }
    return false;
}

QString AddressBook::postCodeOfTown(const QString& town) const {
    for (const PostCode& p : m_byTown)
        if (p.telepules == town) return p.irszam;
    return QString();
}

QStringList AddressBook::streets(Database& db, const QString& irszam) {
    QStringList out;
    const Query q =
        db.select(QStringLiteral("SELECT Utcak.irszam, Utcak.utca FROM Utcak WHERE Utcak.irszam=:irszam"),
                  {{"irszam", irszam}});
    for (int i = 0; i < q.size(); ++i)
        out << q.value(i, 1).toString();
    return out;
}

int AddressBook::findStreet(const QStringList& streets, const QString& irszam, const QString& text) {
    const QString prefix = districtPrefix(irszam) + text;
    for (int i = 0; i < streets.size(); ++i)
        if (streets[i].startsWith(prefix, Qt::CaseInsensitive)) return i;
    return -1;
}

int AddressBook::countryOfCode(const QString& kod) const {
    if (kod.isEmpty()) return -1;
    for (int i = 0; i < m_countries.size(); ++i)
        if (m_countries[i].kod.compare(kod, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int AddressBook::countryOfName(const QString& prefix) const {
    if (prefix.isEmpty()) return -1;
    for (int i = 0; i < m_countries.size(); ++i)
        if (m_countries[i].orszag.startsWith(prefix, Qt::CaseInsensitive)) return i;
    return -1;
}

} // namespace zk
