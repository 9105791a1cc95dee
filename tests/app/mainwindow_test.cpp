/*
 * Checks the main window and the GUI pieces around it: first start, the database path dialog,
 * login and the rights state that results, exclusive or shared holding of the database file,
 * archive reminders, the report lock, maintenance items, the update notice, zoom levels, message
 * boxes, the window and step registry, screen fit, help contexts and the user documentation.
 * LoginDriver installs a dialog driver that answers each login dialog in place of a user.
 * ui::script() collects the messages shown and supplies scripted answers such as file choices.
 * otherProcessCanOpen starts a helper process to see whether a second opener gets through the
 * current lock. The rights states seen are 1 with nobody logged in, 2 for the administrator, 3 for
 * another user and 4 when no database is found.
 */
#include "app/application.h"
#include "app/dbpath.h"
#include "app/guiactions.h"
#include "app/login.h"
#include "app/mainwindow.h"
#include "app/msgbox.h"
#include "app/names.h"
#include "app/zoom.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/users.h"
#include "fixtures.h"
#include "guitest.h"
#include "owncluster.h"
#include "print_driver.h"
#include "printing/printframe.h"
#include "testhome.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using namespace zk;
using test::shownTexts;

namespace {

// Drives the login dialog: records the offered users, types the password and presses OK
// (or cancels when password is null).
struct LoginDriver {
    // The user chosen in the combo, left as offered when empty.
    QString user;
    // A null password cancels the dialog. An empty but non-null one still logs in, as the
    // administrator's tests do with "".
    QString password;
    int calls = 0;
    QStringList offered;
    bool defaultTicked = false;
    void install() {
        // Every dialog opened through gui goes through this hook. A dialog that is not a login
        // dialog is rejected without being counted.
        gui::setDialogDriver([this](QDialog* d) -> int {
            auto* login = qobject_cast<TfrmLogin*>(d);
            if (!login) return QDialog::Rejected;
            ++calls;
            // Runs the form's activation step before reading the combo and checkbox, so they are
            // recorded as that step leaves them.
            login->FormActivate();
            offered.clear();
            for (int i = 0; i < login->ComboBox1->count(); ++i)
                offered << login->ComboBox1->itemText(i);
            defaultTicked = login->CheckBox1->isChecked();
            if (password.isNull()) return QDialog::Rejected;
            // findText gives -1 for a user not offered, which leaves the combo with no selection.
            if (!user.isEmpty()) login->ComboBox1->setCurrentIndex(login->ComboBox1->findText(user));
            login->Edit1->setText(password);
            login->BitBtnOKClick();
            // The login form's own result, not the button press, decides whether the dialog counts
            // as accepted.
            return login->result.ok ? QDialog::Accepted : QDialog::Rejected;
        });
    }
    // Clears the hook on destruction, so no later dialog calls into a driver that no longer
    // exists.
    ~LoginDriver() { gui::setDialogDriver({}); }
};

// The helper gets the path, the database password and the mode. It prints "ok" when it could open
// the file, so no line within 10 s also counts as failure.
bool otherProcessCanOpen(const QString& path, const char* mode) {
    QProcess p;
    p.start(test::binDir() + "/zelkor_lockholder", {path, DatabasePassword(), mode});
    p.waitForStarted(5000);
    p.waitForReadyRead(10000);
    const bool ok = p.readLine().trimmed() == "ok";
    // The newline and the closed channel tell the helper to let go of the file and end.
    p.write("\n");
    p.closeWriteChannel();
    p.waitForFinished(5000);
    return ok;
}

} // namespace

// These fixtures share GuiTest's setup and differ only in name, which groups the tests in the
// output.
class MainWindow : public test::GuiTest {};
class MessageBox : public test::GuiTest {};
class WindowNames : public test::GuiTest {};
class Zoom : public test::GuiTest {};

TEST_F(MainWindow, FirstStartWithoutSettingsWritesDefaultsAndShowsTheLogin) {
    // The macro limits this test to the file engine.
    ZK_FILE_ENGINE_ONLY(); // without settings a home works on its file
    test::TestHome home(false);
    // Without the settings file, the defaults are written at activation, which includes sharing
    // mode "3".
    QFile::remove(iniPath());
    LoginDriver drv;
    drv.password = QString(); // cancel
    drv.install();
    TfrmFo w;
    w.FormActivate();
    EXPECT_TRUE(iniExists());
    EXPECT_EQ(IniRead("Database", "sharing"), "3");
    EXPECT_EQ(drv.calls, 1);
    // Cancelling the login leaves state 1: the database is open in shared mode, but nobody is
    // logged in.
    EXPECT_EQ(w.rightsState(), 1);
    EXPECT_TRUE(Database::main().isOpen());
    EXPECT_FALSE(Database::main().isExclusive());
    EXPECT_TRUE(w.timer_minido->isActive());
}

