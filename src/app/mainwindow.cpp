/*
 * Builds the program's main window and runs its start-up: the menu bar, the status bar, a hidden
 * structure-upgrade bar and SQL console, and five timers whose ticks run named steps through the
 * gui layer. FormActivate runs once after the first show. It checks the installation, opens the
 * database shared through Nyit, reopens it exclusively for a structure upgrade, checks the
 * libraries, imports master data, shows archive reminders and asks for the login. menuJogok turns
 * the menus on and off for four states: logged out, administrator, other user and missing
 * database. Report windows get either the server's report lock or an exclusive reopen, and
 * afterwards return to the user's mode. Other modules reach the window through mainWindow().
 */
#include "app/mainwindow.h"

#include "app/dbpath.h"
#include "app/guiactions.h"
#include "app/login.h"
#include "app/names.h"
#include "app/startup_core.h"
#include "app/zoom.h"
#include "data/appstate.h"
#include "data/audit.h"
#include "data/db.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/services.h"
#include "data/ui.h"
#include "data/upgrade.h"
#include "patients/masterdata.h"
#include "patients/patientstore.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace zk {

namespace {
// Set by the constructor and cleared by the destructor only while it still points at that window,
// so mainWindow() gives null before the window exists and after it is gone.
TfrmFo* g_main = nullptr;

// One help link: name becomes the action's object name, caption is UTF-8 menu text, and key is the
// setting read from section Linkek.
struct Link {
    const char* name;
    const char* caption;
    const char* key;
};
// Web pages of the fund; each address is a setting (section Linkek, defaults in data/services).
const Link kLinks[] = {
    {"mnuLinkQEB", "www.qeb.hu", "qeb"},
    {"mnuLinkJogviszony", "Jogviszony ellenőrzés", "jogviszony"},
    {"mnuLinkEjel", "E-jelentés", "ejelentes"},
    {"mnuLinkEjelReg", "E-jelentés regisztráció", "ejelreg"},
    {"mnuLinkSarga", "Sárga lámpaszín a jogviszonyellenőrzésben", "sargalampa"},
};

// Read at each click rather than when the menu is built, so a changed setting takes effect without
// rebuilding the menu.
QString linkAddress(const Link& l) {
    return services::serviceSetting(QStringLiteral("Linkek"), QString::fromLatin1(l.key));
}
} // namespace

// May return null; callers such as the maintenance flows check it before use.
TfrmFo* mainWindow() {
    return g_main;
}

// g_main is set first so code run during construction can already reach the window. The version
// string is split by showAbout: "39030" shows as 3.9 with build 030. firstActivation makes the
// first showEvent schedule FormActivate.
TfrmFo::TfrmFo(const QStringList& args, QWidget* parent) : QMainWindow(parent), m_args(args) {
    g_main = this;
    setObjectName(QStringLiteral("frmFo"));
    setWindowTitle(loggedOutTitle());
    resize(1000, 650);
    AppState& s = AppState::instance();
    s.firstActivation = true;
    s.programVersion = QStringLiteral("39030");
    s.screeningReminder = true;

    // Both the menu and the status bar must exist before menuJogok(1) at the end, which indexes
    // m_top and writes m_panels[0].
    buildMenu();
    buildStatusBar();

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Panel1"));
    auto* lay = new QVBoxLayout(central);
    // Hidden until setStructureProgress shows it during an upgrade.
    grpstru = new QGroupBox(QStringLiteral("Struktúra módosítás folyamatban"), central);
    grpstru->setObjectName(QStringLiteral("grpstru"));
    auto* gl = new QVBoxLayout(grpstru);
    pbarstru = new QProgressBar(grpstru);
    pbarstru->setObjectName(QStringLiteral("pbarstru"));
    pbarstru->setRange(0, 100);
    gl->addWidget(pbarstru);
    grpstru->setVisible(false);
    lay->addWidget(grpstru);
    // The hidden SQL console. The event filter catches Enter and runs its first line through
    // executeSqlConsole.
    Memo1 = new QPlainTextEdit(central);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVisible(false);
    Memo1->installEventFilter(this);
    lay->addWidget(Memo1);
    lay->addStretch();
    setCentralWidget(central);

    // Polls the connection every 2 seconds. connectionTick also starts and stops Timer2, which is
    // why Timer2 is not started here.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, &TfrmFo::connectionTick);
    Timer1->start();
    // The update check, every 30 minutes (1800000 ms). FormActivate sets the interval to 1 ms so
    // the first check comes soon after login, and this lambda puts the 30 minutes back before each
    // run. The periodic step stops the timer and sets interval 0 when nothing was downloaded, and
    // connectionTick never restarts a zero-interval timer.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1800000);
    connect(Timer2, &QTimer::timeout, this, [this] {
        Timer2->setInterval(1800000);
        gui::runStep(names::kStepUpdateCheck, this);
    });
    // Fires once, 100 ms after FormActivate starts it, and runs the minimum-time step.
    timer_minido = new QTimer(this);
    timer_minido->setObjectName(QStringLiteral("timer_minido"));
    timer_minido->setInterval(100);
    timer_minido->setSingleShot(true);
    connect(timer_minido, &QTimer::timeout, this, [this] { gui::runStep(names::kStepMinido, this, false); });
    // Every 90 seconds once something starts it. It stops itself for good when the step returns
    // false.
    timer_mail = new QTimer(this);
    timer_mail->setObjectName(QStringLiteral("timer_mail"));
    timer_mail->setInterval(90000);
    connect(timer_mail, &QTimer::timeout, this, [this] {
        if (!gui::runStep(names::kStepMailWatch, this, false)) timer_mail->stop();
    });
    // Has no interval set here. Like timer_mail, it stops itself when its step returns false.
    timer_eletut = new QTimer(this);
    timer_eletut->setObjectName(QStringLiteral("timer_eletut"));
    connect(timer_eletut, &QTimer::timeout, this, [this] {
        if (!gui::runStep(names::kStepEletutCountdown, this, false)) timer_eletut->stop();
    });

    // Starts in the logged-out state: only the login item (and the help menu, which state 1 leaves
    // untouched) can be used.
    installZoomMenu(this);
    menuJogok(1);
}

