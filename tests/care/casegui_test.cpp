/*
 * Drives the case window TfrmEset and the windows it opens (TfrmFogak, TfrmModosit, TfrmJavit,
 * TfrmKarbantart) through clicks and typed text, then checks rows, tabs, messages and database
 * rows. The Surgery fixture sets up the application state, INI defaults and master data that each
 * test needs. test::Drive runs a callback on a child window when the tested call opens it. Message
 * boxes take their answers from ui::script().messageAnswers in order, and their texts are read
 * back through shownTexts. Each answer list must therefore match, one for one, the questions that
 * a path asks.
 */
#include "app/guiactions.h"
#include "app/names.h"
#include "app/zoom.h"
#include "care/casedata.h"
#include "care/eset.h"
#include "care/fogak.h"
#include "care/javit.h"
#include "care/modosit.h"
#include "care_fixtures.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "data/ui.h"
#include "dialogdrive.h"
#include "guitest.h"
#include "patients/karbantart.h"
#include "patients/patientpage.h"
#include "testhome.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace zk;

namespace {

// The surgery code that the fixture stores as the default surgery. Tests also use it for cases
// they add directly.
const QString kSurgery = QStringLiteral("123456789");

using test::Drive;
using test::expectTextsFit;
using test::shownCaptions;
using test::shownTexts;

// Per-test setup: a fresh home and database, user dr and sharing mode 3. The last insurance result
// is reset because AppState is a singleton that outlives each test.
struct Surgery {
    test::TestHome home;
    Database& db = home.db();
    // Identifier of the default patient, set in the constructor and replaced by one test that
    // needs a longer name.
    qlonglong patient = 0;

    Surgery() {
        AppState::instance().currentUser = "dr";
        AppState::instance().sharingMode = "3";
        AppState::instance().lastInsurance = InsuranceResult();
        test::addSurgery(db, kSurgery);
        test::addDoctor(db, "12345");
        // With these INI defaults, a new case opens with this surgery and this doctor chosen. The
        // no-surgery stop has to clear cmbRendelo by hand.
        IniWrite("Database", "defaultRendelo", kSurgery);
        IniWrite("Database", "defaultOrvos", "12345");
        // TAJ 123456788 passes the check. The save test replaces it with 123456789 to get the TAJ
        // notice.
        patient = test::insertPatient(db, {.taj = "123456788", .nev = "Fog Aladár"});
        // The insurance check of the visit day is logged: no question about it.
        db.exec("INSERT INTO TALVElog (sysdate, TAJ, jogviszony) VALUES ('2026.12.13.', '123456788', 'Z')");
        // 150 points make ZA100 with quantity 3 worth 450 in the first test.
        test::insertCode(db, {.kod = "ZA100", .pont = 150, .nev = "Vizsgálat"});
        test::insertCode(db, {.kod = "ZB200", .pont = 80, .nev = "Fogkő eltávolítás"});
        // The tests use ZF150 (jel T) with surfaces, ZF160 (jel F) on single teeth and ZQ300 (jel
        // Q) on a quadrant.
        test::addFullCode(db, {.kod = "ZF150", .jel = "T"});
        test::addFullCode(db, {.kod = "ZF160", .jel = "F"});
        test::addFullCode(db, {.kod = "ZQ300", .jel = "Q"});
        // Two diagnoses. Tests put K0230 on rows themselves, and K0760 comes in with the F5 macro.
        for (const char* b : {"K0230", "K0760"})
            db.exec("INSERT INTO BNOtorzs (Kod, Nev) VALUES (:k, :n)",
                    {{"k", b}, {"n", QString("Diagnózis ") + b}});
        // Macro Fogkő is bound to F5 and adds ZB200 once with K0760. Other function keys have no
        // macro and only beep.
        db.exec("INSERT INTO Macros (azonosito, beavkod, mennyiseg, fogszam, felszin, BNO, Fkey) "
                "VALUES ('Fogkő', 'ZB200', 1, '', '', 'K0760', 'F5')");
    }

    // A case window on the patient with a new case open.
    void open(TfrmEset& w) {
        // FormActivate loads the lists before a patient can be selected. The flag check then
        // proves newCase did not stop on a question.
        w.FormActivate();
        ASSERT_TRUE(w.selectPatient(patient));
        w.newCase();
        ASSERT_TRUE(w.newCaseFlag());
    }

    // ZA100 through the tab "Tevékenységek", with a diagnosis.
    static void addExamination(TfrmEset& w);

    // A saved case of the patient.
    qlonglong addCase(const QString& date, const QString& user, const QString& terites, int naplo) {
        test::CaseRow c;
        c.betegId = patient;
        c.felvDatum = date;
        c.user = user;
        c.terites = terites;
        c.naplo = naplo;
        return test::insertCase(db, c);
    }
};

void typeInto(QLineEdit* e, const QString& text) {
    // setText alone does not emit textEdited, so the signal is sent by hand. Handlers tied to user
    // edits then run as if the text were typed.
    e->setText(text);
    Q_EMIT e->textEdited(text);
}

// Adds a code through the tooth window of a label.
void toothEntry(TfrmEset& w, const QString& label, const QString& code,
                std::function<void(TfrmFogak*)> before = {}) {
    // The callback runs on the tooth window that w.Fogak opens. It does optional setup, finds the
    // code, adds it to the list and confirms the list.
    Drive<TfrmFogak> drv([&](TfrmFogak* f) {
        f->FormActivate();
        if (before) before(f);
        ASSERT_TRUE(f->findCode(code));
        f->btnAdd->click();
        f->btnRogzit->click();
    });
    w.Fogak(label);
}

void Surgery::addExamination(TfrmEset& w) {
    // Tab 2 holds the code search and Hozzáad. bnoForAll then gives the new row K0230, so later
    // saves do not stop on a missing BNO.
    w.PageControl1->setCurrentIndex(2);
    typeInto(w.edKodKeres, "ZA100");
    w.btnHozzaad->click();
    w.entry().bnoForAll("K0230");
}

// The fields of a procedure row that get saved. The defaulted == lets EXPECT_EQ compare whole
// vectors of them.
struct SavedRow {
    QString kod, bno, fogszam, felszin;
    int menny;
    bool operator==(const SavedRow&) const = default;
};

// Reduces the window's rows to the saved fields so they can be compared with savedRows.
QVector<SavedRow> rowsOf(const QVector<ProcedureRow>& rows) {
    QVector<SavedRow> out;
    for (const ProcedureRow& r : rows)
        out.push_back({r.kod, r.bno, r.fogszam, r.felszin, r.mennyiseg});
    return out;
}

// Reads a case's stored procedures ordered by BeavID, the order they were inserted, so they line
// up with the window's row order.
QVector<SavedRow> savedRows(Database& db, qlonglong caseId) {
    QVector<SavedRow> out;
    const Query q = db.select(
        "SELECT BeavKod, BNO, Fogszam, Felszin, Mennyiseg FROM VegzettBeav WHERE EsetID=:e ORDER BY BeavID",
        {{"e", caseId}});
    for (int r = 0; r < q.size(); ++r)
        out.push_back({q.text(r, "BeavKod"), q.text(r, "BNO"), q.text(r, "Fogszam"), q.text(r, "Felszin"),
                       q.value(r, "Mennyiseg").toInt()});
    return out;
}

// Google Test picks up this overload, so a failed comparison prints each row as code, BNO, tooth,
// surface and quantity.
void PrintTo(const SavedRow& r, std::ostream* os) {
    *os << "{" << r.kod.toStdString() << " " << r.bno.toStdString() << " " << r.fogszam.toStdString() << " "
        << r.felszin.toStdString() << " x" << r.menny << "}";
}

} // namespace

