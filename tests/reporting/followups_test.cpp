// Correction marks, the join of report files and the returned error list: the reporting core
// without windows.
#include "data/codepage.h"
#include "data/ui.h"
#include "fixtures.h"
#include "report_fixtures.h"
#include "reporting/collect.h"
#include "reporting/corrections.h"
#include "reporting/replist.h"
#include "reporting/reportfile.h"
#include "reporting/reportmerge.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
// With AddressSanitizer the heap is measured through its runtime's counter. This declaration gives
// it C linkage so it links against that runtime.
extern "C" size_t __sanitizer_get_current_allocated_bytes(); // the sanitizer's allocator
#else
#include <malloc.h>
#endif

using namespace zk;
using namespace zk::report;
using namespace zk::test;

namespace {

// Returns an empty string when nothing has been shown, so a check right after clearing the script
// does not index an empty list.
QString lastShown() {
    return ui::script().shown.isEmpty() ? QString() : ui::script().shown.last().text;
}

// Holds the two marks of a case; the equality operator lets EXPECT_EQ compare whole states.
struct Marks {
    int korr, torlo;
    bool operator==(const Marks& o) const { return korr == o.korr && torlo == o.torlo; }
};
Marks marks(Database& db, qlonglong id) {
    const Query q = db.select("SELECT korr, torlo FROM Eset WHERE EsetID=:e", {{"e", id}});
    return {q.value(0, 0).toInt(), q.value(0, 1).toInt()};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Correction marks

TEST(Corrections, ListFollowsTheTicksAndTheSingleCaseMarks) {
    TestHome home;
    Database& db = home.db();
    insertCode(db, {"TA111", 150, "Tömés két felszínen"});
    PatientRow p;
    p.nev = "Őri Ödönné";
    p.taj = "111111110";
    const qlonglong patient = insertPatient(db, p);
    CaseRow c;
    c.betegId = patient;
    c.felvDatum = "2026.11.03.";
    c.naplo = 7;
    const qlonglong older = insertCase(db, c);
    insertProc(db, {older, "TA111", "", "16", "MO", 1});
    // TX000 is not in the code table, so its procedure line will carry the invalid-code text
    // instead of a name.
    insertProc(db, {older, "TX000", "", "", "", 1});
    c.felvDatum = "2026.11.20.";
    // The newer case moves to the other surgery and another doctor, so the surgery filter can tell
    // the two cases apart.
    c.rendeloKod = "987654321";
    c.orvoskod = "22222";
    c.naplo = 12;
    const qlonglong newer = insertCase(db, c);

    CorrectionFilter f;
    f.start = QDate(2026, 11, 1);
    f.end = QDate(2026, 11, 30);
    // No doctor ticked, "mindegyik orvos " off: nothing.
    f.allSurgeries = true;
    // With no doctor chosen the list is empty, even with every surgery allowed.
    EXPECT_TRUE(correctionCases(db, f).isEmpty());
    // Every doctor, one surgery: that surgery's cases only.
    f.allDoctors = true;
    f.allSurgeries = false;
    // Only the older case was left in this surgery, the fixture's default.
    f.surgeries = {"123456789"};
    Query q = correctionCases(db, f);
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.value(0, "EsetID").toLongLong(), older);
    // Both surgeries: newest first, with the patient's fields.
    f.allSurgeries = true;
    q = correctionCases(db, f);
    ASSERT_EQ(q.size(), 2);
    EXPECT_EQ(q.value(0, "EsetID").toLongLong(), newer);
    EXPECT_EQ(q.text(1, "nev"), "Őri Ödönné");
    // findCaseRow returns the first row whose field matches, ignoring case, or -1. Both rows share
    // the patient, so the name and TAJ searches land on row 0.
    EXPECT_EQ(findCaseRow(q, "naplo", "7"), 1);
    EXPECT_EQ(findCaseRow(q, "nev", "őri ö"), 0);
    EXPECT_EQ(findCaseRow(q, "Taj", "1111"), 0);
    EXPECT_EQ(findCaseRow(q, "Taj", "2"), -1);

    EXPECT_EQ(caseProcedureLines(db, older),
              (QStringList{"Beavatkozás  kód   név     (fogszám-felszín)", "TA111 Tömés két felszínen 16-MO",
                           "TX000 Érvénytelen beavatkozás kód!"}));
    // A case with no procedures gives no lines at all, not even the header.
    EXPECT_TRUE(caseProcedureLines(db, newer).isEmpty());

    // Single-case marks: storno, correction, normal.
    markCase(db, older, true, true);
    EXPECT_EQ(marks(db, older), (Marks{1, 1}));
    markCase(db, older, true, false);
    EXPECT_EQ(marks(db, older), (Marks{1, 0}));
    markCase(db, older, false, false);
    EXPECT_EQ(marks(db, older), (Marks{0, 0}));
}

TEST(Corrections, WholePeriodMarksAskAndKeepOrClearTheStorno) {
    TestHome home;
    Database& db = home.db();
    const qlonglong patient = insertPatient(db);
    CaseRow c;
    c.betegId = patient;
    // The default admission date lies in the period. The third case is dated one day before the
    // period starts.
    const qlonglong storno = insertCase(db, c);
    setFields(db, "Eset", "EsetID", storno, {{"korr", 1}, {"torlo", 1}});
    c.naplo = 2;
    const qlonglong plain = insertCase(db, c);
    c.felvDatum = "2026.10.31.";
    const qlonglong outside = insertCase(db, c);

    CorrectionFilter f;
    f.start = QDate(2026, 11, 1);
    f.end = QDate(2026, 11, 30);
    f.allSurgeries = true;
    // Refusals return -1 and show one error message with the caption checked below.
    EXPECT_EQ(markPeriod(db, f, true), -1);
    EXPECT_EQ(lastShown(), "Válasszon ki legalább egy orvost!");
    EXPECT_EQ(ui::script().shown.last().caption, "Hibás jelentés paraméter!");
    f.doctors = {"12345"};
    f.allSurgeries = false;
    EXPECT_EQ(markPeriod(db, f, true), -1);
    EXPECT_EQ(lastShown(), "Válasszon ki legalább egy intézetet!");
    // A surgery code with no cases passes the parameter checks but finds no record.
    f.surgeries = {"000000000"};
    EXPECT_EQ(markPeriod(db, f, true), -1);
    EXPECT_EQ(lastShown(), "Nincs a beállított paramétereknek megfelelő rekord!");
    EXPECT_EQ(ui::script().shown.last().caption, "hibás paraméterezés!");

    // "Nem" changes nothing.
    f.allSurgeries = true;
    ui::script().messageAnswers = {mrNo};
    // Answering "Nem" returns -1 before any write; the question counts the 2 cases in the period
    // and offers "yes" as the default.
    EXPECT_EQ(markPeriod(db, f, true), -1);
    EXPECT_EQ(lastShown(), "Korrekciós esetnek állítható 2 rekord a megadott paraméterek alapján? ");
    EXPECT_EQ(ui::script().shown.last().defaultButton, mbYes);
    EXPECT_EQ(marks(db, plain), (Marks{0, 0}));

    // Correction over a storno case keeps it a storno case.
    ui::script().messageAnswers = {mrYes};
    int steps = 0;
    // The progress callback gets (done, total). It is called exactly twice with a total of 2, and
    // the call returns the number of records set.
    EXPECT_EQ(markPeriod(db, f, true, [&](qint64, qint64 total) { steps += total == 2; }), 2);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(lastShown(), "2 rekord beállítása megtörtént! ");
    EXPECT_EQ(ui::script().shown.last().caption, "Rekordok visszaállítása");
    // Marking as correction leaves an existing storno mark in place.
    EXPECT_EQ(marks(db, storno), (Marks{1, 1}));
    EXPECT_EQ(marks(db, plain), (Marks{1, 0}));
    EXPECT_EQ(marks(db, outside), (Marks{0, 0}));

    // Normal over it: both normal, the storno cleared.
    ui::script().messageAnswers = {mrYes};
    EXPECT_EQ(markPeriod(db, f, false), 2);
    // The done message comes after the question, so the question is the one before the last.
    EXPECT_EQ(ui::script().shown[ui::script().shown.size() - 2].text,
              "Normál esetnek állítható 2 rekord a megadott paraméterek alapján? ");
    EXPECT_EQ(marks(db, storno), (Marks{0, 0}));
    EXPECT_EQ(marks(db, plain), (Marks{0, 0}));
}

TEST(Corrections, AWholeMonthMarkedIsCarriedByTheNextMonthsFile) {
    TestHome home(true, Database::Mode::Exclusive);
    Database& db = home.db();
    db.exec("INSERT INTO Intezet (kod, nev) VALUES ('K517', 'Mosoly Fogászat Kft.')");
    insertDoctor(db, "12345", "Dr Fog Elek");
    insertSurgery(db, "123456789", "Fogászat Kispest");
    insertCode(db, {"TA111", 100});
    CaseRow c;
    c.betegId = insertPatient(db);
    c.felvDatum = "2026.11.10.";
    c.naplo = 31;
    const qlonglong november = insertCase(db, c);
    insertProc(db, {november, "TA111", "", "16", "MO", 2});
    c.felvDatum = "2026.12.02.";
    c.naplo = 40;
    // The inner call adds the next month's case and passes its id straight on as the procedure's
    // case.
    insertProc(db, {insertCase(db, c), "TA111", "", "", "", 1});

    CorrectionFilter f;
    f.start = QDate(2026, 11, 1);
    f.end = QDate(2026, 11, 30);
    f.allDoctors = f.allSurgeries = true;
    ui::script().messageAnswers = {mrYes};
    // Marks the single case of the previous month as a correction case, so the next month's report
    // must carry it again.
    ASSERT_EQ(markPeriod(db, f, true), 1);

    ReportParams p;
    p.start = QDate(2026, 12, 1);
    p.end = QDate(2026, 12, 31);
    p.institutionCode = "K517";
    p.institutionName = "Mosoly Fogászat Kft.";
    p.doctors = {"12345"};
    p.surgeries = {"123456789"};
    // The first month offered for corrections is the one before the report's start.
    ASSERT_EQ(correctionMonthChoices(p.start).value(0), "2026.11");
    p.correctionMonths = {"2026.11"};
    ui::script().shown.clear();
    ASSERT_TRUE(collect(db, p).ok) << lastShown().toStdString();
    const WriteOutcome out = writeReport(ReportType::Performance, db, {"K517", "202612"}, {});
    ASSERT_TRUE(out.ok);
    const QByteArray file = readBytes(home.file("Jelentesek/202612/FK51712.txt"));
    // Records are 124 bytes: the next month's one record plus two from the corrected case's
    // procedure.
    ASSERT_EQ(file.size(), 3 * 124); // the December record and the November case's two
    int novemberRecords = 0;
    // A record belongs to the corrected case when its first six bytes hold that month and its
    // 8-byte log field at offset 20 ends in 31, the case's log number.
    for (int i = 0; i < 3; ++i)
        novemberRecords +=
            file.mid(i * 124, 6) == "202611" && file.mid(i * 124 + 20, 8).trimmed().endsWith("31");
    EXPECT_EQ(novemberRecords, 2);
    // Writing the report stamps the corrected case's korr_j_datum.
    EXPECT_EQ(db.scalar("SELECT korr_j_datum FROM Eset WHERE EsetID=:e", {{"e", november}}).toString(),
              "2026.12.13.");
}

// ---------------------------------------------------------------------------------------------
// Join of report files

namespace {

// Report files written by the program's own writer: April and May of an institution.
struct MergeFixture {
    // Members are built in declaration order, so the home and its database exist before the
    // constructor body writes the files.
    TestHome home{true, Database::Mode::Exclusive};
    QString april, may;
    QTemporaryDir target;