TEST_F(MainWindow, MissingDatabaseLeavesOnlyThePathDialog) {
    ZK_FILE_ENGINE_ONLY();
    test::TestHome home(false);
    IniWrite("Database", "path", home.file("Data/nincs.dat"));
    LoginDriver drv;
    drv.install();
    TfrmFo w;
    w.FormActivate();
    // The missing file is reported once with its caption, and the login dialog is never offered.
    EXPECT_EQ(shownTexts(), QStringList{"Az adatbázis nem található a megadott elérési úton!"});
    EXPECT_EQ(ui::script().shown[0].caption, "Megnyitási hiba!");
    EXPECT_EQ(w.rightsState(), 4);
    EXPECT_EQ(drv.calls, 0);
    // In state 4 only maintenance and the path dialog stay usable, and even the archive item under
    // maintenance is off.
    for (const char* n : {"mnuLogin", "B1", "mnuTorzsadatok", "mnuQEBjel", "Statisztikk1", "Sg1"})
        EXPECT_FALSE(w.item(n)->isEnabled()) << n;
    EXPECT_TRUE(w.item("mnuKarb")->isEnabled());
    EXPECT_TRUE(w.item("mnuDBpath")->isEnabled());
    EXPECT_FALSE(w.item("mnuArchiv")->isEnabled());

    // A path to no file is not saved; an existing file is, and the program returns to state 1.
    gui::setDialogDriver([&](QDialog* d) {
        auto* dlg = qobject_cast<TfrmDBPath*>(d);
        dlg->edit()->setText(home.file("Data/nincs2.dat"));
        dlg->ok();
        return 0;
    });
    // The dialog is pressed OK with a path to no file, and the stored path stays the old one.
    w.showDbPathDialog();
    EXPECT_EQ(IniRead("Database", "path"), home.file("Data/nincs.dat"));
    gui::setDialogDriver([&](QDialog* d) {
        auto* dlg = qobject_cast<TfrmDBPath*>(d);
        dlg->edit()->setText(home.dbPath());
        dlg->ok();
        return 0;
    });
    // An existing file is stored and reopened, which brings the window back to state 1.
    w.showDbPathDialog();
    EXPECT_EQ(IniRead("Database", "path"), home.dbPath());
    EXPECT_EQ(w.rightsState(), 1);
    EXPECT_TRUE(w.item("mnuLogin")->isEnabled());
}

TEST_F(MainWindow, AdminHoldsTheFileExclusivelyAndUsersShareIt) {
    ZK_FILE_ENGINE_ONLY(); // the server's presence lock: test_pgserver
    test::TestHome home(false);
    {
        // The block closes this connection before the window opens the file; otherwise the
        // exclusive open would still hold it.
        Database db;
        db.open(home.dbPath(), DatabasePassword(), Database::Mode::Exclusive);
        setUserPassword(db, "admin", "Adm1n");
        // dr gets a plain, unhashed password, which the login below replaces with its hash.
        db.exec("INSERT INTO User (user, pass) VALUES ('dr', 'orvos')");
    }
    LoginDriver drv;
    drv.user = "admin";
    drv.password = "Adm1n";
    drv.install();
    TfrmFo w;
    w.FormActivate();
    ASSERT_EQ(w.rightsState(), 2);
    EXPECT_TRUE(Database::main().isExclusive());
    // While the administrator holds the file exclusively, a second process cannot open it even in
    // shared mode.
    EXPECT_FALSE(otherProcessCanOpen(home.dbPath(), "shared"));
    EXPECT_TRUE(w.windowTitle().endsWith(" - 3.9-030 ADMIN"));
    EXPECT_EQ(w.item("mnuLogin")->text(), "Átjelentkezés");
    EXPECT_EQ(w.statusPanel(0)->text(), "Bejelentkezett felhasználó : admin");
    EXPECT_TRUE(w.item("mnuUsers")->isEnabled());
    EXPECT_FALSE(w.item("mnuBetegek")->isEnabled());
    EXPECT_FALSE(w.item("B1")->isEnabled());

    drv.user = "dr";
    drv.password = "orvos";
    // Logging in again as dr reopens the file shared. A second shared opener then succeeds and an
    // exclusive one fails.
    w.loginAction();
    ASSERT_EQ(w.rightsState(), 3);
    EXPECT_FALSE(Database::main().isExclusive());
    EXPECT_TRUE(otherProcessCanOpen(home.dbPath(), "shared"));
    EXPECT_FALSE(otherProcessCanOpen(home.dbPath(), "exclusive"));
    EXPECT_FALSE(w.item("mnuKarb")->isEnabled());
    EXPECT_FALSE(w.item("mnuUsers")->isEnabled());
    EXPECT_TRUE(w.item("mnuBetegek")->isEnabled());
    EXPECT_EQ(AppState::instance().sharingMode, "3");
    // The legacy plain password was replaced by its hash at this login.
    EXPECT_TRUE(isPasswordHash(Database::main().scalar("SELECT pass FROM User WHERE user='dr'").toString()));

    // A wrong password (Caps Lock on) logs out, the database stays open.
    ui::script().capsLock = true;
    // The password is typed in capitals while Caps Lock is reported on. The failed login logs out
    // to state 1 and adds the Caps Lock warning.
    drv.password = "ORVOS";
    w.loginAction();
    EXPECT_EQ(w.rightsState(), 1);
    EXPECT_EQ(shownTexts().last(),
              "Hibás felhasználó név vagy jelszó! Figyelem: A CAPS-LOCK be van kapcsolva!");
    EXPECT_TRUE(Database::main().isOpen());
    EXPECT_FALSE(w.item("B1")->isEnabled());
    ui::script().capsLock = false;
    // The same wrong password with Caps Lock off gives the plain message only.
    w.loginAction();
    EXPECT_EQ(shownTexts().last(), "Hibás felhasználó név vagy jelszó!");
}

