/*
 * Checks the QEB check export. writeQebCheckWorkbook selects the listed patients that carry a
 * remark, with cases in the period, and writes them to an xlsx file that is read back with Xlsx.
 * The file holds status fields, screening records and one block per patient with its cases and
 * procedures. The tests cover cell text, formats and column widths, and the continuation sheet
 * once the case sheet passes 65,199 rows. They also cover patients sharing a TAJ, the selection
 * and file name read from the settings, and the error on an unwritable path. Every workbook uses
 * kSel: 2016.01.01. to 2016.04.18. and two TAJ numbers.
 */
#include "data/ini.h"
#include "fixtures.h"
#include "stat/qebcheck.h"
#include "testhome.h"
#include "xlsxread.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace zk;
using namespace zk::stat;
using namespace zk::test;

namespace {

// Every patient gets the same status values, b_sziv 1 and fog32 'K', so the status sheet has known
// cells to read.
qlonglong patient(Database& db, const QString& taj, const QString& remark) {
    PatientRow p;
    p.taj = taj;
    p.nev = "Beteg " + taj;
    const qlonglong id = insertPatient(db, p);
    db.exec("UPDATE Betegtorzs SET megj=:m, b_sziv=1, fog32='K' WHERE Azonosito=:id",
            {{"m", remark}, {"id", id}});
    return id;
}

// Each procedure gets quantity 2, which the Mennyiseg column must show.
qlonglong kase(Database& db, qlonglong patientId, const QString& date, const QStringList& codes) {
    CaseRow c;
    c.betegId = patientId;
    c.felvDatum = date;
    const qlonglong id = insertCase(db, c);
    for (const QString& code : codes)
        insertProc(db, {.esetId = id, .beavKod = code, .mennyiseg = 2});
    return id;
}

const QebCheckSelection kSel{"2016.01.01.", "2016.04.18.", {"000000017", "111111110"}};

} // namespace

