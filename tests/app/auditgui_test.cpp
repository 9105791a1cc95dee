// The change log window: the rows of a patient, one row's changes side by side, the filters and the
// printed pages.
#include "app/valtozasnaplo.h"
#include "data/appstate.h"
#include "data/audit.h"
#include "fixtures.h"
#include "testhome.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace zk;

TEST(ChangeLogWindow, FiltersShowsChangesSideBySideAndPrints) {
    test::TestHome home;
    Database& db = home.db();
    // Each update is recorded under the current user, so dr is the author of the next update and
    // asszisztens of the two after the switch below.
    AppState::instance().currentUser = "dr";
    const qlonglong anna = test::insertPatient(db, {.taj = "111111110", .nev = "Kis Anna"});
    const qlonglong bela = test::insertPatient(db, {.taj = "123456788", .nev = "Nagy Béla"});
    // Two columns change in one update, so this row later shows two changes side by side.
    db.update("Betegtorzs", {{"Nev", QStringLiteral("Kiss Anna")}, {"nem", 2}}, "Azonosito", anna);
    AppState::instance().currentUser = "asszisztens";
    db.update("Betegtorzs", {{"Nev", QStringLiteral("Nagy Béla Péter")}}, "Azonosito", bela);
    db.update("Betegtorzs", {{"telefonszam", QStringLiteral("+36 1 234 5678")}}, "Azonosito", anna);

    audit::Filter f;
    f.patientId = anna;
    TfrmValtozasnaplo w(f);
    // Anna has two rows: dr's two-column update and asszisztens's phone update. The inserts are
    // not among the rows, as the counts below show.
    ASSERT_EQ(w.grdSorok->rowCount(), 2);
    EXPECT_EQ(w.edBeteg->text(), QString::number(anna));
    // The newest row is chosen: its one change beside its old value.
    ASSERT_EQ(w.grdValtozasok->rowCount(), 1);
    EXPECT_EQ(w.grdValtozasok->item(0, 0)->text(), "telefonszam");
    // The old-value column is empty because the phone had no value before this update.
    EXPECT_EQ(w.grdValtozasok->item(0, 1)->text(), "");
    EXPECT_EQ(w.grdValtozasok->item(0, 2)->text(), "+36 1 234 5678");
    // Row 0 is dr's earlier update, so the newest row chosen at opening is row 1. Choosing row 0
    // refills the changes with its two columns, name first.
    w.grdSorok->setCurrentCell(0, 0);
    ASSERT_EQ(w.grdValtozasok->rowCount(), 2);
    EXPECT_EQ(w.grdValtozasok->item(0, 1)->text(), "Kis Anna");
    EXPECT_EQ(w.grdValtozasok->item(0, 2)->text(), "Kiss Anna");

    struct Case {
        const char* name;
        QString patient, user;
        int rows;
    };
    // The counts trace the three updates: all of them; asszisztens's two (Béla's name, Anna's
    // phone); asszisztens's one on Anna; Béla's one.
    const Case cases[] = {{"every row", "", "(mind)", 3},
                          {"one user", "", "asszisztens", 2},
                          {"one user's rows of a patient", QString::number(anna), "asszisztens", 1},
                          {"another patient", QString::number(bela), "(mind)", 1}};
    // Both filter fields are set in every case, because the window keeps the previous case's
    // values until they are overwritten.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.edBeteg->setText(c.patient);
        w.cmbFelhasznalo->setCurrentText(c.user);
        w.btnSzuresClick();
        EXPECT_EQ(w.grdSorok->rowCount(), c.rows);
    }

    // The printed rows with their changes under them.
    w.edBeteg->clear();
    // Clearing both filters before printing puts all three rows into the document.
    w.cmbFelhasznalo->setCurrentText("(mind)");
    w.btnSzuresClick();
    const print::Document doc = w.document();
    ASSERT_FALSE(doc.pages.isEmpty());
    // The text items of every page are gathered into one list. The failure message joins them so a
    // missing line can be seen.
    QStringList texts;
    for (const print::Page& p : doc.pages)
        for (const print::TextItem& t : p.texts)
            texts << t.text;
    EXPECT_TRUE(texts.contains("Nev: Nagy Béla → Nagy Béla Péter")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("asszisztens"));
}