TEST_F(MainWindow, LoginAgainAfterTheServerRestarted) {
    // The test runs only against a server, since it halts and resumes a cluster of its own.
    if (!test::onServer()) GTEST_SKIP() << "a restart of the server";
    test::OwnCluster cluster;
    ASSERT_TRUE(cluster.ok()) << cluster.error().toStdString();
    cluster.serveTestHomes();
    test::TestHome home(true, Database::Mode::Exclusive);
    ASSERT_TRUE(setUserPassword(home.db(), "admin", "Adm1n"));
    home.db().close();
    LoginDriver drv;
    drv.user = "admin";
    drv.password = "Adm1n";
    drv.install();
    TfrmFo w;
    w.FormActivate();
    ASSERT_EQ(w.rightsState(), 2);

    // While the server is away a login says so and leaves the login item to try again.
    ASSERT_TRUE(cluster.halt());
    // The earlier messages are cleared so that shown[0] is the one from this login.
    ui::script().shown.clear();
    w.loginAction();
    EXPECT_EQ(w.rightsState(), 1);
    EXPECT_TRUE(w.item("mnuLogin")->isEnabled());
    ASSERT_FALSE(ui::script().shown.isEmpty());
    EXPECT_TRUE(ui::script().shown[0].text.contains("kiszolgáló"))
        << ui::script().shown[0].text.toStdString();
    EXPECT_EQ(ui::script().shown[0].caption, "Adatbázis hiba!");
    // Back again: the next login works on a new connection, with the administrator's rights.
    ASSERT_TRUE(cluster.resume());
    w.loginAction();
    EXPECT_EQ(w.rightsState(), 2);
    EXPECT_TRUE(w.item("mnuUsers")->isEnabled());
    EXPECT_EQ(Database::main().scalar("SELECT count(*) FROM Intezet WHERE kod='NINCS'").toInt(), 0);
}

TEST_F(MainWindow, ArchiveRemindersAndTheAdminOnlyList) {
    // 40 days since the last save gives one reminder, offers both users and ticks the default. 70
    // days gives two reminders and offers only the administrator.
    struct Case {
        int daysAgo;
        int reminders;
        QStringList offered;
    } cases[] = {{40, 1, {"admin", "dr"}}, {70, 2, {"admin"}}};
    for (const Case& c : cases) {
        test::TestHome home(false);
        {
            // The connection closes at the end of the block, before the window opens the same
            // file.
            Database db;
            OpenHomeDatabase(db, home.dbPath(), Database::Mode::Exclusive);
            db.exec("INSERT INTO User (user, pass) VALUES ('dr', 'orvos')");
        }
        // The last save is stored as a dotted date, daysAgo days before Clock::today.
        IniWrite("Database", "lastsave", dottedDate(Clock::today().addDays(-c.daysAgo)));
        IniWrite("Database", "defaultuser", "dr");
        LoginDriver drv;
        drv.password = QString();
        drv.install();
        TfrmFo w;
        w.FormActivate();
        int reminders = 0;
        for (const auto& m : ui::script().shown)
            reminders += m.caption == "Adatbázis archiválás szükséges!";
        EXPECT_EQ(reminders, c.reminders) << c.daysAgo;
        EXPECT_EQ(drv.offered, c.offered) << c.daysAgo;
        EXPECT_EQ(drv.defaultTicked, c.daysAgo == 40); // the default user is not offered at 70 days
    }
}

TEST_F(MainWindow, SqlItemOnlyWithTheSqlArgument) {
    // Only the exact "/sql" argument shows the item. "/SQL2" and no argument both hide it.
    for (const auto& [args, visible] :
         {std::pair{QStringList{"zelkor", "/sql"}, true}, std::pair{QStringList{"zelkor", "/SQL2"}, false},
          std::pair{QStringList{"zelkor"}, false}}) {
        test::TestHome home(false);
        LoginDriver drv;
        drv.password = QString();
        drv.install();
        TfrmFo w(args);
        w.FormActivate();
        EXPECT_EQ(w.item("mnuSQL")->isVisible(), visible) << args.join(' ').toStdString();
    }
}