// These fixture names only group the tests. All of them share GuiTest's setup.
class CaseWindow : public test::GuiTest {};
class ToothWindow : public test::GuiTest {};
class CaseSelection : public test::GuiTest {};
class QuickCorrection : public test::GuiTest {};

TEST_F(CaseWindow, RecordsAVisitAndFindsItAgainThroughTheCaseSelection) {
    Surgery s;
    TfrmEset w;
    s.open(w);
    EXPECT_EQ(w.windowTitle(), "Eset felvétel - Fog Aladár");
    // The default surgery has no cases yet, so the first log number is 1.
    EXPECT_EQ(w.edNaplo->text(), "1");

    // A code by search and "Hozzáad" with quantity 3.
    w.PageControl1->setCurrentIndex(2);
    // The search box shows lowercase input in uppercase, and the prefix ZA1 matches ZA100.
    typeInto(w.edKodKeres, "za1");
    EXPECT_EQ(w.edKodKeres->text(), "ZA1");
    ASSERT_TRUE(w.btnHozzaad->isEnabled());
    // In this combo, index 3 means quantity 3. The same index-to-quantity mapping makes the reset
    // index 1 stand for a single unit.
    w.cmbMenny->setCurrentIndex(3);
    w.btnHozzaad->click();
    ASSERT_EQ(w.entry().rows.size(), 1);
    EXPECT_EQ(w.entry().rows[0].kod, "ZA100");
    EXPECT_EQ(w.entry().rows[0].mennyiseg, 3);
    // 150 points × 3 = 450.
    EXPECT_EQ(w.entry().rows[0].pont, 450);
    EXPECT_FALSE(w.btnHozzaad->isEnabled()) << "a code enters the case once through this tab";
    EXPECT_EQ(w.cmbMenny->currentIndex(), 1);
    EXPECT_EQ(w.lstKivalasztott->topLevelItemCount(), 1);

    // F5 applies its macro; F6 has none: the alert and nothing else.
    const int alerts = ui::script().alertSounds;
    w.functionKey(5);
    ASSERT_EQ(w.entry().rows.size(), 2);
    EXPECT_EQ(w.entry().rows[1].kod, "ZB200");
    EXPECT_EQ(w.entry().rows[1].bno, "K0760");
    EXPECT_EQ(ui::script().alertSounds, alerts);
    w.functionKey(6);
    EXPECT_EQ(ui::script().alertSounds, alerts + 1);
    EXPECT_EQ(w.entry().rows.size(), 2);

    // Tooth 15 as a milk tooth with Distalis and Mesialis; a quadrant code on Q3.
    toothEntry(w, "15", "ZF150", [](TfrmFogak* f) {
        f->rbTej->click();
        EXPECT_EQ(f->windowTitle(), "55 számú fog kezelése");
        f->chkFelszin[2]->setChecked(true); // Distalis
        f->chkFelszin[0]->setChecked(true); // Mesialis
    });
    // A quadrant label saves tooth number 3 and no surface.
    toothEntry(w, "Q3", "ZQ300");
    ASSERT_EQ(w.entry().rows.size(), 4);
    EXPECT_EQ(w.lstKivalasztott->topLevelItemCount(), 2) << "tooth rows stay out of the selected list";

    // A diagnosis for every row without one.
    w.PageControl1->setCurrentIndex(3);
    typeInto(w.edBNOKod, "K0230");
    // The code goes only to rows without a BNO, so ZB200 keeps the K0760 its macro gave it.
    w.btnBNOAll->click();

    // The logged insurance check and the complete data leave no question to answer. Only the
    // closing notice is shown.
    ui::script().messageAnswers = {};
    ASSERT_TRUE(w.saveCase()) << shownTexts().join(" | ").toStdString();
    EXPECT_TRUE(shownTexts().contains("Adatok rögzítve!"));
    EXPECT_FALSE(w.editMode());
    EXPECT_FALSE(w.newCaseFlag());
    EXPECT_TRUE(w.entry().rows.isEmpty());

    // No other case exists in this database, so the highest EsetID is the one just saved.
    const qlonglong caseId = s.db.scalar("SELECT Max(EsetID) FROM Eset").toLongLong();
    const QVector<SavedRow> expected{{"ZA100", "K0230", "", "", 3},
                                     {"ZB200", "K0760", "", "", 1},
                                     {"ZF150", "K0230", "55", "MD", 1},
                                     {"ZQ300", "K0230", "3", "", 1}};
    EXPECT_EQ(savedRows(s.db, caseId), expected);

    // Reopened through the case selection window.
    {
        // The selection window must show the single case with its four rows. btnModosit hands it
        // back to the case window for change.
        Drive<TfrmModosit> drv([](TfrmModosit* m) {
            m->FormActivate();
            ASSERT_EQ(m->cases().size(), 1);
            EXPECT_EQ(m->procedures().size(), 4);
            m->btnModosit->click();
        });
        w.btnModosit->click();
    }
    EXPECT_TRUE(w.modifyFlag());
    EXPECT_TRUE(w.editMode());
    EXPECT_EQ(w.edEsetID->text(), QString::number(caseId));
    EXPECT_EQ(rowsOf(w.entry().rows), expected);
    EXPECT_EQ(w.lstKivalasztott->topLevelItemCount(), 2);
    EXPECT_EQ(w.edNaplo->text(), "1");
    // A reopened case shows the correction group. The label reads as not modified because nothing
    // was corrected after saving.
    EXPECT_EQ(w.grpJavito->isVisibleTo(&w), true);
    EXPECT_EQ(w.lblKorrDatum->text(), "Nem lett módosítva");
}

