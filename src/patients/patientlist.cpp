/*
 * Builds the patient register's list in two stages. load reads only identifier, name, deleted flag
 * and user in stored name order, then reorders them into Hungarian collation order with one sort
 * key per distinct name, and prepares the case-folded names for the prefix search. The other
 * columns stay unread until row() asks for a row; complete then reads a block around it in one
 * query, with m_fetching keeping calls from overlapping. put and remove keep that order after one
 * patient changes, comparing with the same collator. The free functions shape addresses, while
 * AddressBook holds the post codes, towns and countries of the address fields.
 */
#include "patients/patientlist.h"

#include "data/appstate.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QScopeGuard>
#include <algorithm>
#include <numeric>

namespace zk {

namespace {
// Built on the first call and kept, this collator gives load's sort keys and before() the same
// case-insensitive Hungarian order.
QCollator& nameCollator() {
    static QCollator col = [] {
        QCollator c(QLocale(QLocale::Hungarian, QLocale::Hungary));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return col;
}

// Reads by position, so it depends on the column order of kListColumns. complete keeps its default
// of true.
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

// For example, mode "1" with hideDeleted gives "… FROM Betegtorzs WHERE user=:mvUser AND Torolve=0
// ORDER BY Nev COLLATE HU". Any other mode with hideDeleted false adds no WHERE at all.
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
    // The columns that order, filter and colour the list come from the index on (Nev, torolve,
    // user) alone, in the order of the stored names, so equal names arrive together. The Hungarian
    // order is made here: one sort key per distinct name is far cheaper than the engine calling the
    // collation for every comparison.
    QString sql = QStringLiteral("SELECT Azonosito, Nev, torolve, user FROM Betegtorzs");
    QStringList where;
    if (sharingMode == QLatin1String("1")) where << QStringLiteral("user=:mvUser");
    if (hideDeleted) where << QStringLiteral("Torolve=0");
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY Nev");
    Statement st(db, sql);
    // The value is bound only under mode "1", the only case in which the statement holds :mvUser.
    if (sharingMode == QLatin1String("1")) st.bind(QStringLiteral("mvUser"), currentUser);

    struct Read {
        qlonglong id;
        int name; // into names
        bool torolve;
        QString user;
    };
    QVector<Read> read;
    QVector<QString> names;
    while (st.step()) {
        QString nev = st.column(1).toString();
        // Comparing with the last name suffices only because rows arrive ordered by Nev, so equal
        // names come together. For example, rows named Kiss, Kiss, Nagy give names [Kiss, Nagy]
        // and name indices 0, 0, 1.
        if (names.isEmpty() || names.constLast() != nev) names.push_back(std::move(nev));
        read.push_back({st.column(0).toLongLong(), int(names.size() - 1), st.column(2).toInt() != 0,
                        st.column(3).toString()});
    }

    // Distinct names in Hungarian order; names the collation does not tell apart by their text,
    // rows of one name by their identifier (the order of the rows as stored).
    QVector<QCollatorSortKey> keys;
    keys.reserve(names.size());
    for (const QString& n : names)
        keys.push_back(nameCollator().sortKey(n));
    // order is sorted by collation key, with a plain comparison breaking ties. Distinct names that
    // the collator finds equal, such as ones differing only in case, still get a fixed order.
    QVector<int> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = keys[a].compare(keys[b]);
        if (c != 0) return c < 0;
        return names[a].compare(names[b]) < 0;
    });
    // rank inverts the permutation. For example, order [2, 0, 1] gives rank[2]=0, rank[0]=1 and
    // rank[1]=2, so each row finds its name's position without comparing strings.
    QVector<int> rank(names.size());
    for (int i = 0; i < order.size(); ++i)
        rank[order[i]] = i;
    // Rows are ordered by the rank of their name, and rows of one name by ascending identifier.
    std::sort(read.begin(), read.end(), [&](const Read& a, const Read& b) {
        return rank[a.name] != rank[b.name] ? rank[a.name] < rank[b.name] : a.id < b.id;
    });

    // Case folding is done once per distinct name, not per row.
    QVector<QString> folded(names.size());
    for (int i = 0; i < names.size(); ++i)
        folded[i] = names[i].toCaseFolded();
    // The list keeps only a pointer, so the database has to outlive it for complete() and findTaj
    // to work.
    m_db = &db;
    m_rows.clear();
    m_rows.resize(read.size());
    m_folded.resize(read.size());
    m_first.resize(read.size());
    for (int i = 0; i < read.size(); ++i) {
        PatientListRow& r = m_rows[i];
        r.id = read[i].id;
        r.nev = names[read[i].name];
        r.torolve = read[i].torolve;
        r.user = std::move(read[i].user);
        // Marks the row so that row() will read its remaining columns.
        r.complete = false;
        m_folded[i] = folded[read[i].name];
        // An empty name stores '\0', which the first unit of a non-empty search text never equals.
        m_first[i] = m_folded[i].isEmpty() ? u'\0' : m_folded[i].front().unicode();
    }
}