TEST_F(MainWindow, ReportWindowNeedsTheFileExclusively) {
    test::TestHome home(false);
    LoginDriver drv;
    drv.user = "admin";
    drv.password = "";
    // On the file engine the administrator logs in with an empty password and holds the file
    // exclusively, giving state 2. On a server, dr logs in as a workstation user and gets state 3.
    if (test::onServer()) { // a workstation's user: the server needs nobody to hold it exclusively
        Database db;
        OpenHomeDatabase(db, home.dbPath(), Database::Mode::Exclusive);
        db.exec("INSERT INTO User (user, pass) VALUES ('dr', 'orvos')");
        drv.user = "dr";
        drv.password = "orvos";
    }
    drv.install();
    TfrmFo w;
    w.FormActivate();
    ASSERT_EQ(w.rightsState(), test::onServer() ? 3 : 2);
    bool opened = false;
    // On a server the report lock is held instead: a second collection waits, workstations work on.
    const auto secondCollection = [&] {
        Database other;
        OpenHomeDatabase(other, home.dbPath(), Database::Mode::Shared);
        try {
            other.takeReportLock();
            return true;
        } catch (const DbError&) {
            return false;
        }
    };
    overrideWindow("TfrmTestReport", [&](QWidget*, int) {
        // Evaluated while the report window is open: on a server the lock must be held there, and
        // on the file engine the main connection must be exclusive.
        opened = test::onServer() ? !secondCollection() : Database::main().isExclusive();
    });
    w.openReportWindow("TfrmTestReport");
    EXPECT_TRUE(opened);
    if (test::onServer()) {
        // Once the window has returned, the report lock is free again for a second collection.
        EXPECT_TRUE(secondCollection());
    }
}

// The maintenance items close the database for their work and give it back to the administrator.
TEST_F(MainWindow, MaintenanceItemsReopenForTheAdministrator) {
    test::TestHome home(false);
    LoginDriver drv;
    drv.user = "admin";
    drv.password = "";
    drv.install();
    TfrmFo w;
    w.FormActivate();
    ASSERT_EQ(w.rightsState(), 2);
    ui::script().shown.clear();
    // The scripted file answer is the folder the archive item writes its backup into.
    ui::script().fileAnswers << home.file("Mentesek");
    w.item("mnuArchiv")->trigger();
    // The archive shows two messages, the first of them reporting the finished backup.
    ASSERT_EQ(ui::script().shown.size(), 2);
    EXPECT_TRUE(ui::script().shown[0].text.startsWith("Mentés kész! "));
    // After the archive and the compaction the database is open exclusively for the administrator
    // again.
    EXPECT_TRUE(Database::main().isExclusive());
    w.item("mnuDBrepair")->trigger();
    EXPECT_EQ(ui::script().shown.last().text, "Az adatbázis tömörítése megtörtént!");
    EXPECT_TRUE(Database::main().isExclusive());
    EXPECT_EQ(w.rightsState(), 2);
    // An update server that cannot be reached ends the periodic checks for this run.
    IniWrite("Frissites", "url", "https://127.0.0.1:1/");
    // 1800000 ms is thirty minutes between update checks.
    w.Timer2->start(1800000);
    EXPECT_FALSE(gui::runStep(names::kStepUpdateCheck, &w));
    EXPECT_FALSE(w.Timer2->isActive());
    EXPECT_EQ(w.Timer2->interval(), 0);
}

// The new-version notice closes by itself after ten seconds and hides the indicator with it.
TEST_F(MainWindow, UpdateAlertClosesByItself) {
    test::TestHome home;
    TfrmFo w;
    // The indicator is made visible first, so its hiding can be seen when the notice closes.
    w.Image3->setVisible(true);
    QPointer<QDialog> alert =
        showUpdateAlert(&w, "Figyelem! A Zelkor újabb verziója :v3.9 build: 031 letölthető!");
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    auto* timer = alert->findChild<QTimer*>("tmrAlert");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 10000);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    // Restarting the single-shot timer at 1 ms lets the ten-second close happen within the event
    // loop below.
    timer->setInterval(1); // the ten seconds pass
    timer->start();
    QElapsedTimer waited;
    waited.start();
    // Events are pumped for up to 2 s. Deferred deletes are delivered so the closed notice is
    // destroyed and the QPointer turns null.
    while (alert && waited.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(alert);
    // isVisibleTo checks the indicator's own hidden state inside the window, which itself was
    // never shown.
    EXPECT_FALSE(w.Image3->isVisibleTo(&w));
}