TEST_F(CaseWindow, SavesThroughEveryQuestionAndReloadsTheRows) {
    Surgery s;
    test::addSurgery(s.db, "555555555", "S");
    // With no logged insurance check for the visit day, the save asks whether to go on.
    s.db.exec("DELETE FROM TALVElog");
    // A TAJ failing its check digit is reported, and the case is saved anyway.
    s.db.exec("UPDATE Betegtorzs SET TAJ='123456789' WHERE Azonosito=:p", {{"p", s.patient}});
    AppState::instance().screeningReminder = true;
    IniWrite("Database", "defaultRendelo", "555555555");
    TfrmEset w;
    s.open(w);
    // The shipped screening code.
    ProcedureRow screening;
    screening.kod = "TA185";
    w.entry().rows.push_back(screening);
    w.entry().bnoForAll("K0230");
    w.cmbNem->setCurrentIndex(2); // the patient becomes a woman
    // The background insurance check answered "I" on another day.
    AppState::instance().lastInsurance = {true, "123456789", "20261201123000", "I"};

    // Seven answers for the seven texts listed below, in the same order: Ok to each notice and
    // Igen to each question.
    ui::script().messageAnswers = {mrOk, mrYes, mrYes, mrYes, mrYes, mrOk, mrOk};
    ASSERT_TRUE(w.saveCase());
    EXPECT_EQ(shownTexts(),
              (QStringList{"Hibás TAJ-szám!", "Kitöltetlen beutaló adatok! Eset rögzítése?",
                           "Az eset felvételi napján még nem ellenőrzött TAJ! Eset rögzítése?",
                           "Érvénytelen jogviszony! Rögzítés?",
                           "Eltérő jogviszony ellenőrzés - eset felvétel dátum!! Rögzítés?",
                           "Figyelem! Az eset rögzítése a szűrővizsgálati lap kitöltésével lesz teljes!",
                           "Adatok rögzítve!"}));
    const qlonglong caseId = s.db.scalar("SELECT Max(EsetID) FROM Eset").toLongLong();
    EXPECT_EQ(savedRows(s.db, caseId), (QVector<SavedRow>{{"TA185", "K0230", "", "", 1}}));
    EXPECT_EQ(s.db.scalar("SELECT nem FROM Betegtorzs WHERE Azonosito=:p", {{"p", s.patient}}).toInt(), 2);
    // The jogviszony of the background check is stored with the case even though that check ran on
    // another day.
    EXPECT_EQ(s.db.scalar("SELECT TALVE_jv FROM Eset WHERE EsetID=:e", {{"e", caseId}}).toString(), "I");
    // The sex chosen in the window was written to Betegtorzs and is still shown after the save.
    EXPECT_EQ(w.cmbNem->currentIndex(), 2);

    // "Nem" to a question stops with nothing written, and switches to the referral tab.
    w.newCase();
    w.PageControl1->setCurrentIndex(2);
    typeInto(w.edKodKeres, "ZA100");
    w.btnHozzaad->click();
    w.entry().bnoForAll("K0230");
    ui::script().shown.clear();
    // The TAJ notice comes again, because the patient still has the failing number. Nem then
    // answers the first question.
    ui::script().messageAnswers = {mrOk, mrNo};
    EXPECT_FALSE(w.saveCase());
    EXPECT_EQ(w.PageControl1->currentIndex(), 1);
    EXPECT_TRUE(w.editMode());
    // Only the case saved above exists.
    EXPECT_EQ(s.db.scalar("SELECT count(*) FROM Eset").toInt(), 1);
}

TEST_F(CaseWindow, StoppedSavesShowTheirTabAndMarkTheirBox) {
    // One stopping rule per entry: how to break the data, the first message expected, the tab the
    // window should switch to (-1 for no switch) and the field to be marked, if any.
    struct Stop {
        const char* what;
        std::function<void(Surgery&, TfrmEset&)> set;
        QString message;
        int tab;
        std::function<QWidget*(TfrmEset&)> box;
    };
    const QVector<Stop> stops{
        {"log number of another patient",
         [](Surgery& s, TfrmEset& w) {
             // Log number 4 is already used by another patient's case on the same surgery.
             const qlonglong other = test::insertPatient(s.db, {.taj = "111111110", .nev = "Más Márton"});
             test::addCase(s.db, other, "2026.03.01.", kSurgery, 4);
             w.edNaplo->setText("4");
         },
         "Már létező vagy hibás naplósorszám!", 0, [](TfrmEset& w) -> QWidget* { return w.edNaplo; }},
        {"no surgery", [](Surgery&, TfrmEset& w) { w.cmbRendelo->setCurrentIndex(0); },
         "Nem létező rendelő-kód!", 0, [](TfrmEset& w) -> QWidget* { return w.cmbRendelo; }},
        {"short referring unit", [](Surgery&, TfrmEset& w) { w.edKuldoKod->setText("12345"); },
         "Érvénytelen küldő-kód!", 1, [](TfrmEset& w) -> QWidget* { return w.edKuldoKod; }},
        {"0E without form type",
         [](Surgery&, TfrmEset& w) {
             // Category 0E with no form type chosen. The save points to cmbNyomt on tab 6.
             w.cmbTerites->setCurrentIndex(w.cmbTerites->findText("0E", Qt::MatchStartsWith));
         },
         "Érvénytelen formanyomtatvány kód!", 6, [](TfrmEset& w) -> QWidget* { return w.cmbNyomt; }},
        {"no sex", [](Surgery&, TfrmEset& w) { w.cmbNem->setCurrentIndex(0); },
         "Kötelezően kitöltendő mező: beteg neme!", 0, [](TfrmEset& w) -> QWidget* { return w.cmbNem; }},
        {"row without BNO", [](Surgery&, TfrmEset& w) { w.entry().clearAllBno(); },
         "Kötelezően kitöltendő mező: BNO!", -1, [](TfrmEset&) -> QWidget* { return nullptr; }},
        {"no rows", [](Surgery&, TfrmEset& w) { w.entry().rows.clear(); },
         "Nincs rögzített beavatkozás az esethez!", 2, [](TfrmEset&) -> QWidget* { return nullptr; }},
    };
    // Every entry gets a fresh fixture and window, so one stopped save cannot leave data for the
    // next.
    for (const Stop& st : stops) {
        SCOPED_TRACE(st.what);
        Surgery s;
        TfrmEset w;
        s.open(w);
        s.addExamination(w);
        // Starting on tab 4, which no entry expects, shows whether the save switched tabs. -1
        // means the window stays on tab 4.
        w.PageControl1->setCurrentIndex(4);
        st.set(s, w);
        ui::script().shown.clear();
        EXPECT_FALSE(w.saveCase());
        ASSERT_FALSE(ui::script().shown.isEmpty());
        EXPECT_EQ(ui::script().shown.first().text, st.message);
        EXPECT_EQ(w.PageControl1->currentIndex(), st.tab < 0 ? 4 : st.tab);
        if (QWidget* box = st.box(w)) {
            EXPECT_TRUE(TfrmEset::isMarked(box));
        }
        EXPECT_TRUE(w.editMode());
        // No case may be written for the patient when a save stops.
        EXPECT_EQ(s.db.scalar("SELECT count(*) FROM Eset WHERE BetegID=:p", {{"p", s.patient}}).toInt(), 0);
    }
}

TEST_F(CaseWindow, FlaggedRowsArePaintedRedAndListTheirMessages) {
    Surgery s;
    TfrmEset w;
    s.open(w);
    s.addExamination(w);
    // ZF150 is a T code entered here without surfaces and without a BNO, so its row gets two
    // messages.
    toothEntry(w, "26", "ZF150"); // a "T" code without surfaces, no BNO
    w.procListChanged();
    w.setCurrentProcRow(1);
    EXPECT_EQ(w.memoHiba->toPlainText(),
              "ZF150 Kötelezően kitöltendő mező: BNO!\nZF150 Több felszín megjelölése szükséges!");
    w.setCurrentProcRow(0);
    // The examination row has a BNO and no flag, so the memo is empty when it is selected.
    EXPECT_EQ(w.memoHiba->toPlainText(), "");

    w.show();
    QApplication::processEvents();
    // The window is shown and its events processed first, so grab captures the painted cells.
    const QImage img = w.gridBeav->viewport()->grab().toImage();
    const int rowH = w.gridBeav->rowHeight(0);
    auto background = [&](int row) {
        // Samples 3 pixels in from the top-left corner of the cell in column 1. That keeps clear
        // of the grid lines at the cell's edge.
        return img.pixelColor(w.gridBeav->columnViewportPosition(1) + 3, row * rowH + 3);
    };
    EXPECT_EQ(background(0), QColor(Qt::white));
    EXPECT_EQ(background(1), QColor(Qt::red));
    // The flagged row's code is written in yellow on the red.
    bool yellowText = false;
    // Scans all of column 0 in row 1 for any yellow pixel of the code's text.
    for (int x = 0; x < w.gridBeav->columnWidth(0); ++x)
        for (int y = rowH; y < 2 * rowH; ++y)
            if (img.pixelColor(x, y) == QColor(Qt::yellow)) yellowText = true;
    EXPECT_TRUE(yellowText);
}