    MergeFixture() {
        Database& db = home.db();
        db.exec("INSERT INTO Intezet (kod, nev) VALUES ('M092', 'Mátra Fogászat Bt.')");
        insertSurgery(db, "123456789", "Fő utcai rendelő");
        insertSurgery(db, "987654321", "Ősz utcai rendelő");
        replaceCode(db, {"TA111", 150});
        replaceCode(db, {"TA103", 40});
        // April has log 1001 with count 2, which gives two records, and log 1002 with one. Log
        // 1003 with -1 is a storno record.
        april = writePerformanceFile(db, "M092", "201304",
                                     {{1001, "123456789", "TA111", "01", "2"},
                                      {1002, "123456789", "TA103", "01", "1"},
                                      {1003, "123456789", "TA111", "01", "-1"}});
        may = writePerformanceFile(db, "M092", "201305", {{2001, "987654321", "TA103", "02", "1"}});
        // Messages from writing the fixtures are cleared so that each test sees only its own.
        ui::script().shown.clear();
    }
};

} // namespace

TEST(Merge, TheJoinedFileIsTheInputsByteForByteWithItsList) {
    MergeFixture fx;
    // Report file names join F, the institution code and the two-digit month.
    ASSERT_EQ(QFileInfo(fx.april).fileName(), "FM09204.txt");
    int calls = 0;
    qint64 last = 0, total = 0;
    const MergeOutcome r = mergeReportFiles(fx.home.db(), {{fx.april, true}, {fx.may, true}},
                                            fx.target.path(), [&](qint64 d, qint64 t) {
                                                ++calls;
                                                last = d;
                                                total = t;
                                            });
    ASSERT_TRUE(r.ok) << lastShown().toStdString();
    EXPECT_EQ(r.joinedPath, fx.target.filePath("FM09205.txt"));
    EXPECT_EQ(readBytes(r.joinedPath), readBytes(fx.april) + readBytes(fx.may));
    EXPECT_GT(calls, 0);
    EXPECT_EQ(last, total);
    // April's 2 + 1 + 1 records and May's 1 make 5 records of 124 bytes, 620 bytes; the last
    // progress call reports all of them.
    EXPECT_EQ(total, 5 * 124);
    EXPECT_EQ(r.firstMonth, "201304");
    EXPECT_EQ(r.lastMonth, "201305");
    EXPECT_EQ(mergePeriodText(r.firstMonth, r.lastMonth), "2013.04 - 2013.05");
    EXPECT_EQ(r.list.institutionCode, "M092");
    EXPECT_EQ(r.list.institutionName, "Mátra Fogászat Bt.");
    // The storno record: a blank category, no points, its log number a case.
    ASSERT_EQ(r.list.rows.size(), 3);
    // The storno record makes its own row. It has a blank category, one case and one service, but
    // no points, and it sorts before category 01.
    const AccompanyingRow& storno = r.list.rows[0];
    EXPECT_EQ(storno.szekod, "123456789");
    EXPECT_EQ(storno.terkat, "");
    EXPECT_EQ(storno.esetszam, 1);
    EXPECT_EQ(storno.szolgszam, 1);
    EXPECT_EQ(storno.pontszam, 0);
    const AccompanyingRow& april = r.list.rows[1];
    EXPECT_EQ(april.terkat, "01");
    EXPECT_EQ(april.rendelonev, "Fő utcai rendelő");
    EXPECT_EQ(april.esetszam, 2);  // log numbers 1001 and 1002
    EXPECT_EQ(april.szolgszam, 3); // two records of 1001, one of 1002
    EXPECT_EQ(april.pontszam, 2 * 150 + 40);
    EXPECT_EQ(r.list.rows[2].szekod, "987654321");

    const QStringList lines = r.text.split('\n');
    // The list text has 14 lines: header lines, the column heads, the rule, three rows and the
    // totals block.
    ASSERT_EQ(lines.size(), 14);
    EXPECT_EQ(lines[0], "Készült: 2026.12.13.");
    EXPECT_EQ(lines[4], "              Kísérőjegyzék");
    EXPECT_EQ(lines[7],
              "Rendelő kód            Térítési kategória           Esetszám        Szolg. szám        "
              "Pontszám");
    EXPECT_EQ(lines[8], QString(95, '='));
    // Columns are padded so that figures align. A blank category leaves 51 spaces after the
    // 9-character surgery code; category 01 leaves 36 spaces before it.
    EXPECT_EQ(lines[9],
              "123456789" + QString(51, ' ') + "1" + QString(13, ' ') + "1" + QString(13, ' ') + "0");
    EXPECT_EQ(lines[10], "123456789" + QString(36, ' ') + "01" + QString(13, ' ') + "2" + QString(13, ' ') +
                             "3" + QString(13, ' ') + "340");
    // The totals stand under the rows' figures.
    EXPECT_EQ(lines[13],
              "Összesen:" + QString(51, ' ') + "4" + QString(13, ' ') + "5" + QString(13, ' ') + "380");
    // The snapshot and the list text sit beside the joined file: the snapshot has the same base
    // name with .ndr, and the list text has the fkj prefix.
    EXPECT_EQ(mergeSnapshotPath(r.joinedPath), fx.target.filePath("FM09205.ndr"));
    EXPECT_EQ(mergeListTextPath(r.joinedPath), fx.target.filePath("fkjM09205.txt"));
}

TEST(Merge, SameNamesFromTwoFoldersAndAPartialLastBlock) {
    MergeFixture fx;
    QTemporaryDir other;
    const QString second = other.filePath("FM09204.txt");
    QByteArray tail = readBytes(fx.april).left(50);
    // The copy in the other folder ends with 50 extra bytes, so its size is not a whole number of
    // records.
    writeBytes(second, readBytes(fx.april) + tail); // not a multiple of 124
    QStringList listed{fx.april};
    // Duplicates are judged by full path, so the same name in another folder is accepted, and only
    // the exact path is refused with a message.
    EXPECT_TRUE(mergeFileAddable(listed, second));
    EXPECT_FALSE(mergeFileAddable(listed, fx.april));
    EXPECT_EQ(lastShown(), "A file már hozzá lett adva az összemásolandóakhoz!");
    const MergeOutcome r =
        mergeReportFiles(fx.home.db(), {{fx.april, true}, {second, true}}, fx.target.path());
    ASSERT_TRUE(r.ok) << lastShown().toStdString();
    // Both inputs carry April's name, so the joined file takes that name too.
    EXPECT_EQ(r.joinedPath, fx.target.filePath("FM09204.txt"));
    const QByteArray joined = readBytes(r.joinedPath);
    EXPECT_EQ(joined, readBytes(fx.april) + readBytes(second));
    // The partial last block is copied as it is, neither dropped nor padded.
    EXPECT_TRUE(joined.endsWith(tail));
    // A target folder holding a listed file's name is refused.
    EXPECT_FALSE(mergeTargetAllowed({fx.april}, fx.target.path()));
    EXPECT_EQ(lastShown(),
              "A megadott könyvtárban a file már létezik!: " + QDir::toNativeSeparators(fx.target.path()) +
                  QDir::separator() + "FM09204.txt");
}

TEST(Merge, EveryRefusalComesBeforeAnythingIsWritten) {
    MergeFixture fx;
    QTemporaryDir src;
    // A first record whose procedure code is not in the code table.
    QByteArray bad = readBytes(fx.may);
    // Offset 98 holds the first record's 5-byte procedure code; XX999 is not in the code table.
    bad.replace(98, 5, "XX999");
    const QString badCode = src.filePath("FM09203.txt");
    writeBytes(badCode, bad);
    // The fkj prefix marks an accompanying list, which the join refuses as an input.
    const QString fkj = src.filePath("fkjM09204.txt");
    writeBytes(fkj, "x");
    // X999 is not in the institution table.
    const QString noInst = src.filePath("FX99904.txt");
    writeBytes(noInst, readBytes(fx.may));
    const QString badMonth = src.filePath("FM09213.txt");
    writeBytes(badMonth, readBytes(fx.may));
    QTemporaryDir busy;
    // The busy folder already holds the name that the join of April and May would take.
    writeBytes(busy.filePath("FM09205.txt"), "old");

    struct Case {
        const char* what;
        QVector<MergeFile> files;
        QString folder;
        QString message;
    };
    const QString none = fx.target.path() + "/nincs";
    // Several refusals come from unticked files. Every listed file is checked, and the target name
    // comes from all of them, even when only the ticked files are joined.
    const QVector<Case> cases{
        {"no folder",
         {{fx.april, true}, {fx.may, true}},
         none,
         "Adja meg a létrehozandó file célkönyvtárát!"},
        {"name exists in the target",
         {{fx.april, true}, {fx.may, false}},
         busy.path(),
         "A megadott könyvtárban a file már létezik!: " + QDir::toNativeSeparators(busy.path()) +
             QDir::separator() + "FM09205.txt"},
        {"missing file",
         {{fx.april, true}, {src.filePath("FM09206.txt"), false}},
         fx.target.path(),
         "A file nem található! :" + QDir::toNativeSeparators(src.filePath("FM09206.txt"))},
        {"accompanying list",
         {{fx.april, true}, {fkj, true}},
         fx.target.path(),
         "A kísérőjegyzék file-t nem kell hozzáadni az összemásolandóakhoz!"},
        {"institution",
         {{fx.april, true}, {noInst, false}},
         fx.target.path(),
         "Érvénytelen intézet kód: X999"},
        {"month", {{fx.april, true}, {badMonth, false}}, fx.target.path(), "Érvénytelen file-név!"},
        {"first code",
         {{fx.april, true}, {fx.may, true}, {badCode, true}},
         fx.target.path(),
         "Érvénytelen file-struktúra!"},
        {"one ticked of three",
         {{fx.april, false}, {fx.may, true}, {badCode, false}},
         fx.target.path(),
         "Legalább két file szükséges a művelethez!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::script().shown.clear();
        const MergeOutcome r = mergeReportFiles(fx.home.db(), c.files, c.folder);
        EXPECT_FALSE(r.ok);
        ASSERT_EQ(ui::script().shown.size(), 1);
        EXPECT_EQ(ui::script().shown[0].text, c.message);
        EXPECT_EQ(ui::script().shown[0].caption, "Hiba a file név megadásakor");
        // Each refusal leaves the target folder without files.
        EXPECT_TRUE(QDir(fx.target.path()).entryList(QDir::Files).isEmpty());
    }
    EXPECT_EQ(readBytes(busy.filePath("FM09205.txt")), "old");
}

TEST(Merge, ZelkorctlJoinsHeadlessOrRefusesOnStandardError) {
    MergeFixture fx;
    // The home was opened in exclusive mode, so its database is closed before the child process
    // opens the same home.
    fx.home.db().close();
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(binDir() + "/zelkorctl", QStringList{"--home", fx.home.path(), "merge"} + args);
        p.waitForFinished(60000);
        return std::tuple{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                          QString::fromUtf8(p.readAllStandardError())};
    };
    auto [code, out, err] = run({"--cel", fx.target.path(), fx.may});
    // A refusal exits with 1, writes nothing to standard output and prints caption and text on
    // standard error.
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(err.contains("Hiba a file név megadásakor: Legalább két file szükséges a művelethez!"))
        << err.toStdString();
    std::tie(code, out, err) = run({"--cel", fx.target.path(), fx.april, fx.may});
    ASSERT_EQ(code, 0) << err.toStdString();
    // The first output line is the joined file's path, and the list text follows it.
    EXPECT_EQ(out.section('\n', 0, 0), fx.target.filePath("FM09205.txt"));
    EXPECT_TRUE(out.contains("Összesen:"));
    EXPECT_EQ(readBytes(fx.target.filePath("FM09205.txt")), readBytes(fx.april) + readBytes(fx.may));
    std::tie(code, out, err) = run({fx.april, fx.may});
    // Without a --cel target the command exits with 2.
    EXPECT_EQ(code, 2);
}

// ---------------------------------------------------------------------------------------------
// Returned error list

TEST(ReturnedErrorList, LinesFillTheFieldsAndFlags) {
    TestHome home;
    QByteArray record(122, ' ');
    // Positions are 1-based, as in the record layout, so put(64, …) writes from index 63.
    auto put = [&](int from, const QByteArray& v) { record.replace(from - 1, v.size(), v); };
    put(1, "202611");
    put(7, "123456789");
    put(16, "12345");
    put(21, "1K/00012");
    put(29, "20261110");
    put(37, "0930");
    put(41, "987654321");
    put(50, "54321");
    put(55, "000123");
    put(64, "123456788");
    put(73, "1");
    put(74, "HUN");
    put(77, "19800517");
    put(85, "1");
    put(86, "16");
    put(88, "MO");
    put(94, "K0210");
    put(99, "TA111");
    put(104, "01");
    put(106, "  1500");
    put(112, "60");
    put(114, "1");
    put(115, "20261101");
    ASSERT_EQ(record.size(), 122);
    // The flags alternate letter and space, so hiba2 is a space rather than an empty value.
    QByteArray flags = "A B C D E F G H I J K L"; // 23 characters
    ASSERT_EQ(flags.size(), 23);
    QByteArray withOE = record;
    withOE[88] = char(0xD5); // "Ő" in Windows-1250 inside KFFJ
    const QString path = home.file("K517_M09211.rep");
    // A bare line end is no row; characters past the flags are not kept.
    writeBytes(path, withOE + flags + "\r\n\r\n" + record + "\n\n" + record.left(60) + "\r\n");
    RepTable rep;
    int steps = 0;
    ASSERT_EQ(importRepFile(path, &rep, [&](qint64, qint64) { ++steps; }), RepImport::Done);
    // Progress is reported once per line read, the two blank lines included, so the count is 5.
    EXPECT_EQ(steps, 5);
    ASSERT_EQ(rep.size(), 3);
    Query table = rep.toQuery();
    ASSERT_EQ(table.size(), 3);
    // Each row has the 27 record fields plus the 23 flag columns.
    EXPECT_EQ(table.columns().size(), 27 + 23);
    const std::pair<const char*, const char*> expected[] = {{"IDOSZAK", "202611"},  {"SZEKOD", "123456789"},
                                                            {"ORVKOD", "12345"},    {"NAPLO", "1K/00012"},
                                                            {"KEDAT", "20261110"},  {"KEIDO", "0930"},
                                                            {"KUKOD", "987654321"}, {"BORV_AZON", "54321"},
                                                            {"BADAT", "000123   "}, {"TAJ", "123456788"},
                                                            {"AZ_TIP", "1"},        {"ALLAMP", "HUN"},
                                                            {"SZUL", "19800517"},   {"NEM", "1"},
                                                            {"KFJ", "16"},          {"KFFJ", "MŐ    "},
                                                            {"BNO", "K0210"},       {"TEVKOD", "TA111"},
                                                            {"TERKAT", "01"},       {"RTERDIJ", "  1500"},
                                                            {"ELSZNYIL", "60"},     {"TPBEKOD", "1"},
                                                            {"KEBVDAT", "20261101"}};
    for (const auto& [field, value] : expected)
        EXPECT_EQ(table.text(0, field), QString::fromUtf8(value)) << field;
    // These four columns are not filled from the line, so they stay null rather than empty.
    for (const char* unfilled : {"VIZITDIJ", "VIZITDIJFM", "TEVDB", "HIBAKOD"})
        EXPECT_TRUE(table.value(0, unfilled).isNull()) << unfilled;
    EXPECT_EQ(table.text(0, "hiba1"), "A");
    EXPECT_EQ(table.text(0, "hiba2"), " ");
    EXPECT_EQ(table.text(0, "hiba23"), "L");
    // A plain performance record: every flag empty; a short line: shorter and empty fields.
    for (int i = 1; i <= 23; ++i)
        EXPECT_EQ(table.text(1, QStringLiteral("hiba%1").arg(i)), "") << i;
    // A record with no flags still fills its fields; its flag columns are empty strings.
    EXPECT_EQ(table.text(1, "KEBVDAT"), "20261101");
    // The 60-character line ends inside BADAT, so that field is cut short and TAJ is empty.
    EXPECT_EQ(table.text(2, "BADAT"), "000123");
    EXPECT_EQ(table.text(2, "TAJ"), "");

    // A second import replaces the rows of the first.
    const QString second = home.file("masik.rep");
    // The 5000 bytes past the flags are dropped. The last line ends with a bare CR and still
    // counts as a row.
    writeBytes(second, record + flags + QByteArray(5000, 'X') + "\n" + record + flags + "\r");
    ASSERT_EQ(importRepFile(second, &rep), RepImport::Done);
    table = rep.toQuery();
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table.text(0, "hiba23"), "L");
    EXPECT_EQ(table.text(1, "hiba23"), "L");

