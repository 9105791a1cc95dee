#include "patients/identifiers.h"

#include <QSet>

namespace zk {

bool TajValid(const QString& taj, const QString& type) {
    if (type != QLatin1String("1")) return true;
    if (taj.trimmed().size() != 9) return false;
    // Positions are counted in the text as typed; leading spaces shift them.
    int sum = 0;
    for (int pos = 1; pos <= 8 && pos <= taj.size(); ++pos) {
        const QChar c = taj.at(pos - 1);
        const bool digit = c >= u'0' && c <= u'9';
        if (pos % 2 == 1) {
            if (digit) sum += 3 * (c.unicode() - u'0');
        } else {
            if (!digit) break;
            sum += 7 * (c.unicode() - u'0');
        }
    }
    if (taj.size() < 9) return false;
    const QChar check = taj.at(8);
    if (!(check >= u'0' && check <= u'9')) return false;
    return sum > 0 && sum % 10 == check.unicode() - u'0';
}

const QStringList& tajTypeItems() {
    static const QStringList items{
        QStringLiteral("0-Nincs kitöltve"),
        QStringLiteral("1-TAJ szám"),
        QStringLiteral("2-3 hónapnál fiatalabb gyermek képzett TAJ száma"),
        QStringLiteral("3-Útlevélszám"),
        QStringLiteral("4-Segítő Jobb engedélyének száma"),
        QStringLiteral("5-Menedékes, kérelmező, befogadó igazolvány száma"),
        QStringLiteral("6-Ismeretlen TAJ számú elhunyt személy"),
        QStringLiteral("7-Ismeretlen beteg"),
        QStringLiteral(
            "9-Személyazonosító a menekült, menedékes és oltalmazott státusz kérelmezését megelőzően "
            "nyújtott ellátás során"),
    };
    return items;
}

QString tajTypeCode(int position) {
    const QStringList& items = tajTypeItems();
    if (position < 0 || position >= items.size()) return QString();
    return items.at(position).left(1);
}

int tajTypePosition(const QString& code) {
    const QStringList& items = tajTypeItems();
    for (int i = 0; i < items.size(); ++i)
        if (!code.isEmpty() && items.at(i).left(1) == code) return i;
    return -1;
}

namespace {

// An identifier that is a whole number (digits only, surrounding spaces allowed).
bool integerTaj(const QString& text, qlonglong* n) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 18) return false;
    for (QChar c : t)
        if (!(c >= u'0' && c <= u'9')) return false;
    *n = t.toLongLong();
    return true;
}

QString padded(qlonglong n) {
    return QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0'));
}

bool tajTaken(Database& db, const QString& taj) {
    return !db.select(QStringLiteral("SELECT TAJ FROM Betegtorzs WHERE TAJ=:taj LIMIT 1"), {{"taj", taj}})
                .isEmpty();
}

} // namespace

QString NextPseudoTaj(Database& db) {
    // One read of every identifier; the "taken" test runs against the same set instead of one
    // query per candidate, so a register of 100,000 patients answers at once.
    const Query all = db.select(QStringLiteral("SELECT TAJ FROM Betegtorzs ORDER BY TAJ"));
    QSet<QString> taken;
    taken.reserve(all.size());
    for (int r = 0; r < all.size(); ++r)
        taken.insert(all.text(r, QStringLiteral("TAJ")));
    for (int r = 0; r < all.size(); ++r) {
        qlonglong n = 0;
        // Nine nines has no successor of nine digits.
        if (!integerTaj(all.text(r, QStringLiteral("TAJ")), &n) || n >= 999999999) continue;
        const QString candidate = padded(n + 1);
        if (!taken.contains(candidate)) return candidate;
    }
    return kSharedPseudoTaj;
}

QString generatedTaj(Database& db) {
    // The largest type-0 identifier (text order, as the column is text) plus one; the first number
    // while there is none. A number some patient of any type already holds is never handed out
    // again: the free-number search takes over.
    const QVariant max = db.scalar(QStringLiteral("SELECT max(TAJ) FROM Betegtorzs WHERE TajTip='0'"));
    qlonglong n = 0;
    const qlonglong next = max.isNull() || !integerTaj(max.toString(), &n) ? 1 : n + 1;
    if (next > 999999998) return NextPseudoTaj(db);
    const QString candidate = padded(next);
    if (tajTaken(db, candidate)) return NextPseudoTaj(db);
    return candidate;
}

QString generatedTajMessage(const QString& taj) {
    return QStringLiteral("A TAJ-szám mezőbe a következő generált érték került: ") + taj;
}

DuplicateTaj findDuplicateTaj(const QString& taj, qlonglong ownId, Database& db) {
    const Query q =
        db.select(QStringLiteral("SELECT Azonosito, TAJ, Nev FROM Betegtorzs WHERE TAJ=:ch AND torolve=0 "
                                 "AND TAJ<>'' AND TAJ<>'900000007' ORDER BY Azonosito"),
                  {{"ch", taj}});
    for (int r = 0; r < q.size(); ++r) {
        const qlonglong id = q.value(r, QStringLiteral("Azonosito")).toLongLong();
        if (ownId > 0 && id == ownId) continue;
        return {true, id, q.text(r, QStringLiteral("Nev"))};
    }
    return {};
}

} // namespace zk
