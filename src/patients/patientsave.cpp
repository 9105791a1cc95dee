/*
 * Checks and writes one patient row of Betegtorzs, showing each outcome itself through MyMessage.
 * savePatient first runs checkPatientSave, whose checks stop at the first failure. It then maps
 * the caller's field names onto the table's real columns and writes all values in one transaction,
 * as an UPDATE or an INSERT. After commit it warns about a generated identifier and runs the
 * new-patient hooks. togglePatientDeleted flips the torolve flag after asking; the rest are small
 * helpers for the marital status list, the age-based category and the 7K question.
 */
#include "patients/patientsave.h"

#include "data/appstate.h"
#include "data/ui.h"
#include "patients/identifiers.h"

namespace zk {

namespace {

const QString kSaveCaption = QStringLiteral("Hiba a rögzítéskor");

// Every failure carries the caption "Hiba a rögzítéskor" and the field the page should mark.
PatientCheck fail(const QString& message, PatientField field) {
    return {false, message, kSaveCaption, field};
}

// An empty string becomes a null QVariant, so an empty category is stored as NULL rather than as
// empty text.
QVariant textOrNull(const QString& s) {
    return s.isEmpty() ? QVariant() : QVariant(s);
}

} // namespace

PatientCheck checkPatientSave(const PatientEdit& e, Database& db) {
    const AppState& app = AppState::instance();
    // Another user's row blocks the save only when sharingMode is "1"; new patients and rows
    // without a user pass.
    if (e.modify && !e.rowUser.isEmpty() && e.rowUser != app.currentUser &&
        app.sharingMode == QLatin1String("1"))
        return fail(QStringLiteral("Másik felhasználó adatai nem módosíthatók!"), PatientField::None);
    // An empty code from tajTypeCode fails the check before any database lookup.
    const QString type = tajTypeCode(e.tajTypePos);
    if (type.isEmpty()) return fail(QStringLiteral("Nem megfelelő TAJ-típus!"), PatientField::TajType);
    // For a new patient 0 is passed as the id; when modifying, the row's own id.
    const DuplicateTaj dup = findDuplicateTaj(e.taj, e.modify ? e.id : 0, db);
    if (dup.found)
        return fail(QStringLiteral("Már létező TAJ szám! ") + e.taj + QStringLiteral(": ") + dup.nev,
                    PatientField::Taj);
    if (!TajValid(e.taj, type))
        return fail(QStringLiteral("Hibásan kitöltött TAJ-szám mező!  ") + e.taj, PatientField::Taj);
    if (e.allampolg.trimmed().isEmpty())
        return fail(QStringLiteral("Kitöltendő beviteli mező: állampolgárság"), PatientField::Citizenship);
    // The name may stay empty only when the category code starts with "0E".
    if (e.nev.trimmed().isEmpty() && !e.terkat2.startsWith(QLatin1String("0E")))
        return fail(QStringLiteral("Kitöltendő beviteli mező: beteg neve"), PatientField::Name);
    // 1900-01-01 is PatientEdit's default birth date, so it counts as not filled in, just like an
    // invalid date.
    if (!e.szuldatum.isValid() || e.szuldatum == QDate(1900, 1, 1))
        return fail(QStringLiteral("Kitöltendő beviteli mező: születési dátum"), PatientField::BirthDate);
    // A date still to come would reach the fund's report as the birth date.
    if (e.szuldatum > Clock::today())
        return fail(QStringLiteral("Hibásan kitöltött születési dátum mező: a dátum a jövőbe esik!"),
                    PatientField::BirthDate);
    // Only 1 and 2 pass; position 0, nothing chosen, fails.
    if (e.nemPos != 1 && e.nemPos != 2)
        return fail(QStringLiteral("Kitöltendő beviteli mező: nem"), PatientField::Sex);
    return {};
}

PatientSaveResult savePatient(const PatientEdit& e, Database& db) {
    PatientSaveResult res;
    res.failure = checkPatientSave(e, db);
    // A failed check is shown here and returned as it is; nothing is written.
    if (!res.failure.ok) {
        MyMessage(res.failure.message, mkError, mbOk, res.failure.caption);
        return res;
    }
    const QString type = tajTypeCode(e.tajTypePos);

    // Column names come from the table itself, never from the caller's text.
    const QStringList columns = db.fields(QStringLiteral("Betegtorzs"));
    // Finds a name case-insensitively among the table's columns and returns the table's own
    // spelling, or an empty string when no column matches.
    auto column = [&](const QString& name) -> QString {
        for (const QString& c : columns)
            if (c.compare(name, Qt::CaseInsensitive) == 0) return c;
        return QString();
    };
    static const QStringList owned{"Azonosito", "user",      "torolve", "TAJ",       "TajTip",
                                   "Nev",       "szuldatum", "nem",     "allampolg", "terkat2"};
    QMap<QString, QVariant> values; // real column name → value
    // fog1 to fog32 are set to null first; a tooth field given in e.fields then replaces its null,
    // since QMap::insert overwrites the value under an equal key.
    for (int i = 1; i <= 32; ++i)
        values.insert(column(QStringLiteral("fog%1").arg(i)), QVariant());
    for (auto it = e.fields.cbegin(); it != e.fields.cend(); ++it) {
        const QString c = column(it.key());
        // Refuses an unknown name or one of the columns set below. The throw comes before the try,
        // so this DbError leaves savePatient instead of reaching the message below.
        if (c.isEmpty() || owned.contains(c, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("Ismeretlen mező a beteg rögzítésekor: ") + it.key());
        values.insert(c, it.value());
    }

    bool generated = false;
    try {
        Transaction tr(db);
        QString taj = e.taj;
        // Only a type other than "1" with an empty TAJ gets a generated identifier.
        if (type != QLatin1String("1") && taj.isEmpty()) {
            taj = generatedTaj(db);
            generated = true;
        }
        values.insert(QStringLiteral("TAJ"), taj);
        values.insert(QStringLiteral("TajTip"), type);
        values.insert(QStringLiteral("Nev"), e.nev);
        values.insert(QStringLiteral("szuldatum"), dottedDate(e.szuldatum));
        values.insert(QStringLiteral("nem"), e.nemPos);
        values.insert(QStringLiteral("allampolg"), e.allampolg);
        values.insert(QStringLiteral("terkat2"), textOrNull(e.terkat2));
        // user is written only on insert, so modifying keeps the row's recording user.
        if (!e.modify) values.insert(QStringLiteral("user"), AppState::instance().currentUser);

        Params params;
        QStringList names, holders, sets;
        int n = 0;
        // QMap iterates in key order, so names, holders and sets stay aligned by index. With only
        // "Nev" and "TAJ" in the map, "Nev" gets :v0 and "TAJ" gets :v1, giving ("Nev","TAJ")
        // VALUES (:v0,:v1), or SET "Nev"=:v0,"TAJ"=:v1.
        for (auto it = values.cbegin(); it != values.cend(); ++it, ++n) {
            const QString p = QStringLiteral("v%1").arg(n);
            names << QLatin1Char('"') + it.key() + QLatin1Char('"');
            holders << QLatin1Char(':') + p;
            sets << QLatin1Char('"') + it.key() + QStringLiteral("\"=:") + p;
            params.push_back({p, it.value()});
        }
        if (e.modify) {
            params.push_back({QStringLiteral("id"), e.id});
            // Anything but exactly one changed row throws, and the catch turns that into the write
            // error message with id 0.
            if (db.exec(QStringLiteral("UPDATE Betegtorzs SET %1 WHERE Azonosito=:id").arg(sets.join(u',')),
                        params) != 1)
                throw DbError(QStringLiteral("A beteg nem található."));
            res.id = e.id;
        } else {
            db.exec(QStringLiteral("INSERT INTO Betegtorzs (%1) VALUES (%2)")
                        .arg(names.join(u','), holders.join(u',')),
                    params);
            res.id = db.lastInsertId();
        }
        // res.taj is set only after commit, so a failed write leaves it empty.
        tr.commit();
        res.taj = taj;
    } catch (const DbError&) {
        MyMessage(QStringLiteral("Hiba történt az adatok lemezre írásakor!"), mkError, mbOk,
                  QStringLiteral("Adatbázis hiba!"));
        res.id = 0;
        return res;
    }
    res.saved = true;
    // The warning comes after the write, so it names the identifier actually stored.
    if (generated) MyMessage(generatedTajMessage(res.taj), mkWarning, mbOk, kGeneratedTajCaption);
    // Hooks run only for new patients and only after a successful commit; empty std::function
    // entries are skipped.
    if (!e.modify)
        for (const NewPatientHook& hook : newPatientHooks())
            if (hook) hook(res.id);
    return res;
}

QVector<NewPatientHook>& newPatientHooks() {
    // A function-local static, built on first call and shared by every caller, so hooks registered
    // anywhere are seen by savePatient.
    static QVector<NewPatientHook> hooks;
    return hooks;
}

bool togglePatientDeleted(qlonglong id, Database& db) {
    const Query q = db.select(QStringLiteral("SELECT user, Nev, torolve FROM Betegtorzs WHERE Azonosito=:id"),
                              {{"id", id}});
    if (q.isEmpty()) return false;
    // Unlike the save check, this compares the owner without looking at sharingMode, so only the
    // recording user can flip the flag.
    if (q.str(QStringLiteral("user")) != AppState::instance().currentUser) {
        MyMessage(QStringLiteral("Másik felhasználó adatai nem módosíthatók!"), mkError, mbOk,
                  QStringLiteral("Jogosultsági hiba"));
        return false;
    }
    const bool deleted = q.field(QStringLiteral("torolve")).toInt() != 0;
    const QString text = QStringLiteral("Biztosan") +
                         (deleted ? QStringLiteral(" visszaállítja ") : QStringLiteral(" törli ")) +
                         QStringLiteral("ezt a beteget : ") + q.str(QStringLiteral("Nev")) +
                         QStringLiteral(" ?");
    // No is the default button; any answer but Yes leaves the row unchanged and returns false.
    if (MyMessage(text, mkQuestion, mbYes | mbNo, QStringLiteral("Törlés megerősítése"), mbNo) != mrYes)
        return false;
    try {
        Transaction tr(db);
        db.exec(QStringLiteral("UPDATE Betegtorzs SET torolve=:t WHERE Azonosito=:id"),
                {{"t", deleted ? 0 : 1}, {"id", id}});
        tr.commit();
    } catch (const DbError&) {
        MyMessage(QStringLiteral("Hiba történt az adatok lemezre írásakor!"), mkError, mbOk,
                  QStringLiteral("Adatbázis hiba!"));
        return false;
    }
    return true;
}

const QStringList& maritalStatusItems() {
    static const QStringList items{QStringLiteral("Nincs kiválasztva"), QStringLiteral("1-hajadon/nőtlen"),
                                   QStringLiteral("2-házas/élettársi kapcsolatban élő"),
                                   QStringLiteral("3-elvált/különélő"), QStringLiteral("4-özvegy")};
    return items;
}

int maritalStatusEntry(int stored) {
    // Stored 5 shows as entry 4, and 1 to 4 map to themselves; anything else, such as 0 or 7,
    // shows entry 0.
    if (stored == 5) return 4;
    return stored >= 1 && stored <= 4 ? stored : 0;
}

// Example with birth 2000-03-10: on 2018-03-09 the result is "7G" and on 2018-03-10 it is "01". On
// 2062-03-10 it is still "01" because the test is strictly after; from 2062-03-11 it is "7I". An
// invalid date gives "01".
QString categoryForAge(const QDate& birth, const QDate& on) {
    if (!birth.isValid() || !on.isValid()) return QStringLiteral("01");
    if (on < birth.addYears(18)) return QStringLiteral("7G");
    if (on > birth.addYears(62)) return QStringLiteral("7I");
    return QStringLiteral("01");
}

bool askCategory7K(const QString& currentCategory) {
    // Only the first two characters count, so "7K" followed by any text is taken as already 7K and
    // nothing is asked.
    if (currentCategory.left(2) == QLatin1String("7K")) return false;
    return MyMessage(QStringLiteral("Térítési kategória legyen 7K ?"), mkQuestion, mbYes | mbNo,
                     QStringLiteral("Térítési kategória módosítása"), mbNo) == mrYes;
}

} // namespace zk