TfrmFo::~TfrmFo() {
    if (g_main == this) g_main = nullptr;
}

// With a null menu the action goes straight onto the menu bar. Every action is recorded in m_items
// under its object name, which is how item() and menuJogok find it later.
QAction* TfrmFo::addItem(QMenu* menu, const QString& name, const QString& caption) {
    auto* a = menu ? menu->addAction(caption) : menuBar()->addAction(caption);
    a->setObjectName(name);
    m_items.insert(name, a);
    return a;
}

void TfrmFo::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QAction* login = addItem(nullptr, QStringLiteral("mnuLogin"), QStringLiteral("Bejelentkezés"));
    connect(login, &QAction::triggered, this, &TfrmFo::loginAction);
    QAction* care = addItem(nullptr, QStringLiteral("B1"), QStringLiteral("&Betegellátás"));
    connect(care, &QAction::triggered, this, &TfrmFo::openCaseWindow);

    QMenu* master = bar->addMenu(QStringLiteral("&Törzsadatok"));
    master->setObjectName(QStringLiteral("mnuTorzsadatok"));
    m_items.insert(QStringLiteral("mnuTorzsadatok"), master->menuAction());
    // A null name marks a separator. page is passed to Krb, which opens the maintenance window on
    // that page. The numbers do not follow menu order; for example Intézet adatok is page 9.
    struct Page {
        const char* name;
        const char* caption;
        int page;
    };
    const Page pages[] = {
        {"mnuBetegek", "Betegek", 0},
        {"mnuSzakrend", "Rendelő adatok", 1},
        {"mnuKuldo", "Beutaló intézetek", 2},
        {"mnuOrvosok", "Orvosok", 3},
        {"mnuIntezet", "Intézet adatok", 9},
        {"mnuUsers", "Felhasználók", 10},
        {nullptr, nullptr, -1},
        {"mnuBeavkod", "Beavatkozás kódok", 4},
        {"mnuTerkat", "Térítési kategóriák", 5},
        {"mnuDiag", "Diagnózisok", 6},
        {"mnuAllampolg", "Állampolgárság-azonosítók", 7},
        {"mnuIrsz", "Irányítószámok", 8},
        {"mnuMacro", "Előre definiált tevékenységek", 11},
        {"mnuGytorzs", "Recept szöveg", 12},
        {"mnuduno", "DUNO-Zelkor", 13},
    };
    for (const Page& p : pages) {
        if (!p.name) {
            master->addSeparator();
            continue;
        }
        QAction* a = addItem(master, QString::fromLatin1(p.name), QString::fromUtf8(p.caption));
        const int page = p.page;
        connect(a, &QAction::triggered, this, [this, page] { Krb(page); });
    }
    // The change log: the administrator's, and the users' given the right.
    connect(addItem(master, QStringLiteral("mnuValtozasnaplo"), QStringLiteral("Változásnapló")),
            &QAction::triggered, this, [this] { gui::openWindow(names::kValtozasnaplo, this); });
    QAction* conv = addItem(master, QStringLiteral("mnutfeasy"), QStringLiteral("Zelkor-Porvalix konverzió"));
    connect(conv, &QAction::triggered, this, [this] { gui::openWindow(names::kConversion, this); });

    QMenu* qeb = bar->addMenu(QStringLiteral("&QEB-jelentés"));
    qeb->setObjectName(QStringLiteral("mnuQEBjel"));
    m_items.insert(QStringLiteral("mnuQEBjel"), qeb->menuAction());
    // Ctrl+O opens the QEB menu only while menuJogok has it enabled, which is state 3 alone.
    auto* ctrlO = new QShortcut(QKeySequence(QStringLiteral("Ctrl+O")), this);
    connect(ctrlO, &QShortcut::activated, this, [this, qeb] {
        if (qeb->menuAction()->isEnabled()) menuBar()->setActiveAction(qeb->menuAction());
    });
    connect(addItem(qeb, QStringLiteral("mnuFloppy"), QStringLiteral("J&elentés készítés")),
            &QAction::triggered, this, [this] { openReportWindow(names::kQEBjel); });
    connect(addItem(qeb, QStringLiteral("mnuRecvissza"), QStringLiteral("&Korrekciós esetek beállítása")),
            &QAction::triggered, this, [this] { openReportWindow(names::kRecvissza); });
    connect(addItem(qeb, QStringLiteral("mnuMerge"), QStringLiteral("&Jelentés file-ok összemásolása")),
            &QAction::triggered, this, [this] { openReportWindow(names::kMerge); });

    QMenu* karb = bar->addMenu(QStringLiteral("Karbantartás"));
    karb->setObjectName(QStringLiteral("mnuKarb"));
    m_items.insert(QStringLiteral("mnuKarb"), karb->menuAction());
    connect(addItem(karb, QStringLiteral("mnuArchiv"), QStringLiteral("Adatok archiválása")),
            &QAction::triggered, this, [this] { gui::openWindow(names::kArchive, this); });
    connect(addItem(karb, QStringLiteral("mnuRearch"), QStringLiteral("Archív visszaállítása")),
            &QAction::triggered, this, [this] { gui::openWindow(names::kRestore, this); });
    connect(addItem(karb, QStringLiteral("mnuMentesJelszo"), QStringLiteral("Mentési jelszó")),
            &QAction::triggered, this, [this] { gui::openWindow(names::kMentesJelszo, this); });
    connect(addItem(karb, QStringLiteral("mnuDBrepair"), QStringLiteral("Adatbázis tömörítése")),
            &QAction::triggered, this, [this] { gui::openWindow(names::kCompact, this); });
    connect(addItem(karb, QStringLiteral("mnuDBpath"), QStringLiteral("Adatbázis elérési útja")),
            &QAction::triggered, this, &TfrmFo::showDbPathDialog);
    karb->addSeparator();
    connect(addItem(karb, QStringLiteral("mnuProgUpdate"), QStringLiteral("Programfrissítés keresése")),
            &QAction::triggered, this, [this] { gui::openWindow(names::kUpdateCheck, this); });
    // Hidden by default; FormActivate makes it visible only when the first program argument is
    // /sql.
    QAction* sql = addItem(karb, QStringLiteral("mnuSQL"), QStringLiteral("SQL"));
    sql->setVisible(false);
    connect(sql, &QAction::triggered, this, [this] {
        Memo1->setGeometry(0, 30, 600, 400);
        Memo1->setVisible(true);
        Memo1->setFocus();
    });

    // Settings of the outside services: the administrator's.
    QMenu* settings = bar->addMenu(QStringLiteral("Beállítások"));
    settings->setObjectName(QStringLiteral("mnuBeallitasok"));
    m_items.insert(QStringLiteral("mnuBeallitasok"), settings->menuAction());
    connect(addItem(settings, QStringLiteral("mnuSzolgaltatasok"), QStringLiteral("Szolgáltatások")),
            &QAction::triggered, this, [this] { gui::openWindow(names::kServices, this); });

    QAction* stat = addItem(nullptr, QStringLiteral("Statisztikk1"), QStringLiteral("&Statisztikák"));
    connect(stat, &QAction::triggered, this, [this] { gui::openWindow(names::kStat, this); });

    QMenu* help = bar->addMenu(QStringLiteral("Súgó"));
    help->setObjectName(QStringLiteral("Sg1"));
    m_items.insert(QStringLiteral("Sg1"), help->menuAction());
    connect(addItem(help, QStringLiteral("mnuTartalom"), QStringLiteral("Tartalomjegyzék")),
            &QAction::triggered, this, [] { ShowHelp(15); });
    connect(addItem(help, QStringLiteral("mnuDoc"), QStringLiteral("Felhasználói dokumentáció")),
            &QAction::triggered, this, &TfrmFo::showUserDocumentation);
    QMenu* links = help->addMenu(QStringLiteral("Hasznos linkek"));
    links->setObjectName(QStringLiteral("mnuLinkek"));
    QMenu* qebMenu = links->addMenu(QStringLiteral("QEB"));
    qebMenu->setObjectName(QStringLiteral("mnuLinkQEBmenu"));
    // Only the mnuLinkQEB entry goes into the QEB submenu, followed right away by a disabled
    // newsletter item; every other link goes into the links menu. The lambda captures the Link by
    // value, and the address is looked up at click time.
    for (const Link& l : kLinks) {
        QMenu* target = QString::fromLatin1(l.name) == QLatin1String("mnuLinkQEB") ? qebMenu : links;
        QAction* a = addItem(target, QString::fromLatin1(l.name), QString::fromUtf8(l.caption));
        connect(a, &QAction::triggered, this, [l] { OpenDocument(linkAddress(l)); });
        if (target == qebMenu)
            addItem(qebMenu, QStringLiteral("mnuHirlevel"), QStringLiteral("Zelkor hírlevél"))
                ->setEnabled(false);
    }
    help->addSeparator();
    connect(addItem(help, QStringLiteral("mnuAbout"), QStringLiteral("Névjegy")), &QAction::triggered, this,
            &TfrmFo::showAbout);

    QAction* exit = addItem(nullptr, QStringLiteral("mnuExit"), QStringLiteral("Kilépés"));
    connect(exit, &QAction::triggered, this, &TfrmFo::ExitProgram);

    // menuJogok addresses these by position: 0 login, 1 care, 2 master data, 3 QEB, 4
    // Karbantartás, 5 statistics, 6 help. Beállítások and Kilépés are not in the list and are
    // handled separately.
    m_top = {
        login, care, master->menuAction(), qeb->menuAction(), karb->menuAction(), stat, help->menuAction()};
}

