/*
 * Each method is one fixed select on the main database, returning the rows as they come; the only
 * state kept is the database reference. `codes` is the one with logic: it picks its statement from
 * the list kind, and for tooth lists from the shape of the label.
 */
#include "care/codestore.h"

namespace zk {

Query CodeStore::codes(const CodeList& list) {
    switch (list.kind) {
    case CodeList::Kind::NoTooth:
        return m_db.select(QStringLiteral("Select * From Fogbeav Where erv>'2008.05.31.' AND (jel Is Null OR "
                                          "trim(jel)='') Order by kod"));
    case CodeList::Kind::Unmarked:
        return m_db.select(
            QStringLiteral("Select * From Fogbeav Where jel Is Null OR trim(jel)='' Order by kod"));
    case CodeList::Kind::Valid:
        return m_db.select(QStringLiteral("Select * From Fogbeav Where erv>'2008.05.31.'"));
    case CodeList::Kind::Tooth:
        // A tooth list leaves the switch and is resolved below from its label alone.
        break;
    }
    const QString& label = list.label;
    // Jaw labels are tested first because they are single characters too and would otherwise match
    // the quadrant branch below.
    if (label == QLatin1String("F") || label == QLatin1String("A"))
        return m_db.select(
            QStringLiteral("Select * from fogbeav Where erv>'2008.05.31.' AND jel='C' order by Kod"));
    // A label starting with 'Q' or any other one-character label takes the quadrant codes, so "Q2"
    // and "2" give the same rows.
    if (label.startsWith(QLatin1Char('Q')) || label.size() == 1)
        return m_db.select(QStringLiteral(
            "Select * from fogbeav  Where erv>'2008.05.31.' AND (jel='Q' or jel='FQ') order by Kod"));
    // Any other label, such as a tooth "11" or an empty label, gets the codes marked F, FQ, X, E
    // or T.
    return m_db.select(
        QStringLiteral("Select * from fogbeav Where erv>'2008.05.31.' AND (jel='F' or jel='FQ' or "
                       "jel='X' or jel='E' or jel='T') order by Kod"));
}

Query CodeStore::codeNames() {
    return m_db.select(QStringLiteral("Select KOD, NEV From fogbeav ORDER BY KOD"));
}

Query CodeStore::diagnoses(bool dentalOnly) {
    return m_db.select(dentalOnly ? QStringLiteral("Select * From BNOtorzs Where torolve=0 Order by kod")
                                  : QStringLiteral("Select * from BNOtorzs  Order by kod"));
}

Query CodeStore::diagnosisHints() {
    return m_db.select(
        QStringLiteral("SELECT kod AS beavkod, BNO AS BNOkod FROM Fogbeav WHERE trim(BNO)<>''"));
}

Query CodeStore::prescriptions() {
    return m_db.select(QStringLiteral("Select * From Gyogyszer_torzs WHERE torolve=0 ORDER BY GyogyszerID"));
}

std::optional<QString> CodeStore::macroOnKey(int n) {
    // The key is stored as text: n = 5 looks up "F5".
    const Query q = m_db.select(QStringLiteral("SELECT * FRom Macros WHERE Fkey=:k"),
                                {{"k", QStringLiteral("F%1").arg(n)}});
    // With several rows for one key, the first row's name is taken.
    if (q.isEmpty()) return std::nullopt;
    return q.text(0, QStringLiteral("azonosito")).trimmed();
}

} // namespace zk