TEST_F(Zoom, StoredLevelsScaleTheWindowAndSetTheMenu) {
    test::TestHome home(false);
    // A stored level n scales the width by 110% n-1 times. For "3" that gives 1000 → 1100 → 1210.
    // Level 8 is the top, so zoom turns off there. "abc" and "9" fall back to level 1, where
    // shrink is off.
    struct Case {
        const char* stored;
        int steps;
        bool zoomOn, shrinkOn;
    } cases[] = {{"3", 2, true, true}, {"8", 7, false, true}, {"abc", 0, true, false}, {"9", 0, true, false}};
    for (const Case& c : cases) {
        QWidget form;
        form.setObjectName("frmProba");
        form.resize(1000, 500);
        installZoomMenu(&form);
        IniWrite("formSizes", "frmProba", c.stored);
        RestoreFormSize(&form);
        double w = 1000;
        for (int i = 0; i < c.steps; ++i)
            w = int(w * 110 / 100);
        EXPECT_EQ(form.width(), int(w)) << c.stored;
        EXPECT_EQ(zoomAction(&form)->isEnabled(), c.zoomOn) << c.stored;
        EXPECT_EQ(shrinkAction(&form)->isEnabled(), c.shrinkOn) << c.stored;
    }
    // Zoom and shrink store the level; shrinking at 1 changes nothing.
    QWidget form;
    form.setObjectName("frmMasik");
    form.resize(1000, 500);
    installZoomMenu(&form);
    // The level is written without restoring the size, so the form is still 1000 wide when zooming
    // starts.
    IniWrite("formSizes", "frmMasik", "7");
    ResizeForm(&form, "zoom", true);
    EXPECT_EQ(IniRead("formSizes", "frmMasik"), "8");
    EXPECT_FALSE(zoomAction(&form)->isEnabled());
    // At level 8 another zoom changes neither the stored level nor the width.
    ResizeForm(&form, "zoom", true);
    EXPECT_EQ(IniRead("formSizes", "frmMasik"), "8");
    ResizeForm(&form, "shrink", true);
    EXPECT_EQ(IniRead("formSizes", "frmMasik"), "7");
    // Shrink takes 91% of the current width: 1100 * 91 / 100 = 1001. This is not the inverse of
    // the zoom step.
    EXPECT_EQ(form.width(), 1100 * 91 / 100);
    // Only the resized windows' keys are written; no other window gets one.
    EXPECT_EQ(IniRead("formSizes", "frmEset"), ""); // one key per window
}

TEST_F(MessageBox, ButtonsFocusAndWidth) {
    ShownMessage m{"Rögzíti?", mkQuestion, mbYes | mbNo, "", mbYes, 0};
    TMyMessageForm yes(m);
    ASSERT_NE(yes.focusedButton(), nullptr);
    // Yes has the focus, and its text carries the & of the keyboard accelerator.
    EXPECT_EQ(yes.focusedButton()->text(), "&Igen");
    EXPECT_EQ(yes.windowTitle(), "Kérdés");
    // buttons()[2] is Ok, the same index the Ok-only boxes below check, so it stays hidden in a
    // Yes/No box.
    EXPECT_FALSE(yes.buttons()[2]->isVisibleTo(&yes));
    m.defaultButton = mbOk; // not among the shown buttons: the box focuses none
    TMyMessageForm none(m);
    EXPECT_EQ(none.focusedButton(), nullptr);
    m.defaultButton = mbYes | mbNo; // the last one named keeps the focus
    TMyMessageForm both(m);
    EXPECT_EQ(both.focusedButton()->text(), "&Nem");
    // Width: the text's width + 82, at least what the buttons need.
    ShownMessage wide{QString(200, 'x'), mkError, mbOk, "Saját", mbOk, 0};
    TMyMessageForm w(wide);
    // 82 is added to the text label's width, and the test checks that exact sum.
    EXPECT_EQ(w.width(), w.textLabel()->width() + 82);
    EXPECT_EQ(w.windowTitle(), "Saját");
    ShownMessage narrow{"x", mkInfo, mbYes | mbNo | mbOk | mbCancel | mbRetry, "", 0, 0};
    TMyMessageForm n(narrow);
    // Five buttons of equal width take (width + 5) each plus 21. For example, 75-pixel buttons
    // give 80 * 5 + 21 = 421.
    EXPECT_EQ(n.width(), (n.buttons()[0]->width() + 5) * 5 + 21);
    EXPECT_EQ(n.windowTitle(), "Információ");
    // Pressing a button returns its code.
    n.buttons()[4]->click();
    // The buttons run Yes, No, Ok, Cancel, Retry, so index 4 returns mrRetry.
    EXPECT_EQ(n.result(), mrRetry);
    // A short text does not cut off a long caption.
    ShownMessage done{"Adatok rögzítve!", mkInfo, mbOk, "Adatbevitel kész", 0, 0};
    TMyMessageForm d(done);
    QFont bold = d.font();
    bold.setBold(true);
    // The caption is measured in bold, and the box must be wider than that plus 100.
    EXPECT_GT(d.width(), QFontMetrics(bold).horizontalAdvance(d.windowTitle()) + 100);
}

