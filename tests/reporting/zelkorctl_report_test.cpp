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
    p.start(binDir() + "/zelkorctl", QStringList{"--home", home, "report"} + args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(ZelkorctlReport, WritesThePerformanceFileOrRefusesWithTheMessage) {
    TestHome home;
    {
        Transaction t(home.db());
        insertDoctor(home.db(), "12345", "Dr Fog Elek");
        insertSurgery(home.db(), "123456789", "Fogászat Kispest");
        home.db().exec("INSERT INTO Intezet (kod, nev) VALUES ('M092', 'Minta Fogászat Kft.')");
        CaseRow c;
        c.betegId = insertPatient(home.db());
        ProcRow p;
        p.esetId = insertCase(home.db(), c);
        p.mennyiseg = 2;
        insertProc(home.db(), p);
        t.commit();
    }
    // The command opens the file exclusively; on a server it collects while this workstation is connected.
    if (!onServer()) home.db().close();

    CtlRun r = zelkorctl(home.path(), {"--month", "202611", "--intezet", "M092", "--rendelo", "*"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("Hibás jelentés paraméter!: Válasszon ki legalább egy orvost!"))
        << r.err.toStdString();

    r = zelkorctl(home.path(), {"--month", "202611", "--intezet", "M092", "--orvos", "12345", "--rendelo",
                                "*", "--terkat", "01,02"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString path = r.out.trimmed();
    EXPECT_EQ(path, home.file("Jelentesek/202611/FM09211.txt"));
    EXPECT_EQ(QFileInfo(path).size(), 2 * 124);
    EXPECT_TRUE(r.err.contains("A jelentés file-ok másolása kész de a kísérőjegyzék nem került a lemez-re!"));

    // Options that cannot be used name themselves; an earlier correction month is taken.
    const QStringList full{"--intezet", "M092", "--orvos", "12345", "--rendelo", "*"};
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
    EXPECT_EQ(QFileInfo(path).size(), 2 * 124) << "the refused runs left the file as it was";
}

// "--csak-korr" sends a storno correction case as its withdrawal: one record of key fields, as the
// window's "Csak korrekciós esetek" does, never the withdrawn work again.
TEST(ZelkorctlReport, OnlyCorrectionCasesSendAStornoCaseAsItsWithdrawal) {
    TestHome home;
    {
        Transaction t(home.db());
        insertDoctor(home.db(), "12345", "Dr Fog Elek");
        insertSurgery(home.db(), "123456789", "Fogászat Kispest");
        home.db().exec("INSERT INTO Intezet (kod, nev) VALUES ('M092', 'Minta Fogászat Kft.')");
        CaseRow c;
        c.betegId = insertPatient(home.db());
        c.felvDatum = "2026.10.05.";
        c.korr = true;
        ProcRow p;
        p.esetId = insertCase(home.db(), c);
        p.mennyiseg = 2;
        p.fogszam = "16";
        insertProc(home.db(), p);
        setFields(home.db(), "Eset", "EsetID", p.esetId, {{"torlo", 1}});
        t.commit();
    }
    home.db().close();

    const CtlRun r = zelkorctl(home.path(), {"--from", "2026.10.01.", "--to", "2026.11.30.", "--csak-korr",
                                             "--intezet", "M092", "--orvos", "12345", "--rendelo", "*"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile file(r.out.trimmed());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << r.out.toStdString();
    const QByteArray rec = file.readAll();
    ASSERT_EQ(rec.size(), 124) << rec.constData();
    EXPECT_EQ(rec.left(6), "202610");
    EXPECT_EQ(rec.mid(6, 9), "123456789");
    EXPECT_EQ(rec.mid(28, 8), "20261005");
    EXPECT_EQ(rec.mid(63), QByteArray(124 - 2 - 63, ' ') + "\r\n")
        << "no TAJ, no procedure: " << rec.constData();
}