TEST_F(ToothWindow, ListsTheMilkToothRowsReplacesThemAndCollapsesEqualEntries) {
    Surgery s;
    TfrmEset w;
    s.open(w);
    // With the milk-tooth choice, label 15 stands for tooth 55.
    toothEntry(w, "15", "ZF160", [](TfrmFogak* f) { f->rbTej->click(); });
    toothEntry(w, "16", "ZF160");
    ASSERT_EQ(rowsOf(w.entry().rows),
              (QVector<SavedRow>{{"ZF160", "", "55", "", 1}, {"ZF160", "", "16", "", 1}}));

    // Reopening tooth 15 lists the row of 55; two entries of one code end as one row with the last quantity.
    {
        Drive<TfrmFogak> drv([](TfrmFogak* f) {
            f->FormActivate();
            ASSERT_EQ(f->entries().size(), 1);
            EXPECT_EQ(f->entries()[0].fogszam, "55");
            EXPECT_EQ(f->lstFog->topLevelItemCount(), 1);
            f->lstFog->setCurrentItem(f->lstFog->topLevelItem(0));
            EXPECT_TRUE(f->rbTej->isChecked()) << "selecting a milk-tooth entry chooses Tejfog";
            // The label stays 15. After rbMarado, new entries go on tooth 15 itself.
            f->rbMarado->click();
            EXPECT_EQ(f->label(), "15");
            f->findCode("ZF160");
            f->btnAdd->click();
            f->cmbMenny->setCurrentIndex(1);
            f->btnAdd->click();
            f->btnRogzit->click();
        });
        w.Fogak("15");
    }
    // The rows of 15 and its milk tooth 55 are replaced by the confirmed list, which is appended
    // after the rows of other teeth. That moves 16 to the front.
    EXPECT_EQ(rowsOf(w.entry().rows),
              (QVector<SavedRow>{
                  {"ZF160", "", "16", "", 1}, {"ZF160", "", "55", "", 1}, {"ZF160", "", "15", "", 2}}));

    // Confirming an empty list deletes the tooth's rows and its milk tooth's; "Mégsem" changes nothing.
    {
        Drive<TfrmFogak> drv([](TfrmFogak* f) {
            f->FormActivate();
            f->lstFog->setCurrentItem(f->lstFog->topLevelItem(0));
            f->btnDel->click();
            f->btnMegsem->click();
        });
        w.Fogak("15");
    }
    EXPECT_EQ(w.entry().rows.size(), 3);
    {
        Drive<TfrmFogak> drv([](TfrmFogak* f) {
            f->FormActivate();
            // Deletes from the top until the list is empty, then confirms the empty list.
            while (f->lstFog->topLevelItemCount() > 0) {
                f->lstFog->setCurrentItem(f->lstFog->topLevelItem(0));
                f->btnDel->click();
            }
            f->btnRogzit->click();
        });
        w.Fogak("15");
    }
    EXPECT_EQ(rowsOf(w.entry().rows), (QVector<SavedRow>{{"ZF160", "", "16", "", 1}}));
}

TEST_F(CaseSelection, ListsCasesBySharingModeAndDeletesACaseWithItsProcedures) {
    Surgery s;
    // Each case gets one ZA100 row, so deleting one case leaves two procedure rows in all.
    auto addCase = [&](const char* date, const char* user, int naplo) {
        const qlonglong id = s.addCase(date, user, "01", naplo);
        test::insertProc(s.db, {.esetId = id, .beavKod = "ZA100", .bno = "K0230"});
        return id;
    };
    const qlonglong a = addCase("2026.05.01.", "dr", 1);
    const qlonglong b = addCase("2026.01.10.", "dr", 2);
    const qlonglong c = addCase("2026.09.01.", "other", 3);

    struct Mode {
        const char* mode;
        QVector<qlonglong> ids;
    } modes[] = {{"1", {b, a}}, {"2", {b, a}}, {"3", {c, a, b}}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.mode);
        AppState::instance().sharingMode = m.mode;
        const Query q = care::caseList(s.patient, m.mode, "dr");
        QVector<qlonglong> ids;
        for (int r = 0; r < q.size(); ++r)
            ids << q.value(r, "EsetID").toLongLong();
        EXPECT_EQ(ids, m.ids);
    }

    // Deleting: the case and its procedures go, its Eset_EU row stays.
    AppState::instance().sharingMode = "3";
    s.db.exec("INSERT INTO Eset_EU (EsetID, BetegID, Nyomt_azon) VALUES (:e, :b, 'E112')",
              {{"e", a}, {"b", s.patient}});
    TfrmEset w;
    w.FormActivate();
    w.selectPatient(s.patient);
    Drive<TfrmModosit> drv([&](TfrmModosit* m) {
        m->FormActivate();
        EXPECT_EQ(m->lblCim->text(), "Fog Aladár eddigi esetei");
        m->show();
        QApplication::processEvents();
        expectTextsFit(m->gridEsetek); // "Felvétel dátum" and the dates in full
        EXPECT_FALSE(m->btnEadatlap->isEnabled()) << "category 01";
        // The print button is enabled exactly when gui::hasWindow reports the case sheet window.
        EXPECT_EQ(m->btnNyomtatas->isEnabled(), gui::hasWindow(names::kPrintCaseSheet))
            << "the case sheet print";
        // In mode 3 the list order is c, a, b, so row 1 is case a.
        m->selectCase(1);
        ASSERT_EQ(m->currentCaseId(), a);
        // Nem to the delete question keeps all three cases. The next click, answered Igen, deletes
        // case a.
        ui::script().messageAnswers = {mrNo};
        m->btnTorles->click();
        EXPECT_EQ(m->cases().size(), 3);
        ui::script().messageAnswers = {mrYes};
        m->btnTorles->click();
        EXPECT_EQ(m->cases().size(), 2);
        m->btnMegsem->click();
    });
    // modifyCase opens the selection window driven above. After Mégsem, the case window keeps the
    // change title.
    w.modifyCase();
    EXPECT_EQ(w.windowTitle(), "Eset felvétel/módosítás: Fog Aladár");
    EXPECT_EQ(s.db.scalar("SELECT count(*) FROM Eset WHERE EsetID=:e", {{"e", a}}).toInt(), 0);
    EXPECT_EQ(s.db.scalar("SELECT count(*) FROM VegzettBeav WHERE EsetID=:e", {{"e", a}}).toInt(), 0);
    EXPECT_EQ(s.db.scalar("SELECT count(*) FROM VegzettBeav").toInt(), 2);
    EXPECT_EQ(s.db.scalar("SELECT count(*) FROM Eset_EU WHERE EsetID=:e", {{"e", a}}).toInt(), 1);
}