TEST(QebCheck, WorkbookHoldsTheThreeSheetsWithTheirBlocks) {
    TestHome home;
    Database& db = home.db();
    const qlonglong a = patient(db, "000000017", "Ellenőrizendő beteg, hosszú megjegyzéssel a fogsorról");
    const qlonglong first = kase(db, a, "2016.02.01.", {"TA100", "TA111"});
    kase(db, a, "2016.03.01.", {"TA112"});
    kase(db, a, "2016.05.01.", {"TA113"}); // after the period
    db.exec("INSERT INTO Szures (BetegID, EsetID, Regiszter, Datum) VALUES (:b, :e, 'R-1', '2016.02.01.')",
            {{"b", a}, {"e", first}});
    kase(db, patient(db, "111111110", "  "), "2016.02.01.", {"TA100"});   // on the list, no remark
    kase(db, patient(db, "222222229", "megj"), "2016.02.01.", {"TA100"}); // remark, not on the list

    const QString path = home.file("QEB_ellenorzes_teszt.xlsx");
    QVector<qint64> steps;
    // The progress callback is called with done counting 1 to 3 against a total of 3.
    const QebCheckSummary s = writeQebCheckWorkbook(db, kSel, path, [&](qint64 done, qint64 total) {
        steps << done;
        EXPECT_EQ(total, 3);
    });
    // Only the first patient is exported: the second's remark is only spaces and the third is not
    // on the list.
    EXPECT_EQ(s.resultRows, 3);
    EXPECT_EQ(s.patients, 1);
    EXPECT_EQ(steps, (QVector<qint64>{1, 2, 3}));

    const Xlsx x(path);
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    EXPECT_EQ(x.sheetNames(), QStringList({"Paciensek-státusz", "Paciensek-szűrés", "Paciensek-esetek"}));
    EXPECT_EQ(x.title(), "QEB ellenőrzés 2016.04.18");

    const auto cases = x.sheet(3);
    EXPECT_EQ(cases.text("A1"), "Paciens adatok:");
    EXPECT_EQ(cases.text("B1"), "TAJ szám");
    EXPECT_EQ(cases.text("J1"), "Paciens-megjegyzés");
    EXPECT_TRUE(cases.bold("B1"));
    EXPECT_EQ(cases.text("B2"), "000000017"); // a string, leading zeros kept ...
    EXPECT_TRUE(cases.textFormat("B2"));      // ... in a cell formatted as text
    EXPECT_EQ(cases.text("D2"), "Beteg 000000017");
    EXPECT_EQ(cases.text("A3"), "Megjelenések:");
    EXPECT_TRUE(cases.italic("A3"));
    // Row 4 heads the cases, row 5 holds the first case and row 6 heads its procedures, which
    // follow from row 7.
    EXPECT_EQ(cases.text("B4"), "Kezelés dátum");
    EXPECT_EQ(cases.text("K4"), "Eset megjegyzés");
    EXPECT_EQ(cases.text("B5"), "2016.02.01.");
    EXPECT_EQ(cases.text("C6"), "Mejelenéshez tartozó kezelések:");
    EXPECT_EQ(cases.text("D6"), "OENO");
    EXPECT_EQ(cases.text("H6"), "Mennyiség");
    EXPECT_EQ(cases.text("D7"), "TA100");
    EXPECT_EQ(cases.number("H7"), 2);
    EXPECT_EQ(cases.text("D8"), "TA111");
    // Row 9 heads the second case. The May case, after the period, adds no rows, so the sheet ends
    // at 12.
    EXPECT_EQ(cases.text("B10"), "2016.03.01."); // the second case
    EXPECT_EQ(cases.text("D12"), "TA112");
    EXPECT_EQ(cases.lastRow(), 12);
    // Columns fitted: the remark's column wider than the sex's, none at the default.
    EXPECT_GT(cases.width("J"), cases.width("E"));
    EXPECT_GE(cases.width("J"), 50);
    EXPECT_GE(cases.width("E"), 10); // "Beteg neme" in bold

    const auto status = x.sheet(1);
    // Status columns run from b_sziv in B to fog32 in BD, after the TAJ in A.
    EXPECT_EQ(status.text("B1"), "b_sziv");
    EXPECT_EQ(status.text("BD1"), "fog32");
    EXPECT_EQ(status.text("A2"), "000000017");
    EXPECT_TRUE(status.textFormat("A2"));
    EXPECT_EQ(status.number("B2"), 1);
    EXPECT_EQ(status.text("BD2"), "K");
    EXPECT_EQ(status.lastRow(), 2);

    const auto screening = x.sheet(2);
    EXPECT_EQ(screening.text("B1"), "Regiszter");
    EXPECT_EQ(screening.text("A2"), "000000017");
    EXPECT_EQ(screening.text("B2"), "R-1");
    EXPECT_EQ(screening.lastRow(), 2);
}

TEST(QebCheck, CasesGoOnOnANewSheetPast65199Rows) {
    TestHome home;
    Database& db = home.db();
    const qlonglong a = patient(db, "000000017", "megj");
    // 2 patient rows, "Megjelenések:", 3 case rows and 65,200 procedure rows: 65,206 rows.
    CaseRow c;
    c.betegId = a;
    c.felvDatum = "2016.02.01.";
    const qlonglong e = insertCase(db, c);
    {
        // One transaction and one reused statement insert all 65,200 rows and commit them
        // together.
        Transaction t(db);
        Statement ins(db, "INSERT INTO VegzettBeav (EsetID, BeavKod, Mennyiseg) VALUES (:e, :k, 1)");
        for (int i = 0; i < 65200; ++i) {
            ins.reset();
            // Zero-padded codes K00000 to K65199 let a cell's text tell which procedure it came
            // from.
            ins.bind({{"e", e}, {"k", QStringLiteral("K%1").arg(i, 5, 10, QChar('0'))}});
            ins.execute();
        }
        t.commit();
    }
    const QString path = home.file("nagy.xlsx");
    const QebCheckSummary s = writeQebCheckWorkbook(db, kSel, path);
    EXPECT_EQ(s.sheets, QStringList({"Paciensek-státusz", "Paciensek-szűrés", "Paciensek-esetek",
                                     "Paciensek-esetek-2"}));
    const Xlsx x(path);
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    EXPECT_EQ(x.sheetNames(), s.sheets);
    const auto full = x.sheet(3);
    // Procedures start at row 7 with K00000, so row 65199 holds K65192. The remaining 7 rows,
    // K65193 to K65199, continue from row 1 of the next sheet with no headers repeated.
    EXPECT_EQ(full.lastRow(), 65199);
    EXPECT_EQ(full.text("D65199"), "K65192");
    const auto more = x.sheet(4);
    EXPECT_EQ(more.lastRow(), 7);
    EXPECT_EQ(more.text("D1"), "K65193");
    EXPECT_EQ(more.text("D7"), "K65199");
    EXPECT_GT(more.width("D"), 5); // the continuation's columns are fitted too
}