// A long message (a path, a server's answer, many lines) never makes the box larger than the
// screen: lines are broken, a tall text scrolls, and nothing of the text is lost.
TEST_F(MessageBox, ALongTextNeverRunsPastTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The cases are a 400-character path with no spaces, 300 repetitions of a phrase and 120
    // separate lines.
    const QString path = "/home/rendelo/" + QString(400, 'a') + "/fogadat.dat";
    QStringList many;
    for (int i = 0; i < 120; ++i)
        many << QString("A(z) %1. sor szövege, amely elég hosszú ahhoz, hogy sok legyen belőle").arg(i);
    for (const QString& text :
         {path, QString("Hiba: ") + QString("hosszú szöveg ").repeated(300), many.join('\n')}) {
        TMyMessageForm box({text, mkError, mbOk, "", 0, 0});
        box.show();
        QApplication::processEvents();
        EXPECT_LE(box.frameGeometry().width(), screen.width()) << text.left(30).toStdString();
        EXPECT_LE(box.frameGeometry().height(), screen.height()) << text.left(30).toStdString();
        // The Ok button must lie inside the box, so the button stays reachable even when the text
        // scrolls.
        EXPECT_TRUE(box.rect().contains(box.buttons()[2]->geometry())) << text.left(30).toStdString();
        QString shown = box.textLabel()->text();
        QString original = text;
        // Line breaking may add newlines and spaces, so both texts are compared with them removed.
        // This proves no character was dropped.
        EXPECT_EQ(shown.remove('\n').remove(' '), original.remove('\n').remove(' '));
    }
}

TEST_F(MainWindow, QtOwnDialogsSpeakHungarian) {
    ASSERT_TRUE(installQtTranslations(*qApp));
    // Each source text must come back translated, which means different from the English original.
    for (const auto& [context, text] : {std::pair{"QFileDialog", "File &name:"},
                                        {"QPrintDialog", "Print"},
                                        {"QColorDialog", "Select Color"},
                                        {"QPlatformTheme", "Cancel"}})
        EXPECT_NE(QCoreApplication::translate(context, text), QString::fromLatin1(text)) << context;
}

TEST_F(MessageBox, OneButtonClosesWithEnterAndFocusedButtonsWithTheirKey) {
    struct Case {
        int buttons, defaultButton, expected;
    } cases[] = {
        {mbOk, 0, mrOk}, // no default named: the only button is it
        {mbOk, mbOk, mrOk},
        {mbYes | mbNo, mbNo, mrNo}, // the named default
        {mbYes | mbNo, 0, 0},       // two buttons, none named: Enter answers nothing
    };
    for (const Case& c : cases) {
        TMyMessageForm box({"Szöveg", mkInfo, c.buttons, "", c.defaultButton, 0});
        box.show();
        QApplication::processEvents();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Enter goes to the focused button when there is one, and otherwise to the box itself.
        QApplication::sendEvent(box.focusWidget() ? box.focusWidget() : static_cast<QWidget*>(&box), &press);
        EXPECT_EQ(box.result(), c.expected) << c.buttons << "/" << c.defaultButton;
    }
}

TEST_F(MainWindow, UnbuiltWindowsSayTheyAreNotAvailable) {
    test::TestHome home;
    TfrmFo w;
    // An unregistered name shows a single message instead of opening anything.
    gui::openWindow("nincsIlyenAblak", &w);
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_EQ(ui::script().shown[0].caption, "Nem elérhető funkció");
}