TEST_F(QuickCorrection, SwitchesToothKindAndEmptiesTheSurfacesOfAQuadrant) {
    Surgery s;
    TfrmEset w;
    s.open(w);
    toothEntry(w, "26", "ZF150", [](TfrmFogak* f) {
        // Surfaces 0 and 1 come back as MO in the row after the correction.
        f->chkFelszin[0]->setChecked(true);
        f->chkFelszin[1]->setChecked(true);
    });
    ASSERT_EQ(w.entry().rows[0].fogszam, "26");
    w.PageControl1->setCurrentIndex(0);
    {
        Drive<TfrmJavit> drv([](TfrmJavit* j) {
            EXPECT_EQ(j->cmbKod->currentText().left(5), "ZF150");
            EXPECT_TRUE(j->rbMarado->isChecked());
            EXPECT_TRUE(j->chkFelszin[0]->isChecked() && j->chkFelszin[1]->isChecked());
            // Switching to milk teeth turns 26 into 66, and the surfaces stay ticked.
            j->rbTej->click();
            EXPECT_EQ(j->cmbFog->currentText(), "66");
            // Index 2 gives quantity 2, and the points follow the quantity: 200 for the two units.
            j->cmbMenny->setCurrentIndex(2);
            j->btnRogzit->click();
        });
        w.setCurrentProcRow(0);
        w.quickCorrection();
    }
    EXPECT_EQ(rowsOf(w.entry().rows), (QVector<SavedRow>{{"ZF150", "", "66", "MO", 2}}));
    EXPECT_EQ(w.entry().rows[0].pont, 200);
    EXPECT_EQ(w.PageControl1->currentIndex(), 2) << "from tab 0 to Tevékenységek";
    {
        Drive<TfrmJavit> drv([](TfrmJavit* j) {
            // cmbFog index 2 is quadrant 2. A quadrant takes no surface or milk-tooth choice, and
            // the row's stored surfaces are emptied.
            j->cmbFog->setCurrentIndex(2); // quadrant "2"
            EXPECT_FALSE(j->chkFelszin[0]->isEnabled());
            EXPECT_FALSE(j->rbTej->isEnabled());
            j->btnRogzit->click();
        });
        w.quickCorrection();
    }
    EXPECT_EQ(rowsOf(w.entry().rows), (QVector<SavedRow>{{"ZF150", "", "2", "", 2}}));
    {
        Drive<TfrmJavit> drv([](TfrmJavit* j) {
            // The answer is queued inside the callback, before btnTorles asks its question.
            ui::script().messageAnswers = {mrYes};
            j->btnTorles->click();
        });
        w.quickCorrection();
    }
    EXPECT_TRUE(w.entry().rows.isEmpty());
}

TEST_F(QuickCorrection, KeepsTheToothOfARowWithoutOneOrWithAQuadrant) {
    Surgery s;
    TfrmEset w;
    s.open(w);
    Surgery::addExamination(w);
    ASSERT_EQ(w.entry().rows.size(), 1);
    // An empty tooth maps to combo index 0, and quadrants 1 and 2 to their own index. Confirming
    // unchanged must give back the same tooth text.
    for (const QString tooth : {"", "1", "2"}) {
        w.entry().rows[0].fogszam = tooth;
        Drive<TfrmJavit> drv([&](TfrmJavit* j) {
            EXPECT_EQ(j->cmbFog->currentIndex(), tooth.isEmpty() ? 0 : tooth.toInt());
            j->btnRogzit->click();
        });
        w.setCurrentProcRow(0);
        w.quickCorrection();
        EXPECT_EQ(w.entry().rows[0].fogszam, tooth) << "tooth \"" << tooth.toStdString() << "\"";
    }
}

TEST_F(CaseWindow, ClosingWithAnOpenCaseAsksBeforeDroppingIt) {
    Surgery s;
    TfrmEset w;
    s.open(w);
    Surgery::addExamination(w);
    // A QCloseEvent starts accepted, and the window ignores it to refuse. isAccepted therefore
    // tells whether the window would close.
    auto closeByX = [&] {
        QCloseEvent ev;
        QApplication::sendEvent(&w, &ev);
        return ev.isAccepted();
    };
    const QString question = "Ezzel elveszti a változtatásait! Biztosan ezt szeretné?";

    ui::script().shown.clear();
    // Both the X and Bezárás ask the same question. Nem each time keeps the case and its row.
    ui::script().messageAnswers = {mrNo};
    EXPECT_FALSE(closeByX());
    ui::script().messageAnswers = {mrNo};
    w.btnBezar->click();
    // Rejected is also QDialog's starting result, so this checks only that btnBezar did not
    // accept.
    EXPECT_EQ(w.result(), QDialog::Rejected) << "Bezárás kept the window";
    EXPECT_EQ(shownTexts(), QStringList({question, question}));
    EXPECT_TRUE(w.editMode());
    EXPECT_EQ(w.entry().rows.size(), 1);

    ui::script().messageAnswers = {mrYes};
    EXPECT_TRUE(closeByX());
    // Igen gives up the open case, and the window may close.
    EXPECT_FALSE(w.editMode());
    // Without an open case the window closes without a question.
    ui::script().shown.clear();
    EXPECT_TRUE(closeByX());
    w.btnBezar->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(ui::script().shown.isEmpty());
}

