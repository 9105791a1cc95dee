// The upgrade and code-table steps as the main window's start-up runs them.
#include "app/guiactions.h"
#include "app/mainwindow.h"
#include "data/rutin.h"
#include "data/schemaops.h"
#include "guitest.h"
#include "testhome.h"

#include <QDialog>
#include <QGroupBox>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace zk {
void registerCodeTableSteps();
}

using namespace zk;
using test::shownTexts;

namespace {
// Holds what the main window's start-up needs for one test: the code-table steps are registered,
// and every modal dialog is answered as rejected. The destructor clears the dialog driver so that
// later tests see no leftover answers.
struct Startup {
    Startup() {
        registerCodeTableSteps();
        gui::setDialogDriver([](QDialog*) { return int(QDialog::Rejected); }); // the login is cancelled
    }
    ~Startup() { gui::setDialogDriver({}); }
};

} // namespace

class UpgradeAtStartup : public test::GuiTest {};

TEST_F(UpgradeAtStartup, OldDatabaseIsUpgradedAndTheDescriptionsRefilled) {
    // Starts from an exclusive home whose FOGBEAV table is rebuilt with the names t21 to t24. The
    // window's start-up then runs the structure upgrade on a database it treats as old.
    test::TestHome home(true, Database::Mode::Exclusive);
    QStringList newer;
    for (int i = 21; i <= 24; ++i)
        newer << QStringLiteral("t%1").arg(i);
    schema::rebuildTable(home.db(), "FOGBEAV", {}, newer);
    home.db().close();
    // Nothing may have been shown before the window starts, so the empty check at the end counts
    // only the start-up's own messages.
    ASSERT_FALSE(ui::script().shown.size());

    Startup s;
    TfrmFo w;
    w.FormActivate();
    // The newest field, t31, being present shows that the upgrade ran all its steps. The next
    // check requires that no code is left with an empty or null description.
    EXPECT_TRUE(FieldExists("FOGBEAV", "t31"));
    EXPECT_EQ(Database::main().scalar("SELECT count(*) FROM FOGBEAV WHERE ifnull(LEIRAS,'')=''").toInt(), 0);
    EXPECT_EQ(w.pbarstru->value(), 100); // moved by the t21 refresh
    EXPECT_TRUE(w.grpstru->isHidden());
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join('\n').toStdString();
    EXPECT_FALSE(w.exited());
}

TEST_F(UpgradeAtStartup, DeclinedMasterImportEndsTheProgram) {
    test::TestHome home;
    home.db().exec("DROP TABLE Utcak");
    home.db().close();
    // mrCancel answers the first message box and declines the master-table update. The two texts
    // expected below are that prompt and the failure notice, and the window is then expected to
    // have exited.
    ui::script().messageAnswers = {mrCancel};

    Startup s;
    TfrmFo w;
    w.FormActivate();
    EXPECT_EQ(shownTexts(), (QStringList{"Figyelem! Az adatbázis törzseinek frissítése szükséges!",
                                         "Nem sikerült frissíteni a törzsállományokat! "}));
    EXPECT_TRUE(w.exited());
}
