/*
 * Drives the minimum-time feature through its windows: the main window's gauge and status panel,
 * the minimum-time window, the statistics window's "Minimum-idők" choice and the QEB check export
 * step. Each test builds a fresh TestHome and seeds it with month() or its own rows. It then
 * either runs a named GUI step or opens a window, and reads back widget texts, values and
 * visibility. AppState's current user is shared state: "dr" gets the figures, and switching to
 * "admin" shows runs that change nothing. Messages shown and documents opened are checked through
 * ui::script().
 */
#include "app/guiactions.h"
#include "app/mainwindow.h"
#include "app/names.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "fixtures.h"
#include "guitest.h"
#include "stat/minido.h"
#include "stat/minimumtime.h"
#include "stat/stat.h"
#include "stat/statsql.h"
#include "testhome.h"

#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zk;
using namespace zk::test;

namespace {

class Minido : public GuiTest {};

// A surgery of 20 hours a week (5,214 minutes a month) and a procedure of minutes minutes in the
// test's month (December 2026) by the default doctor.
void month(Database& db, int minutes, double oraszam = 20) {
    // The row's oraszam sets the contracted minutes. At 20 hours that is 5214, so a 2607-minute
    // procedure gives exactly 50 %.
    db.exec("INSERT INTO Rendelo (kod, nev, oraszam) VALUES ('123456789', 'Rendelő', :o)", {{"o", oraszam}});
    insertCode(db, {.kod = "X0001"});
    // jeloles is cleared so the procedure counts as unmarked, taken in full on its own.
    db.exec("UPDATE FOGBEAV SET MinIdo=:m, jeloles='' WHERE KOD='X0001'", {{"m", minutes}});
    CaseRow c;
    c.felvDatum = "2026.12.03.";
    insertProc(db, {.esetId = insertCase(db, c), .beavKod = "X0001"});
    // The defaults are copied from the case row itself, so the program's run selects exactly this
    // doctor and surgery. The user must not be "admin", whose runs produce no figures.
    IniWrite("Database", "Defaultorvos", c.orvoskod);
    IniWrite("Database", "DefaultRendelo", c.rendeloKod);
    AppState::instance().currentUser = "dr";
}

} // namespace

TEST_F(Minido, MainWindowGaugeShowsThePercentageWithItsHint) {
    TestHome home;
    month(home.db(), 2607);
    TfrmFo w;
    // The gauge is computed once, shortly after the window is built, not on a repeating timer.
    EXPECT_TRUE(w.timer_minido->isSingleShot());
    EXPECT_EQ(w.timer_minido->interval(), 100);
    ASSERT_TRUE(gui::runStep(names::kStepMinido, &w));
    // 2607 of 5214 contracted minutes gives 50 %.
    EXPECT_EQ(w.statusPanel(2)->text(), "50%");
    EXPECT_FALSE(w.colortrack->isHidden());
    EXPECT_TRUE(w.colortrack->isEnabled()); // a click opens the chart
    EXPECT_EQ(w.colortrack->value(), 50);
    EXPECT_EQ(w.colortrack->toolTip(),
              "A hónapban felhasznált minimumidő : 50 %  (Rendelőkód: 123456789 Orvoskód : 12345)");

    // Over the contracted time the gauge stays at its full.
    home.db().exec("UPDATE VegzettBeav SET Mennyiseg=3");
    // Quantity 3 triples the minutes: 7821 / 5214 = 150 %. The progress value stops at 100.
    ASSERT_TRUE(gui::runStep(names::kStepMinidoRefresh, &w));
    EXPECT_EQ(w.statusPanel(2)->text(), "150%");
    EXPECT_EQ(w.colortrack->value(), 100);
    // The administrator's run leaves the gauge as it was.
    AppState::instance().currentUser = "admin";
    home.db().exec("UPDATE VegzettBeav SET Mennyiseg=1");
    // Quantity 1 would give 50 %, so the unchanged "150%" shows that the admin's refresh computed
    // nothing.
    ASSERT_TRUE(gui::runStep(names::kStepMinidoRefresh, &w));
    EXPECT_EQ(w.statusPanel(2)->text(), "150%");
    // Nothing done this month: "0%" and no gauge.
    AppState::instance().currentUser = "dr";
    home.db().exec("DELETE FROM VegzettBeav");
    ASSERT_TRUE(gui::runStep(names::kStepMinidoRefresh, &w));
    // With no minutes the percentage text moves to panel 1 and panel 2 is cleared.
    EXPECT_EQ(w.statusPanel(1)->text(), "0%");
    EXPECT_TRUE(w.statusPanel(2)->text().isEmpty());
    EXPECT_TRUE(w.colortrack->isHidden());
}