TEST_F(CaseWindow, CodeAndMacroButtonsFollowTheSelectedList) {
    Surgery s;
    // Macro Kettő has four rows: ZB200 twice, ZF160 on tooth 36, and XX999, which the code list
    // does not hold.
    s.db.exec("INSERT INTO Macros (azonosito, beavkod, mennyiseg, fogszam, felszin, BNO) VALUES ('Kettő', "
              "'ZB200', 1, '', '', '')");
    s.db.exec("INSERT INTO Macros (azonosito, beavkod, mennyiseg, fogszam, felszin, BNO) VALUES ('Kettő', "
              "'ZB200', 2, '', '', '')");
    s.db.exec("INSERT INTO Macros (azonosito, beavkod, mennyiseg, fogszam, felszin, BNO) VALUES ('Kettő', "
              "'ZF160', 1, '36', '', '')");
    s.db.exec("INSERT INTO Macros (azonosito, beavkod, mennyiseg, fogszam, felszin, BNO) VALUES ('Kettő', "
              "'XX999', 1, '', '', '')");
    TfrmEset w;
    s.open(w);
    w.PageControl1->setCurrentIndex(2);
    w.cmbMacro->setCurrentIndex(w.cmbMacro->findText("Kettő"));
    w.btnMacroOK->click();
    ASSERT_EQ(w.entry().rows.size(), 4);
    EXPECT_EQ(w.entry().rows[3].megnevezes, "") << "a code no longer valid has no name";
    EXPECT_EQ(w.entry().rows[3].pont, 0);
    // The two ZB200 rows each have an entry in the list.
    EXPECT_EQ(w.lstKivalasztott->topLevelItemCount(), 2) << "the tooth code and the unknown code stay out";
    typeInto(w.edKodKeres, "ZB200");
    // ZB200 is already in the case, so Hozzáad stays off for it.
    EXPECT_FALSE(w.btnHozzaad->isEnabled());
    // "Elvesz" on ZB200 removes both of its rows.
    w.lstKivalasztott->setCurrentItem(w.lstKivalasztott->topLevelItem(0));
    w.btnElvesz->click();
    EXPECT_EQ(w.entry().rows.size(), 2);
    EXPECT_TRUE(w.btnHozzaad->isEnabled());
    EXPECT_FALSE(w.btnElvesz->isEnabled());
    // Removing the macro takes the rows it put there (same code, tooth and surface).
    w.btnMacroDel->click();
    EXPECT_TRUE(w.entry().rows.isEmpty());

    // "Minden kódhoz hozzáad" leaves rows with a BNO alone; "BNO elvétele" empties the selected row's.
    typeInto(w.edKodKeres, "ZA100");
    w.btnHozzaad->click();
    w.functionKey(5); // ZB200 with K0760
    w.PageControl1->setCurrentIndex(3);
    typeInto(w.edBNOKod, "K0230");
    w.btnBNOAll->click();
    EXPECT_EQ(w.entry().rows[0].bno, "K0230");
    EXPECT_EQ(w.entry().rows[1].bno, "K0760");
    w.setCurrentProcRow(1);
    // Clears only the BNO of selected row 1. btnBNOAdd then puts the code from edBNOKod back on
    // that row.
    w.btnBNODel->click();
    EXPECT_EQ(w.entry().rows[1].bno, "");
    w.btnBNOAdd->click();
    EXPECT_EQ(w.entry().rows[1].bno, "K0230");
    // btnBNOClear empties the BNO of every row, including row 0, which got its code through
    // btnBNOAll.
    w.btnBNOClear->click();
    EXPECT_EQ(w.entry().rows[0].bno, "");
    EXPECT_EQ(w.entry().rows[1].bno, "");
}

TEST_F(CaseWindow, RegisterSearchesAndNewCaseDefaults) {
    Surgery s;
    // Ida is under 18 and has no own category, so her new case takes the age category.
    const qlonglong young = test::insertPatient(
        s.db, {.taj = "111111110", .nev = "Ifjú Ida", .szuldatum = "2010.06.01.", .terkat2 = ""});
    const qlonglong noCitizen =
        test::insertPatient(s.db, {.taj = "222222220", .nev = "Zord Zoltán", .allampolg = ""});
    // A case of the default patient on the fixture's visit day, with log number 7 and visit time
    // 08:15, for the new case to reuse.
    test::addCase(s.db, s.patient, "2026.12.13.", kSurgery, 7);
    s.db.exec("UPDATE Eset SET FelvIdo='08:15'");
    TfrmEset w;
    w.FormActivate();

    // TAJ search: prefix without "Teljes egyezés"; exact only at nine characters with it.
    typeInto(w.edTajKeres, "1111");
    // Prefix 1111 matches Ida's TAJ.
    EXPECT_EQ(w.patientId(), young);
    typeInto(w.edTajKeres, "111111110");
    // The feedback property shows the check-digit result: green for 111111110, and yellow with
    // Hibás CDV! for 111111111.
    EXPECT_EQ(w.edTajKeres->property("feedback").toString(), "green");
    EXPECT_EQ(w.edTajKeres->toolTip(), "Keresés TAJ alapján");
    typeInto(w.edTajKeres, "111111111");
    EXPECT_EQ(w.edTajKeres->property("feedback").toString(), "yellow");
    EXPECT_EQ(w.edTajKeres->toolTip(), "Hibás CDV!");
    w.chkTeljes->setChecked(true);
    EXPECT_EQ(IniRead("Egyeb", "TAJTE"), "1"); // stored at once
    typeInto(w.edTajKeres, "2222");
    // With Teljes egyezés on, a four-character prefix finds nobody, so the selection stays on Ida.
    EXPECT_EQ(w.patientId(), young);
    typeInto(w.edTajKeres, "222222220");
    EXPECT_EQ(w.patientId(), noCitizen);
    EXPECT_FALSE(w.btnUj->isEnabled()) << "no citizenship";
    EXPECT_TRUE(TfrmEset::isMarked(w.edAllampolg));
    const int alerts = ui::script().alertSounds;
    // The shortcut of a disabled action only beeps and starts no case.
    w.shortcut("btnUj");
    EXPECT_EQ(ui::script().alertSounds, alerts + 1);
    EXPECT_FALSE(w.newCaseFlag());
    w.shortcut("tab3");
    EXPECT_EQ(ui::script().alertSounds, alerts + 2) << "tabs are disabled in browse mode";

    // Name search and stepping.
    typeInto(w.edNevKeres, "ifj");
    EXPECT_EQ(w.patientId(), young);
    EXPECT_EQ(w.cmbTerites->currentText().left(2), "7G") << "under 18 without an own category";
    // Steps one patient back in the register. Both search fields are filled with that patient's
    // name and TAJ.
    w.stepPatient(-1);
    EXPECT_EQ(w.patientId(), s.patient);
    EXPECT_EQ(w.edNevKeres->text(), "Fog Aladár");
    EXPECT_EQ(w.edTajKeres->text(), "123456788");

    // New case: the patient's own category, visit of the latest case, today's number kept on "Igen".
    w.chkUtolso->setChecked(true);
    ui::script().messageAnswers = {mrYes};
    w.newCase();
    EXPECT_EQ(w.cmbTerites->currentText().left(2), "01");
    EXPECT_EQ(w.dtpFelvIdo->time(), QTime(8, 15));
    EXPECT_EQ(w.edNaplo->text(), "7");
    EXPECT_EQ(shownTexts().last(),
              "Figyelem, a mai napon már ellátott beteg! Mai naplósorszám (7) használata?");
    // The patient list and Új stay disabled while a case is open.
    EXPECT_FALSE(w.gridBetegek->isEnabled());
    EXPECT_FALSE(w.btnUj->isEnabled());

    // Cancel: "Nem" keeps the case, "Igen" leaves it.
    ui::script().messageAnswers = {mrNo};
    EXPECT_FALSE(w.cancelCase());
    EXPECT_TRUE(w.editMode());
    ui::script().messageAnswers = {mrYes};
    EXPECT_TRUE(w.cancelCase());
    EXPECT_FALSE(w.editMode());
    EXPECT_FALSE(w.newCaseFlag());
    EXPECT_TRUE(w.gridBetegek->isEnabled());

    // Without an own category: the one of the age; with none chosen the save asks for one.
    ASSERT_TRUE(w.selectPatient(young));
    w.newCase();
    EXPECT_EQ(w.cmbTerites->currentText().left(2), "7G");
    w.cmbTerites->setCurrentIndex(0);
    Surgery::addExamination(w);
    ui::script().shown.clear();
    ui::script().messageAnswers = {mrYes, mrYes, mrYes}; // the questions before the category check
    EXPECT_FALSE(w.saveCase());
    EXPECT_TRUE(shownTexts().contains("Nem létező térítési kategória!"))
        << shownTexts().join('|').toStdString();
    // The category box is marked as the field to fix.
    EXPECT_TRUE(TfrmEset::isMarked(w.cmbTerites));
}

