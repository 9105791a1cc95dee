/*
 * Copies patients from the program's own register into the DUNO register, a second database
 * reached through one shared connection. open() closes that connection, reopens it on a file and
 * checks that the register's tables are there. count() and countText() work out the figures the
 * page shows. exportPatients() walks a patient query and writes one SZEMELY row per patient whose
 * TAJ the chosen provider does not yet have, with each row in its own transaction. autoExport()
 * runs the same path for a single saved patient, but only when the settings allow it, and it opens
 * the file in shared mode.
 */
#include "patients/duno.h"

#include "data/audit.h"
#include "data/ini.h"

#include <QFileInfo>
#include <QVariantMap>

namespace zk::duno {

namespace {

// With defaultToEpoch, a date is kept only when its trimmed text sorts above "1900.01.01." as
// text; anything else becomes "1900-01-01". For example, "1985.03.12." gives "1985-03-12" when
// parseDottedDate accepts it. Without defaultToEpoch, an invalid date gives a null QVariant, which
// the caller treats as "leave the column out".
QVariant personDate(const QString& text, bool defaultToEpoch) {
    const QDate d = parseDottedDate(text.trimmed());
    if (d.isValid() && (!defaultToEpoch || text.trimmed() > QLatin1String("1900.01.01.")))
        return d.toString(Qt::ISODate);
    return defaultToEpoch ? QVariant(QStringLiteral("1900-01-01")) : QVariant();
}

// The match is by provider code and TAJ, so the same TAJ can exist under a different provider and
// still be exported for this one.
bool alreadyThere(Database& duno, const QString& providerCode, const QString& taj) {
    return !duno.select(
                    QStringLiteral("SELECT szemely.id,SZOLGALTATO.ID FROM SZEMELY INNER JOIN SZOLGALTATO ON "
                                   "SZEMELY.IDSZOLGALtato = SZOLGALTATO.ID WHERE szolgaltato.antszkod=:code "
                                   "AND taj=:taj"),
                    {{"code", providerCode}, {"taj", taj}})
                .isEmpty();
}

// When the provider has no persons yet, MAX(...)+1 is NULL and toLongLong() gives 0, so numbering
// starts at "1". With existing cards 1 to 41 the result is "42".
QString nextCardNumber(Database& duno, const QVariant& providerId) {
    const QVariant v =
        duno.scalar(QStringLiteral("SELECT MAX(CAST(kartonszam AS INTEGER))+1 AS karton FROM szemely "
                                   "WHERE idSZOLGALTATO=:id"),
                    {{"id", providerId}});
    const qlonglong n = v.toLongLong();
    return n <= 0 ? QStringLiteral("1") : QString::number(n);
}

// Collects the columns in a QVariantMap, which iterates in key order. Names, placeholders and
// parameters are all built in that same loop, so they stay aligned whatever columns are present.
// The caller is expected to wrap the call in a transaction.
void writePerson(Database& duno, const Query& p, int row, const QVariant& providerId, bool withBirthNames) {
    auto s = [&](const char* f) { return p.text(row, QString::fromLatin1(f)); };
    QVariantMap f;
    f.insert(QStringLiteral("TAJ"), s("TAJ"));
    bool ok = false;
    const QString type = s("TajTip").trimmed();
    const int t = type.toInt(&ok);
    // Type "6" is stored as 5, and any other number is kept as it is. Empty or non-numeric text
    // becomes 1.
    f.insert(QStringLiteral("TAJTIP"), type == QLatin1String("6") ? 5 : (ok ? t : 1));
    f.insert(QStringLiteral("NEV"), s("Nev"));
    if (withBirthNames) {
        f.insert(QStringLiteral("SZULNEV"), s("lkNev"));
        f.insert(QStringLiteral("ANYJANEVE"), s("aNev"));
    }
    const QVariant country = duno.scalar(QStringLiteral("SELECT ID FROM ALLAMPOLGARSAG WHERE KOD=:kod"),
                                         {{"kod", s("allampolg").trimmed()}});
    // A citizenship code the register does not know leaves both IDALLPOLG and ORSZAG out of the
    // insert.
    if (country.isValid() && !country.isNull()) {
        f.insert(QStringLiteral("IDALLPOLG"), country);
        f.insert(QStringLiteral("ORSZAG"), country);
    }
    f.insert(QStringLiteral("SZULIDO"), personDate(s("szuldatum"), true));
    const int nem = p.value(row, QStringLiteral("nem")).toInt();
    // Only 1 and 2 are written, so any other value leaves NEM unset.
    if (nem == 1 || nem == 2) f.insert(QStringLiteral("NEM"), QString::number(nem));
    f.insert(QStringLiteral("KOZGYOGY"), s("kgyigszam"));
    const QVariant valid = personDate(s("kgyigdat"), false);
    if (valid.isValid()) f.insert(QStringLiteral("KOZGYOGY_ERVENYESSEG"), valid);
    f.insert(QStringLiteral("LHIRSZ"), s("irszam"));
    f.insert(QStringLiteral("LHVAROS"), s("varos"));
    f.insert(QStringLiteral("LHCIM"), s("utca"));
    f.insert(QStringLiteral("IDSZOLGALTATO"), providerId);
    // The card number is read just before this person's insert, so the next patient in the same
    // export gets the following number.
    f.insert(QStringLiteral("KARTONSZAM"), nextCardNumber(duno, providerId));
    QStringList names, marks;
    Params params;
    for (auto it = f.begin(); it != f.end(); ++it) {
        names << it.key();
        marks << QLatin1Char(':') + it.key();
        params.append({it.key(), it.value()});
    }
    duno.exec(QStringLiteral("INSERT INTO SZEMELY (%1) VALUES (%2)").arg(names.join(u','), marks.join(u',')),
              params);
}

} // namespace

// An empty setting falls back to the built-in password.
QString password() {
    const QString v = IniRead(QStringLiteral("Database"), QStringLiteral("DUNO_password"));
    return v.isEmpty() ? QStringLiteral("Dn7rg4") : v;
}

// A function-local static: every caller gets the same Database object, so a later open() replaces
// whatever an earlier one left open.
Database& connection() {
    static Database db;
    return db;
}

// Any connection already open is closed first, even when the new file then fails. On failure the
// connection is closed again and the caller gets false.
bool open(const QString& path, bool exclusive, QString* error) {
    Database& db = connection();
    db.close();
    try {
        db.open(path, password(), exclusive ? Database::Mode::Exclusive : Database::Mode::Shared);
        // A file of the right password but without the register's tables is no register.
        for (const char* t : {"SZEMELY", "SZOLGALTATO", "ALLAMPOLGARSAG"})
            if (!db.tableExists(QString::fromLatin1(t)))
                throw DbError(
                    QStringLiteral("A fájl nem DUNO adatbázis (hiányzó tábla: %1).").arg(QLatin1String(t)));
    } catch (const DbError& e) {
        db.close();
        if (error) *error = e.text();
        return false;
    }
    return true;
}

// Position 0 is the "not chosen" placeholder, so list index i maps to query row i-1.
// providerCodeOfItem relies on the first nine characters of each item being the code.
QStringList providerItems(Database& duno) {
    QStringList items{QStringLiteral("Nincs kiválasztva!")};
    const Query q = duno.select(QStringLiteral("SELECT DISTINCT antszkod,szolgnev FROM szolgaltato"));
    for (int i = 0; i < q.size(); ++i)
        items << q.text(i, QStringLiteral("antszkod")) + QLatin1Char('-') +
                     q.text(i, QStringLiteral("szolgnev"));
    return items;
}

// In sharing mode "1" the list is limited to rows whose user column matches; in every other mode
// each betegtorzs row is returned.
Query patientsToExport(Database& main, const QString& sharingMode, const QString& user) {
    if (sharingMode == QLatin1String("1"))
        return main.select(QStringLiteral("SELECT * FROM betegtorzs WHERE user=:user"), {{"user", user}});
    return main.select(QStringLiteral("SELECT * FROM betegtorzs "));
}

// An empty provider code leaves persons at -1, which countText and exportable() read as "no
// provider". For example, 120 patients and 100 persons give 20 exportable.
Counts count(Database& main, Database& duno, const QString& providerCode, const QString& sharingMode,
             const QString& user) {
    Counts c;
    c.patients = patientsToExport(main, sharingMode, user).size();
    if (providerCode.isEmpty()) return c;
    c.persons =
        duno.scalar(QStringLiteral("SELECT count(*) FROM SZEMELY INNER JOIN SZOLGALTATO ON "
                                   "SZEMELY.IDszolgaltato = SZOLGALTATO.ID WHERE szolgaltato.antszkod=:code"),
                    {{"code", providerCode}})
            .toInt();
    return c;
}

QString countText(const Counts& c) {
    QString t = QStringLiteral("Exportálható betegek száma: ") + QString::number(c.patients);
    if (c.persons < 0) return t;
    return t + QStringLiteral("\nDUNO adatbázisban a szolgáltatóhoz tartozó betegek száma: ") +
           QString::number(c.persons) + QStringLiteral("\nExportálható betegek száma: ") +
           QString::number(c.exportable());
}

int exportPatients(Database& duno, const Query& patients, const QString& providerCode, bool withBirthNames,
                   const std::function<void(int)>& progress) {
    // The provider's ID is looked up once and reused for every person written in this run.
    const QVariant providerId = duno.scalar(QStringLiteral("SELECT ID FROM szolgaltato WHERE antszkod=:code"),
                                            {{"code", providerCode}});
    int written = 0;
    // A provider missing from the register receives nobody.
    if (!providerId.isValid() || providerId.isNull()) return 0;
    // Each new person gets its own transaction. An exception inside writePerson leaves the patient
    // uncommitted and propagates, while earlier patients stay committed.
    for (int i = 0; i < patients.size(); ++i) {
        const QString taj = patients.text(i, QStringLiteral("TAJ"));
        if (!alreadyThere(duno, providerCode, taj)) {
            Transaction t(duno);
            writePerson(duno, patients, i, providerId, withBirthNames);
            t.commit();
            ++written;
        }
        // Progress is reported for skipped patients too, so the value always reaches
        // patients.size().
        if (progress) progress(i + 1);
    }
    // The audit entry goes to the main database, and only when that database is open, is not the
    // register itself, and at least one person was written.
    if (written > 0 && Database::main().isOpen() && &duno != &Database::main())
        audit::recordExport(Database::main(), QStringLiteral("DUNO-export"), duno.path(),
                            QStringLiteral("%1 beteg, szolgáltató %2").arg(written).arg(providerCode));
    return written;
}

// Every failed precondition returns 0 silently. Only a register that cannot be opened fills
// *error.
int autoExport(Database& main, const QString& taj, QString* error) {
    if (IniRead(QStringLiteral("Egyeb"), QStringLiteral("DUNO_export")) != QLatin1String("1")) return 0;
    const QString code = IniRead(QStringLiteral("Database"), QStringLiteral("defaultRendelo")).left(9);
    const QString path = IniRead(QStringLiteral("Database"), QStringLiteral("DUNO_path")).trimmed();
    // The default surgery's code is cut to nine characters and must be exactly nine, which matches
    // the length of the codes providerCodeOfItem extracts.
    if (code.size() != 9 || path.isEmpty() || !QFileInfo(path).isFile()) return 0;
    // Opened shared, not exclusive; this also closes any connection the DUNO page had open.
    if (!open(path, false, error)) return 0;
    Database& duno = connection();
    if (duno.select(QStringLiteral("SELECT ID,Antszkod FROM szolgaltato WHERE antszkod=:code"),
                    {{"code", code}})
            .isEmpty())
        return 0;
    // Every betegtorzs row with this TAJ is passed on; alreadyThere() then keeps the same TAJ from
    // being written twice.
    const Query patients =
        main.select(QStringLiteral("SELECT * FROM betegtorzs WHERE taj=:taj"), {{"taj", taj}});
    return exportPatients(duno, patients, code, false);
}

} // namespace zk::duno
