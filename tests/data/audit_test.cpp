// The change log: what each store's write leaves in it, the chain that finds a row changed or removed
// afterwards, nothing logged for a save that failed, and logins without the typed password.

#include "app/login_core.h"
#include "care/casestore.h"
#include "care/pictures.h"
#include "care/screening.h"
#include "care_fixtures.h"
#include "data/appstate.h"
#include "data/audit.h"
#include "data/rutin.h"
#include "data/users.h"
#include "fixtures.h"
#include "patients/masterdata.h"
#include "patients/patientstore.h"
#include "testhome.h"

#include <QDir>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace zk;

namespace {

struct AuditFixture {
    test::TestHome home;
    Database& db = home.db();
    qlonglong patient = 0;

    AuditFixture() {
        // Every log row these tests write must carry this user name.
        AppState::instance().currentUser = "dr";
        test::addSurgery(db, "123456789");
        test::addDoctor(db, "12345");
        test::addCategory(db, "01");
        patient = test::insertPatient(db, {.taj = "123456788", .nem = 1});
        // A TALVElog entry for the patient's TAJ on the visit day, stored with the rest of the
        // fixture data before any case is saved.
        db.exec("INSERT INTO TALVElog (sysdate, TAJ, jogviszony) VALUES ('2026.12.13.', '123456788', 'Z')");
    }

    CaseEdit caseEdit() const {
        CaseEdit e;
        e.newCase = true;
        // caseIdBox "-1" together with newCase makes the save insert a new case.
        e.caseIdBox = "-1";
        e.patientId = patient;
        e.patientSex = 1;
        e.taj = "123456788";
        e.tajType = "1";
        e.birthDate = QDate(1980, 5, 17);
        e.visitDate = QDate(2026, 12, 13);
        e.visitTime = QTime(9, 5);
        e.surgeryPos = 1;
        e.surgeryEntry = "123456789-Rendelő";
        e.doctorPos = 1;
        e.doctorEntry = "12345-Dr. Fog";
        e.categoryPos = 1;
        e.categoryEntry = "01-Kategória";
        e.naplo = "7";
        e.sexPos = 1;
        // One procedure row, which the log later shows as "TA100 36 MO K0200 ×1".
        e.rows = {test::procRow("TA100", "36", "MO", 1, "K0200")};
        return e;
    }

    // Saves through every question with Yes.
    qlonglong saveCase(const CaseEdit& e) {
        Answers yes;
        // Each round answers the open question with Yes and saves again. The loop returns 0 when a
        // save fails with no question left, or after 20 rounds.
        for (int round = 0; round < 20; ++round) {
            const CaseSaveResult r = CaseStore(db).save(e, yes);
            if (r.saved) return r.esetId;
            const Finding* open = r.verdict.openQuestion();
            if (!open) return 0;
            yes.insert(open->question, true);
        }
        return 0;
    }

    // The stored patient under another name.
    Patient renamed(const QString& name) const {
        Patient e;
        e.id = patient;
        e.user = "dr";
        e.tajType = "1";
        e.taj = "123456788";
        e.nev = name;
        e.szuldatum = QDate(1980, 5, 17);
        e.nem = 1;
        e.allampolg = "HUN";
        e.terkat2 = "01";
        return e;
    }

    int logRows() { return db.scalar("SELECT count(*) FROM Valtozasnaplo").toInt(); }
    // audit::rows with an empty filter returns every row; the last one is taken as the newest, or
    // an empty Row when the log is empty.
    audit::Row last() {
        const QVector<audit::Row> all = audit::rows(db, {});
        return all.isEmpty() ? audit::Row{} : all.last();
    }
};

// "field: old → new" lines of a row.
QStringList changeLines(const audit::Row& r) {
    QStringList out;
    for (const audit::Change& c : audit::decodeChanges(r.changes))
        out << audit::changeText(c);
    return out;
}

} // namespace