// Five fixed-width labels named Panel0 to Panel4; this file writes only Panel0, the logged-in
// user. colortrack, Image3 (new version) and Image2 (online) start hidden.
void TfrmFo::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    const int widths[] = {540, 70, 40, 40, 50};
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(bar);
        l->setObjectName(QStringLiteral("Panel%1").arg(i));
        l->setFixedWidth(widths[i]);
        bar->addWidget(l);
        m_panels << l;
    }
    colortrack = new QProgressBar(bar);
    colortrack->setObjectName(QStringLiteral("colortrack"));
    colortrack->setToolTip(QStringLiteral("Havi  minimumidő %"));
    colortrack->setVisible(false);
    colortrack->setCursor(Qt::PointingHandCursor);
    colortrack->installEventFilter(this); // a click opens the minimum-time chart
    bar->addPermanentWidget(colortrack);
    Image3 = new QLabel(bar);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setPixmap(style()->standardIcon(QStyle::SP_ArrowUp).pixmap(16, 16));
    Image3->setToolTip(QStringLiteral("Új programverzió érhető el"));
    Image3->setVisible(false);
    bar->addPermanentWidget(Image3);
    Image2 = new QLabel(bar);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(16, 16));
    Image2->setToolTip(QStringLiteral("Csatlakoztatva"));
    Image2->setVisible(false);
    bar->addPermanentWidget(Image2);
    setUserPanel();
}

