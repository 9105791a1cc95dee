/*
 * Implements the checks, stored field values and SQL statements behind the master data pages. Each
 * save runs a free check function (surgery, referrer, doctor, institution, user, prescription)
 * against the page's current list from loadList or against the database. checkedWrite then builds
 * the fields only when the check left no error, and writes them through writeRow, which inserts
 * for rid 0 and updates by rowid otherwise. Database errors during these writes are caught and
 * become a field-less write-failure finding. toggleDeleted, assignFunctionKey and deleteMacro run
 * in a transaction but catch nothing.
 */
#include "patients/masterdata.h"

#include "data/ini.h"
#include "data/users.h"

namespace zk::md {

namespace {

// Maps a page number to its table, ORDER BY clause, name column and delete phrase; page 12 has
// neither name column nor phrase because deleteQuestion words that page separately.
const TableDef kTables[] = {
    {1, QStringLiteral("Rendelo"), QStringLiteral("nev COLLATE HU"), QStringLiteral("nev"),
     QStringLiteral("ezt a rendelőt : ")},
    {2, QStringLiteral("Kuldo"), QStringLiteral("nev COLLATE HU"), QStringLiteral("nev"),
     QStringLiteral("ezt a küldő szolg. egységet : ")},
    {3, QStringLiteral("Orvosok"), QStringLiteral("nev COLLATE HU"), QStringLiteral("nev"),
     QStringLiteral("ezt az orvost : ")},
    {9, QStringLiteral("Intezet"), QStringLiteral("nev COLLATE HU"), QStringLiteral("nev"),
     QStringLiteral("ezt az intézetet : ")},
    {10, QStringLiteral("User"), QStringLiteral("\"User\""), QStringLiteral("user"),
     QStringLiteral("ezt a felhasználót : ")},
    {12, QStringLiteral("Gyogyszer_torzs"), QStringLiteral("GyogyszerID"), QString(), QString()},
};

// Every list comparison goes through this, so a null cell and an empty or blank text compare
// equal, and " 123 " matches "123".
QString trimmed(const QVariant& v) {
    return v.toString().trimmed();
}

// The verdict holds exactly this one error, captioned kSaveError, so firstError and failure()
// return it, and the page can focus the named field.
Verdict failed(const QString& text, const char* field) {
    return Verdict{{Finding::error(text, kSaveError, QString::fromLatin1(field))}};
}

// Unlike failed(), this finding names no field, which is how a failed write is told apart from a
// failed check in Saved.
Finding writeFailure() {
    return Finding::error(QStringLiteral("Hiba történt az adatok lemezre írásakor!"),
                          QStringLiteral("Adatbázis hiba!"));
}

} // namespace

// Linear search of the static table; the returned pointer stays valid for the whole run, and an
// unlisted page such as 4 gives nullptr.
const TableDef* tableDef(int page) {
    for (const TableDef& t : kTables)
        if (t.page == page) return &t;
    return nullptr;
}

Query MasterStore::loadList(int page, bool hideDeleted) const {
    const TableDef* t = tableDef(page);
    // An unknown page yields an empty default Query instead of a statement on a missing table.
    if (!t) return {};
    // Page 1 with hideDeleted builds: SELECT rowid AS rid, * FROM "Rendelo" WHERE torolve=0 ORDER
    // BY nev COLLATE HU.
    return m_db.select(
        QStringLiteral("SELECT rowid AS rid, * FROM \"%1\"%2 ORDER BY %3")
            .arg(t->table, hideDeleted ? QStringLiteral(" WHERE torolve=0") : QString(), t->orderBy));
}

// Scans every row and every requested key; an empty values map matches the first row, so it is
// true for any non-empty list and false for an empty one.
bool listHolds(const Query& list, const QVariantMap& values) {
    for (int r = 0; r < list.size(); ++r) {
        bool all = true;
        // The loop stops at the first differing column, and the row test fails as soon as one
        // value differs.
        for (auto it = values.begin(); it != values.end() && all; ++it)
            all = trimmed(list.value(r, it.key())) == trimmed(it.value());
        if (all) return true;
    }
    return false;
}

// QVariantMap iterates in key order, so columns reach insert/update alphabetically; only the
// listed columns are touched on update.
qlonglong MasterStore::writeRow(const QString& table, qlonglong rid, const QVariantMap& fields) {
    Fields row;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        row.push_back({it.key(), it.value()});
    // A new row returns the rowid from insert; the caller keeps it as Saved::rid.
    if (rid == 0) return m_db.insert(table, row);
    m_db.update(table, row, QStringLiteral("rowid"), rid);
    return rid;
}

// The read and the write share one transaction, so the flag written is derived from the value just
// read.
void MasterStore::toggleDeleted(const QString& table, qlonglong rid) {
    Transaction t(m_db);
    const int deleted =
        m_db.scalar(QStringLiteral("SELECT torolve FROM \"%1\" WHERE rowid=:rid").arg(table), {{"rid", rid}})
            .toInt();
    m_db.update(table, {{QStringLiteral("torolve"), 1 - deleted}}, QStringLiteral("rowid"), rid);
    t.commit();
}

QString deleteQuestion(int page, bool restore, const QString& name) {
    const QString verb = restore ? QStringLiteral(" visszaállítja ") : QStringLiteral(" törli ");
    // Page 12 asks about a prescription with no name appended, since its TableDef has no phrase.
    if (page == 12) return QStringLiteral("Biztosan") + verb + QStringLiteral("ezt a receptet?");
    const TableDef* t = tableDef(page);
    // Page 3, restore false, name "X" gives "Biztosan törli ezt az orvost : X ?"; an unlisted page
    // keeps only the verb and the name.
    return QStringLiteral("Biztosan") + verb + (t ? t->deletePhrase : QString()) + name +
           QStringLiteral(" ?");
}

// ---------------------------------------------------------------- surgeries, referrers, doctors

QString failure(const Verdict& v) {
    // Only the first error counts; a verdict holding no error yields an empty string, which
    // callers read as passed.
    const Finding* f = v.firstError();
    return f ? f->text : QString();
}

Verdict checkSurgery(const Surgery& s, bool newMode, const Query& list) {
    const QString kod = s.kod.trimmed();
    // The code must be exactly 9 characters after trimming; its content is not otherwise checked.
    if (kod.size() != 9) return failed(QStringLiteral("Hibás rendelő kód: ") + kod, "kod");
    if (s.nev.trimmed().isEmpty())
        return failed(QStringLiteral("Kötezően kitöltendő mező :rendelő név: "), "nev");
    // Duplicates are sought only for new rows, so editing a row never collides with itself.
    if (newMode) {
        // An empty kötet counts as "0", so "" typed matches a row whose kotetszam is 0 or NULL.
        const QString kotet = s.kotet.trimmed().isEmpty() ? QStringLiteral("0") : s.kotet.trimmed();
        for (int r = 0; r < list.size(); ++r) {
            // A NULL kotetszam reads as "0", and a stored 0 also trims to "0", so both count as
            // the same kötet.
            const QString rowKotet = list.value(r, QStringLiteral("kotetszam")).isNull()
                                         ? QStringLiteral("0")
                                         : trimmed(list.value(r, QStringLiteral("kotetszam")));
            // A duplicate needs both the code and the kötet to match; the same code with kötet 1
            // and 2 is allowed.
            if (trimmed(list.value(r, QStringLiteral("kod"))) == kod && rowKotet == kotet)
                return failed(QStringLiteral("Létező rendelő kód : ") + kod + QStringLiteral(" : ") +
                                  s.kotet.trimmed(),
                              "kod");
        }
    }
    return {};
}

// Builds the Rendelo columns from the typed values; which columns appear depends on what parses.
QVariantMap surgeryFields(const Surgery& s, bool newMode) {
    QVariantMap f;
    f.insert(QStringLiteral("kod"), s.kod.trimmed());
    f.insert(QStringLiteral("nev"), s.nev.trimmed());
    // A null QChar stores NULL rather than a character.
    f.insert(QStringLiteral("ellszint"), s.ellszint.isNull() ? QVariant() : QVariant(QString(s.ellszint)));
    bool ok = false;
    const int kotet = s.kotet.trimmed().toInt(&ok);
    // "3" writes 3; an empty, non-numeric or zero kötet writes 0 for a new row and is left out on
    // update, keeping the stored value.
    if (ok && kotet != 0)
        f.insert(QStringLiteral("kotetszam"), kotet);
    else if (newMode)
        f.insert(QStringLiteral("kotetszam"), 0);
    QString hours = s.oraszam.trimmed();
    // A decimal comma is accepted: "1,5" becomes 1.5; text that still fails to parse leaves
    // oraszam out of the write.
    hours.replace(u',', u'.');
    const double h = hours.toDouble(&ok);
    if (ok) f.insert(QStringLiteral("oraszam"), h);
    return f;
}

QString defaultSurgeryValue(const QString& kod, const QString& kotet) {
    const QString k = kotet.trimmed();
    // Code "123456789" with kötet "2" gives "1234567892"; with kötet "" or "0" just "123456789".
    return kod.trimmed() + (k.isEmpty() || k == QLatin1String("0") ? QString() : k);
}

Verdict checkReferrer(const QString& kod, const QString& nev, bool newMode, const Query& list) {
    const QString k = kod.trimmed();
    // A referrer code only has to be non-empty after trimming; the message then shows an empty
    // code.
    if (k.isEmpty()) return failed(QStringLiteral("Hibás küldő kód: ") + k, "kod");
    if (nev.trimmed().isEmpty())
        return failed(QStringLiteral("Kötezően kitöltendő mező : küldő név: "), "nev");
    // The list comes from loadList, so with liveOnly a deleted row's code does not count as taken.
    if (newMode && listHolds(list, {{QStringLiteral("kod"), k}}))
        return failed(QStringLiteral("Létező küldő kód: ") + k, "kod");
    return {};
}

Verdict checkDoctor(const QString& kod, const QString& nev, bool newMode, const Query& list) {
    const QString k = kod.trimmed();
    // A doctor code must be exactly 5 characters after trimming.
    if (k.size() != 5) return failed(QStringLiteral("Hibás orvos-kód: ") + k, "kod");
    if (nev.trimmed().isEmpty())
        return failed(QStringLiteral("Kötezően kitöltendő mező : orvos név: "), "nev");
    if (newMode && listHolds(list, {{QStringLiteral("kod"), k}}))
        return failed(QStringLiteral("Létező orvos-kód: ") + k, "kod");
    return {};
}

Verdict checkPostCode(const QString& irszam, const QString& telepules, bool newMode,
                      const QStringList& listedCodes) {
    const QString k = irszam.trimmed();
    // The field names match the IRSZ2 column capitalisation so the page can focus them.
    if (k.size() != 4) return failed(QStringLiteral("Hibás irányítószám: ") + k, "Irszam");
    if (telepules.trimmed().isEmpty())
        return failed(QStringLiteral("Kötezően kitöltendő mező : település név: "), "Telepules");
    // The caller supplies already-trimmed codes; savePostCode builds them from every post code
    // row.
    if (newMode && listedCodes.contains(k))
        return failed(QStringLiteral("Létező irányítószám: ") + k, "Irszam");
    return {};
}

// ---------------------------------------------------------------- institution

Verdict checkInstitution(Database& db, const Institution& i, bool newMode) {
    // The duplicate test runs first and against the whole table, deleted rows included; a row
    // counts only when both the code and the server user match.
    if (newMode && !db.select(QStringLiteral("SELECT * FROM intezet WHERE kod=:kod AND talve_u=:u"),
                              {{"kod", i.kod.trimmed()}, {"u", i.talveU.trimmed()}})
                        .isEmpty())
        return failed(QStringLiteral("Már létező intézet kód/jogviszony szerver felhasználó"), "kod");
    if (i.nev.trimmed().isEmpty())
        return failed(QStringLiteral("Kötezően kitöltendő mező : Intézet név "), "nev");
    if (i.kod.trimmed().isEmpty())
        return failed(QStringLiteral("Kötezően kitöltendő mező : QEB kód "), "kod");
    return {};
}

// Code, name, server user and mail server/user are trimmed; the address, tax number, passwords and
// proxy values are stored exactly as typed.
QVariantMap institutionFields(const Institution& i) {
    return {{QStringLiteral("kod"), i.kod.trimmed()},
            {QStringLiteral("nev"), i.nev.trimmed()},
            {QStringLiteral("cim"), i.cim},
            {QStringLiteral("adoszam"), i.adoszam},
            {QStringLiteral("talve_u"), i.talveU.trimmed()},
            {QStringLiteral("talve_p"), i.talveP},
            {QStringLiteral("prxyhost"), i.prxyHost},
            {QStringLiteral("prxyuser"), i.prxyUser},
            {QStringLiteral("prxypass"), i.prxyPass},
            {QStringLiteral("mailsrv"), i.mailSrv.trimmed()},
            {QStringLiteral("mailusr"), i.mailUsr.trimmed()},
            {QStringLiteral("mailpw"), i.mailPw},
            {QStringLiteral("mailenable"), i.mailEnable ? 1 : 0}};
}

// ---------------------------------------------------------------- users

Verdict checkUser(const UserEdit& u, const QString& currentUser, bool newMode, const Query& list) {
    // Checks run in order name, password, repetition, administrator guard, duplicate; the first
    // failure is the only one reported.
    const QString name = u.user.trimmed();
    if (name.isEmpty()) return failed(QStringLiteral("Kötezően kitöltendő mező : Felhasználó név "), "user");
    if (u.password.trimmed().isEmpty())
        return failed(QStringLiteral("Kötezően kitöltendő mező : Jelszó "), "pass");
    // The repetition must equal the untrimmed password exactly, so a trailing space in one of them
    // fails.
    if (u.repeat.isEmpty() || u.repeat != u.password)
        return failed(QStringLiteral("Nem egyezik a két jelszó!"), "repeat");
    // Only the administrator may save a row named admin; the current user's name is compared
    // untrimmed.
    if (name == QLatin1String("admin") && currentUser != QLatin1String("admin"))
        return failed(QStringLiteral("A rendszergazda adatait csak a rendszergazda változtathatja meg!"),
                      "user");
    if (newMode && listHolds(list, {{QStringLiteral("user"), name}}))
        return failed(QStringLiteral("Létező felhasználó: ") + name, "user");
    return {};
}

// The password is passed to hashPassword untrimmed, as typed; the two flags become 1 or 0.
QVariantMap userFields(const UserEdit& u) {
    return {{QStringLiteral("user"), u.user.trimmed()},
            {QStringLiteral("pass"), hashPassword(u.password)},
            {QStringLiteral("download_pw"), u.downloadPw ? 1 : 0},
            {QStringLiteral("naplo"), u.auditLog ? 1 : 0}};
}

bool userDeletable(const QString& user) {
    // Trimming also protects a row stored as " admin ".
    return user.trimmed() != QLatin1String("admin");
}

Verdict checkPrescription(const QString& plainText) {
    // Reads the plain text, so rich text with markup but no visible characters is rejected.
    return plainText.trimmed().isEmpty() ? failed(QStringLiteral("Hibás Megnevezés! "), "Nev") : Verdict();
}

// ---------------------------------------------------------------- predefined activities

MacroCheck checkMacroName(const QString& name, const QStringList& existingNames) {
    const QString bad = QStringLiteral("Hibás makró név!");
    // A name of blanks only is refused, while the length limit below counts the untrimmed
    // characters.
    if (name.trimmed().isEmpty()) return {QStringLiteral("Adjon meg egy elnevezést a kódcsoporthoz!"), bad};
    if (name.size() > 50) return {QStringLiteral("Az elnevezés maximum 50 karakter hosszú lehet!"), bad};
    // The match is exact and case-sensitive, so "X " and "x" are not taken as existing "X".
    if (existingNames.contains(name))
        return {QStringLiteral("Már létező elnevezés!"), QStringLiteral("Hibás kódcsoport név megadás!")};
    return {};
}

// Ticking m, d and p gives "MDP"; nothing ticked gives an empty string.
QString surfaceLetters(bool m, bool o, bool d, bool b, bool l, bool p) {
    QString s;
    const std::pair<bool, char> boxes[] = {{m, 'M'}, {o, 'O'}, {d, 'D'}, {b, 'B'}, {l, 'L'}, {p, 'P'}};
    for (const auto& [on, letter] : boxes)
        if (on) s += QLatin1Char(letter);
    return s;
}

MacroCheck checkMacroStep(const MacroStep& s) {
    // The chosen code is checked before the name, so a step missing both reports the code.
    if (s.code.trimmed().isEmpty())
        return {QStringLiteral("Válasszon ki egy beavatkozást a törzsből!"),
                QStringLiteral("Hibás beavatkozás választás!")};
    if (s.name.trimmed().isEmpty())
        return {QStringLiteral("Adjon meg egy elnevezést a kódcsoprthoz!"),
                QStringLiteral("Hibás makró név!")};
    return {};
}

Verdict MasterStore::addMacroStep(const MacroStep& s) {
    const MacroCheck c = checkMacroStep(s);
    // A refused step gets the MacroCheck caption and no field name, unlike the page save checks.
    if (!c.text.isEmpty()) return Verdict{{Finding::error(c.text, c.caption)}};
    QVariantMap f;
    f.insert(QStringLiteral("azonosito"), s.name);
    // The code and BNO are cut to 5 characters, the tooth to its first 2 then trimmed, the
    // surfaces to the 6 possible letters.
    f.insert(QStringLiteral("beavkod"), s.code.left(5));
    if (!s.bno.isEmpty()) f.insert(QStringLiteral("BNO"), s.bno.left(5));
    if (!s.tooth.isEmpty()) f.insert(QStringLiteral("fogszam"), s.tooth.left(2).trimmed());
    // A quantity of 0 or less is written as 1.
    f.insert(QStringLiteral("mennyiseg"), s.quantity > 0 ? s.quantity : 1);
    if (!s.surfaces.isEmpty()) f.insert(QStringLiteral("felszin"), s.surfaces.left(6));
    if (!s.key.isEmpty()) f.insert(QStringLiteral("Fkey"), s.key);
    try {
        // A single insert, not wrapped in a transaction; any DbError becomes the generic
        // write-failure finding.
        writeRow(QStringLiteral("Macros"), 0, f);
    } catch (const DbError&) {
        return Verdict{{writeFailure()}};
    }
    // On success the verdict carries only this info finding, naming the truncated code and the
    // macro name.
    return Verdict{{Finding::info(s.code.left(5) + QStringLiteral(" beavatkozás hozzáadva ") + s.name +
                                      QStringLiteral(" kódlistához!"),
                                  QStringLiteral("Hozzáadás sikeres!"))}};
}

QStringList MasterStore::macroNames() const {
    QStringList names;
    // One entry per distinct name, sorted; column 0 is azonosito.
    const Query q = m_db.select(QStringLiteral("SELECT DISTINCT azonosito FROM Macros ORDER BY azonosito"));
    for (int i = 0; i < q.size(); ++i)
        names << q.value(i, 0).toString();
    return names;
}

void MasterStore::assignFunctionKey(const QString& name, const QString& key) {
    Transaction t(m_db);
    // Blanks the key on every row holding it first, this macro's rows included; reversing the two
    // updates would wipe the key just assigned.
    m_db.update(QStringLiteral("Macros"), {{QStringLiteral("Fkey"), QStringLiteral(" ")}},
                QStringLiteral("Fkey"), key);
    // Then every step of this macro gets the key; the transaction keeps both updates together.
    m_db.update(QStringLiteral("Macros"), {{QStringLiteral("Fkey"), key}}, QStringLiteral("azonosito"), name);
    t.commit();
}

void MasterStore::deleteMacro(const QString& name) {
    Transaction t(m_db);
    // Matches trimmed names, so steps stored with surrounding blanks are removed too, unlike
    // macroSteps, which needs an exact match.
    const Query steps =
        m_db.select(QStringLiteral("SELECT rowid AS rid FROM Macros WHERE trim(azonosito)=:name"),
                    {{"name", name.trimmed()}});
    for (int r = 0; r < steps.size(); ++r)
        m_db.remove(QStringLiteral("Macros"), QStringLiteral("rowid"), steps.value(r, 0));
    t.commit();
}

// ---------------------------------------------------------------- saving a page's row

Saved MasterStore::checkedWrite(const QString& table, qlonglong rid, const Verdict& checked,
                                const std::function<QVariantMap()>& fields) {
    // The check's findings are kept; with an error, passed stays false, rid stays 0 and fields()
    // is never called.
    Saved s{checked};
    if (checked.hasError()) return s;
    // Set before the write, so a failed write still reports passed true, with rid 0 and the
    // write-failure finding appended.
    s.passed = true;
    try {
        // The field map is built only here, after the check passed.
        s.rid = writeRow(table, rid, fields());
    } catch (const DbError&) {
        s.verdict << writeFailure();
    }
    return s;
}

Saved MasterStore::saveSurgery(const Surgery& s, qlonglong rid, bool liveOnly) {
    // rid 0 means a new row, which turns on the duplicate search in checkSurgery and the default
    // kötet 0.
    const bool newMode = rid == 0;
    // Page 1 of kTables is Rendelo; with liveOnly the duplicate search sees live rows only.
    return checkedWrite(QStringLiteral("Rendelo"), rid, checkSurgery(s, newMode, loadList(1, liveOnly)),
                        [&] { return surgeryFields(s, newMode); });
}

Saved MasterStore::saveReferrer(const Referrer& r, qlonglong rid, bool liveOnly) {
    return checkedWrite(QStringLiteral("Kuldo"), rid,
                        checkReferrer(r.kod, r.nev, rid == 0, loadList(2, liveOnly)), [&]() -> QVariantMap {
                            return {{QStringLiteral("kod"), r.kod.trimmed()},
                                    {QStringLiteral("nev"), r.nev.trimmed()},
                                    {QStringLiteral("cim"), r.cim}};
                        });
}

Saved MasterStore::saveDoctor(const Doctor& d, qlonglong rid, bool liveOnly) {
    return checkedWrite(QStringLiteral("Orvosok"), rid,
                        checkDoctor(d.kod, d.nev, rid == 0, loadList(3, liveOnly)), [&]() -> QVariantMap {
                            return {{QStringLiteral("kod"), d.kod.trimmed()},
                                    {QStringLiteral("nev"), d.nev.trimmed()},
                                    {QStringLiteral("fiktiv"), d.fiktiv ? 1 : 0}};
                        });
}

Saved MasterStore::saveInstitution(const Institution& i, qlonglong rid) {
    // The institution check queries the database itself, so no page list is loaded.
    return checkedWrite(QStringLiteral("Intezet"), rid, checkInstitution(m_db, i, rid == 0),
                        [&] { return institutionFields(i); });
}

Saved MasterStore::saveUser(const UserEdit& u, const QString& currentUser, qlonglong rid, bool liveOnly) {
    // currentUser feeds the administrator guard; page 10 is the User table.
    return checkedWrite(QStringLiteral("User"), rid,
                        checkUser(u, currentUser, rid == 0, loadList(10, liveOnly)),
                        [&] { return userFields(u); });
}

Saved MasterStore::savePrescription(const QString& text, const QString& plainText, qlonglong rid) {
    // The stored value is the rich text, while only the plain text is checked.
    return checkedWrite(QStringLiteral("Gyogyszer_torzs"), rid, checkPrescription(plainText),
                        [&]() -> QVariantMap {
                            return {{QStringLiteral("Nev"), text}};
                        });
}

Saved MasterStore::savePostCode(const PostCode& p, qlonglong rid, qlonglong streetRid) {
    QStringList codes;
    // Every post code row is listed regardless of any deleted flag, so any existing code blocks a
    // new one.
    const Query listed = postCodes();
    for (int r = 0; r < listed.size(); ++r)
        codes << listed.text(r, QStringLiteral("irszam")).trimmed();
    Saved s{checkPostCode(p.irszam, p.telepules, rid == 0, codes)};
    if (s.verdict.hasError()) return s;
    s.passed = true;
    const QString irszam = p.irszam.trimmed();
    const QString street = p.utca.trimmed();
    try {
        Transaction t(m_db);
        const qlonglong written = writeRow(
            QStringLiteral("IRSZ2"), rid,
            {{QStringLiteral("Irszam"), irszam}, {QStringLiteral("Telepules"), p.telepules.trimmed()}});
        // Editing a post code with a chosen street renames that street, even to an empty name.
        if (rid != 0 && streetRid != 0)
            writeRow(QStringLiteral("Utcak"), streetRid, {{QStringLiteral("Utca"), street}});
        else if (!street.isEmpty())
            writeRow(QStringLiteral("Utcak"), 0,
                     {{QStringLiteral("Irszam"), irszam}, {QStringLiteral("Utca"), street}});
        t.commit();
        // rid is set only after commit, so a DbError leaves it 0 alongside the write failure.
        s.rid = written;
    } catch (const DbError&) {
        s.verdict << writeFailure();
    }
    return s;
}

Saved MasterStore::saveRecommendation(qlonglong rid, const QString& bno) {
    // No check runs, so the row is always written; any nonzero rid updates only its BNO.
    return checkedWrite(QStringLiteral("FOGBEAV"), rid, {}, [&]() -> QVariantMap {
        return {{QStringLiteral("BNO"), bno}};
    });
}

// ---------------------------------------------------------------- settings, first set-up

QString sharingMode() {
    // Trimmed, so a value with stray blanks still compares as "1", "2" or "3".
    return IniRead(QStringLiteral("Database"), QStringLiteral("sharing")).trimmed();
}

void setSharingMode(const QString& mode) {
    IniWrite(QStringLiteral("Database"), QStringLiteral("sharing"), mode);
}

QString setupGuidance(Database& db) {
    QStringList what, where;
    // True when the table has no live row (torolve=0).
    auto none = [&](const char* table) {
        return db.scalar(
                     QStringLiteral("SELECT count(*) FROM \"%1\" WHERE torolve=0").arg(QLatin1String(table)))
                   .toInt() == 0;
    };
    const std::pair<const char*, std::pair<const char*, const char*>> needed[] = {
        {"Rendelo", {"rendelő", "Rendelő adatok"}},
        {"Orvosok", {"orvos", "Orvosok"}},
        {"Intezet", {"intézet", "Intézet adatok"}}};
    // Each table without live rows adds its noun and its menu item name.
    for (const auto& [table, texts] : needed)
        if (none(table)) {
            what << QString::fromUtf8(texts.first);
            where << QStringLiteral("„") + QString::fromUtf8(texts.second) + QStringLiteral("”");
        }
    if (what.isEmpty()) return {};
    // Only doctors missing gives "Még nincs rögzítve orvos.\nVegye fel a Törzsadatok menü
    // „Orvosok” pontjában, …".
    return QStringLiteral("Még nincs rögzítve ") + what.join(QStringLiteral(", ")) +
           QStringLiteral(".\nVegye fel a Törzsadatok menü ") + where.join(QStringLiteral(", ")) +
           QStringLiteral(" pontjában, mielőtt esetet rögzít vagy jelentést készít!");
}

Query MasterStore::procedures(const QString& orderField) const {
    // Only "nev" passes through; any other text becomes "kod", so the appended ORDER BY is always
    // one of these two column names.
    const QString order = orderField == QLatin1String("nev") ? orderField : QStringLiteral("kod");
    return m_db.select(QStringLiteral("Select rowid AS rid, * from Fogbeav Order by ") + order);
}

Query MasterStore::categories() const {
    return m_db.select(QStringLiteral("Select rowid AS rid, * from Terites Order by terkat"));
}

Query MasterStore::categoryCodes() const {
    return m_db.select(QStringLiteral("SELECT terkat, leiras FROM terites order by terkat"));
}

Query MasterStore::diagnoses(bool liveOnly) const {
    // liveOnly drops deleted diagnoses; both forms order by code and expose rowid as rid.
    return m_db.select(
        liveOnly ? QStringLiteral("Select rowid AS rid, * from BNOtorzs Where torolve=0 Order by kod")
                 : QStringLiteral("Select rowid AS rid, * from BNOtorzs  Order by kod"));
}

Query MasterStore::citizenships() const {
    return m_db.select(QStringLiteral("Select rowid AS rid, * from Allampolgar Order by orszag COLLATE HU"));
}

Query MasterStore::procedureCodes() const {
    return m_db.select(QStringLiteral("SELECT KOD, NEV FROM FOGBEAV ORDER BY KOD"));
}

Query MasterStore::liveDiagnosisCodes() const {
    return m_db.select(QStringLiteral("SELECT Kod, Nev FROM BNOtorzs WHERE torolve=0 ORDER BY Kod"));
}

Query MasterStore::postCodes() const {
    return m_db.select(QStringLiteral(
        "Select rowid AS rid, irszam, telepules from Irsz2 Order by Telepules COLLATE HU, irszam"));
}

Query MasterStore::streets(const QString& irszam) const {
    // The post code is bound, not spliced into the text; streets sort with the HU collation.
    return m_db.select(QStringLiteral("SELECT rowid AS rid, Utcak.irszam, Utcak.utca FROM Utcak WHERE "
                                      "Utcak.irszam=:irszam ORDER BY utca COLLATE HU"),
                       {{QStringLiteral("irszam"), irszam}});
}

Query MasterStore::macroSteps(const QString& name) const {
    // Needs an exact name match, unlike deleteMacro, which compares trimmed names.
    return m_db.select(QStringLiteral("Select rowid AS rid, * From Macros WHERE azonosito=:ch"),
                       {{QStringLiteral("ch"), name}});
}

void MasterStore::deleteMacroStep(const QVariant& rid) {
    // Removes a single step by the rowid taken from the macroSteps list.
    m_db.remove(QStringLiteral("Macros"), QStringLiteral("rowid"), rid);
}

} // namespace zk::md
