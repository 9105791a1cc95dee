// The statistics window driven headless: its stop rules, lists and fields, and each statistic
// printed to a PDF file.
#include "app/guiactions.h"
#include "app/names.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "data/ui.h"
#include "dialogdrive.h"
#include "guitest.h"
#include "print_driver.h"
#include "stat/stat.h"
#include "stat_fixture.h"
#include "testhome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace zk;
using namespace zk::stat;
using namespace zk::test;

namespace {

// GuiTest provides the headless environment these window tests run in.
class StatWindow : public GuiTest {};

// The PDF's text line by line as laid out on the page, runs of white space folded.
QString layoutText(const QString& path) {
    // Runs pdftotext with layout preserved, waits up to 30 seconds and reads UTF-8 text from
    // stdout. Runs of spaces and tabs are folded to one space so expected strings match regardless
    // of column padding.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput())
        .replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

// Sets every item of a check list to the same state; pass false to untick all.
void tickAll(QListWidget* l, bool on = true) {
    for (int i = 0; i < l->count(); ++i)
        l->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

TEST_F(StatWindow, StopRulesListsAndFields) {
    TestHome home;
    Database& db = home.db();
    buildStatFixture(db);
    // The INI defaults preselect doctor 22222 and the surgery when the window opens. With no
    // statistic chosen yet, start stays disabled.
    IniWrite("Database", "defaultOrvos", "22222");
    IniWrite("Database", "defaultRendelo", "123456789");
    TfrmStat w;
    EXPECT_EQ(w.windowTitle(), "Statisztikák");
    EXPECT_EQ(w.dtpKezdo->date(), QDate(2026, 11, 1));
    EXPECT_EQ(w.dtpZaro->date(), QDate(2026, 11, 30));
    EXPECT_FALSE(w.btnStart->isEnabled());
    EXPECT_FALSE(w.rdbQEBell->isVisibleTo(&w));
    EXPECT_EQ(w.params().doctors, QStringList{"22222"});
    EXPECT_EQ(w.params().surgeries, QStringList{"123456789"});
    // While CheckBox3 is ticked, the category list is disabled and every category is passed on.
    EXPECT_TRUE(w.CheckBox3->isChecked());
    EXPECT_FALSE(w.CheckListBox3->isEnabled());
    EXPECT_EQ(w.params().categories.size(), w.CheckListBox3->count());

    // "mindegyik orvos " with no doctor ticked: every doctor is in the list.
    tickAll(w.CheckListBox1, false);
    // With no doctor ticked, the summary list cannot start. Ticking "every doctor" disables the
    // list and passes both fixture doctors.
    w.chooseStatistic(kSummaryList);
    EXPECT_FALSE(w.btnStart->isEnabled());
    w.chkMindOrvos->setChecked(true);
    EXPECT_FALSE(w.CheckListBox1->isEnabled());
    EXPECT_EQ(w.params().doctors, QStringList({"12345", "22222"}));
    EXPECT_TRUE(w.btnStart->isEnabled());

    // Statistic 1 across two months stays disabled while statistic 2 runs.
    w.dtpKezdo->setDate(QDate(2013, 4, 1));
    w.dtpZaro->setDate(QDate(2013, 5, 31));
    EXPECT_TRUE(w.btnStart->isEnabled());
    w.chooseStatistic(kMonthly);
    EXPECT_FALSE(w.btnStart->isEnabled());
    // The single-day option sets both dates to one day, which lies within one month, so the
    // monthly table can start again. Unticking restores the previous range.
    w.chkMainap->click();
    EXPECT_EQ(w.dtpKezdo->date(), QDate(2026, 12, 13));
    EXPECT_EQ(w.dtpZaro->date(), QDate(2026, 12, 13));
    EXPECT_TRUE(w.btnStart->isEnabled());
    w.chkMainap->click();
    EXPECT_EQ(w.dtpKezdo->date(), QDate(2026, 11, 1));

    // Two surgeries for the annual summary: the warning, start disabled; one surgery: no warning.
    ui::script().shown.clear();
    w.chooseStatistic(kAnnual);
    EXPECT_TRUE(w.btnBeallitas->isEnabled());
    EXPECT_TRUE(ui::script().shown.isEmpty());
    w.chkMindRendelo->setChecked(true);
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_EQ(ui::script().shown[0].text, kOneSurgeryText);
    EXPECT_EQ(ui::script().shown[0].caption, kOneSurgeryCaption);
    EXPECT_FALSE(w.btnStart->isEnabled());
    w.chkMindRendelo->setChecked(false);
    EXPECT_EQ(ui::script().shown.size(), 1);
    int opened = -1;
    // The settings button opens the annual window through the override, which records the argument
    // it was given (0).
    overrideWindow(names::kEvesstat, [&](QWidget*, int arg) { opened = arg; });
    w.btnBeallitas->click();
    EXPECT_EQ(opened, 0);
    w.chooseStatistic(kSummaryList);
    EXPECT_FALSE(w.btnBeallitas->isEnabled());

    // The TALVE user and the TAJ field belong to statistic 7; a wrong check digit paints the field.
    EXPECT_FALSE(w.edTaj->isVisibleTo(&w));
    w.chooseStatistic(kInsuranceLog);
    EXPECT_TRUE(w.edTaj->isVisibleTo(&w));
    EXPECT_TRUE(w.cmbTALVEuser->isVisibleTo(&w));
    // A TAJ with a wrong check digit is only marked with a tooltip and a yellow background; it is
    // still passed on unchanged. A valid one clears both marks.
    w.edTaj->setText("123456789");
    EXPECT_EQ(w.edTaj->toolTip(), "Hibás CDV!");
    EXPECT_TRUE(w.edTaj->styleSheet().contains("yellow"));
    EXPECT_EQ(w.params().taj, "123456789");
    w.edTaj->setText("123456788");
    EXPECT_EQ(w.edTaj->toolTip(), "Eredmény szűkítése a megadott TAJ számra");
    EXPECT_TRUE(w.edTaj->styleSheet().isEmpty());
}

TEST_F(StatWindow, InstitutionPresetAndQebCheck) {
    TestHome home;
    Database& db = home.db();
    buildStatFixture(db);
    // Two rows share institution M092 with different TALVE users. The INI preset joins the code
    // and the user, selecting M092 and szabo.
    db.exec("INSERT INTO Intezet (kod, nev, talve_u) VALUES ('M092', 'Fogászati Bt.', 'kovacs'), "
            "('M092', 'Fogászati Bt.', 'szabo'), ('A111', 'Másik Kft.', 'x')");
    IniWrite("Database", "defaultIntezet", "M092szabo");
    // The service-login flag is read only while the window is built. The QEB option stays visible
    // after the flag is reset.
    AppState::instance().serviceLogin = true;
    TfrmStat w;
    AppState::instance().serviceLogin = false;
    EXPECT_EQ(w.edQebKod->text(), "M092");
    EXPECT_EQ(w.edIntnev->text(), "Fogászati Bt.");
    // The user list holds the "no user" entry plus the chosen institution's users: 3 for M092 and
    // 2 for A111. Choosing entry 0 gives an empty TALVE user.
    EXPECT_EQ(w.cmbTALVEuser->count(), 3);
    EXPECT_EQ(w.cmbTALVEuser->currentText(), "szabo");
    EXPECT_EQ(w.params().talveUser, "szabo");
    w.cmbTALVEuser->setCurrentIndex(0);
    EXPECT_EQ(w.cmbTALVEuser->currentText(), kNoTalveUser);
    EXPECT_TRUE(w.params().talveUser.isEmpty());
    w.cmbIntezet->setCurrentIndex(w.cmbIntezet->findText("A111 Másik Kft."));
    EXPECT_EQ(w.edQebKod->text(), "A111");
    EXPECT_EQ(w.cmbTALVEuser->count(), 2);

    // The QEB check export is another unit's step; with no doctor ticked it still runs.
    EXPECT_TRUE(w.rdbQEBell->isVisibleTo(&w));
    int runs = 0;
    // The export step is replaced by a counter, so a click on start shows whether the step ran.
    overrideStep(names::kStepQebCheckExport, [&](QWidget*) {
        ++runs;
        return true;
    });
    w.chooseStatistic(kQebCheck);
    EXPECT_TRUE(w.btnStart->isEnabled());
    w.btnStart->click();
    EXPECT_EQ(runs, 1);

    // Without rows: the message and nothing printed.
    PrintDriver drv;
    drv.file = home.file("none.pdf");
    // October has no screening rows, so no print options dialog opens (options stays 0) and the
    // no-result message is shown instead.
    w.dtpKezdo->setDate(QDate(2026, 10, 1));
    w.dtpZaro->setDate(QDate(2026, 10, 31));
    w.chooseStatistic(kScreening);
    w.chkMindOrvos->setChecked(true);
    w.chkMindRendelo->setChecked(true);
    w.btnStart->click();
    EXPECT_EQ(drv.options, 0);
    ASSERT_FALSE(ui::script().shown.isEmpty());
    EXPECT_EQ(ui::script().shown.last().text, kNoResultText);
    EXPECT_EQ(ui::script().shown.last().caption, kQueryCaption);
}

// Each statistic printed to PDF on the small month; its text shows what the statement counted.
TEST_F(StatWindow, EachStatisticPrints) {
    TestHome home;
    Database& db = home.db();
    buildStatFixture(db);
    db.exec("INSERT INTO Intezet (kod, nev, talve_u) VALUES ('M092', 'Fogászati Bt.', 'talveA')");
    IniWrite("Database", "defaultIntezet", "M092talveA");
    struct Case {
        int statistic;
        QStringList expected;
        QStringList absent;
    };
    const QList<Case> cases = {
        {kMonthly,
         {"Havi összesítő", "Időszak: 2026.11.01. - 2026.11.30.", "Orvos: 12345 Dr Fog Elek",
          "Rendelő: 123456789 Fogászat Kispest", "TA100 1 1", "TA111 3 2 5", "E (esetek) 2 1 3",
          "Orvos: 22222 Dr Más Orvos"},
         {"Nincs"}},
        {kSummaryList,
         {"Összesített lista", "Esetek száma: 3", "TA111 Tömés két felszínen 5 150 750", "Összesen 6 790",
          "Esetek száma: 1", "Rendelő: 987654321 Fogászat Újpest"},
         {}},
        {kOutpatientLog,
         {"Fogorvosi ambuláns napló", "M092 Fogászati Bt.", "Zöld Ödön", "Árva Éva", "A dentin szuvasodása",
          "2026.11.10 Z", "Beavatkozások száma: 6"},
         {"2026.12.01."}},
        {kInsuranceLog,
         {"Online jogviszony és TAJ ellenőrzés", "talveA", "20261110ABC", "Ellenőrzések száma: 3"},
         {"talveB", "2026.10.01."}},
        {kCareHistoryLog,
         {"Betegéletút lekérdezés", "Betegéletút jegy kérés", "Betegéletút eredmény kérés",
          "12345 Dr Fog Elek", "Lekérdezések száma: 2"},
         {}},
        {kScreening,
         {"Szűrővizsgálati dokumentáció", "M092", "Zöld Ödön", "Stomato-onkológiai", "Kezelés szükséges",
          "Nyálkahártya ép", "Szűrések száma: 1"},
         {"Parodontológiai"}},
    };
    // Each statistic gets a fresh window with every doctor and surgery, and its own PDF path keyed
    // by the statistic number.
    for (const Case& c : cases) {
        TfrmStat w;
        w.chkMindOrvos->setChecked(true);
        w.chkMindRendelo->setChecked(true);
        w.chooseStatistic(c.statistic);
        ASSERT_TRUE(w.btnStart->isEnabled()) << c.statistic;
        PrintDriver drv;
        drv.file = home.file(QStringLiteral("stat%1.pdf").arg(c.statistic));
        // Cleared so the emptiness check covers only this run.
        ui::script().shown.clear();
        w.btnStart->click();
        EXPECT_TRUE(ui::script().shown.isEmpty()) << c.statistic;
        EXPECT_EQ(drv.options, 1) << c.statistic;
        const QString pdf = layoutText(drv.file);
        for (const QString& e : c.expected)
            EXPECT_TRUE(pdf.contains(e)) << c.statistic << ": " << e.toStdString() << "\n"
                                         << pdf.toStdString();
        for (const QString& a : c.absent)
            EXPECT_FALSE(pdf.contains(a)) << c.statistic << ": " << a.toStdString();
        // After the monthly run the progress bar is hidden and left at its maximum.
        if (c.statistic == kMonthly) {
            EXPECT_FALSE(w.ProgressBar1->isVisible());
            EXPECT_EQ(w.ProgressBar1->value(), w.ProgressBar1->maximum());
        }
    }
}