// Every window, print and step name the sources use is registered by some subsystem, except the
// ones listed here whose window is still to be built (they show the "not available" message).
TEST_F(WindowNames, EveryNameUsedIsRegistered) {
    // Names whose window is still to be built. Once one of them is registered, the test fails
    // until it is taken off this list.
    const QSet<QString> notBuiltYet{"kConversion", "kStepPorvalixExport"};
    const QString src = QStringLiteral(ZELKOR_SOURCE_DIR "/src");
    QFile header(src + "/app/names.h");
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    QHash<QString, QString> values;
    // Parses every "inline const QString kName = QStringLiteral("value")" line of names.h into a
    // map from name to value.
    const QRegularExpression def(R"re(inline const QString (k\w+) =\s*QStringLiteral\("([^"]+)"\))re");
    for (auto it = def.globalMatch(QString::fromUtf8(header.readAll())); it.hasNext();) {
        const auto m = it.next();
        values.insert(m.captured(1), m.captured(2));
    }
    // More than 30 definitions shows the pattern still matches the header's layout.
    ASSERT_GT(values.size(), 30);
    QSet<QString> used;
    QDirIterator files(src, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    // Collects every names::k… identifier used anywhere in the sources.
    const QRegularExpression use(R"(names::(k\w+))");
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (auto it = use.globalMatch(QString::fromUtf8(f.readAll())); it.hasNext();)
            used << it.next().captured(1);
    }
    ASSERT_FALSE(used.isEmpty());
    for (const QString& k : used) {
        ASSERT_TRUE(values.contains(k)) << k.toStdString() << " is not defined in names.h";
        // A name starting with kStep is looked up among the steps, and any other name among the
        // windows.
        const bool registered = k.startsWith("kStep") ? gui::hasStep(values[k]) : gui::hasWindow(values[k]);
        if (notBuiltYet.contains(k))
            EXPECT_FALSE(registered) << k.toStdString() << " is built now: take it off the list";
        else
            EXPECT_TRUE(registered) << k.toStdString() << " (" << values[k].toStdString()
                                    << ") is not registered";
    }
}

// Every registered window (and the print options and preview a print opens) fits the surgery's
// 1366×768 screen with the window manager's frame; the master data window on each of its pages.
TEST_F(WindowNames, EveryRegisteredWindowFitsTheScreen) {
    test::TestHome home(true, Database::Mode::Exclusive);
    Database& db = home.db();
    // The long patient name reaches every window that shows the patient.
    const qlonglong patient = test::insertPatient(db, {.nev = "Kovácsné Szentgyörgyi Erzsébet Anna"});
    test::CaseRow c;
    c.betegId = patient;
    const qlonglong caseId = test::insertCase(db, c);
    test::insertProc(db, {caseId, "TA100"});
    AppState::instance().currentUser = "admin";
    // The case context is filled in full, so the case windows open with data.
    gui::CaseContext context;
    context.patientId = patient;
    context.patientName = "Kovácsné Szentgyörgyi Erzsébet Anna";
    context.taj = "123456788";
    context.tajType = "1";
    context.birthDate = "1980.05.17.";
    context.caseId = caseId;
    context.admissionDate = c.felvDatum;
    context.paymentCategory = "01";
    context.surgeryCode = c.rendeloKod;
    context.doctorCode = c.orvoskod;
    context.logNumber = "1";

    // Flows without a window of their own, and the ones that first ask the fund's services.
    const QSet<QString> noWindow{names::kArchive, names::kRestore, names::kCompact,       names::kUpdateCheck,
                                 names::kTALVE,   names::kEletut,  names::kEletutEredmeny};
    QStringList seen;
    QSet<QString> opened;
    // Every modal dialog is checked for fit. The print setup dialog chooses preview and OK, so the
    // preview it opens is checked too.
    gui::setDialogDriver([&](QDialog* d) -> int {
        seen << d->objectName();
        test::expectFitsScreen(d, d->objectName() + " (" + d->windowTitle() + ")");
        if (auto* o = qobject_cast<print::TdtFormSetup*>(d)) {
            o->rbPreview->setChecked(true);
            o->btnOKClick();
            return o->result();
        }
        return QDialog::Rejected;
    });
    TfrmFo main;
    for (const QString& name : gui::registeredWindows()) {
        if (noWindow.contains(name)) continue;
        // The master data window has 14 pages, and each one is opened and checked.
        const int pages = name == names::kKarbantart ? 14 : 1;
        for (int page = 0; page < pages; ++page) {
            gui::OpenArgs args;
            // The argument is the page number for the master data window and its list print, the
            // case id for case prints and the e-form, and otherwise the patient id.
            args.arg = name == names::kKarbantart || name == names::kPrintMasterList ? page
                       : name.startsWith("print:case") || name == names::kPrintEForm ? int(caseId)
                                                                                     : int(patient);
            args.caseContext = context;
            const int before = int(seen.size());
            gui::openWindow(name, &main, args);
            // A window shown without a modal loop is looked at too.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w != &main && !qobject_cast<QDialog*>(w) && w->isWindow() &&
                    !w->inherits("QMenu")) {
                    seen << w->objectName();
                    test::expectFitsScreen(w, name);
                    w->close();
                }
            // A name counts as opened only if it added at least one dialog or window to seen.
            if (int(seen.size()) > before) opened << name;
        }
    }
    // The main window itself.
    test::expectFitsScreen(&main, "TfrmFo");
    // A print with nothing to print only says so; every window opened.
    for (const QString& name :
         {names::kKarbantart, names::kEset, names::kQEBjel, names::kRecvissza, names::kMerge, names::kREP,
          names::kEjel, names::kStat, names::kEvesstat, names::kMinido, names::kSzures, names::kKepek,
          names::kRecept, names::kBeutalo, names::kTALVEQuery, names::kPrintPatientSheet})
        EXPECT_TRUE(opened.contains(name)) << name.toStdString() << " opened no window";
}

TEST_F(WindowNames, AMissingCriticalStepIsAnError) {
    test::TestHome home;
    // An optional step nobody registered gives what the caller asks for, silently.
    EXPECT_FALSE(gui::runStep("nincsIlyenLepes", nullptr, false));
    EXPECT_TRUE(gui::runStep("nincsIlyenLepes", nullptr, true));
    EXPECT_TRUE(ui::script().shown.isEmpty());
    // A critical one is an error even when the caller would count a missing step as done.
    for (const QString& name : names::criticalSteps()) {
        ASSERT_TRUE(gui::hasStep(name)) << name.toStdString();
        // The step is taken out for the check and registered again afterwards, so later tests
        // still find it.
        gui::Step saved = gui::takeStep(name);
        EXPECT_FALSE(gui::runStep(name, nullptr, true)) << name.toStdString();
        gui::registerStep(name, saved);
    }
    // Each missing critical step shows one message. The first names the structure upgrade, which
    // begins the list.
    ASSERT_EQ(ui::script().shown.size(), names::criticalSteps().size());
    EXPECT_TRUE(ui::script().shown[0].text.contains(names::kStepStructureUpgrade));
}

