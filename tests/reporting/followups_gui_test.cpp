// The correction, merge and returned-error-list windows driven headless.
#include "app/guiactions.h"
#include "app/names.h"
#include "data/appstate.h"
#include "data/codepage.h"
#include "data/ini.h"
#include "data/ui.h"
#include "fixtures.h"
#include "guitest.h"
#include "print_driver.h"
#include "report_fixtures.h"
#include "reporting/mergewindow.h"
#include "reporting/qebjel.h"
#include "reporting/recvissza.h"
#include "reporting/rep.h"
#include "testhome.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zk;
using namespace zk::test;

namespace {

// Collapses every run of whitespace, line breaks included, into one space, so that phrases pulled
// out of the printed PDF can be matched with single spaces; it works on its own copy of the
// argument.
QString squeeze(QString s) {
    return s.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

// Reads the correction mark and the storno mark of one case as a pair, so a whole state can be
// checked in one EXPECT_EQ.
std::pair<int, int> marks(Database& db, qlonglong id) {
    const Query q = db.select("SELECT korr, torlo FROM Eset WHERE EsetID=:e", {{"e", id}});
    return {q.value(0, 0).toInt(), q.value(0, 1).toInt()};
}

} // namespace

TEST(CorrectionWindow, TicksListsSearchesAndMarks) {
    TestHome home(true, Database::Mode::Exclusive);
    Database& db = home.db();
    insertDoctor(db, "12345", "Dr Fog Elek");
    insertDoctor(db, "22222", "Dr Más Orvos");
    insertSurgery(db, "123456789", "Fogászat Kispest");
    insertSurgery(db, "987654321", "Fogászat Újpest");
    insertCode(db, {"TA111", 150, "Tömés két felszínen"});
    PatientRow p;
    p.nev = "Zöld Ödön";
    const qlonglong zold = insertPatient(db, p);
    p.nev = "Árva Éva";
    p.taj = "111111110";
    const qlonglong arva = insertPatient(db, p);
    CaseRow c;
    c.betegId = zold;
    c.felvDatum = "2026.11.05.";
    c.naplo = 5;
    const qlonglong storno = insertCase(db, c);
    // Turns the first case into a storno case with both marks and a correction date, so the window
    // later has a ticked row to show.
    setFields(db, "Eset", "EsetID", storno, {{"korr", 1}, {"torlo", 1}, {"korr_datum", "2026.12.01."}});
    insertProc(db, {storno, "TA111", "", "16", "MO", 1});
    c.betegId = arva;
    c.felvDatum = "2026.11.18.";
    c.naplo = 18;
    c.orvoskod = "22222";
    const qlonglong plain = insertCase(db, c);
    // From here the third case sits in the other surgery, so it is listed only once every surgery
    // is ticked.
    c.rendeloKod = "987654321";
    c.felvDatum = "2026.11.25.";
    c.naplo = 25;
    insertCase(db, c);
    // The window takes its surgery from this setting, so it must be written before the window is
    // built.
    IniWrite("Database", "defaultRendelo", "123456789");

    TfrmRecvissza w;
    EXPECT_EQ(w.windowTitle(), "Esetek megjelölése korrekciós esetként");
    EXPECT_EQ(w.dtpKezdo->date(), QDate(2026, 11, 1));
    EXPECT_EQ(w.dtpZaro->date(), QDate(2026, 11, 30));
    // No doctor ticked: an empty list, the marks disabled; the period buttons would refuse.
    EXPECT_EQ(w.cases().size(), 0);
    EXPECT_FALSE(w.chkkorr->isEnabled());
    EXPECT_FALSE(w.btnKorrAll->isEnabled());
    // The slot is called directly because the button is disabled; the refusal message proves the
    // check also holds inside the slot.
    w.btnKorrAllClick();
    EXPECT_EQ(ui::script().shown.last().text, "Válasszon ki legalább egy orvost!");

    // Every doctor, the default surgery: its two cases, newest first.
    w.chkMindOrvos->setChecked(true);
    EXPECT_FALSE(w.CheckListBox1->isEnabled());
    ASSERT_EQ(w.cases().size(), 2);
    // Newest first: the plain case has the later admission date, so it is row 0 and the storno
    // case is row 1.
    EXPECT_EQ(w.cases().value(0, "EsetID").toLongLong(), plain);
    EXPECT_TRUE(w.btnKorrAll->isEnabled());
    // The check box caption follows the marks of the current row, which is the plain case at this
    // point.
    EXPECT_EQ(w.chkkorr->text(), "Normál eset");
    // Every caption and text of the list shows in full, the last column's too.
    w.show();
    // Showing the window and running the event loop lays out the grid, so column widths are real
    // before the text-fit check.
    QApplication::processEvents();
    test::expectTextsFit(w.DBGrid1);

    // The name search moves to the storno case, which shows its marks and procedures.
    w.edNev->setText("zöld");
    // setText emits no textEdited, so the signal is emitted by hand to start the search as typing
    // would.
    Q_EMIT w.edNev->textEdited("zöld");
    ASSERT_EQ(w.currentCase(), 1);
    EXPECT_TRUE(w.chkkorr->isChecked());
    EXPECT_TRUE(w.chktorlo->isChecked());
    EXPECT_EQ(w.chkkorr->text(), "Korrekciós eset");
    EXPECT_EQ(w.Memo1->toPlainText(),
              "Beavatkozás  kód   név     (fogszám-felszín)\nTA111 Tömés két felszínen 16-MO");

    // Unticking "Korrekciós eset" on a storno case clears both marks; the row stays selected.
    w.chkkorr->click();
    // A storno case is always a correction case, so dropping the correction mark must also drop
    // the storno mark, giving (0, 0).
    EXPECT_EQ(marks(db, storno), (std::pair{0, 0}));
    EXPECT_FALSE(w.chktorlo->isChecked());
    EXPECT_EQ(w.currentCase(), 1);
    EXPECT_EQ(w.chkkorr->text(), "Normál eset");
    EXPECT_EQ(w.chkkorr->toolTip(), "Kiválasztott eset megjelölés korrekciós esetként");
    // Ticking the storno box ticks the correction box too.
    w.chktorlo->click();
    EXPECT_TRUE(w.chkkorr->isChecked());
    EXPECT_EQ(marks(db, storno), (std::pair{1, 1}));
    EXPECT_EQ(w.chkkorr->text(), "Korrekciós eset");
    EXPECT_EQ(w.chkkorr->toolTip(), "Kiválasztott eset megjelölés normál esetként");
    // Unticking the storno box leaves a correction case.
    w.chktorlo->click();
    EXPECT_EQ(marks(db, storno), (std::pair{1, 0}));

    // The log-number search.
    w.edNaplo->setText("18");
    // Log number 18 belongs to the plain case, which is row 0.
    Q_EMIT w.edNaplo->textEdited("18");
    EXPECT_EQ(w.currentCase(), 0);

    // The whole period as normal cases, after the question; the progress bar is hidden again.
    ui::script().messageAnswers = {mrYes};
    w.btnNormAllClick();
    // Two records are set: the cases of the default surgery only. The trailing space is part of
    // the message.
    EXPECT_EQ(ui::script().shown.last().text, "2 rekord beállítása megtörtént! ");
    EXPECT_EQ(marks(db, storno), (std::pair{0, 0}));
    EXPECT_FALSE(w.ProgressBar1->isVisibleTo(&w));
    EXPECT_FALSE(w.lblProgress->isVisibleTo(&w));
    // The storno case, row 1, now reads 0, so the list is queried again after the period is
    // marked.
    EXPECT_EQ(w.cases().value(1, "korr").toInt(), 0);

    // Every surgery too.
    w.chkMindRendelo->setChecked(true);
    // The third case, from the other surgery, joins the list.
    EXPECT_EQ(w.cases().size(), 3);
}

TEST(MergeWindow, ListFolderJoinAndPrintedList) {
    TestHome home(true, Database::Mode::Exclusive);
    Database& db = home.db();
    db.exec("INSERT INTO Intezet (kod, nev) VALUES ('M092', 'Mátra Fogászat Bt.')");
    insertSurgery(db, "123456789", "Fő utcai rendelő");
    replaceCode(db, {"TA111", 150});
    // Writes a real report file of one month for the institution and returns its path; a second
    // file follows for the next month.
    const QString april =
        writePerformanceFile(db, "M092", "201304", {{1001, "123456789", "TA111", "01", "2"}});
    const QString may = writePerformanceFile(db, "M092", "201305", {{2001, "123456789", "TA111", "01", "1"}});
    // Messages from writing the fixtures are cleared, so the checks below see only the window's
    // messages.
    ui::script().shown.clear();
    QTemporaryDir target;

    TfrmMerge w;
    EXPECT_EQ(w.windowTitle(), "Jelentés file-ok összemásolása");
    // File dialogs take the queued answers in order: three file picks, the third a repeat of
    // April, then the target folder.
    ui::script().fileAnswers << april << may << april << target.path();
    w.btnFileClick();
    w.btnFileClick();
    w.btnFileClick(); // already listed
    EXPECT_EQ(ui::script().shown.last().text, "A file már hozzá lett adva az összemásolandóakhoz!");
    // The repeated pick was not added; every added file comes in ticked.
    ASSERT_EQ(w.chklfiles->count(), 2);
    EXPECT_EQ(w.chklfiles->item(1)->checkState(), Qt::Checked);
    w.btnDirClick();
    EXPECT_EQ(w.edCel->text(), QDir::toNativeSeparators(target.path()));

    // "No" answers the question about opening the folder.
    ui::script().messageAnswers = {mrNo};
    w.btnStartClick();
    // The joined file takes the name of the latest month's input.
    const QString joined = target.filePath("FM09205.txt");
    EXPECT_EQ(ui::script().shown.last().text,
              "A jelentés file-ok összemásolása megtörtént! Mappa megynitása?");
    EXPECT_EQ(ui::script().shown.last().defaultButton, mbNo);
    // The join is the inputs' bytes in list order, with nothing added between them.
    EXPECT_EQ(readBytes(joined), readBytes(april) + readBytes(may));
    // After the join the target field shows the joined file rather than the folder.
    EXPECT_EQ(w.edCel->text(), QDir::toNativeSeparators(joined));
    EXPECT_EQ(w.Memo1->toPlainText(), w.lastJoin().text);
    EXPECT_EQ(w.ProgressBar1->value(), w.ProgressBar1->maximum());

    PrintDriver drv;
    drv.file = home.file("kisero.pdf");
    w.btnKiseroClick();
    EXPECT_EQ(drv.options, 1);
    const QString pdf = squeeze(pdfText(drv.file));
    for (const char* e :
         {"Kísérőjegyzék", "Mátra Fogászat Bt.", "M092", "2013.04 - 2013.05", "Fő utcai rendelő"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(e))) << e << "\n" << pdf.toStdString();
    // One row comes from surgery 123456789 and category 01. Log numbers 1001 and 2001 make 2
    // cases. The counts 2 + 1 make 3 services. 3 × 150 makes 450 points. The word boundaries stop
    // a longer number from matching.
    EXPECT_TRUE(pdf.contains(QRegularExpression("\\b2 3 450\\b"))) << pdf.toStdString();
    // The accompanying list is also written as text beside the joined file, and it is read back
    // through the Windows-1250 decoder.
    const QByteArray fkj = readBytes(target.filePath("fkjM09205.txt"));
    ASSERT_FALSE(fkj.isEmpty());
    EXPECT_TRUE(fromCp1250(fkj).contains("2013.04 - 2013.05"));
    EXPECT_FALSE(QFile::exists(target.filePath("FM09205.ndr")));
}

TEST(RepWindow, ImportPrintsTheListWithTheInstitution) {
    TestHome home;
    gui::ReportSession reports;
    reports.institutionCode = "K517";
    reports.institutionName = "Mosoly Fogászat Kft.";
    // A spaces-only line with fields at their 0-based offsets: TAJ at 63 and TEVKOD at 98. The
    // first flag is at 122 and the twenty-third at 144. The second line is cut to 122 characters,
    // so it carries no flags.
    QByteArray line(145, ' ');
    line.replace(0, 15, "202611123456789");
    line.replace(63, 9, "123456788");
    line.replace(98, 5, "TA111");
    line[122] = 'Q';
    line[144] = 'Z';
    const QString path = home.file("Letoltes/TRK42_hibalista.rep");
    // The folder must exist before QFile can open the file for writing.
    QDir().mkpath(home.file("Letoltes"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(line + "\r\n" + line.left(122) + "\r\n");
    }
    // The session's last list path fills the file field when the window opens.
    reports.lastErrorListFile = path;

    TfrmREP w(nullptr, reports);
    EXPECT_EQ(w.windowTitle(), "Visszakapott hibalista file importálása");
    EXPECT_EQ(w.edFile->text(), path);
    // Reprinting stays disabled until an import succeeds.
    EXPECT_FALSE(w.btnOpen->isEnabled());
    PrintDriver drv;
    drv.file = home.file("rep.pdf");
    w.btnImportClick();
    EXPECT_EQ(drv.options, 1);
    EXPECT_TRUE(w.btnOpen->isEnabled());
    EXPECT_EQ(w.table().size(), 2);
    const QString pdf = squeeze(pdfText(drv.file));
    for (const char* e : {"Visszakapott hibalista", "K517-Mosoly Fogászat Kft.", "123456788", "TA111", "Q",
                          "Z", "Tételek száma: 2"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(e))) << e << "\n" << pdf.toStdString();

    // Choosing another file disables the reprint; a missing one gives the message.
    ui::script().fileAnswers << home.file("nincs.rep");
    w.btnBrowseClick();
    EXPECT_FALSE(w.btnOpen->isEnabled());
    w.btnImportClick();
    EXPECT_EQ(ui::script().shown.last().text, "Érvénytelen file-struktúra vagy nem létező file!");
    EXPECT_FALSE(w.btnOpen->isEnabled());
    // A failed import prints nothing more.
    EXPECT_EQ(drv.options, 1);

    // The error-code page is a setting.
    w.btnCodesClick();
    EXPECT_EQ(ui::script().shown.last().caption, "Hibakódok");
    const int shown = ui::script().shown.size();
    IniWrite("Egyeb", "REP_hibakod_url", "https://127.0.0.1/hibakodok.pdf");
    w.btnCodesClick();
    EXPECT_EQ(ui::script().shown.size(), shown);
}

TEST(RepWindow, TheReportWindowsButtonOpensIt) {
    TestHome home(true, Database::Mode::Exclusive);
    TfrmQEBjel w;
    EXPECT_TRUE(w.btnrep->isEnabled());
    bool opened = false;
    // The driver takes each dialog instead of running it modally. It records whether the dialog is
    // the returned-list window and returns 0 at once.
    gui::setDialogDriver([&](QDialog* d) {
        opened = qobject_cast<TfrmREP*>(d) != nullptr;
        return 0;
    });
    w.btnrep->click();
    // The driver is reset so that it does not affect dialogs opened later.
    gui::setDialogDriver({});
    EXPECT_TRUE(opened);
}
