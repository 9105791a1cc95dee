/*
 * Drives the screening-sheet window (TfrmSzures) and the picture window (TfrmKepek) as a user
 * would, and checks what they show and what they leave in the database. The Companions fixture
 * gives each test a fresh home with one surgery, one doctor and one patient whose address is
 * filled in. Modal dialogs are answered by a lambda installed with gui::setDialogDriver, which
 * runs the dialog's steps and returns its result. Messages the windows show are read from
 * ui::script().shown, and file-dialog answers and opened documents go through the same script.
 */
#include "app/dateedit.h"
#include "app/guiactions.h"
#include "app/names.h"
#include "care/eset.h"
#include "care/gridutil.h"
#include "care/kepek.h"
#include "care/modosit.h"
#include "care/pictures.h"
#include "care/szures.h"
#include "care_fixtures.h"
#include "data/appstate.h"
#include "data/ui.h"
#include "dialogdrive.h"
#include "guitest.h"
#include "print_driver.h"
#include "testhome.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace zk;
using test::shownTexts;

namespace {

// Members are initialised in declaration order, so home exists before db binds to its database.
class Companions : public test::GuiTest {
  protected:
    test::TestHome home;
    Database& db = home.db();
    // Set in SetUp; every case and picture in these tests belongs to this patient.
    qlonglong patient = 0;

    void SetUp() override {
        GuiTest::SetUp();
        AppState::instance().currentUser = "dr";
        // Application-wide settings are made before any window is built, so the forms read them
        // when they are created.
        AppState::instance().sharingMode = "3";
        test::addSurgery(db, "123456789");
        test::addDoctor(db, "12345");
        patient = test::insertPatient(db, {.taj = "123456788", .nev = "Fog O'Aladár"});
        // The address is written directly so the sheet's address label and the printout can be
        // checked; they join postcode, town and street with single spaces.
        db.exec("UPDATE Betegtorzs SET irszam='9021', varos='Győr', utca='Árpád út 3.' WHERE Azonosito=:p",
                {{"p", patient}});
    }

    // Builds the context that TfrmSzures is constructed from when a test skips the case selection;
    // name and TAJ match the inserted patient.
    gui::CaseContext context(qlonglong caseId) const {
        gui::CaseContext c;
        c.patientId = patient;
        c.patientName = "Fog O'Aladár";
        c.taj = "123456788";
        c.caseId = caseId;
        return c;
    }
    // Counts all sheets in the table, not just this patient's.
    int sheets() { return db.scalar("SELECT count(*) FROM Szures").toInt(); }
    // Needs at least one shown message; callers check it right after a step that shows one.
    const ShownMessage& lastMessage() { return ui::script().shown.back(); }
};

} // namespace