// ---------------------------------------------------------------- help and user documentation

TEST_F(MainWindow, EveryHelpContextOpensItsPageAtItsAnchor) {
    test::TestHome home(false);
    // The literal contexts of the sources, the case window's tabs (30 + 5 * tab) and the contexts of
    // windows still being built.
    QSet<int> contexts{30, 35, 40, 45, 50, 8, 20, 23, 27, 60, 70, 90, 91};
    // Only literal numbers in ShowHelp calls are found, which is why the computed contexts are
    // listed by hand.
    static const QRegularExpression call("ShowHelp\\((\\d+)\\)");
    for (QDirIterator it(ZELKOR_SOURCE_DIR "/src", {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (auto m = call.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();)
            contexts << m.next().captured(1).toInt();
    }
    // These three must be found in the sources, which shows the scan worked.
    ASSERT_TRUE(contexts.contains(13) && contexts.contains(19) && contexts.contains(55));
    for (int ctx : contexts) {
        // Each context's anchor is "ctx" followed by the number, for example ctx19.
        const QString anchor = QString("ctx%1").arg(ctx);
        const QString page = HelpPage(ctx);
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ctx;
        EXPECT_TRUE(f.readAll().contains(("id=\"" + anchor + "\"").toLatin1())) << ctx << " has no page";
        const QUrl url = HelpUrl(ctx);
        EXPECT_EQ(url.toLocalFile(), page) << ctx;
        EXPECT_EQ(url.fragment(), anchor) << ctx;
    }
    EXPECT_TRUE(HelpPage(19).endsWith("/Help/jelentes.html"));
    // An unknown context such as 12345 falls back to the index page.
    EXPECT_TRUE(HelpPage(12345).endsWith("/Help/index.html"));

    // The help window shows that page, scrolled to the anchor.
    showHelpWindow(91);
    // The help window is looked up among the visible top-level widgets by its object name,
    // frmHelp.
    QDialog* help = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmHelp" && w->isVisible()) help = qobject_cast<QDialog*>(w);
    ASSERT_NE(help, nullptr);
    auto* browser = help->findChild<QTextBrowser*>("Browser");
    QApplication::processEvents();
    EXPECT_EQ(browser->source(), HelpUrl(91));
    EXPECT_TRUE(browser->toPlainText().contains("Jelentés file-ok összemásolása"));
    // The anchor of context 91 lies far down its page, so the scroll position shows the jump.
    const int farDown = browser->verticalScrollBar()->value(); // the anchor stands far down its page
    EXPECT_GT(farDown, 200);
    // The same window and browser take the next context, and its anchor sits at the top of its
    // page.
    showHelpWindow(19);
    QApplication::processEvents();
    EXPECT_EQ(browser->source().fragment(), "ctx19");
    EXPECT_LT(browser->verticalScrollBar()->value(), 20); // the first heading of the page
    help->close();
}

TEST_F(MainWindow, UserDocumentationIsBuiltFromTheHelpPagesAndOpenedFromTheMenu) {
    // Compared without white space and hyphens (the text breaks lines there) and with the "fi"
    // ligature spelt out.
    static const QRegularExpression breaks("[\\s-]");
    // NFKC spells the "fi" ligature out as two letters, so extracted words match the page
    // headings.
    const QString text = test::pdfText(test::binDir() + "/template/zelkor.pdf")
                             .normalized(QString::NormalizationForm_KC)
                             .remove(breaks);
    ASSERT_FALSE(text.isEmpty());
    // Every page's headings are in the document.
    static const QRegularExpression heading("<h[12][^>]*>([^<]+)</h[12]>");
    int headings = 0;
    for (const QFileInfo& page :
         QDir(ZELKOR_SOURCE_DIR "/data/home/Help").entryInfoList({"*.html"}, QDir::Files)) {
        QFile f(page.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The counter grows with each heading matched, across all pages.
        for (auto m = heading.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext(); ++headings) {
            const QString h = m.next().captured(1).remove(breaks);
            EXPECT_TRUE(text.contains(h)) << page.fileName().toStdString() << ": " << h.toStdString();
        }
    }
    // More than 20 headings shows the pattern found the pages' headings.
    EXPECT_GT(headings, 20);

    test::TestHome home(false);
    TfrmFo w;
    w.showUserDocumentation();
    EXPECT_TRUE(ui::script().shown.isEmpty());
    // The documentation opens the home's zelkor.pdf and shows no message.
    EXPECT_EQ(ui::script().documents, QStringList{home.file("zelkor.pdf")});
    QFile::remove(home.file("zelkor.pdf"));
    // With the PDF removed, only the not-found message is shown.
    w.showUserDocumentation();
    EXPECT_EQ(shownTexts(), QStringList{"A felhasználói dokumentáció nem található!"});
}
