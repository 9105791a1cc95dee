/*
 * Drives the report window through its whole flow against a test home. The fixture builds one
 * institution, two doctors, a surgery and two cases: one ordinary case and one correction case.
 * The first test then reads the defaults the window fills in on activation, collects the report
 * rows, writes and copies the file, and checks the correction stamp. Message boxes and folder
 * dialogs are answered from ui::script() queues in the order the window asks, and shown messages
 * are read back from the same script. The second test walks the parameter checks one refusal at a
 * time.
 */
#include "data/appstate.h"
#include "data/ini.h"
#include "data/ui.h"
#include "fixtures.h"
#include "guitest.h"
#include "report_fixtures.h"
#include "reporting/qebjel.h"
#include "testhome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zk;
using namespace zk::test;

namespace {
// Keeps both case ids, so a test can read back the correction stamp of one particular case.
struct Surgery {
    qlonglong ordinary = 0, correction = 0;
};

Surgery buildSurgery(Database& db) {
    Surgery s;
    db.exec("INSERT INTO Intezet (kod, nev, talve_u) VALUES ('K517', 'Mosoly Fogászat Kft.', 'tu')");
    insertDoctor(db, "12345", "Dr Fog Elek");
    insertDoctor(db, "22222", "Dr Más Orvos");
    insertSurgery(db, "123456789", "Fogászat Kispest");
    // The category is inserted only when missing, so the fixture works whether or not the test
    // home already holds code 01.
    if (db.scalar("SELECT count(*) FROM Terites WHERE TerKat='01'").toInt() == 0)
        insertCategory(db, "01", "Normál");
    insertCode(db, {"TA111", 100});
    const qlonglong patient = insertPatient(db);
    CaseRow c;
    c.betegId = patient;
    c.felvDatum = "2026.11.10.";
    s.ordinary = insertCase(db, c);
    // Quantity 2 on the ordinary case later yields two records in the written file, though it
    // stays one report row.
    insertProc(db, {s.ordinary, "TA111", "K0210", "16", "MO", 2});
    // The correction case is dated a month earlier, so it enters the report through the ticked
    // correction month rather than the report interval.
    c.felvDatum = "2026.10.05.";
    c.korr = true;
    s.correction = insertCase(db, c);
    insertProc(db, {s.correction, "TA111", "", "", "", 1});
    return s;
}
} // namespace

class ReportWindow : public test::GuiTest {};