TEST_F(Minido, WindowShowsTheFiguresOfTheLastComputation) {
    TestHome home;
    month(home.db(), 2607);
    // The window built below reads the figures stored by this run.
    ASSERT_TRUE(stat::Minido());
    {
        TfrmMinido w;
        EXPECT_EQ(w.windowTitle(), "Beavatkozásokra fordított idő");
        // Captions are matched by their exact text, trailing spaces and colons included.
        QStringList captions;
        for (QLabel* l : w.findChildren<QLabel*>())
            captions << l->text();
        for (const char* c :
             {"Heti szerződött óraszám (óra) : ",
              "A hónapban felhasznált minimumidő a beavatkozások alapján (perc) :",
              "Kalkulált havi óraszám (óra) : ", "Kalkulált havi óraszám (perc) : ", "0 %", "100 %"})
            EXPECT_TRUE(captions.contains(QString::fromUtf8(c))) << c;
        EXPECT_EQ(w.edOraszam->text(), "20");
        EXPECT_EQ(w.edMinido->text(), "2607");
        // 86.9 hours times 60 gives the 5214 minutes. Hours are shown with a decimal comma and two
        // places.
        EXPECT_EQ(w.edHaviOra->text(), "86,90");
        EXPECT_EQ(w.edHaviPerc->text(), "5214");
        EXPECT_EQ(w.ProgressBar1->maximum(), 5214);
        EXPECT_EQ(w.ProgressBar1->value(), 2607);
        EXPECT_FALSE(w.lblSzazalek->isHidden());
        EXPECT_EQ(w.lblSzazalek->text(), "50 %");
    }
    // A surgery without contracted hours: the window keeps its zeros.
    home.db().exec("UPDATE Rendelo SET oraszam=0");
    // Recomputed after the change. The window built below shows zero minutes as well, although the
    // procedure row is still there.
    ASSERT_TRUE(stat::Minido());
    TfrmMinido w;
    EXPECT_EQ(w.edOraszam->text(), "0");
    EXPECT_EQ(w.edMinido->text(), "0");
    EXPECT_EQ(w.edHaviPerc->text(), "0");
    EXPECT_TRUE(w.lblSzazalek->isHidden());
}

// Statistic "Minimum-idők": computed for the window's period, doctors and first surgery while it
// is chosen, and the minimum-time window opened when it runs.
TEST_F(Minido, StatisticComputesForTheWindowsChoicesAndOpensTheWindow) {
    TestHome home;
    month(home.db(), 2607);
    home.db().exec("INSERT INTO Orvosok (kod, nev) VALUES ('12345', 'Dr Fog Elek')");
    int opened = 0;
    // The override counts openings of the minimum-time window instead of showing it.
    overrideWindow(names::kMinido, [&](QWidget*, int) { ++opened; });
    TfrmStat w;
    w.dtpKezdo->setDate(QDate(2026, 12, 1));
    w.dtpZaro->setDate(QDate(2026, 12, 31));
    // Choosing the statistic already computes, before Start is pressed, as lastMinidoResult shows.
    w.chooseStatistic(stat::kMinimumTime);
    EXPECT_TRUE(w.btnStart->isEnabled());
    EXPECT_EQ(stat::lastMinidoResult().first, "2026.12.01.");
    EXPECT_EQ(stat::lastMinidoResult().doctors, QStringList{"12345"});
    EXPECT_EQ(stat::lastMinidoResult().totalMinutes, 2607);
    w.btnStart->click();
    EXPECT_EQ(opened, 1);

    // Each date change recomputes. November holds no procedures, so the total drops to 0.
    w.dtpKezdo->setDate(QDate(2026, 11, 1));
    w.dtpZaro->setDate(QDate(2026, 11, 30));
    EXPECT_EQ(stat::lastMinidoResult().totalMinutes, 0);
    // Not for the administrator.
    AppState::instance().currentUser = "admin";
    // As admin, the date change disables Start and shows no message.
    w.dtpZaro->setDate(QDate(2026, 11, 29));
    EXPECT_FALSE(w.btnStart->isEnabled());
    EXPECT_TRUE(ui::script().shown.isEmpty());
}

TEST_F(Minido, QebCheckExportSavesInTheProgramFolderAndOpensTheWorkbook) {
    TestHome home;
    // No TAJ list configured: said so, nothing written.
    EXPECT_FALSE(gui::runStep(names::kStepQebCheckExport, nullptr));
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_TRUE(ui::script().documents.isEmpty());

    PatientRow p;
    p.taj = "000000017";
    const qlonglong id = insertPatient(home.db(), p);
    // The patient needs both a remark and a TAJ on the configured list to be exported.
    home.db().exec("UPDATE Betegtorzs SET megj='ellenőrzés' WHERE Azonosito=:id", {{"id", id}});
    CaseRow c;
    c.betegId = id;
    c.felvDatum = "2016.02.01.";
    insertProc(home.db(), {.esetId = insertCase(home.db(), c)});
    IniWrite("QEBellenorzes", "TAJ", "000000017");
    EXPECT_TRUE(gui::runStep(names::kStepQebCheckExport, nullptr));
    // The name carries the test clock's time, and the file lands in the home folder.
    const QString file = home.file("QEB_ellenorzes_20261213100000.xlsx");
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(ui::script().documents, QStringList{file});
    // The count stays at one: the successful export adds no message of its own.
    EXPECT_EQ(ui::script().shown.size(), 1);
}