// A new case takes the patient's own category, else the one of his age on the visit date (here
// the date of the latest case, months before today).
TEST_F(CaseWindow, NewCaseCategoryIsTheOwnOrTheOneOfTheAgeOnTheVisitDate) {
    Surgery s;
    // Through chkUtolso, this case's date becomes each new case's visit date.
    test::addCase(s.db, s.patient, "2026.06.01.", kSurgery, 3);
    const struct {
        const char* born;
        const char* own;
        const char* category;
    } cases[] = {
        {"2008.06.02.", "", "7G"},                            // 18 the day after the visit
        {"2008.06.01.", "", "01"}, {"1964.05.31.", "", "7I"}, // 62 the day before the visit
        {"1964.06.01.", "", "01"}, {"2015.03.01.", "01", "01"}, {"1940.03.01.", "7G", "7G"},
    };
    QList<qlonglong> ids;
    // TAJs are 5 followed by the index padded to eight digits: 500000000, 500000001 and so on.
    // Each patient gets its own.
    for (const auto& c : cases)
        ids << test::insertPatient(s.db, {.taj = QString("5%1").arg(ids.size(), 8, 10, QChar('0')),
                                          .nev = QString("Kor Kund %1").arg(ids.size()),
                                          .szuldatum = c.born,
                                          .terkat2 = c.own});
    TfrmEset w;
    w.FormActivate();
    w.chkUtolso->setChecked(true);
    // Each patient gets a new case, which is then cancelled with Igen, so the next newCase starts
    // clean.
    for (int i = 0; i < ids.size(); ++i) {
        ASSERT_TRUE(w.selectPatient(ids[i])) << i;
        w.newCase();
        ASSERT_TRUE(w.newCaseFlag()) << i;
        EXPECT_EQ(w.dtpFelvDatum->date(), QDate(2026, 6, 1));
        EXPECT_EQ(w.cmbTerites->currentText().left(2), cases[i].category) << cases[i].born;
        ui::script().messageAnswers = {mrYes};
        ASSERT_TRUE(w.cancelCase());
    }
}

// "Betegkarton" opens the register on the case's patient: not on the first of the list, nor on
// another patient holding the same identifier; deleting is off and the TAJ search text is shown.
TEST_F(CaseWindow, PatientCardOpensTheRegisterOnTheCasePatient) {
    Surgery s;
    test::insertPatient(s.db, {.taj = "123456788", .nev = "Antal Anna"}); // first by name, same TAJ
    TfrmEset w;
    w.FormActivate();
    ASSERT_TRUE(w.selectPatient(s.patient));
    w.edTajKeres->setText("123456788");
    w.newCase();
    ASSERT_TRUE(w.btnBetegkarton->isEnabled());
    int opened = 0;
    // Counts openings, so the test can check the register opened exactly once.
    Drive<TfrmKarbantart> drv([&](TfrmKarbantart* k) {
        ++opened;
        k->FormActivate();
        EXPECT_EQ(k->currentPage(), int(pgBetegtorzs));
        EXPECT_EQ(k->currentPatientId(), s.patient);
        EXPECT_EQ(k->patientPage()->edNev->text(), "Fog Aladár");
        EXPECT_EQ(k->patientPage()->edKerTaj->text(), "123456788");
        EXPECT_FALSE(k->BitBtnTorol->isEnabled());
        EXPECT_TRUE(k->BitBtnModosit->isEnabled());
    });
    w.btnBetegkarton->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(w.patientId(), s.patient);
    EXPECT_TRUE(w.newCaseFlag()) << "the open case stays open";
}

// The "Recept" tab lists each saved text by its first line, not by its stored rich text.
TEST_F(CaseWindow, PrescriptionListShowsTheTextsFirstLine) {
    Surgery s;
    // One text is stored as HTML with a doctype and a bold Rp.; the other is plain text starting
    // with an empty line. Each must show its first non-empty line.
    s.db.exec("INSERT INTO Gyogyszer_torzs (Nev, torolve) VALUES (:n, 0)",
              {{"n", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">\n<html><head></head><body>"
                     "<p><span style=\" font-weight:700;\">Rp.</span> Ibuprofen 400 mg</p>"
                     "<p>naponta 3× 1 étkezés után</p></body></html>"}});
    s.db.exec(
        "INSERT INTO Gyogyszer_torzs (Nev, torolve) VALUES ('\nAmoxicillin 500 mg\nnaponta kétszer', 0)");
    TfrmEset w;
    s.open(w);
    QAbstractItemModel* m = w.gridRecept->model();
    int nev = -1;
    // Ends on the last visible column, the one that shows the text.
    for (int c = 0; c < m->columnCount(); ++c)
        if (!w.gridRecept->isColumnHidden(c)) nev = c;
    ASSERT_GE(nev, 0);
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->data(m->index(0, nev)).toString(), "Rp. Ibuprofen 400 mg");
    EXPECT_EQ(m->data(m->index(1, nev)).toString(), "Amoxicillin 500 mg");
    // "Recepthez" still takes the text with its formatting.
    w.gridRecept->setCurrentIndex(m->index(0, nev));
    w.btnRecepthez->click();
    // toPlainText drops the formatting, so the two HTML paragraphs read as two lines.
    EXPECT_EQ(w.memoRecept->toPlainText(), "Rp. Ibuprofen 400 mg\nnaponta 3× 1 étkezés után");
}

TEST_F(CaseWindow, SurgeryDateAndReferrerChangesFillTheHeader) {
    Surgery s;
    // The 3 given here appears after the colon in this surgery's combo text and in edKotet.
    test::addSurgery(s.db, "987654321", QString(), 3);
    const qlonglong other = test::insertPatient(s.db, {.taj = "111111110", .nev = "Más Márton"});
    // Log 11 on that surgery makes its next number 12.
    test::addCase(s.db, other, "2026.02.01.", "987654321", 11);
    // An earlier referral of the patient.
    const qlonglong earlier = test::addCase(s.db, s.patient, "2026.10.01.", kSurgery, 2);
    s.db.exec("UPDATE Eset SET KuldoKod='111222333', Badat='B7', Borv_azon='54321' WHERE EsetID=:e",
              {{"e", earlier}});
    TfrmEset w;
    s.open(w);
    // The patient's earlier case with log 2 on the default surgery makes the next number 3.
    EXPECT_EQ(w.edNaplo->text(), "3");
    EXPECT_FALSE(w.edKotet->isVisibleTo(&w));

    w.cmbRendelo->setCurrentIndex(w.cmbRendelo->findText("987654321:3-", Qt::MatchStartsWith));
    EXPECT_EQ(w.edKotet->text(), "3");
    EXPECT_TRUE(w.edKotet->isVisibleTo(&w));
    EXPECT_EQ(w.edNaplo->text(), "12");
    // The year before has no numbered cases on this surgery, so numbering starts again at 1.
    w.dtpFelvDatum->setDate(QDate(2025, 12, 30));
    EXPECT_EQ(w.edNaplo->text(), "1") << "numbers run per calendar year";

    w.PageControl1->setCurrentIndex(1);
    // A referrer code used before fills Badat and Borv from that earlier case. An unknown code
    // clears Badat.
    w.edKuldoKod->setText("111222333");
    EXPECT_EQ(w.edBadat->text(), "B7");
    EXPECT_EQ(w.edBorv->text(), "54321");
    w.edKuldoKod->setText("999888777");
    EXPECT_EQ(w.edBadat->text(), "");

    // The recommended diagnosis of a code is offered on the tab "BNO" while the tick is on.
    s.db.exec("UPDATE FOGBEAV SET BNO='K0760' WHERE KOD='ZB200'");
    IniWrite("Egyeb", "BNOFind", "I");
    ui::script().messageAnswers = {mrYes}; // give up the open case
    w.close();
    TfrmEset w2;
    s.open(w2);
    w2.functionKey(2); // no macro on F2; tab 0: the alert only
    w2.PageControl1->setCurrentIndex(2);
    typeInto(w2.edKodKeres, "ZB200");
    w2.btnHozzaad->click();
    w2.PageControl1->setCurrentIndex(3);
    EXPECT_TRUE(w2.chkBNOAjanlas->isChecked());
    ASSERT_TRUE(w2.gridBNO->currentIndex().isValid());
    EXPECT_EQ(w2.gridBNO->model()->index(w2.gridBNO->currentIndex().row(), 0).data().toString(), "K0760");
}