// Also used to blank the user during logout handling, with an empty currentUser giving just the
// prefix.
void TfrmFo::setUserPanel() {
    m_panels[0]->setText(QStringLiteral("Bejelentkezett felhasználó : ") + AppState::instance().currentUser);
}

// Deferred with a zero timer so FormActivate runs after the window has actually appeared. Only the
// first call does anything, because FormActivate clears the flag.
void TfrmFo::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (AppState::instance().firstActivation) QTimer::singleShot(0, this, &TfrmFo::FormActivate);
}

// Runs every 2 seconds. Going offline stops the update checks; coming back online restarts them
// unless the interval is 0. Any exception stops this polling for the rest of the run and hides the
// online indicator.
void TfrmFo::connectionTick() {
    try {
        Image2->setVisible(IsOnline());
        // Update checks run only while online.
        if (!Image2->isVisible())
            Timer2->stop();
        else if (!Timer2->isActive() && Timer2->interval() > 0)
            Timer2->start();
    } catch (...) {
        Timer1->stop();
        Image2->setVisible(false);
    }
}

// processEvents lets the bar repaint during a long upgrade while excluding user input, so no menu
// can be used mid-upgrade.
void TfrmFo::setStructureProgress(int percent, bool visible) {
    pbarstru->setValue(percent);
    grpstru->setVisible(visible);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The flag guard makes a second call, or a queued duplicate from showEvent, a no-op. The order
// matters: the structure must be upgraded before the libraries and master data are used, and the
// login comes last.
void TfrmFo::FormActivate() {
    AppState& s = AppState::instance();
    if (!s.firstActivation) return;
    s.firstActivation = false;
    // Indicators and the SQL console item.
    item(QStringLiteral("mnuSQL"))->setVisible(m_args.size() > 1 && m_args[1] == QLatin1String("/sql"));
    Memo1->setVisible(false);
    Image3->setVisible(false);
    Image2->setVisible(IsOnline());
    colortrack->setVisible(false);
    // Installation and database location warnings.
    const QString os = osVersionText();
    QString dir = s.homeDir();
    const QString w1 = installationWarning(QDir::toNativeSeparators(dir), os);
    if (!w1.isEmpty()) MyMessage(w1, mkError, mbOk, QStringLiteral("Alkalmazás telepítési hiba!"));
    const QString w2 =
        databaseLocationWarning(IniRead(QStringLiteral("Database"), QStringLiteral("path")), os);
    if (!w2.isEmpty()) MyMessage(w2, mkError, mbOk, QStringLiteral("Alkalmazás telepítési hiba!"));
    // Open shared (nobody is logged in yet).
    if (!Nyit()) {
        if (m_exited) return;
    }
    Database& db = Database::main();
    // The structure test, with an exclusive reopen for the upgrade.
    if (db.isOpen() && StructureUpgradeNeeded()) {
        ui::BusyCursor busy;
        const QString path = db.path();
        db.close();
        try {
            OpenHomeDatabase(db, path, Database::Mode::Exclusive);
        } catch (const DbError&) {
        }
        if (!db.isOpen()) {
            MyMessage(QStringLiteral("Nem sikerült az adatbázis-struktúra módosítása! "), mkError, mbOk,
                      QStringLiteral("Hiba az adatbázis műveletek során"));
            ExitProgram();
            return;
        }
        // The step's own return value is not used here; the outcome is read from
        // StructureUpgradeSucceeded instead.
        gui::runStep(names::kStepStructureUpgrade, this);
        if (!StructureUpgradeSucceeded()) {
            MyMessage(QStringLiteral("Nem sikerült az adatbázis-struktúra módosítása! "), mkError, mbOk,
                      QStringLiteral("Hiba az adatbázis műveletek során"));
            ExitProgram();
            return;
        }
    }
    // Required libraries.
    if (!gui::runStep(names::kStepLibrariesPresent, this)) {
        db.close();
        if (MyMessage(QStringLiteral("Hiányzó DLL-ek!  Programfrissítő modul indítása?"), mkQuestion,
                      mbYes | mbNo, QStringLiteral("Alkalmazás frissítése szükséges!"), mbYes) == mrYes) {
            if (!gui::runStep(names::kStepStartUpdater, this, false))
                MyMessage(QStringLiteral("Nem sikerült a program frissítése! "), mkError, mbOk,
                          QStringLiteral("Hiba az alkalmazás frissítése során!"));
        }
        ExitProgram();
        return;
    }
    // With the database connected: upgrade, rulebook, master data, archive reminders, login.
    if (db.isOpen()) {
        // A table the upgrade could not create has been reported: the program cannot go on.
        if (!gui::runStep(names::kStepStructureUpgrade, this)) {
            ExitProgram();
            return;
        }
        if (QFileInfo::exists(s.homePath(QStringLiteral("szabalykonyv.mdb"))))
            gui::runStep(names::kStepRulebookRefresh, this);
        if (!gui::runStep(names::kStepMasterImport, this)) {
            MyMessage(QStringLiteral("Nem sikerült frissíteni a törzsállományokat! "), mkError, mbOk,
                      QStringLiteral("Hiba a törzsek frissítésekor"));
            ExitProgram();
            return;
        }
        // lastsave is the date the archive flow records; each reminder text returned becomes its
        // own warning box.
        for (const QString& text :
             archiveReminders(IniRead(QStringLiteral("Database"), QStringLiteral("lastsave")), Clock::now()))
            MyMessage(text, mkWarning, mbOk, QStringLiteral("Adatbázis archiválás szükséges!"));
        loginAction();
        if (m_exited) return;
        // A 1 ms interval makes the next connectionTick start Timer2 at once if online, so the
        // first update check runs within about 2 seconds of login.
        Timer2->setInterval(1);
    }
    // The minimum-time watch.
    timer_minido->start();
}

// Writes the ini defaults, then opens as the current user, which is empty before login. Missing
// leaves the program running in state 4. Failed always ends the program: for the administrator
// straight after the message, for others after an offer to compact. Callers test m_exited to tell
// these failures apart.
bool TfrmFo::Nyit() {
    Database& db = Database::main();
    IniDefaults(&db);
    setUserPanel();
    const QString user = AppState::instance().currentUser;
    QString error;
    switch (openProgramDatabase(user, &error)) {
    case OpenOutcome::Opened:
        return true;
    case OpenOutcome::Missing:
        MyMessage(QStringLiteral("Az adatbázis nem található a megadott elérési úton!"), mkError, mbOk,
                  QStringLiteral("Megnyitási hiba!"));
        menuJogok(4);
        return false;
    case OpenOutcome::Failed:
        break;
    }
    // The reason (held by another workstation, locked, lock file unusable, wrong key) follows the message.
    const QString reason = error.isEmpty() ? QString() : QStringLiteral("\n\n") + error;
    if (user == QLatin1String("admin")) {
        MyMessage(QStringLiteral("Az adatbázis kizárólagos megnyitása nem sikerült!") + reason, mkError, mbOk,
                  QStringLiteral("Sikertelen megnyitási művelet!"));
        ExitProgram();
        return false;
    }
    MyMessage(QStringLiteral("Az adatbázis osztott megnyitása nem sikerült!") + reason, mkError, mbOk,
              QStringLiteral("Sikertelen megnyitási művelet!"));
    // With a server configured, no file compaction is offered: the message already carries the
    // reason.
    if (ServerConfigured()) {
        // The reason (the server cannot be reached, the lock) has been shown: a file question is no help.
    } else if (QFileInfo::exists(configuredDatabasePath())) {
        if (MyMessage(QStringLiteral("Adatbázis tömörítése?"), mkQuestion, mbYes | mbNo,
                      QStringLiteral("Adatbázis tömörítés szükséges!"), mbYes) == mrYes) {
            // The program exits afterwards whether or not the compaction worked, so the compacted
            // file is only opened on the next start.
            if (!gui::runStep(names::kStepCompactInPlace, this, false))
                MyMessage(QStringLiteral("Az adatbázis tömörítése nem sikerült!"), mkError, mbOk,
                          QStringLiteral("Sikertelen adatbázis művelet!"));
        }
    } else {
        MyMessage(QStringLiteral("Az adatbázis nem található!"), mkError, mbOk,
                  QStringLiteral("Sikertelen megnyitási művelet!"));
    }
    ExitProgram();
    return false;
}

// 1 logged out: only login, with its caption reset. 2 administrator: only master data (Users only)
// and Karbantartás, all its items on. 3 user: everything except Karbantartás, master items on but
// not Users. 4 missing database: only Karbantartás, and within it only the path item. Any other
// value just records m_state and runs the common tail below.
void TfrmFo::menuJogok(int state) {
    m_state = state;
    auto enable = [this](int pos, bool on) { m_top[pos]->setEnabled(on); };
    static const char* const masterItems[] = {
        "mnuBetegek",   "mnuSzakrend", "mnuKuldo",   "mnuOrvosok", "mnuBeavkod", "mnuTerkat", "mnuDiag",
        "mnuAllampolg", "mnuIrsz",     "mnuIntezet", "mnuMacro",   "mnuGytorzs", "mnuduno"};
    switch (state) {
    case 1:
        enable(0, true);
        m_top[0]->setText(QStringLiteral("Bejelentkezés"));
        for (int i = 1; i <= 5; ++i)
            enable(i, false);
        setWindowTitle(loggedOutTitle());
        m_panels[0]->setText(QStringLiteral("Bejelentkezett felhasználó : "));
        break;
    case 2:
        for (int i = 1; i <= 5; ++i)
            enable(i, false);
        enable(2, true);
        enable(4, true);
        for (const char* n : masterItems)
            item(QString::fromLatin1(n))->setEnabled(false);
        item(QStringLiteral("mnuUsers"))->setEnabled(true);
        for (const char* n : {"mnuArchiv", "mnuRearch", "mnuMentesJelszo", "mnuDBrepair", "mnuDBpath",
                              "mnuProgUpdate", "mnuSQL"})
            item(QString::fromLatin1(n))->setEnabled(true);
        break;
    case 3:
        for (int i = 0; i <= 6; ++i)
            enable(i, true);
        enable(4, false);
        for (const char* n : masterItems)
            item(QString::fromLatin1(n))->setEnabled(true);
        item(QStringLiteral("mnuUsers"))->setEnabled(false);
        break;
    case 4:
        for (int i = 0; i <= 6; ++i)
            enable(i, false);
        enable(4, true);
        item(QStringLiteral("mnuDBpath"))->setEnabled(true);
        for (const char* n : {"mnuArchiv", "mnuRearch", "mnuMentesJelszo", "mnuDBrepair", "mnuProgUpdate"})
            item(QString::fromLatin1(n))->setEnabled(false);
        break;
    default:
        break;
    }
    // Beállítások is for the administrator state only. The change log item also needs state 2 or 3
    // and a database that answers audit::mayView.
    item(QStringLiteral("mnuBeallitasok"))->setEnabled(state == 2);
    bool auditLog = false;
    try {
        auditLog =
            (state == 2 || state == 3) && audit::mayView(Database::main(), AppState::instance().currentUser);
    } catch (const DbError&) {
        // Unknown while the database cannot be read: the item stays off.
    }
    item(QStringLiteral("mnuValtozasnaplo"))->setEnabled(auditLog);
    // The conversion item is shown only when the first four characters of Database/defaultintezet
    // equal the code in this test.
    item(QStringLiteral("mnutfeasy"))
        ->setVisible(IniRead(QStringLiteral("Database"), QStringLiteral("defaultintezet")).left(4) ==
                     QLatin1String("K517"));
}

// On an accepted login, Nyit reopens the database for whatever currentUser now holds. If that
// fails, the menus stay as Nyit left them (state 4, or the program has exited). Without an ini
// file the defaults are written and sharing mode "1" is used; otherwise sharing mode comes from
// Database/sharing. A cancelled or failed login clears serviceLogin and returns to state 1.
void TfrmFo::loginAction() {
    TfrmLogin dlg(this);
    const int rc = gui::execDialog(&dlg);
    AppState& s = AppState::instance();
    if (rc == QDialog::Accepted && dlg.result.ok) {
        if (!Nyit()) return;
        m_top[0]->setText(QStringLiteral("Átjelentkezés"));
        setWindowTitle(loggedInTitle(s.programVersion, s.currentUser));
        setUserPanel();
        if (!iniExists()) {
            IniDefaults(&Database::main());
            s.sharingMode = QStringLiteral("1");
        } else {
            s.sharingMode = IniRead(QStringLiteral("Database"), QStringLiteral("sharing"));
        }
        QApplication::beep();
        menuJogok(s.currentUser == QLatin1String("admin") ? 2 : 3);
    } else {
        s.serviceLogin = false;
        menuJogok(1);
    }
}

// m_exited is set first so callers returning from Nyit or loginAction can see it. All five timers
// are stopped so no step fires against the closed database while the window goes down.
void TfrmFo::ExitProgram() {
    m_exited = true;
    Database::main().close();
    for (QTimer* t : {Timer1, Timer2, timer_minido, timer_mail, timer_eletut})
        t->stop();
    close();
    QCoreApplication::quit();
}

// Returns at once if the database is already exclusive. Otherwise it closes the open file, or uses
// the configured path when nothing is open, and tries an exclusive open. On failure it shows the
// reason and quietly tries a shared reopen, so after false the database may be open shared or
// closed.
bool TfrmFo::exclusiveReopen() {
    Database& db = Database::main();
    if (db.isOpen() && db.isExclusive()) return true;
    ui::BusyCursor busy;
    const QString path = db.isOpen() ? db.path() : configuredDatabasePath();
    db.close();
    QString reason;
    try {
        OpenHomeDatabase(db, path, Database::Mode::Exclusive);
        return true;
    } catch (const DbError& e) {
        reason = QStringLiteral("\n\n") + e.text();
    }
    MyMessage(QStringLiteral("Az adatbázis kizárólagos megnyitása nem sikerült!") + reason, mkError, mbOk,
              QStringLiteral("Sikertelen megnyitási művelet!"));
    try {
        OpenHomeDatabase(db, path, Database::Mode::Shared);
    } catch (const DbError&) {
    }
    return false;
}

// The administrator and a closed database always pass. Otherwise, any non-empty guidance text is
// shown and blocks the action.
bool TfrmFo::setupComplete() {
    // A new surgery is told what to record first instead of meeting a refused save later.
    if (AppState::instance().currentUser == QLatin1String("admin") || !Database::main().isOpen()) return true;
    const QString missing = md::setupGuidance(Database::main());
    if (missing.isEmpty()) return true;
    MyMessage(missing, mkWarning, mbOk, QStringLiteral("Első beállítás"));
    return false;
}

// Only the QEB report checks the first setup. On a server the report lock is held until openWindow
// returns. On a file the database is reopened exclusively, and then reopened through Nyit for any
// logged-in user other than the administrator, who keeps exclusive access. The menu state is then
// derived from currentUser: admin gives 2, empty gives 1, anyone else 3.
void TfrmFo::openReportWindow(const QString& name) {
    if (name == names::kQEBjel && !setupComplete()) return;
    Database& db = Database::main();
    // On a server the other workstations go on working: the report lock keeps a second collection out.
    const bool onServer = db.isOpen() && db.isServer();
    if (onServer) {
        try {
            db.takeReportLock();
        } catch (const DbError& e) {
            MyMessage(e.text(), mkError, mbOk, QStringLiteral("Sikertelen megnyitási művelet!"));
            return;
        }
    } else if (!exclusiveReopen()) {
        return;
    }
    AppState& s = AppState::instance();
    if (name == names::kQEBjel) {
        if (!iniExists()) IniDefaults(&Database::main());
        m_reports.institutionName = IniRead(QStringLiteral("intezet"), QStringLiteral("intnev"));
        m_reports.institutionCode = IniRead(QStringLiteral("intezet"), QStringLiteral("qebkod"));
    }
    gui::OpenArgs args;
    args.reports = &m_reports;
    gui::openWindow(name, this, args);
    if (onServer) db.releaseReportLock();
    // Back to the logged-in user's mode.
    if (!onServer && Database::main().isOpen() && s.currentUser != QLatin1String("admin")) Nyit();
    menuJogok(s.currentUser == QLatin1String("admin") ? 2 : (s.currentUser.isEmpty() ? 1 : 3));
}

// Refused until the first setup is complete and the patient store holds at least one row.
void TfrmFo::openCaseWindow() {
    if (!setupComplete()) return;
    if (PatientStore().count() <= 0) {
        MyMessage(
            QStringLiteral("A betegtörzs nem tartalmaz adatokat, nem indítható a betegellátás menüpont!"),
            mkError, mbOk, QStringLiteral("Üres netegkarton"));
        return;
    }
    gui::openWindow(names::kEset, this);
    gui::runStep(names::kStepMinidoRefresh, this);
}

// page becomes the window's int argument, selecting the tab listed in buildMenu's table.
void TfrmFo::Krb(int page) {
    ui::BusyCursor busy;
    gui::openWindow(names::kKarbantart, this, page);
}

// A saved path is opened at once. Note that Nyit itself may end the program on an open failure; if
// it returns, an open database gives the logged-out state and a missing one state 4.
void TfrmFo::showDbPathDialog() {
    TfrmDBPath dlg(this);
    gui::execDialog(&dlg);
    if (dlg.saved()) {
        // The new file is opened at once, so that the login can list its users.
        Nyit();
        menuJogok(Database::main().isOpen() ? 1 : 4);
    }
}

// The documentation file is looked up in the home directory; it is opened with the system handler
// only if it exists.
void TfrmFo::showUserDocumentation() {
    const QString pdf = AppState::instance().homePath(QStringLiteral("zelkor.pdf"));
    if (QFileInfo::exists(pdf))
        OpenDocument(pdf);
    else
        MyMessage(QStringLiteral("A felhasználói dokumentáció nem található!"), mkError, mbOk,
                  QStringLiteral("Nem található a Zelkor.pdf file!"));
}

// Characters 0 and 1 of the version give major and minor, and characters 2 to 4 give the build;
// for "39030" this shows 3.9 and build 030.
void TfrmFo::showAbout() {
    const QString v = AppState::instance().programVersion;
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("frmAbout"));
    dlg.setWindowTitle(QStringLiteral("Névjegy"));
    auto* lay = new QVBoxLayout(&dlg);
    auto* l1 = new QLabel(QStringLiteral("ZelKor Fogászati adatgyűjtő és teljesítmény jelentő rendszer ") +
                              v.mid(0, 1) + u'.' + v.mid(1, 1),
                          &dlg);
    l1->setObjectName(QStringLiteral("Label1"));
    auto* l2 = new QLabel(QStringLiteral(" build: ") + v.mid(2, 3), &dlg);
    l2->setObjectName(QStringLiteral("Label2"));
    lay->addWidget(l1);
    lay->addWidget(l2);
    lay->addWidget(new QLabel(
        QStringLiteral("A ZelKor fejlesztői\nTámogatás: a program súgója és a felhasználói dokumentáció"),
        &dlg));
    auto* ok = new QPushButton(QStringLiteral("OK"), &dlg);
    connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    lay->addWidget(ok);
    gui::execDialog(&dlg);
}

// Only the first line of the console, trimmed, is executed; an empty first line does nothing.
void TfrmFo::executeSqlConsole() {
    const QString first = Memo1->toPlainText().section(u'\n', 0, 0).trimmed();
    if (!first.isEmpty()) ExecSql(first);
}

// A left-button release on colortrack opens the chart window on page 3. Return or Enter in the
// console runs it and is consumed, so no newline is inserted. Every other event passes on to the
// base class.
bool TfrmFo::eventFilter(QObject* o, QEvent* e) {
    if (o == colortrack && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        gui::openWindow(names::kStatChart, this, 3); // the minimum-time chart
        return true;
    }
    if (o == Memo1 && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            executeSqlConsole();
            return true;
        }
    }
    return QMainWindow::eventFilter(o, e);
}

} // namespace zk