// "Szűrőlap" of the case selection opens the sheets for the highlighted case; the sheet is entered
// through the checks in their order and stored for that case.
TEST_F(Companions, ScreeningSheetFromTheCaseSelectionThroughItsChecks) {
    // Two cases of the same patient, so highlighting the newer one is a real choice and the stored
    // EsetID proves which case was used.
    const qlonglong older = test::addCase(db, patient, "2026.11.02.", "123456789", 3);
    const qlonglong newer = test::addCase(db, patient, "2026.12.01.", "123456789", 9);
    // The sheet is opened by its registered window name, so that window must be registered under
    // it.
    ASSERT_TRUE(gui::hasWindow(names::kSzures));

    TfrmEset w;
    w.FormActivate();
    ASSERT_TRUE(w.selectPatient(patient));
    bool screened = false;
    // Called for every modal dialog. It is called first for the case-modification dialog, and
    // then, nested inside it, for the sheet opened by that dialog's button.
    gui::setDialogDriver([&](QDialog* d) -> int {
        if (auto* m = qobject_cast<TfrmModosit*>(d)) {
            m->FormActivate();
            for (int r = 0; r < m->cases().size(); ++r)
                if (m->cases().value(r, "EsetID").toLongLong() == newer) m->selectCase(r);
            EXPECT_EQ(m->currentCaseId(), newer);
            // The sheet opens and is driven to completion before this click returns; btnMegsem
            // then closes the modification dialog.
            m->btnSzuro->click();
            m->btnMegsem->click();
            return m->result();
        }
        auto* s = qobject_cast<TfrmSzures*>(d);
        // Any other dialog is refused, so nothing else can be saved.
        if (!s) return QDialog::Rejected;
        screened = true;
        s->FormShow();
        EXPECT_EQ(s->windowTitle(), "Szűrővizsgálati dukumentáció/igazoló lap - Fog O'Aladár");
        EXPECT_EQ(s->lblNev->text(), "Fog O'Aladár");
        EXPECT_EQ(s->lblTaj->text(), "123456788");
        EXPECT_EQ(s->lblLakcim->text(), "9021 Győr Árpád út 3.");
        // No sheet yet: only a new one can be started.
        EXPECT_TRUE(s->btnUj->isEnabled());
        EXPECT_FALSE(s->btnModosit->isEnabled());
        EXPECT_FALSE(s->btnNyomtatas->isEnabled());
        EXPECT_FALSE(s->btnRogzit->isEnabled());
        EXPECT_FALSE(s->pnlAdatok->isEnabled());

        s->btnUj->click();
        EXPECT_EQ(s->state(), TfrmSzures::State::New);
        // A new sheet starts with the case id as its register number.
        EXPECT_EQ(s->edRegiszter->text(), QString::number(newer));
        EXPECT_TRUE(s->edRegiszter->isEnabled());
        EXPECT_FALSE(s->btnUj->isEnabled());
        EXPECT_TRUE(s->btnMegsem->isEnabled());
        // Defaults are "nincs" for every item, "Nem szükséges" for treatment, and "nem" in the
        // first yes/no pair.
        for (int i = 0; i < screening::kItemCount; ++i) {
            EXPECT_TRUE(s->chkNincs[i]->isChecked());
            EXPECT_FALSE(s->chkVan[i]->isChecked());
        }
        EXPECT_TRUE(s->rbNemSzukseges->isChecked());
        EXPECT_TRUE(s->btnNem[0]->isChecked());

        // "nincs" unticked without "van": the save stops at that item.
        s->chkNincs[2]->click();
        // Item 2 now has neither box ticked, so the save fails and names that item in its message.
        EXPECT_FALSE(s->btnRogzitClick());
        EXPECT_EQ(lastMessage().text, "Adjon meg egy értéket! Cariológiai szűrővizsgálat:");
        EXPECT_EQ(lastMessage().caption, "Hiba a rögzítéskor!");
        EXPECT_TRUE(care::isMarked(s->itemRows[2]));
        // "van" and "nincs" exclude each other.
        s->chkVan[2]->click();
        // Ticking "van" on item 4 clears its "nincs", and ticking "nincs" clears "van" again, so
        // item 4 ends as "nincs".
        s->chkVan[4]->click();
        EXPECT_FALSE(s->chkNincs[4]->isChecked());
        s->chkNincs[4]->click();
        EXPECT_FALSE(s->chkVan[4]->isChecked());

        // An empty register number comes first.
        s->edRegiszter->setText("  ");
        EXPECT_FALSE(s->btnRogzitClick());
        EXPECT_EQ(lastMessage().text, "Hibás regiszter-szám!");
        EXPECT_EQ(lastMessage().caption, "Hiba a rögzítéskor");
        EXPECT_TRUE(care::isMarked(s->edRegiszter));
        EXPECT_FALSE(care::isMarked(s->itemRows[2]));
        // Neither failed save wrote a row.
        EXPECT_EQ(sheets(), 0);

        s->edRegiszter->setText("R-1");
        // Item 0 of the yes/no pairs becomes "igen", stored as szajseb. Item 3 is clicked "igen"
        // then "nem", and fogszab is expected to hold "nem".
        s->btnIgen[0]->click();
        s->btnIgen[3]->click();
        s->btnNem[3]->click();
        s->rbSzukseges->click();
        // Apostrophes in the note must reach the database unchanged.
        s->memoEgyeb->setPlainText("Bal alsó 'hatos'");
        EXPECT_TRUE(s->btnRogzitClick());
        EXPECT_EQ(lastMessage().text, "Adatok rögzítve!");
        EXPECT_EQ(lastMessage().caption, "Adatbevitel kész");
        // A successful save returns to the list state and locks the data panel again.
        EXPECT_EQ(s->state(), TfrmSzures::State::List);
        EXPECT_FALSE(s->pnlAdatok->isEnabled());
        EXPECT_TRUE(s->btnModosit->isEnabled());
        EXPECT_TRUE(s->btnNyomtatas->isEnabled());
        EXPECT_EQ(s->sheets().size(), 1);
        return QDialog::Accepted;
    });
    // Opens the modification dialog modally; the driver above does the rest.
    w.modifyCase();
    // The driver captures local variables by reference, so it is removed before they go out of
    // scope.
    gui::setDialogDriver({});
    // Without this the expectations inside the driver might never have run.
    ASSERT_TRUE(screened);

    const Query q = db.select("SELECT * FROM Szures");
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.value(0, "EsetID").toLongLong(), newer);
    EXPECT_EQ(q.value(0, "BetegID").toLongLong(), patient);
    EXPECT_EQ(q.text(0, "Regiszter"), "R-1");
    // Item 2 ticked "van" stores 1.
    EXPECT_EQ(q.value(0, "Cario_szures").toInt(), 1);
    EXPECT_EQ(q.value(0, "Stoonk_szures").toInt(), 0);
    EXPECT_EQ(q.value(0, "Fogazat_rendell").toInt(), 0);
    EXPECT_EQ(q.value(0, "Kezeles").toInt(), 1);
    EXPECT_EQ(q.text(0, "szajseb"), "igen");
    EXPECT_EQ(q.text(0, "fogszab"), "nem");
    EXPECT_EQ(q.text(0, "Egyeb"), "Bal alsó 'hatos'");
    // The stored date differs from the case's date of 2026.12.01.
    EXPECT_EQ(q.text(0, "Datum"), "2026.12.13.");
    (void)older;
}