    // An empty field or a missing file: the message, the table as it was.
    for (const QString& p : {QString(), home.file("nincs.rep")}) {
        ui::script().shown.clear();
        EXPECT_EQ(importRepFile(p, &rep), RepImport::NoFile);
        ASSERT_EQ(ui::script().shown.size(), 1);
        EXPECT_EQ(ui::script().shown[0].text, "Érvénytelen file-struktúra vagy nem létező file!");
        EXPECT_EQ(ui::script().shown[0].caption, "Hiba a file név megadásakor");
        EXPECT_EQ(ui::script().shown[0].kind, mkError);
        EXPECT_EQ(rep.size(), 2);
    }
}

namespace {

// Bytes allocated on the heap right now (the sanitizer's allocator, or the C library's).
qint64 heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    // glibc's mallinfo2 reports uordblks, the bytes in use in the arenas, and hblkhd, the bytes in
    // mmapped blocks; their sum is the live heap.
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
#endif
}

// A hostile error list made up while it is read: runs of bare line ends, records, and lines of
// megabytes without an end. Every read notes the heap, so a line kept whole would show.
class MadeUpList : public QIODevice {
  public:
    explicit MadeUpList(qint64 size) : m_size(size) {
        open(QIODevice::ReadOnly);
        // The baseline is taken once the device is open, so peak() counts only what reading adds.
        m_base = heapInUse();
    }
    // A sequential device gives the reader no size and no seeking, so the input must be handled as
    // a stream.
    bool isSequential() const override { return true; }
    // The end is reached only when every byte has been made and QIODevice's own buffer is drained.
    bool atEnd() const override { return m_pos >= m_size && QIODevice::atEnd(); }
    qint64 peak() const { return m_peak - m_base; }