// Two patients holding one identifier get one block each, whatever the dates of their cases.
TEST(QebCheck, PatientsSharingAnIdentifierKeepTheirOwnBlocks) {
    TestHome home;
    Database& db = home.db();
    // Both patients have the same TAJ and are told apart only by their remarks.
    const qlonglong a = patient(db, "111111110", "első");
    const qlonglong b = patient(db, "111111110", "második");
    kase(db, a, "2016.02.01.", {"TA100"});
    kase(db, b, "2016.03.01.", {"TA111"});
    // A's second case is dated after B's case, yet it must stay in A's block.
    kase(db, a, "2016.04.01.", {"TA112"});
    const QString path = home.file("kozos.xlsx");
    const QebCheckSummary s = writeQebCheckWorkbook(db, kSel, path);
    EXPECT_EQ(s.patients, 2);
    const Xlsx x(path);
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    const auto cases = x.sheet(3);
    QStringList blocks;
    // Each block's remark sits in column J of the row after its "Paciens adatok:" header.
    for (int r = 1; r <= cases.lastRow(); ++r)
        if (cases.text(QStringLiteral("A%1").arg(r)) == "Paciens adatok:")
            blocks << cases.text(QStringLiteral("J%1").arg(r + 1));
    EXPECT_EQ(blocks, QStringList({"első", "második"}));
}

TEST(QebCheck, SelectionAndFileNameFromTheSettings) {
    TestHome home;
    QebCheckSelection s = qebCheckSelection();
    // Without settings the period runs from 2015.01.01. to 2016.04.18. and the list is empty.
    EXPECT_EQ(s.first, "2015.01.01.");
    EXPECT_EQ(s.last, "2016.04.18.");
    EXPECT_TRUE(s.tajList.isEmpty());
    IniWrite("QEBellenorzes", "kezdet", "2016.01.01.");
    // Commas, semicolons and runs of spaces all separate TAJ numbers.
    IniWrite("QEBellenorzes", "TAJ", "000000017, 111111110;222222229  333333338");
    s = qebCheckSelection();
    EXPECT_EQ(s.first, "2016.01.01.");
    EXPECT_EQ(s.tajList, QStringList({"000000017", "111111110", "222222229", "333333338"}));
    // The timestamp is written as yyyyMMddhhmmss with zero padding.
    EXPECT_EQ(qebCheckFileName(QDateTime(QDate(2026, 12, 3), QTime(9, 5, 7))),
              "QEB_ellenorzes_20261203090507.xlsx");
}

TEST(QebCheck, UnwritableFileIsAnErrorAndLeavesNothing) {
    TestHome home;
    // A folder that does not exist leaves no way to create the file.
    const QString path = home.file("nincs/ilyen/mappa/x.xlsx");
    EXPECT_THROW(writeQebCheckWorkbook(home.db(), kSel, path), WorkbookError);
    // After the throw, no partial file is left behind.
    EXPECT_FALSE(QFile::exists(path));
}