// A stored sheet is changed in place, a cancelled entry writes nothing, and the printout carries
// the sheet ("Szükséges" marked).
TEST_F(Companions, ScreeningSheetChangeCancelAndPrint) {
    const qlonglong caseId = test::addCase(db, patient, "2026.12.01.", "123456789", 9);
    // A sheet stored through the module before the window opens; findings[0] true must show as
    // "van" on item 0.
    screening::Sheet stored = screening::newSheet(patient, caseId, QDate(2026, 12, 1));
    stored.findings[0] = true;
    const qlonglong id = screening::save(stored, db);

    // Built straight from the context, with no case selection.
    TfrmSzures s(context(caseId));
    s.FormShow();
    ASSERT_EQ(s.sheets().size(), 1);
    EXPECT_TRUE(s.chkVan[0]->isChecked());
    EXPECT_FALSE(s.chkNincs[0]->isChecked());
    EXPECT_TRUE(s.chkNincs[1]->isChecked());
    EXPECT_EQ(s.dtpDatum->date(), QDate(2026, 12, 1));
    EXPECT_TRUE(s.btnNem[2]->isChecked());

    s.btnUj->click();
    s.chkVan[5]->click();
    s.btnMegsem->click();
    EXPECT_EQ(s.state(), TfrmSzures::State::List);
    EXPECT_EQ(sheets(), 1);
    // After cancelling, the fields show the stored sheet again, whose register is the case id from
    // newSheet.
    EXPECT_EQ(s.edRegiszter->text(), QString::number(caseId)); // the highlighted sheet again

    s.btnModosit->click();
    EXPECT_EQ(s.state(), TfrmSzures::State::Change);
    s.rbSzukseges->click();
    s.btnIgen[1]->click();
    s.edRegiszter->setText("O'R-7");
    ASSERT_TRUE(s.btnRogzitClick());
    // A change rewrites the existing row under the same Azonosito instead of adding one.
    EXPECT_EQ(sheets(), 1);
    EXPECT_EQ(db.scalar("SELECT Regiszter FROM Szures WHERE Azonosito=:id", {{"id", id}}).toString(),
              "O'R-7");
    EXPECT_EQ(db.scalar("SELECT para FROM Szures WHERE Azonosito=:id", {{"id", id}}).toString(), "igen");

    // The test expects drv.options to be 1 after the print and reads its text back from drv.file.
    test::PrintDriver drv;
    drv.file = home.file("szures.pdf");
    s.btnNyomtatas->click();
    ASSERT_EQ(drv.options, 1);
    // simplified() collapses line breaks and runs of spaces, so phrases split by the layout still
    // match.
    const QString text = test::pdfText(drv.file).simplified();
    for (const char* expected :
         {"Szűrővizsgálati igazoló lap", "Fog O'Aladár", "123456788", "O'R-7", "9021 Győr Árpád út 3.",
          "2026.12.01.", "Stomato onkológiai szűrővizsg.: van", "Paradontális szűrővizsgálat: nincs",
          "X Szükséges", "Szájsebészet: nem", "Paradontológia: igen"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // Only the chosen treatment option carries the X mark.
    EXPECT_FALSE(text.contains("X Nem szükséges"));
}

// Paging, adding, opening, deleting and the note, with the placeholder for a missing file and a
// file an archive restored in upper case.
TEST_F(Companions, PicturesOfThePatient) {
    // The Images folder of the test home; the window reads its files from here.
    const QString dir = pictures::imagesDir();
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString chosen = home.file("valaszt/rontgen.png");
    QDir().mkpath(home.file("valaszt"));
    ASSERT_TRUE(img.save(chosen));
    // The file is upper-case while the row stores '5.png', so lookup must ignore case. '6.png' has
    // a row but no file.
    ASSERT_TRUE(img.save(dir + "/5.PNG"));
    db.exec("INSERT INTO Beteg_blob (bAzon, kep, picnote) VALUES (:p, '5.png', 'régi'), (:p, '6.png', "
            "'elveszett')",
            {{"p", patient}});
    ASSERT_TRUE(gui::hasWindow(names::kKepek));

    TfrmKepek k(patient);
    k.FormShow();
    EXPECT_EQ(k.windowTitle(), "Fog O'Aladár rögzített röntgen és egyéb képei");
    ASSERT_EQ(k.pictures().size(), 2);
    // shownFile resolves to the file as it exists on disk.
    EXPECT_EQ(k.shownFile(), dir + "/5.PNG");
    EXPECT_EQ(k.memoMegj->toPlainText(), "régi");
    EXPECT_TRUE(k.btnTorol->isEnabled());
    EXPECT_TRUE(k.btnMegnyit->isEnabled());
    // On the first picture there is no previous one.
    EXPECT_FALSE(k.btnElozo->isEnabled());

    // The missing file: the placeholder, and only the note can be saved.
    k.btnKovetkezo->click();
    // The second picture has no file, so the placeholder is shown. Delete and open are disabled,
    // the note can still be saved, and it is the last picture, so Next is disabled too.
    EXPECT_EQ(QFileInfo(k.shownFile()).fileName().toLower(), "torolve.jpg");
    EXPECT_FALSE(k.imgKep->pixmap().isNull());
    EXPECT_FALSE(k.btnTorol->isEnabled());
    EXPECT_FALSE(k.btnMegnyit->isEnabled());
    EXPECT_TRUE(k.btnSzoveg->isEnabled());
    EXPECT_FALSE(k.btnKovetkezo->isEnabled());
    k.memoMegj->setPlainText("Jobb felső 'hetes' – O'Brien");
    k.btnSzoveg->click();
    // Saving the note reloads the list but stays on the same index.
    EXPECT_EQ(k.current(), 1); // back on the same picture
    EXPECT_EQ(k.memoMegj->toPlainText(), "Jobb felső 'hetes' – O'Brien");
    EXPECT_EQ(db.scalar("SELECT picnote FROM Beteg_blob WHERE kep='6.png'").toString(),
              "Jobb felső 'hetes' – O'Brien");

    // Adding: copied under the next number, shown at once.
    ui::script().fileAnswers = {chosen};
    k.btnHozzaad->click();
    EXPECT_EQ(lastMessage().text, "Kép hozzáadva!");
    EXPECT_EQ(lastMessage().caption, "Kép hozzáadása");
    ASSERT_EQ(k.pictures().size(), 3);
    EXPECT_EQ(k.current(), 2);
    // With 5.png and 6.png taken, the new copy gets the lowest free number, 0, with the chosen
    // file's ".png" extension; it becomes the third picture and is shown at once.
    EXPECT_EQ(k.pictures().text(2, "kep"), "0.png");
    EXPECT_EQ(k.shownFile(), dir + "/0.png");

    // Opening goes to the desktop's viewer (recorded by the scripted service, never started).
    k.btnMegnyit->click();
    // Opening hands the path to the desktop service, which the script records instead of starting
    // a viewer.
    EXPECT_EQ(ui::script().documents, QStringList{dir + "/0.png"});

    // Deleting: row and file, no question first.
    const int before = int(ui::script().shown.size());
    k.btnElso->click();
    k.btnTorol->click();
    // Exactly one new message, the confirmation, so deletion asks nothing first.
    ASSERT_EQ(int(ui::script().shown.size()), before + 1);
    EXPECT_EQ(lastMessage().text, "Kép törölve!");
    EXPECT_EQ(lastMessage().caption, "Kép törlése");
    // The upper-case file is found through the lower-case row name and removed together with the
    // row.
    EXPECT_FALSE(QFile::exists(dir + "/5.PNG"));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Beteg_blob WHERE kep='5.png'").toInt(), 0);
    EXPECT_EQ(k.pictures().size(), 2);

    // A patient not yet stored gets no pictures.
    TfrmKepek none(0);
    // Patient id 0 gives a generic title, and adding or noting is disabled.
    none.FormShow();
    EXPECT_EQ(none.windowTitle(), "Röntgen képek");
    EXPECT_FALSE(none.btnHozzaad->isEnabled());
    EXPECT_FALSE(none.btnSzoveg->isEnabled());
}