  protected:
    qint64 readData(char* data, qint64 max) override {
        // The heap is sampled at the start of every read, so the largest buffer the reader holds
        // between reads is caught.
        m_peak = qMax(m_peak, heapInUse());
        const qint64 n = qMin(max, m_size - m_pos);
        for (qint64 i = 0; i < n; ++i, ++m_pos) {
            // The kind of byte cycles every 1 MiB through four blocks, so each 4 MiB repeats the
            // same pattern.
            const qint64 block = m_pos / (1 << 20) % 4; // 1 MiB of each kind in turn
            const qint64 at = m_pos % (1 << 20);
            data[i] = block == 0   ? '\n'                                           // bare line ends
                      : block == 1 ? (at % 147 == 146 ? '\n' : char('0' + at % 10)) // records
                      : block == 2 ? 'A'                                            // no line end
                                   : (at % 2 ? '\n' : '\r');                        // bare CR LF
        }
        return n;
    }
    // The device is read-only, so any write fails with -1.
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    qint64 m_size, m_pos = 0, m_base = 0, m_peak = 0;
};

} // namespace

// Reading keeps at most a row's characters of a line in memory: however large the file, the heap
// grows by a bounded amount (the rows wait in a temporary file).
TEST(ReturnedErrorList, MemoryStaysBoundedWhateverTheFile) {
    TestHome home;
    // 48 MiB is 12 cycles of the 4 MiB pattern.
    constexpr qint64 kSize = 48 << 20;
    MadeUpList in(kSize);
    RepTable rep;
    QString error;
    ASSERT_TRUE(readRepLines(in, kSize, &rep, {}, &error)) << error.toStdString();
    // Per 4 MiB: 7133 whole records and the line that runs on over a MiB of "A".
    EXPECT_EQ(rep.size(), 12 * (7133 + 1));
    // One line alone is larger than 1 MiB, yet the heap must grow by less than 4 MiB over the
    // whole 48 MiB.
    EXPECT_LT(in.peak(), 4 << 20) << "bytes of heap while reading " << kSize;
}