void PatientList::complete(int i) const {
    // Waiting for the server the windows keep painting: a row asked for meanwhile shows its name
    // alone until the grid paints it again.
    if (m_fetching) return;
    // A block around the row: the grid asks for the rows it shows, one after the other.
    const int from = qMax(0, i - 16), to = qMin(int(m_rows.size()), i + 48);
    // Takes from 16 rows before the asked row to 47 after it, clipped to the list. For example,
    // i=10 of 1000 rows covers rows 0 to 57. Only rows still unread are gathered, each identifier
    // mapped to its position.
    QHash<qlonglong, int> wanted;
    QStringList ids;
    for (int k = from; k < to; ++k)
        if (!m_rows[k].complete) {
            wanted.insert(m_rows[k].id, k);
            ids << QString::number(m_rows[k].id);
        }
    // A patient no longer stored, or a read that failed (the grid paints: nothing may throw),
    // shows the name alone; the next action on the database reports a lost connection.
    for (int k : std::as_const(wanted))
        m_rows[k].complete = true;
    // Without a database, the rows just marked complete keep showing their name alone.
    if (!m_db) return;
    Query q;
    m_fetching = true;
    // The guard clears m_fetching on every way out, including the return after a failed select.
    const auto done = qScopeGuard([this] { m_fetching = false; });
    try {
        // The identifiers are numbers of this list, never typed text.
        q = m_db->select(QStringLiteral("SELECT Azonosito, TAJ, szuldatum, irszam, varos, utca, telefonszam, "
                                        "allampolg FROM Betegtorzs WHERE Azonosito IN (") +
                         ids.join(u',') + u')');
    } catch (const DbError&) {
        return;
    }
    // Matches each result row by identifier and checks the position again, since a load() during
    // the wait may have moved or dropped the row.
    for (int n = 0; n < q.size(); ++n) {
        const QVector<QVariant>& v = q.row(n);
        const auto it = wanted.constFind(v[0].toLongLong());
        // The list may have been read again while the server was waited for.
        if (it == wanted.constEnd() || *it >= m_rows.size() || m_rows[*it].id != it.key()) continue;
        PatientListRow& r = m_rows[*it];
        r.taj = v[1].toString();
        r.szuldatum = v[2].toString();
        r.irszam = v[3].toString();
        r.varos = v[4].toString();
        r.utca = v[5].toString();
        r.telefonszam = v[6].toString();
        r.allampolg = v[7].toString();
    }
}

// Uses the same order as load's sort: the collator first, then a plain comparison when the
// collator sees no difference.
bool PatientList::before(const QString& a, const QString& b) const {
    const int c = nameCollator().compare(a, b);
    return c != 0 ? c < 0 : a.compare(b) < 0;
}

// Removing first makes put a replacement when the patient is already listed. upper_bound places
// the row after all rows with an equal name, e.g. a new Kiss goes after the existing Kiss rows.
// The return value is the new position.
int PatientList::put(const PatientListRow& row) {
    remove(row.id);
    const auto it =
        std::upper_bound(m_rows.begin(), m_rows.end(), row.nev,
                         [this](const QString& nev, const PatientListRow& r) { return before(nev, r.nev); });
    const int at = int(it - m_rows.begin());
    m_rows.insert(at, row);
    m_folded.insert(at, row.nev.toCaseFolded());
    m_first.insert(at, m_folded[at].isEmpty() ? u'\0' : m_folded[at].front().unicode());
    return at;
}

// An identifier the list does not hold is ignored. The three vectors are shortened together so
// their positions stay aligned.
void PatientList::remove(qlonglong id) {
    const int i = indexOfId(id);
    if (i < 0) return;
    m_rows.remove(i);
    m_folded.remove(i);
    m_first.remove(i);
}

// Reuses kListColumns so the positions match rowFrom. The row read comes back complete.
bool PatientList::readRow(Database& db, qlonglong id, PatientListRow* out) {
    const Query q = db.select(kListColumns + QStringLiteral(" WHERE Azonosito=:id"), {{"id", id}});
    if (q.isEmpty()) return false;
    *out = rowFrom(q.row(0));
    return true;
}

// A linear scan, so each call costs time in proportion to the list's length.
int PatientList::indexOfId(qlonglong id) const {
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id) return i;
    return -1;
}

// Without a database, the TAJ values already held by the rows are scanned. With one, every patient
// with that TAJ is looked up; those outside the list, filtered out by sharing or deletion, give -1
// from indexOfId and are skipped.
int PatientList::findTaj(const QString& text) const {
    const QString t = text.trimmed();
    if (t.size() != 9) return -1;
    if (!m_db) {
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].taj == t) return i;
        return -1;
    }
    // Through the identifier's index; of several patients with it, the first in the list.
    const Query q =
        m_db->select(QStringLiteral("SELECT Azonosito FROM Betegtorzs WHERE TAJ=:taj"), {{"taj", t}});
    int best = -1;
    for (int n = 0; n < q.size(); ++n) {
        const int i = indexOfId(q.value(n, 0).toLongLong());
        if (i >= 0 && (best < 0 || i < best)) best = i;
    }
    return best;
}