TEST_F(CaseSelection, LoadingACaseFillsTheHeaderByItsRules) {
    Surgery s;
    // All three cases carry the same header values, correction mark and comment. withRow decides
    // whether a ZF160 row on tooth 46 is added.
    auto addCase = [&](const char* date, const char* terites, bool withRow) {
        const qlonglong id = s.addCase(date, "dr", terites, 1);
        s.db.exec(
            "UPDATE Eset SET ElszNyil='60', korr=1, korr_datum='2026.11.20.', Badat='B9', Borv_azon='54321', "
            "KuldoKod='111222333', megj='Fájdalom' WHERE EsetID=:e",
            {{"e", id}});
        if (withRow)
            test::insertProc(s.db, {.esetId = id, .beavKod = "ZF160", .bno = "K0230", .fogszam = "46"});
        return id;
    };
    const qlonglong old = addCase("2007.03.01.", "01", true);
    const qlonglong eu = addCase("2026.11.20.", "0E", true);
    const qlonglong empty = addCase("2026.11.21.", "01", false);
    // The 0E case gets form type S2 and its dates in Eset_EU, which the load must bring into the
    // header.
    s.db.exec("INSERT INTO Eset_EU (EsetID, BetegID, Nyomt_azon, Nyomt_toldat, Nyomt_igdat) "
              "VALUES (:e, :b, 'S2', '2026.01.01.', '2026.12.31.')",
              {{"e", eu}, {"b", s.patient}});
    TfrmEset w;
    w.FormActivate();
    w.selectPatient(s.patient);
    // Selects the given case's row in the selection window and opens it for change through
    // modifyCase.
    auto load = [&](qlonglong id) {
        Drive<TfrmModosit> drv([&](TfrmModosit* m) {
            m->FormActivate();
            for (int r = 0; r < m->cases().size(); ++r)
                if (m->cases().value(r, "EsetID").toLongLong() == id) m->selectCase(r);
            m->btnModosit->click();
        });
        w.modifyCase();
    };

    // Before 2008 the settlement declaration keeps what it showed; the correction group shows the marks.
    w.cmbElszNyil->setCurrentIndex(0);
    load(old);
    EXPECT_TRUE(w.modifyFlag());
    EXPECT_EQ(w.cmbElszNyil->currentIndex(), 0);
    EXPECT_TRUE(w.chkKorr->isChecked());
    EXPECT_EQ(w.lblKorrDatum->text(), "2026.11.20.");
    EXPECT_EQ(w.lblKorrJDatum->text(), "Még nem készült");
    EXPECT_EQ(w.edBadat->text(), "B9");
    EXPECT_EQ(w.edBorv->text(), "54321");
    EXPECT_EQ(w.edKuldoKod->text(), "111222333");
    EXPECT_EQ(w.memoMegj->toPlainText(), "Fájdalom");
    EXPECT_EQ(rowsOf(w.entry().rows), (QVector<SavedRow>{{"ZF160", "K0230", "46", "", 1}}));
    ui::script().messageAnswers = {mrYes};
    ASSERT_TRUE(w.cancelCase());

    // From 2008 on "60" shows the second entry; a 0E case brings its form type and dates.
    load(eu);
    EXPECT_EQ(w.cmbElszNyil->currentIndex(), 1);
    EXPECT_TRUE(w.cmbNyomt->currentText().startsWith("S2-"));
    EXPECT_EQ(w.dtpIgdat->date(), QDate(2026, 12, 31));
    EXPECT_TRUE(w.PageControl1->isTabEnabled(6));
    ui::script().messageAnswers = {mrYes};
    ASSERT_TRUE(w.cancelCase());

    // A case without procedure rows is shown but not opened for change.
    load(empty);
    EXPECT_FALSE(w.modifyFlag());
    EXPECT_FALSE(w.editMode());
    EXPECT_EQ(w.edEsetID->text(), QString::number(empty));
}

TEST_F(CaseWindow, ListsShowTheirColumnsInOrderWithTextsInFull) {
    Surgery s;
    // A long name and a long code name check that columns widen to their texts.
    s.patient = test::insertPatient(s.db, {.taj = "111111110", .nev = "Kovácsné Szentgyörgyi Erzsébet Anna"});
    test::insertCode(
        s.db, {.kod = "ZF170", .nev = "Gyökércsúcs-rezekció moláris fogon, retrográd gyökértömés nélkül"});
    TfrmEset w;
    s.open(w);
    EXPECT_EQ(shownCaptions(w.gridBetegek), (QStringList{"Név", "TAJ", "Születés dátum", "Város"}));
    expectTextsFit(w.gridBetegek);
    EXPECT_EQ(shownCaptions(w.gridKodok), (QStringList{"Kód", "Jel", "Pontszám", "Név"}));
    expectTextsFit(w.gridKodok);
    // The patient's name in the header is not cut off either.
    w.show();
    QApplication::processEvents();
    // The name field must be at least as wide as the pixel width of its text.
    EXPECT_GE(w.edNev->width(), QFontMetrics(w.edNev->font()).horizontalAdvance(w.edNev->text()));
    // The procedure grid's captions, also when the window is zoomed.
    expectTextsFit(w.gridBeav);
    // RestoreFormSize applies the formSizes value stored for this window, here 4, and the captions
    // must still fit afterwards.
    IniWrite("formSizes", w.objectName(), "4");
    RestoreFormSize(&w);
    QApplication::processEvents();
    expectTextsFit(w.gridBeav);
    // Selecting the patient does not scroll the register away from its first column.
    EXPECT_EQ(w.gridBetegek->horizontalScrollBar()->value(), 0);

    bool toothShown = false;
    // The tooth window's code grid must show the same columns as the case window's, with their
    // texts in full.
    Drive<TfrmFogak> drv([&](TfrmFogak* f) {
        f->FormActivate();
        toothShown = true;
        EXPECT_EQ(shownCaptions(f->gridKodok), (QStringList{"Kód", "Jel", "Pontszám", "Név"}));
        expectTextsFit(f->gridKodok);
    });
    w.Fogak("26");
    // toothShown proves that the callback ran, so its checks were not skipped.
    EXPECT_TRUE(toothShown);
}
