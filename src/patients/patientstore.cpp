/*
 * Keeps the Betegtorzs register behind PatientStore, which works on m_db and returns Verdict
 * objects instead of showing messages. save runs check first, whose checks stop at the first
 * error. It then maps the caller's field names onto the table's own columns and inserts or updates
 * the row in one transaction, adding a write error or a generated-identifier warning to the
 * verdict and running the new-patient hooks after a new row. toggleDeleted works in two calls:
 * without a yes under "delete" it only returns a question; with one, it flips torolve. The
 * remaining methods are reads and the shared list and category helpers.
 */
#include "patients/patientstore.h"

#include "data/appstate.h"
#include "data/paymentcategory.h"
#include "patients/identifiers.h"

namespace zk {

namespace {

const QString kTable = QStringLiteral("Betegtorzs");
const QString kSaveCaption = QStringLiteral("Hiba a rögzítéskor");
const QString kWriteError = QStringLiteral("Hiba történt az adatok lemezre írásakor!");
const QString kWriteErrorCaption = QStringLiteral("Adatbázis hiba!");
const QString kOtherUsersRow = QStringLiteral("Másik felhasználó adatai nem módosíthatók!");

// Builds a verdict with exactly one error finding under the save caption; field names the control
// to mark and is empty when there is none.
Verdict fail(const QString& message, const QString& field = QString()) {
    return Verdict() << Finding::error(message, kSaveCaption, field);
}

QVariant textOrNull(const QString& s) {
    return s.isEmpty() ? QVariant() : QVariant(s);
}

} // namespace

Verdict PatientStore::check(const Patient& p) const {
    namespace pf = patientfield;
    const AppState& app = AppState::instance();
    // Another user's row blocks the save only in sharing mode "1"; a new patient never does.
    if (!p.isNew() && !p.user.isEmpty() && p.user != app.currentUser && app.sharingMode == QLatin1String("1"))
        return fail(kOtherUsersRow);
    if (p.tajType.isEmpty()) return fail(QStringLiteral("Nem megfelelő TAJ-típus!"), pf::kTajType);
    const DuplicateTaj dup = findDuplicateTaj(p.taj, p.id, m_db);
    if (dup.found)
        return fail(QStringLiteral("Már létező TAJ szám! ") + p.taj + QStringLiteral(": ") + dup.nev,
                    pf::kTaj);
    if (!TajValid(p.taj, p.tajType))
        return fail(QStringLiteral("Hibásan kitöltött TAJ-szám mező!  ") + p.taj, pf::kTaj);
    if (p.allampolg.trimmed().isEmpty())
        return fail(QStringLiteral("Kitöltendő beviteli mező: állampolgárság"), pf::kCitizenship);
    // The name may be empty only for a category whose PaymentCategory reports isEu.
    if (p.nev.trimmed().isEmpty() && !PaymentCategory::of(p.terkat2).isEu())
        return fail(QStringLiteral("Kitöltendő beviteli mező: beteg neve"), pf::kName);
    // 1900-01-01 counts as not filled in, like an invalid date.
    if (!p.szuldatum.isValid() || p.szuldatum == QDate(1900, 1, 1))
        return fail(QStringLiteral("Kitöltendő beviteli mező: születési dátum"), pf::kBirthDate);
    // A date still to come would reach the fund's report as the birth date.
    if (p.szuldatum > Clock::today())
        return fail(QStringLiteral("Hibásan kitöltött születési dátum mező: a dátum a jövőbe esik!"),
                    pf::kBirthDate);
    if (p.nem != 1 && p.nem != 2) return fail(QStringLiteral("Kitöltendő beviteli mező: nem"), pf::kSex);
    return {};
}

PatientSaveResult PatientStore::save(const Patient& p) {
    PatientSaveResult res;
    res.verdict = check(p);
    // A failing check returns before the table is read, with nothing written.
    if (res.verdict.hasError()) return res;

    // Column names come from the table itself, never from the caller's text.
    const QStringList columns = m_db.fields(kTable);
    auto column = [&](const QString& name) -> QString {
        for (const QString& c : columns)
            if (c.compare(name, Qt::CaseInsensitive) == 0) return c;
        return QString();
    };
    static const QStringList owned{"Azonosito", "user",      "torolve", "TAJ",       "TajTip",
                                   "Nev",       "szuldatum", "nem",     "allampolg", "terkat2"};
    QMap<QString, QVariant> values; // real column name → value
    // Every tooth column starts as null, so teeth not given in p.fields are cleared; a given one
    // overwrites its null under the same key.
    for (int i = 1; i <= 32; ++i)
        values.insert(column(QStringLiteral("fog%1").arg(i)), QVariant());
    for (auto it = p.fields.cbegin(); it != p.fields.cend(); ++it) {
        const QString c = column(it.key());
        // Unknown names and the columns this method sets itself are refused. The throw comes
        // before the try, so it leaves save rather than becoming a write-error finding.
        if (c.isEmpty() || owned.contains(c, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("Ismeretlen mező a beteg rögzítésekor: ") + it.key());
        values.insert(c, it.value());
    }

    bool generated = false;
    try {
        Transaction tr(m_db);
        QString taj = p.taj;
        // Only when the type is not "1" is an empty identifier replaced by a generated one.
        if (p.tajType != QLatin1String("1") && taj.isEmpty()) {
            taj = generatedTaj(m_db);
            generated = true;
        }
        values.insert(QStringLiteral("TAJ"), taj);
        values.insert(QStringLiteral("TajTip"), p.tajType);
        values.insert(QStringLiteral("Nev"), p.nev);
        values.insert(QStringLiteral("szuldatum"), dottedDate(p.szuldatum));
        values.insert(QStringLiteral("nem"), p.nem);
        values.insert(QStringLiteral("allampolg"), p.allampolg);
        values.insert(QStringLiteral("terkat2"), textOrNull(p.terkat2));
        // The recording user is written only for new rows, so updates keep the existing one.
        if (p.isNew()) values.insert(QStringLiteral("user"), AppState::instance().currentUser);

        // Fields follow QMap key order and use the table's spelling of each column.
        Fields fields;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            fields.push_back({it.key(), it.value()});
        if (p.isNew()) {
            res.id = m_db.insert(kTable, fields);
        } else {
            // Anything but one updated row throws and ends as the write-error finding below.
            if (m_db.update(kTable, fields, QStringLiteral("Azonosito"), p.id) != 1)
                throw DbError(QStringLiteral("A beteg nem található."));
            res.id = p.id;
        }
        tr.commit();
        res.taj = taj;
    } catch (const DbError&) {
        // The verdict gets the write error, writeFailed is set and id goes back to 0; res.taj
        // stays empty.
        res.verdict << Finding::error(kWriteError, kWriteErrorCaption);
        res.writeFailed = true;
        res.id = 0;
        return res;
    }
    res.saved = true;
    // The warning is appended for the caller to show; nothing is shown here.
    if (generated) res.verdict << Finding::warning(generatedTajMessage(res.taj), kGeneratedTajCaption);
    // Hooks run after commit and only for new rows; empty entries are skipped.
    if (p.isNew())
        for (const NewPatientHook& hook : newPatientHooks())
            if (hook) hook(res.id);
    return res;
}

QVector<NewPatientHook>& newPatientHooks() {
    // One list shared by all callers, created on first use.
    static QVector<NewPatientHook> hooks;
    return hooks;
}

Verdict PatientStore::toggleDeleted(qlonglong id, const Answers& answers, bool* changed) {
    *changed = false;
    const Query q = m_db.select(
        QStringLiteral("SELECT user, Nev, torolve FROM Betegtorzs WHERE Azonosito=:id"), {{"id", id}});
    // A missing row returns an empty verdict with changed left false.
    if (q.isEmpty()) return {};
    // The owner is checked regardless of sharingMode.
    if (q.str(QStringLiteral("user")) != AppState::instance().currentUser)
        return Verdict() << Finding::error(kOtherUsersRow, QStringLiteral("Jogosultsági hiba"));
    const bool deleted = q.field(QStringLiteral("torolve")).toInt() != 0;
    const QString key = QStringLiteral("delete");
    // On the first call there is no yes under "delete", so only the question is returned and
    // nothing changes. The caller asks the user and calls again with a true answer under "delete".
    if (!answers.value(key)) {
        const QString text = QStringLiteral("Biztosan") +
                             (deleted ? QStringLiteral(" visszaállítja ") : QStringLiteral(" törli ")) +
                             QStringLiteral("ezt a beteget : ") + q.str(QStringLiteral("Nev")) +
                             QStringLiteral(" ?");
        return Verdict() << Finding::ask(key, text, QStringLiteral("Törlés megerősítése"), true);
    }
    try {
        Transaction tr(m_db);
        // Inverts the flag: 0 becomes 1, and any nonzero value becomes 0.
        m_db.update(kTable, {{QStringLiteral("torolve"), deleted ? 0 : 1}}, QStringLiteral("Azonosito"), id);
        tr.commit();
    } catch (const DbError&) {
        return Verdict() << Finding::error(kWriteError, kWriteErrorCaption);
    }
    *changed = true;
    return {};
}

Query PatientStore::row(qlonglong id) const {
    return m_db.select(QStringLiteral("SELECT * FROM Betegtorzs WHERE Azonosito=:id"), {{"id", id}});
}

QString PatientStore::name(qlonglong id) const {
    return m_db.scalar(QStringLiteral("SELECT Nev FROM Betegtorzs WHERE Azonosito=:id"), {{"id", id}})
        .toString();
}

QString PatientStore::taj(qlonglong id) const {
    return m_db.scalar(QStringLiteral("SELECT TAJ FROM Betegtorzs WHERE Azonosito=:id"), {{"id", id}})
        .toString();
}

QString PatientStore::nameByTaj(const QString& taj) const {
    return m_db.scalar(QStringLiteral("SELECT Nev FROM Betegtorzs WHERE TAJ=:taj"), {{"taj", taj}})
        .toString();
}

int PatientStore::sex(qlonglong id) const {
    return m_db.scalar(QStringLiteral("SELECT nem FROM Betegtorzs WHERE Azonosito=:id"), {{"id", id}})
        .toInt();
}

// Deleted rows are left out here, while nameByTaj matches any row with the TAJ.
Query PatientStore::addressByTaj(const QString& taj) const {
    return m_db.select(QStringLiteral("SELECT Nev, TAJ, szuldatum, irszam, varos, utca FROM Betegtorzs "
                                      "WHERE TAJ=:taj AND Torolve=0"),
                       {{"taj", taj}});
}

Query PatientStore::caseRegister(const QString& sharingMode, const QString& user,
                                 const QString& orderField) const {
    // Sharing mode "1" lists only the given user's rows; otherwise every row not marked deleted is
    // listed.
    const bool own = sharingMode == QLatin1String("1");
    // An order field has its double quotes removed and is wrapped in new ones, so a"b orders by
    // "ab". With no order field, rows are ordered by nev with COLLATE HU.
    QString sql = own ? QStringLiteral("Select * FROM Betegtorzs WHERE user=:user AND Torolve=0")
                      : QStringLiteral("Select * FROM Betegtorzs WHERE Torolve=0");
    // A field name comes from a result's columns, never from typed text; quoted all the same.
    sql += orderField.isEmpty() ? QStringLiteral(" Order By nev COLLATE HU")
                                : QStringLiteral(" order by \"%1\"").arg(QString(orderField).remove(u'"'));
    // :user is bound only in own mode, the only query text that contains it.
    return own ? m_db.select(sql, {{"user", user}}) : m_db.select(sql);
}

qlonglong PatientStore::count() const {
    // Counts every row, deleted ones included.
    return m_db.scalar(QStringLiteral("SELECT count(*) FROM Betegtorzs")).toLongLong();
}

const QStringList& maritalStatusItems() {
    static const QStringList items{QStringLiteral("Nincs kiválasztva"), QStringLiteral("1-hajadon/nőtlen"),
                                   QStringLiteral("2-házas/élettársi kapcsolatban élő"),
                                   QStringLiteral("3-elvált/különélő"), QStringLiteral("4-özvegy")};
    return items;
}

int maritalStatusEntry(int stored) {
    // 5 maps to 4, 1 to 4 map to themselves, and every other value maps to 0.
    if (stored == 5) return 4;
    return stored >= 1 && stored <= 4 ? stored : 0;
}

// Returns "7G" before the 18th birthday, "7I" from the day after the 62nd, and "01" otherwise.
// Birth 2000-03-10 gives "01" on 2062-03-10 and "7I" on 2062-03-11.
QString categoryForAge(const QDate& birth, const QDate& on) {
    if (!birth.isValid() || !on.isValid()) return QStringLiteral("01");
    if (on < birth.addYears(18)) return QStringLiteral("7G");
    if (on > birth.addYears(62)) return QStringLiteral("7I");
    return QStringLiteral("01");
}

Verdict category7KQuestion(const QString& currentCategory) {
    // A category already starting with "7K" needs no question, so the verdict is empty; otherwise
    // it holds one question under the key "7K".
    if (currentCategory.left(2) == QLatin1String("7K")) return {};
    return Verdict() << Finding::ask(QStringLiteral("7K"), QStringLiteral("Térítési kategória legyen 7K ?"),
                                     QStringLiteral("Térítési kategória módosítása"), true);
}

} // namespace zk
