/*
 * Runs the zelkorctl binary's "report" subcommand as a separate process against a temporary home
 * and checks its exit code, its standard output and error, and the fixed-width record file it
 * writes. Each test first seeds one practice and one case through insertPracticeCase. It then
 * releases the test's own hold on the database file (closing it off-server), and only then calls
 * zelkorctl, so the command can open the file itself. A successful run prints the written file's
 * path on standard output; refusals print their message on standard error.
 */
#include "data/ui.h"
#include "fixtures.h"
#include "report_fixtures.h"
#include "testhome.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace zk;
using namespace zk::test;

namespace {

struct CtlRun {
    int code;
    QString out, err;
};

CtlRun zelkorctl(const QString& home, const QStringList& args) {
    QProcess p;
    // Every run gets "--home <home> report" in front of the test's own arguments, so callers pass
    // only report options.
    p.start(binDir() + "/zelkorctl", QStringList{"--home", home, "report"} + args);
    // Waits up to sixty seconds for the process to finish before reading its exit code and both
    // streams.
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The practice the command reports on (doctor 12345, surgery 123456789, institution M092) with one
// patient's case c of the procedure p; returns the case's id.
qlonglong insertPracticeCase(Database& db, CaseRow c, ProcedureRow p) {
    // All seeding happens in one transaction, so the command never sees a doctor without the case
    // or a case without its procedure.
    Transaction t(db);
    insertDoctor(db, "12345", "Dr Fog Elek");
    insertSurgery(db, "123456789", "Fogászat Kispest");
    db.exec("INSERT INTO Intezet (kod, nev) VALUES ('M092', 'Minta Fogászat Kft.')");
    // The patient id is written into the case before it is inserted, and the case id into the
    // procedure, so the three rows link up.
    c.betegId = insertPatient(db);
    p.esetId = insertCase(db, c);
    insertProc(db, p);
    t.commit();
    return p.esetId;
}

} // namespace

TEST(ZelkorctlReport, WritesThePerformanceFileOrRefusesWithTheMessage) {
    TestHome home;
    insertPracticeCase(home.db(), {}, {.mennyiseg = 2});
    // The command opens the file exclusively; on a server it collects while this workstation is connected.
    if (!onServer()) home.db().close();

    // "--orvos" is left out: exit code 1, nothing on standard output and the doctor-selection
    // message on standard error.
    CtlRun r = zelkorctl(home.path(), {"--month", "202611", "--intezet", "M092", "--rendelo", "*"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("Hibás jelentés paraméter!: Válasszon ki legalább egy orvost!"))
        << r.err.toStdString();

    r = zelkorctl(home.path(), {"--month", "202611", "--intezet", "M092", "--orvos", "12345", "--rendelo",
                                "*", "--terkat", "01,02"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Standard output carries only the report file's path, trimmed of its newline.
    const QString path = r.out.trimmed();
    EXPECT_EQ(path, home.file("Jelentesek/202611/FM09211.txt"));
    // Two records of 124 bytes each are expected.
    EXPECT_EQ(QFileInfo(path).size(), 2 * 124);
    // Even a successful run warns on standard error that the accompanying list was not written to
    // disk.
    EXPECT_TRUE(r.err.contains("A jelentés file-ok másolása kész de a kísérőjegyzék nem került a lemez-re!"));

    // Options that cannot be used name themselves; an earlier correction month is taken.
    const QStringList full{"--intezet", "M092", "--orvos", "12345", "--rendelo", "*"};
    // Exit code 2 marks an option the command cannot use, and "named" is the text its error must
    // contain, such as "2026.12" for a correction month later than the report month 202611.
    const struct {
        QStringList args;
        int code;
        QString named;
    } options[] = {
        {{"--month", "2026-11", "--intezet", "M092"}, 2, "--month"},
        {QStringList{"--month", "202611", "--korr-honap", "2026.11"} + full, 2, "--korr-honap"},
        {QStringList{"--month", "202611", "--korr-honap", "2026.10,2026.12"} + full, 2, "2026.12"},
        {QStringList{"--month", "202611", "--korr-honap", "2026-10"} + full, 2, "--korr-honap"},
        {{"--honap", "202611"}, 2, "--honap"},
        {{"--from", "2026.13.01."}, 2, "--from"},
        {QStringList{"--month", "202611", "--korr-honap", "2026.10"} + full, 0, ""},
    };
    for (const auto& o : options) {
        r = zelkorctl(home.path(), o.args);
        EXPECT_EQ(r.code, o.code) << o.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(o.named)) << r.err.toStdString();
    }
    // After all seven further runs, including the accepted one with correction month 2026.10, the
    // file still holds exactly two records.
    EXPECT_EQ(QFileInfo(path).size(), 2 * 124) << "the refused runs left the file as it was";
}

// "--csak-korr" sends a storno correction case as its withdrawal: one record of key fields, as the
// window's "Csak korrekciós esetek" does, never the withdrawn work again.
TEST(ZelkorctlReport, OnlyCorrectionCasesSendAStornoCaseAsItsWithdrawal) {
    TestHome home;
    const qlonglong storno = insertPracticeCase(home.db(), {.felvDatum = "2026.10.05.", .korr = true},
                                                {.fogszam = "16", .mennyiseg = 2});
    // Setting "torlo" to 1 makes the seeded correction case a storno.
    setFields(home.db(), "Eset", "EsetID", storno, {{"torlo", 1}});
    home.db().close();

    // The period from 2026.10.01. to 2026.11.30. covers the case's admission date of 2026.10.05.
    const CtlRun r = zelkorctl(home.path(), {"--from", "2026.10.01.", "--to", "2026.11.30.", "--csak-korr",
                                             "--intezet", "M092", "--orvos", "12345", "--rendelo", "*"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile file(r.out.trimmed());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << r.out.toStdString();
    const QByteArray rec = file.readAll();
    // Although the procedure has quantity 2, the withdrawal is one 124-byte record.
    ASSERT_EQ(rec.size(), 124) << rec.constData();
    // Bytes 0 to 5 hold the month of the case's admission date.
    EXPECT_EQ(rec.left(6), "202610");
    EXPECT_EQ(rec.mid(6, 9), "123456789");
    // Bytes 28 to 35 hold the admission date without its dots.
    EXPECT_EQ(rec.mid(28, 8), "20261005");
    // From byte 63 the record is blank: 124 - 2 - 63 = 59 spaces, followed by CRLF.
    EXPECT_EQ(rec.mid(63), QByteArray(124 - 2 - 63, ' ') + "\r\n")
        << "no TAJ, no procedure: " << rec.constData();
}