TEST_F(ReportWindow, CollectListWriteStampAndCopy) {
    TestHome home(true, Database::Mode::Exclusive);
    const Surgery s = buildSurgery(home.db());
    // The stored institution default joins the code with the talve_u value of the inserted row.
    IniWrite("Database", "defaultIntezet", "K517tu");
    IniWrite("Database", "defaultOrvos", "12345");
    IniWrite("Database", "defaultRendelo", "123456789");
    IniWrite("Egyeb", "TALVE_hl", "N");

    TfrmQEBjel w;
    w.FormActivate();
    // Defaults: the previous month, the default institution, doctor and surgery, all categories.
    EXPECT_EQ(w.dtpKezdo->date(), QDate(2026, 11, 1));
    EXPECT_EQ(w.dtpZaro->date(), QDate(2026, 11, 30));
    EXPECT_TRUE(w.rdbJel->isChecked());
    EXPECT_FALSE(w.rdbAEEK->isVisibleTo(&w));
    EXPECT_EQ(w.edQebKod->text(), "K517");
    EXPECT_EQ(w.edIntnev->text(), "Mosoly Fogászat Kft.");
    ASSERT_EQ(w.CheckListBox1->count(), 2);
    EXPECT_EQ(w.CheckListBox1->item(0)->checkState(), Qt::Checked); // "12345 Dr Fog Elek" sorts first
    EXPECT_EQ(w.CheckListBox1->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(w.CheckListBox2->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(w.CheckBox3->isChecked());
    EXPECT_FALSE(w.chkTALVE->isChecked());
    // The correction months are the six months before the report month, newest first.
    EXPECT_EQ(w.correctionMonths(),
              (QStringList{"2026.10", "2026.09", "2026.08", "2026.07", "2026.06", "2026.05"}));
    EXPECT_FALSE(w.btnFloppy->isEnabled());
    EXPECT_FALSE(w.btnKisero->isEnabled());

    // The insurance watch is written at once.
    w.chkTALVE->setChecked(true);
    EXPECT_EQ(IniRead("Egyeb", "TALVE_hl"), "I");

    // Collect with the October correction month ticked.
    w.setCorrectionMonthTicked("2026.10", true);
    EXPECT_EQ(w.chkkorrhonapok->currentText(), "2026.10");
    w.btnProcessClick();
    // No message may appear during collection; if one does, the streamed text names the first one.
    EXPECT_TRUE(ui::script().shown.isEmpty()) << ui::script().shown.value(0).text.toStdString();
    // Two rows, one per case: the quantity is expanded into records only when the file is written.
    EXPECT_EQ(home.db().scalar("SELECT count(*) FROM Jelentes").toInt(), 2);
    EXPECT_TRUE(w.Memo1->toPlainText().contains("123456789"));
    EXPECT_TRUE(w.btnFloppy->isEnabled());
    EXPECT_TRUE(w.btnKisero->isEnabled());
    EXPECT_TRUE(w.btnHibalista->isEnabled());

    // Write the file and copy it to a chosen folder; no to opening the folder.
    QTemporaryDir target;
    // The folder answer is queued before chooseTarget asks for it, and the chosen folder target
    // renames the copy button.
    ui::script().fileAnswers << target.path();
    w.chooseTarget(1);
    EXPECT_EQ(w.btnFloppy->text(), "Másolás lemez-re");
    // The first answer acknowledges the done message and the second refuses the folder question.
    ui::script().messageAnswers << mrOk << mrNo;
    w.btnFloppyClick();
    // The local file lands in the month folder of the report period, named F, then the institution
    // code, then the period's last two digits.
    const QString local = home.file("Jelentesek/202611/FK51711.txt");
    ASSERT_TRUE(QFile::exists(local));
    EXPECT_EQ(QFile(local).size(), 124 * 3); // quantity 2 gives two records, plus the correction case
    EXPECT_TRUE(QFile::exists(target.filePath("FK51711.txt")));
    EXPECT_EQ(w.reports().lastReportFile, local);
    // Only the reported correction case is stamped.
    EXPECT_EQ(
        home.db().scalar("SELECT korr_j_datum FROM Eset WHERE EsetID=:e", {{"e", s.correction}}).toString(),
        "2026.12.13.");
    EXPECT_TRUE(w.Memo1->toPlainText().startsWith("A jelentés file elérési útja: "));

    // Yes to the folder question opens the folder, once.
    ui::script().documents.clear();
    ui::script().fileAnswers << target.path();
    w.chooseTarget(1);
    ui::script().messageAnswers << mrOk << mrYes;
    w.btnFloppyClick();
    EXPECT_EQ(ui::script().documents, QStringList{QFileInfo(target.filePath("FK51711.txt")).absolutePath()});

    // A date change clears the results.
    w.dtpKezdo->setDate(QDate(2026, 11, 2));
    EXPECT_FALSE(w.btnFloppy->isEnabled());
    EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
}

TEST_F(ReportWindow, RefusedParametersStopWithTheirMessages) {
    TestHome home(true, Database::Mode::Exclusive);
    buildSurgery(home.db());
    TfrmQEBjel w;
    w.FormActivate();
    // No default institution: "Nincs kiválasztva", both fields empty and red.
    EXPECT_EQ(w.cmbIntezet->currentIndex(), 0);
    w.btnProcessClick();
    ASSERT_FALSE(ui::script().shown.isEmpty());
    EXPECT_EQ(ui::script().shown.last().text,
              "Az intézetnév megadása kötelező! (ld. Törzsadatok/intézet adatok)");
    EXPECT_FALSE(w.edIntnev->styleSheet().isEmpty());
    w.cmbIntezet->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only on a user's choice, so the
    // signal is raised by hand to run the handler that fills and uncolours the name field.
    Q_EMIT w.cmbIntezet->activated(1);
    EXPECT_TRUE(w.edIntnev->styleSheet().isEmpty());
    w.btnProcessClick(); // no doctor ticked
    EXPECT_EQ(ui::script().shown.last().text, "Válasszon ki legalább egy orvost!");
    EXPECT_EQ(ui::script().shown.last().caption, "Hibás jelentés paraméter!");
    // A refused parameter leaves the copy button disabled.
    EXPECT_FALSE(w.btnFloppy->isEnabled());
    // Start and end on one day is no interval.
    w.chkMindOrvos->click();
    w.chkMindRendelo->click();
    w.dtpZaro->setDate(w.dtpKezdo->date());
    w.btnProcessClick();
    EXPECT_EQ(ui::script().shown.last().caption, "Hibás időintervallum!");
}