TEST(ChangeLog, EachStoreLeavesItsRowWithOldAndNewValues) {
    // The cases below run in order and build on one another: the new case's id feeds the later
    // case and sheet cases, and the added picture feeds its note and removal.
    AuditFixture f;
    Database& db = f.db;
    const QString dir = f.home.file("Images");
    QDir().mkpath(dir);
    const QString picture = f.home.file("kep.jpg");
    test::writeBytes(picture, "JPEGDATA");
    qlonglong caseId = 0, sheetId = 0;
    pictures::Added added;

    struct Case {
        const char* name;
        std::function<void()> change;
        QString action, table;
        QStringList lines; // each must be among the row's change lines
        QString patient;   // the row's patient ("" for none)
    };
    const QString p = QString::number(f.patient);
    const Case cases[] = {
        {"patient renamed",
         [&] {
             // The first case also checks, through the stored old name, that a patient update logs
             // the old and new Nev.
             const PatientSaveResult r = PatientStore(db).save(f.renamed("Új Név"));
             ASSERT_TRUE(r.saved) << (r.verdict.firstError() ? r.verdict.firstError()->text.toStdString()
                                                             : "");
         },
         audit::action::kUpdate,
         "Betegtorzs",
         {"Nev: Teszt Elek → Új Név"},
         p},
        {"new case",
         [&] { ASSERT_GT(caseId = f.saveCase(f.caseEdit()), 0); },
         audit::action::kInsert,
         "VegzettBeav",
         {"beavatkozások: – → TA100 36 MO K0200 ×1"},
         p},
        {"case's procedures changed",
         [&] {
             CaseEdit e = f.caseEdit();
             e.newCase = false;
             e.caseIdBox = QString::number(caseId);
             e.rows = {test::procRow("TA100", "36", "MO", 2, "K0200")};
             ASSERT_EQ(f.saveCase(e), caseId);
         },
         audit::action::kUpdate,
         "VegzettBeav",
         {"beavatkozások: TA100 36 MO K0200 ×1 → TA100 36 MO K0200 ×2"},
         p},
        {"screening sheet",
         [&] {
             screening::Sheet s = screening::newSheet(f.patient, caseId, QDate(2026, 12, 13));
             s.egyeb = "fogkő";
             sheetId = screening::save(s, db);
             // Setting the returned id makes the second save an update, and the log's last row is
             // that update.
             s.id = sheetId;
             s.egyeb = "fogkő, íny";
             screening::save(s, db);
         },
         audit::action::kUpdate,
         "Szures",
         {"Egyeb: fogkő → fogkő, íny"},
         p},
        {"picture added",
         [&] { added = pictures::add(f.patient, picture, dir, db); },
         audit::action::kInsert,
         "Beteg_blob",
         {},
         p},
        {"picture's note",
         [&] { pictures::saveNote(added.id, "röntgen", db); },
         audit::action::kUpdate,
         "Beteg_blob",
         {"picnote: – → röntgen"},
         p},
        {"picture removed",
         [&] { pictures::remove(added.id, added.kep, dir, db); },
         audit::action::kDelete,
         "Beteg_blob",
         {"picnote: röntgen → –"},
         p},
        {"surgery renamed (master data)",
         [&] {
             const qlonglong rid = db.scalar("SELECT rowid FROM Rendelo WHERE kod='123456789'").toLongLong();
             // A rowid of the surgery row is passed, yet the log row is keyed by the surgery's
             // kod, as checked after the loop.
             md::MasterStore(db).writeRow("Rendelo", rid, {{"nev", "Fogászat"}});
         },
         audit::action::kUpdate,
         "Rendelo",
         {},
         ""},
        {"doctor deleted (master data)",
         [&] {
             const qlonglong rid = db.scalar("SELECT rowid FROM Orvosok WHERE kod='12345'").toLongLong();
             md::MasterStore(db).toggleDeleted("Orvosok", rid);
         },
         audit::action::kUpdate,
         "Orvosok",
         {"torolve: 0 → 1"},
         ""},
        {"prescription text",
         [&] {
             // Row id 0 makes writeRow insert, logged as kInsert with the old value shown as "–".
             md::MasterStore(db).writeRow("Gyogyszer_torzs", 0, {{"Nev", "Rp. Algopyrin"}});
         },
         audit::action::kInsert,
         "Gyogyszer_torzs",
         {"Nev: – → Rp. Algopyrin"},
         ""},
        {"user's password: only that it changed",
         [&] { ASSERT_TRUE(setUserPassword(db, "admin", "Uj-Jelszo-77")); },
         audit::action::kUpdate,
         "User",
         {"pass: megváltozott"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case must add at least one log row; only the newest is then compared.
        const int before = f.logRows();
        c.change();
        ASSERT_GT(f.logRows(), before);
        const audit::Row r = f.last();
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(r.table, c.table);
        EXPECT_EQ(r.user, "dr");
        EXPECT_EQ(r.workstation, audit::workstation());
        // A null patientId is compared as an empty string, which the master-data and user cases
        // expect.
        EXPECT_EQ(r.patientId.isNull() ? QString() : QString::number(r.patientId.toLongLong()), c.patient);
        const QStringList lines = changeLines(r);
        for (const QString& l : c.lines)
            EXPECT_TRUE(lines.contains(l)) << l.toStdString() << " in " << lines.join(" | ").toStdString();
    }
    // The surgery's row names the field that changed, by its old and new value.
    const QVector<audit::Row> surgery = audit::rows(db, {.table = "Rendelo"});
    // Exactly one Rendelo row exists, from the rename case.
    ASSERT_EQ(surgery.size(), 1);
    EXPECT_TRUE(surgery[0].changes.contains("Fogászat"));
    EXPECT_EQ(surgery[0].key, "123456789");
    // No password, hash or part of one in the log; the chain is whole.
    for (const audit::Row& r : audit::rows(db, {})) {
        EXPECT_FALSE(r.changes.contains("Uj-Jelszo")) << r.changes.toStdString();
        EXPECT_FALSE(r.changes.contains("argon2")) << r.changes.toStdString();
    }
    // The case's history: its rows only; the patient's: every row naming the patient.
    EXPECT_FALSE(audit::rows(db, {.caseId = caseId}).isEmpty());
    for (const audit::Row& r : audit::rows(db, {.caseId = caseId}))
        EXPECT_EQ(r.caseId.toLongLong(), caseId);
    // At least 7 log rows name the patient, the first seven cases' rows among them.
    EXPECT_GE(audit::rows(db, {.patientId = f.patient}).size(), 7);
    const audit::Verification v = audit::verify(db);
    EXPECT_TRUE(v.ok) << v.message.toStdString();
}

TEST(ChangeLog, RowChangedOrRemovedAfterwardsBreaksTheChainThere) {
    AuditFixture f;
    Database& db = f.db;
    for (const char* name : {"Első", "Második", "Harmadik", "Negyedik"})
        db.update("Betegtorzs", {{"Nev", QString::fromUtf8(name)}}, "Azonosito", f.patient);
    const QVector<audit::Row> rows = audit::rows(db, {});
    ASSERT_EQ(rows.size(), 4);
    ASSERT_TRUE(audit::verify(db).ok);

    struct Case {
        const char* name;
        QString sql;
        qint64 broken; // the first row found broken
    };
    const Case cases[] = {
        {"old value rewritten",
         "UPDATE Valtozasnaplo SET valtozas = replace(valtozas, 'Első', 'Egyes') WHERE id = :id", rows[1].id},
        {"user rewritten", "UPDATE Valtozasnaplo SET felhasznalo = 'mas' WHERE id = :id", rows[1].id},
        {"row removed", "DELETE FROM Valtozasnaplo WHERE id = :id", rows[2].id},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Transaction is never committed, so each tampering is undone when it goes out of
        // scope before the next case.
        Transaction t(db);
        // Every statement targets rows[1]. Removing it makes rows[2] the first broken row, since
        // its link to the row before no longer holds. Rewriting rows[1] breaks that row itself.
        db.exec(c.sql, {{"id", rows[1].id}});
        const audit::Verification v = audit::verify(db);
        EXPECT_FALSE(v.ok);
        EXPECT_EQ(v.brokenId, c.broken);
        EXPECT_TRUE(v.message.contains(QString::number(c.broken))) << v.message.toStdString();
        // rolled back: whole again
    }
    EXPECT_TRUE(audit::verify(db).ok);
}

TEST(ChangeLog, FailedSaveLeavesNoRow) {
    AuditFixture f;
    Database& db = f.db;
    ASSERT_GT(f.saveCase(f.caseEdit()), 0);
    const int before = f.logRows();
    const int cases = db.scalar("SELECT count(*) FROM Eset").toInt();
    // The disk refuses the procedure rows: the case row written before them goes, and its log rows too.
    test::addFaultTrigger(db, "VegzettBeav", "INSERT", "disk I/O error");
    CaseEdit e = f.caseEdit();
    e.visitTime = QTime(11, 0);
    // saveCase returns 0 because the failed save leaves no open question to answer.
    EXPECT_EQ(f.saveCase(e), 0);
    test::dropFaultTrigger(db, "VegzettBeav");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Eset").toInt(), cases);
    EXPECT_EQ(f.logRows(), before);
    // A patient save the database refuses: nothing logged either.
    test::addFaultTrigger(db, "Betegtorzs", "UPDATE", "disk I/O error");
    const PatientSaveResult r = PatientStore(db).save(f.renamed("Más Név"));
    test::dropFaultTrigger(db, "Betegtorzs");
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(f.logRows(), before);
    // After both refused saves the chain still verifies.
    EXPECT_TRUE(audit::verify(db).ok);
}

TEST(ChangeLog, LoginsWithTheWorkstationNeverThePassword) {
    test::TestHome home;
    Database& db = home.db();
    ASSERT_TRUE(setUserPassword(db, "admin", "Helyes-Jelszo-1"));
    const int before = db.scalar("SELECT count(*) FROM Valtozasnaplo").toInt();
    // The wrong password and the unknown user each leave a kLoginFailed row under the typed user
    // name.
    EXPECT_FALSE(checkLogin(db, "admin", "Elgepelt-Titok-9", false).ok);
    EXPECT_FALSE(checkLogin(db, "nincsilyen", "Masik-Titok-8", false).ok);
    EXPECT_TRUE(checkLogin(db, "admin", "Helyes-Jelszo-1", false).ok);
    const QVector<audit::Row> rows = audit::rows(db, {.table = "User"});
    ASSERT_EQ(db.scalar("SELECT count(*) FROM Valtozasnaplo").toInt(), before + 3);
    // The three logins are the last three User rows, in the order they were tried.
    const QVector<audit::Row> logins(rows.end() - 3, rows.end());
    const std::pair<QString, QString> expected[] = {{audit::action::kLoginFailed, "admin"},
                                                    {audit::action::kLoginFailed, "nincsilyen"},
                                                    {audit::action::kLogin, "admin"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(logins[i].action, expected[i].first);
        EXPECT_EQ(logins[i].user, expected[i].second);
        EXPECT_EQ(logins[i].workstation, audit::workstation());
    }
    // Not one typed password anywhere in the log.
    const Query all = db.select("SELECT * FROM Valtozasnaplo");
    // Every column of every log row is searched, not only the change text.
    for (int r = 0; r < all.size(); ++r)
        for (int c = 0; c < all.columns().size(); ++c)
            for (const char* typed : {"Elgepelt-Titok-9", "Masik-Titok-8", "Helyes-Jelszo-1"})
                EXPECT_FALSE(all.value(r, c).toString().contains(typed)) << typed;
}

TEST(ChangeLog, ZelkorctlVerifiesTheChainAndExportsAPeriod) {
    AuditFixture f;
    for (const char* name : {"Első", "Második"})
        f.db.update("Betegtorzs", {{"Nev", QString::fromUtf8(name)}}, "Azonosito", f.patient);
    // Runs the zelkorctl binary against the test home, waiting up to 60 seconds. It returns the
    // exit code and, when asked, the combined standard output and error.
    auto ctl = [&](const QStringList& args, QString* out = nullptr) {
        QProcess p;
        p.start(test::binDir() + "/zelkorctl", QStringList{"--home", f.home.path()} + args);
        p.waitForFinished(60000);
        if (out) *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };
    QString out;
    EXPECT_EQ(ctl({"audit", "verify"}, &out), 0) << out.toStdString();
    // Two rows are in the log: the two name changes.
    EXPECT_TRUE(out.contains("2 sor")) << out.toStdString();

    const QString csv = f.home.file("naplo.csv");
    struct Case {
        const char* from;
        const char* to;
        QString rows; // printed
    };
    // Both the dashed and the dotted date forms are accepted. The first period holds the two rows
    // and the second none, and the printed output is just that count.
    const Case periods[] = {{"2026-12-13", "2026-12-13", "2"}, {"2026.12.01.", "2026.12.12.", "0"}};
    for (const Case& c : periods) {
        SCOPED_TRACE(c.from);
        ASSERT_EQ(ctl({"audit", "export", "--from", c.from, "--to", c.to, csv}, &out), 0)
            << out.toStdString();
        EXPECT_EQ(out.trimmed(), c.rows);
        // The mask covers the group and other permission bits, so the export file may be read only
        // by its owner.
        EXPECT_EQ(QFile(csv).permissions() & 0x0077, 0);
    }
    // A day-month-year date is rejected with exit code 2.
    EXPECT_EQ(ctl({"audit", "export", "--from", "13.12.2026", "--to", "2026-12-13", csv}), 2);
    ASSERT_EQ(ctl({"audit", "export", "--from", "2026-12-13", "--to", "2026-12-13", csv}), 0);
    const QString text = QString::fromUtf8(test::readBytes(csv));
    EXPECT_TRUE(text.contains("\"Nev: Teszt Elek → Első\"")) << text.toStdString();
    // The CSV quotes each field and separates fields with semicolons.
    EXPECT_TRUE(text.contains("\"Módosítás\";\"Betegtorzs\""));
    // Each export is itself a row of the log.
    EXPECT_EQ(audit::rows(f.db, {.table = "Változásnapló-export"}).size(), 3);

    const qint64 first = audit::rows(f.db, {}).first().id;
    // Changing only the timestamp of the first row makes verify exit with 1 and name that row.
    f.db.exec("UPDATE Valtozasnaplo SET ido = '2026-12-12 10:00:00' WHERE id = :id", {{"id", first}});
    EXPECT_EQ(ctl({"audit", "verify"}, &out), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("%1. sornál").arg(first))) << out.toStdString();
}

// Workstations writing at once on the server: each append waits for the one before it, so the rows
// form one chain whatever the interleaving.
TEST(ChangeLog, WorkstationsWritingAtOnceKeepOneChain) {
    // Runs only against the database server, where two workstations can write at once.
    if (!test::onServer()) GTEST_SKIP() << "the database server only";
    AuditFixture f;
    const qlonglong other = test::insertPatient(f.db, {.taj = "111111110", .nev = "Más Márton"});
    const ConnectionSettings s = ConfiguredConnection(f.home.dbPath());
    auto work = [&](qlonglong patient, int n) {
        // Each thread opens its own Shared connection, as a separate workstation would.
        Database db;
        db.open(s, Database::Mode::Shared);
        for (int i = 0; i < n; ++i) {
            Transaction t(db);
            // Two updates per transaction leave two log rows, so 2 rows × 40 rounds × 2 threads
            // gives the 160 rows expected below.
            db.update("Betegtorzs", {{"megj", QString::number(i)}}, "Azonosito", patient);
            db.update("Betegtorzs", {{"telefonszam", QString::number(i)}}, "Azonosito", patient);
            t.commit();
        }
    };
    std::thread a(work, f.patient, 40), b(work, other, 40);
    a.join();
    b.join();
    EXPECT_EQ(f.logRows(), 160);
    const audit::Verification v = audit::verify(f.db);
    EXPECT_TRUE(v.ok) << v.message.toStdString();
}