// An empty text matches at from, clamped to 0, or gives -1 past the end. For example, from=-5 on
// 10 rows gives 0. Otherwise the first units are compared before the slower startsWith on the
// folded name.
int PatientList::findNamePrefix(const QString& text, int from) const {
    const QString folded = text.toCaseFolded();
    if (folded.isEmpty()) return qMax(0, from) < m_folded.size() ? qMax(0, from) : -1;
    const char16_t first = folded.front().unicode();
    const char16_t* units = m_first.constData();
    for (int i = qMax(0, from); i < m_folded.size(); ++i)
        if (units[i] == first && m_folded[i].startsWith(folded)) return i;
    return -1;
}

// Each part is trimmed and blank ones dropped. For example, ("", "Győr", "") gives "Győr", and all
// three blank gives "".
QString postalAddress(const QString& irszam, const QString& varos, const QString& utca) {
    QStringList place;
    for (const QString& part : {irszam, varos})
        if (!part.trimmed().isEmpty()) place << part.trimmed();
    QStringList parts;
    if (!place.isEmpty()) parts << place.join(u' ');
    if (!utca.trimmed().isEmpty()) parts << utca.trimmed();
    return parts.join(QStringLiteral(", "));
}

// Reads the second and third digits as the district. For example, "1134" gives 13 and "XIII. ",
// while "1000" gives 0 and returns "".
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

// The four containers are cleared first, so a second load replaces rather than appends. m_byCode
// is a copy sorted by code as strings; the stable sort keeps town order among equal codes.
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
    // The town list comes from its own grouped query, each town once.
    const Query t = db.select(
        QStringLiteral("SELECT Telepules FROM irsz2 GROUP BY Telepules ORDER BY Telepules COLLATE HU"));
    for (int i = 0; i < t.size(); ++i)
        m_towns << t.value(i, 0).toString();
    const Query c =
        db.select(QStringLiteral("SELECT kod, ORSZAG FROM Allampolgar ORDER BY ORSZAG COLLATE HU"));
    for (int i = 0; i < c.size(); ++i)
        m_countries.push_back({c.value(i, 0).toString(), c.value(i, 1).toString()});
}

// Scans in town order, so the first town alphabetically that starts with the prefix wins. An empty
// prefix finds nothing.
bool AddressBook::findTown(const QString& prefix, PostCode* out) const {
    if (prefix.isEmpty()) return false;
    for (const PostCode& p : m_byTown)
        if (p.telepules.startsWith(prefix, Qt::CaseInsensitive)) {
            *out = p;
            return true;
        }
    return false;
}

// Scans in code order, so for example the prefix "90" gives the smallest code beginning with 90.
bool AddressBook::findPostCode(const QString& prefix, PostCode* out) const {
    if (prefix.isEmpty()) return false;
    for (const PostCode& p : m_byCode)
        if (p.irszam.startsWith(prefix)) {
            *out = p;
            return true;
        }
    return false;
}

// An exact, case-sensitive match; of a town's several codes it returns the first in m_byTown, the
// lowest.
QString AddressBook::postCodeOfTown(const QString& town) const {
    for (const PostCode& p : m_byTown)
        if (p.telepules == town) return p.irszam;
    return QString();
}

// Only the second column, the street name, is collected.
QStringList AddressBook::streets(Database& db, const QString& irszam) {
    QStringList out;
    const Query q =
        db.select(QStringLiteral("SELECT Utcak.irszam, Utcak.utca FROM Utcak WHERE Utcak.irszam=:irszam"),
                  {{"irszam", irszam}});
    for (int i = 0; i < q.size(); ++i)
        out << q.value(i, 1).toString();
    return out;
}

// The district prefix goes before the typed text. For example, post code "1052" and text "Váci"
// look for a street starting "V. Váci". Outside Budapest the prefix is empty, so the text is used
// alone.
int AddressBook::findStreet(const QStringList& streets, const QString& irszam, const QString& text) {
    const QString prefix = districtPrefix(irszam) + text;
    for (int i = 0; i < streets.size(); ++i)
        if (streets[i].startsWith(prefix, Qt::CaseInsensitive)) return i;
    return -1;
}

// An empty code finds nothing. The result is a position in countries(), which is ordered by name.
int AddressBook::countryOfCode(const QString& kod) const {
    if (kod.isEmpty()) return -1;
    for (int i = 0; i < m_countries.size(); ++i)
        if (m_countries[i].kod.compare(kod, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Scans in name order, so the first country alphabetically that starts with the prefix wins. An
// empty prefix finds nothing.
int AddressBook::countryOfName(const QString& prefix) const {
    if (prefix.isEmpty()) return -1;
    for (int i = 0; i < m_countries.size(); ++i)
        if (m_countries[i].orszag.startsWith(prefix, Qt::CaseInsensitive)) return i;
    return -1;
}

} // namespace zk
