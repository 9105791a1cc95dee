/*
 * Builds the e-report dialog with three tabs (login, work, legend), wires every control to its
 * handler, and runs the flow. Picking an institution fills the credentials from the database.
 * Login runs the session login in the background and loads the cash desks. Choosing a desk loads
 * its due reports and then a page of submissions. WindowState from state() carries user, password,
 * proxy, current desk, desk code, page start, the last submissions result and the refresh flag
 * between these steps. The upload and details dialogs open modally from the two lists. Closing the
 * dialog logs out and starts or stops the main window's mail watcher.
 */
#include "ereport/ejel.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "app/zoom.h"
#include "data/appstate.h"
#include "data/background.h"
#include "data/db.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "ereport/bekuldesek.h"
#include "ereport/ejelhiba.h"
#include "ereport/uploadwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zk {

using namespace ereport;

namespace {

// Background of every entry in both the due-report list and the submissions list.
const QColor kEntryColour(232, 230, 225);
const QColor kSwitchOn(192, 220, 192);

// Creates a button owned by parent and gives it an object name, so it can be found by name later.
// A tooltip is set only when hint is non-empty.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& hint = QString()) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

// Draws a 20x20 transparent pixmap with an antialiased filled circle, outlined in the colour
// darkened to 150%. The number n is written centred over it in a bold 10-pixel font, so a
// two-digit state such as 12 still fits.
QIcon numberedIcon(int n, const QColor& colour) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(colour.darker(150));
    p.drawEllipse(1, 1, 18, 18);
    p.setPen(Qt::black);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, QString::number(n));
    return QIcon(pm);
}

// State filter entries of the submissions list.
const std::pair<const char*, const char*> kFilters[] = {
    {"1", "Új"},
    {"5", "Érvényesítésre vár"},
    {"11", "Beküldve"},
    {"21", "Feldolgozása megkezdve"},
    {"31", "Elfogadva"},
    {"41", "Hibás (javítandó)"},
    {"42", "Hibás (javítható)"},
    {"51", "Visszavont (sztornózott)"},
    {"52", "Elavult"},
    {"53", "Visszahívott"},
    {"61", "Tudomásul vett (hibás)"},
    {"62", "Tudomásul vett (jó)"},
};

// Returns the first QTimer named "timer_mail" found among the children of any top-level widget
// (findChild searches recursively). Returns nullptr when no such timer exists.
QTimer* mainMailTimer() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = w->findChild<QTimer*>(QStringLiteral("timer_mail"))) return t;
    return nullptr;
}

// Fallback for mailWatchRunning, consulted only when no "timer_mail" timer can be found.
bool g_mailWatch = false;

} // namespace

namespace ereport {

// The colour comes from position clamped to 1..3, but the drawn number is the raw position. For
// example, 5 gives the yellow circle with "5" on it, and 0 gives the red one with "0".
QIcon kindIcon(int position) {
    static const QColor colours[] = {QColor(220, 80, 80), QColor(80, 150, 220), QColor(230, 180, 60)};
    return numberedIcon(position, colours[qBound(1, position, 3) - 1]);
}

// A position of zero or less gives an empty icon. Otherwise the hue steps by 29 degrees per
// position, wrapped at 360: position 2 gives hue 58 and 12 gives 348, with fixed saturation 110
// and value 240.
QIcon stateIcon(int position) {
    if (position <= 0) return QIcon();
    const QColor c = QColor::fromHsv((position * 29) % 360, 110, 240);
    return numberedIcon(position, c);
}

QString rule(QChar c) {
    return QString(62, c);
}

// The flag is set first, then the timer is started if it exists, then the watch step runs once at
// once. If that step reports failure, stopMailWatch clears both the flag and the timer again.
void startMailWatch(QWidget* from) {
    g_mailWatch = true;
    if (QTimer* t = mainMailTimer()) t->start();
    if (!gui::runStep(names::kStepMailWatch, from, false)) stopMailWatch();
}

void stopMailWatch() {
    g_mailWatch = false;
    if (QTimer* t = mainMailTimer()) t->stop();
}

// When the timer exists, its active state decides the answer and the flag is ignored.
bool mailWatchRunning() {
    if (QTimer* t = mainMailTimer()) return t->isActive();
    return g_mailWatch;
}

} // namespace ereport

// With no shared reports session, m_reports points at the window's own member, so reports() always
// returns a usable reference.
TfrmEjel::TfrmEjel(QWidget* parent, int openedFrom, gui::ReportSession* reports)
    : QDialog(parent), m_openedFrom(openedFrom), m_reports(reports ? reports : &m_ownReports) {
    setObjectName(QStringLiteral("TfrmEjel"));
    setWindowTitle(QStringLiteral("E-jelentés"));
    auto* root = new QVBoxLayout(this);
    // Tab order matters, because later code addresses tabs by index: 0 login, 1 work, 2 legend.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    root->addWidget(PageControl1);

    // Tab "Bejelentkezés"
    auto* tabLogin = new QWidget;
    auto* loginLay = new QVBoxLayout(tabLogin);
    auto* form = new QFormLayout;
    cmbIntezet = new QComboBox(tabLogin);
    cmbIntezet->setObjectName(QStringLiteral("cmbIntezet"));
    edFelhasznalo = new QLineEdit(tabLogin);
    edFelhasznalo->setObjectName(QStringLiteral("edFelhasznalo"));
    edJelszo = new QLineEdit(tabLogin);
    edJelszo->setObjectName(QStringLiteral("edJelszo"));
    edJelszo->setEchoMode(QLineEdit::Password);
    btnLogin = makeButton(tabLogin, "btnLogin", QStringLiteral("Bejelentkezés"));
    form->addRow(QStringLiteral("Intézmény:"), cmbIntezet);
    form->addRow(QStringLiteral("Felhasználónév:"), edFelhasznalo);
    form->addRow(QStringLiteral("Jelszó:"), edJelszo);
    form->addRow(QString(), btnLogin);
    loginLay->addLayout(form);
    auto* env = new QGroupBox(QStringLiteral("Futtatókörnzeyet paraméterek"), tabLogin);
    env->setObjectName(QStringLiteral("grpKornyezet"));
    auto* envForm = new QFormLayout(env);
    lblDllVerzio = new QLabel(env);
    lblDllVerzio->setObjectName(QStringLiteral("lblDllVerzio"));
    lblZelkorVerzio = new QLabel(env);
    lblZelkorVerzio->setObjectName(QStringLiteral("lblZelkorVerzio"));
    envForm->addRow(QStringLiteral("DLL verzió:"), lblDllVerzio);
    envForm->addRow(QStringLiteral("Zelkor verzió:"), lblZelkorVerzio);
    loginLay->addWidget(env);
    loginLay->addWidget(new QLabel(QStringLiteral("Eseménynapló"), tabLogin));
    Memo1 = new QPlainTextEdit(tabLogin);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    loginLay->addWidget(Memo1, 1);
    PageControl1->addTab(tabLogin, QStringLiteral("Bejelentkezés"));

    // Tab "Tevékenység választás"
    auto* tabWork = new QWidget;
    auto* workLay = new QVBoxLayout(tabWork);
    workLay->addWidget(
        new QLabel(QStringLiteral("Kérem, válasszon az önhöz tartozó kasszák közül"), tabWork));
    cmbKassza = new QComboBox(tabWork);
    cmbKassza->setObjectName(QStringLiteral("cmbKassza"));
    workLay->addWidget(cmbKassza);
    auto* switches = new QHBoxLayout;
    btnFOG = makeButton(tabWork, "btnFOG", QStringLiteral("FOG-Fogászati ellátás"));
    btnNEK = makeButton(tabWork, "btnNEK", QStringLiteral("NEK-Elszámoláson alapuló nemzetközi jelentés"));
    btnOVU =
        makeButton(tabWork, "btnOVU", QStringLiteral("OVÜ-QEB válaszüzenet (TBIZ dokumentumok letöltése)"));
    // The three switches are checkable and fill their background, so the green style sheet from
    // selectKassza shows. Only one is checked at a time.
    for (QPushButton* b : {btnFOG, btnNEK, btnOVU}) {
        b->setCheckable(true);
        b->setAutoFillBackground(true);
        switches->addWidget(b);
    }
    workLay->addLayout(switches);
    auto* dueHead = new QHBoxLayout;
    dueHead->addWidget(new QLabel(QStringLiteral("Beküldendő jelentések"), tabWork));
    lblJelentesek = new QLabel(tabWork);
    lblJelentesek->setObjectName(QStringLiteral("lblJelentesek"));
    dueHead->addWidget(lblJelentesek, 1);
    btnFrissit = makeButton(tabWork, "btnFrissit", QStringLiteral("Frissítés"),
                            QStringLiteral("Jelentések újbóli lekérdezése"));
    dueHead->addWidget(btnFrissit);
    workLay->addLayout(dueHead);
    lstJelentesek = new QListWidget(tabWork);
    lstJelentesek->setObjectName(QStringLiteral("lstJelentesek"));
    workLay->addWidget(lstJelentesek, 1);
    auto* subHead = new QHBoxLayout;
    subHead->addWidget(new QLabel(QStringLiteral("Beküldött jelentések kezelése"), tabWork));
    imgErvenyesit = new QLabel(tabWork);
    imgErvenyesit->setObjectName(QStringLiteral("imgErvenyesit"));
    // Hidden until listSubmissions shows a submission with state "5". Its visibility also decides
    // in done() whether the mail watcher keeps running.
    imgErvenyesit->setPixmap(stateIcon(2).pixmap(20, 20));
    imgErvenyesit->setToolTip(QStringLiteral("Érvényesítésre váró jelentés!"));
    imgErvenyesit->setVisible(false);
    subHead->addWidget(imgErvenyesit);
    subHead->addStretch();
    chkElavult = new QCheckBox(QStringLiteral("Elavultak elrejtése"), tabWork);
    chkElavult->setObjectName(QStringLiteral("chkElavult"));
    // Checked by default, so submissions with state code "52" are left out of the list.
    chkElavult->setChecked(true);
    subHead->addWidget(chkElavult);
    btnElozo = makeButton(tabWork, "btnElozo", QStringLiteral("<<"), QStringLiteral("Előző 10 beküldés"));
    btnKovetkezo =
        makeButton(tabWork, "btnKovetkezo", QStringLiteral(">>"), QStringLiteral("Következő 10 beküldés"));
    subHead->addWidget(btnElozo);
    subHead->addWidget(btnKovetkezo);
    workLay->addLayout(subHead);
    lstBekuldesek = new QListWidget(tabWork);
    lstBekuldesek->setObjectName(QStringLiteral("lstBekuldesek"));
    // A right click opens the state-filter menu built in the customContextMenuRequested handler
    // below.
    lstBekuldesek->setContextMenuPolicy(Qt::CustomContextMenu);
    workLay->addWidget(lstBekuldesek, 2);
    PageControl1->addTab(tabWork, QStringLiteral("Tevékenység választás"));
    // The work tab stays disabled until btnLoginClick gets a cash-desk list.
    PageControl1->setTabEnabled(1, false);

    // Tab "Jelmagyarázat"
    auto* tabLegend = new QWidget;
    auto* legend = new QFormLayout(tabLegend);
    legend->addRow(new QLabel(QStringLiteral("Beküldendő jelentések:")));
    const QString kinds[] = {QStringLiteral("Kötelező jelentés"), QStringLiteral("Opcionális jelentés"),
                             QStringLiteral("Eseti jelentés")};
    // Kinds 1-3 match the report types 201, 202 and 203 as mapped in listDueReports.
    for (int k = 0; k < 3; ++k) {
        auto* icon = new QLabel;
        icon->setPixmap(kindIcon(k + 1).pixmap(20, 20));
        legend->addRow(icon, new QLabel(kinds[k]));
    }
    legend->addRow(new QLabel(QStringLiteral("Beküldések állapota:")));
    // Each state row uses the same statusIcon/stateIcon mapping as the items of the submissions
    // list.
    for (const auto& [kod, name] : kFilters) {
        auto* icon = new QLabel;
        icon->setPixmap(stateIcon(statusIcon(QLatin1String(kod))).pixmap(20, 20));
        legend->addRow(icon, new QLabel(QString::fromUtf8(name)));
    }
    PageControl1->addTab(tabLegend, QStringLiteral("Jelmagyarázat"));

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btnSugo = makeButton(this, "btnSugo", QStringLiteral("Súgó"));
    btnBezar = makeButton(this, "btnBezar", QStringLiteral("Bezár"));
    bottom->addWidget(btnSugo);
    bottom->addWidget(btnBezar);
    root->addLayout(bottom);
    resize(900, 640);

    // activated fires only on a user choice, not on setCurrentIndex, so fillInstitutions calls
    // cmbIntezetChange itself.
    connect(cmbIntezet, &QComboBox::activated, this, [this] { cmbIntezetChange(); });
    // The login button is enabled only while both the user name and the password are non-empty.
    auto loginEnabled = [this] {
        btnLogin->setEnabled(!edFelhasznalo->text().isEmpty() && !edJelszo->text().isEmpty());
    };
    // Forces the user name to upper case and puts the cursor back, because setText moves it to the
    // end. The setText call raises textChanged again, but the second pass finds the text already
    // upper case and stops.
    connect(edFelhasznalo, &QLineEdit::textChanged, this, [this, loginEnabled] {
        const int pos = edFelhasznalo->cursorPosition();
        const QString upper = edFelhasznalo->text().toUpper();
        if (upper != edFelhasznalo->text()) {
            edFelhasznalo->setText(upper);
            edFelhasznalo->setCursorPosition(pos);
        }
        loginEnabled();
    });
    connect(edJelszo, &QLineEdit::textChanged, this, loginEnabled);
    connect(btnLogin, &QPushButton::clicked, this, [this] { btnLoginClick(); });
    connect(cmbKassza, &QComboBox::activated, this, [this](int i) { selectKassza(i); });
    // Each switch selects a fixed position: 0 FOG, 1 NEK, 2 OVU.
    connect(btnFOG, &QPushButton::clicked, this, [this] { selectKassza(0); });
    connect(btnNEK, &QPushButton::clicked, this, [this] { selectKassza(1); });
    connect(btnOVU, &QPushButton::clicked, this, [this] { selectKassza(2); });
    connect(btnFrissit, &QPushButton::clicked, this, [this] { listDueReports(); });
    connect(btnElozo, &QPushButton::clicked, this, [this] { btnPrevClick(); });
    connect(btnKovetkezo, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(chkElavult, &QCheckBox::toggled, this, [this] { listSubmissions(); });
    connect(lstJelentesek, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* it) { openUpload(lstJelentesek->row(it)); });
    connect(lstJelentesek, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { openUpload(lstJelentesek->row(it)); });
    connect(lstBekuldesek, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* it) { openDetails(it->data(Qt::UserRole).toInt()); });
    connect(lstBekuldesek, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { openDetails(it->data(Qt::UserRole).toInt()); });
    // "Összes" clears the filter. Every other entry captures its state code by value and
    // re-queries with it. The menu is shown at the click point, mapped from the viewport.
    connect(lstBekuldesek, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Összes"), this, [this] { setStateFilter(QString()); });
        for (const auto& [kod, name] : kFilters) {
            const QString code = QLatin1String(kod);
            menu.addAction(QString::fromUtf8(name), this, [this, code] { setStateFilter(code); });
        }
        menu.exec(lstBekuldesek->viewport()->mapToGlobal(at));
    });
    connect(btnSugo, &QPushButton::clicked, this, [] { ShowHelp(8); });
    // accept ends in the done override, which logs out and sets the mail watcher.
    connect(btnBezar, &QPushButton::clicked, this, &QDialog::accept);

    // Opening: the institutions, the versions, the first page.
    fillInstitutions();
    lblDllVerzio->setText(Session::verzio());
    const QString v = AppState::instance().programVersion;
    // The program version string is split as first character, dot, second character, then " build:
    // " and up to five more characters. For example, "2315001" becomes "2.3 build: 15001".
    lblZelkorVerzio->setText(v.mid(0, 1) + u'.' + v.mid(1, 1) + QStringLiteral(" build: ") + v.mid(2, 5));
    // Paging starts at the first submission, and the paging code works in steps of ten.
    state().pageStart = QStringLiteral("1");
    // Sets the login button state for the still-empty fields, since no textChanged has fired yet.
    loginEnabled();
    PageControl1->setCurrentIndex(0);
}

// The first combo entry is empty and means no institution. The ini default is resolved to a user
// entry. A lookup miss or a findText of -1 falls back to index 0 through qMax. cmbIntezetChange
// runs only for a real choice, because activated is not emitted here.
void TfrmEjel::fillInstitutions() {
    Database& db = Database::main();
    cmbIntezet->clear();
    cmbIntezet->addItem(QString());
    cmbIntezet->addItems(institutionUsers(db));
    const QString def = IniRead(QStringLiteral("Database"), QStringLiteral("defaultIntezet"));
    int index = 0;
    if (!def.isEmpty()) {
        const std::optional<QString> found = defaultInstitutionUser(db, def);
        if (found) index = qMax(0, cmbIntezet->findText(*found));
    }
    cmbIntezet->setCurrentIndex(index);
    if (index > 0) cmbIntezetChange();
}

// Clears the log on every change. Index 0 empties both fields and leaves the stored state as it
// was. When the database has no login for the name, the fields keep their old text.
void TfrmEjel::cmbIntezetChange() {
    Memo1->clear();
    WindowState& s = state();
    if (cmbIntezet->currentIndex() <= 0) {
        edFelhasznalo->clear();
        edJelszo->clear();
        return;
    }
    const std::optional<InstitutionLogin> login =
        institutionLogin(Database::main(), cmbIntezet->currentText());
    if (!login) return;
    edFelhasznalo->setText(login->user);
    edJelszo->setText(login->password);
    s.proxy = login->proxy;
    s.user = edFelhasznalo->text();
    s.password = edJelszo->text();
}

void TfrmEjel::log(const QString& line) {
    Memo1->appendPlainText(line);
}

void TfrmEjel::logBanner() {
    log(rule(u'!'));
    log(QStringLiteral("!!!!!!!!!   BE KELL JELENTKEZNI  !!!!!!!!!!"));
    log(rule(u'!'));
}

// Returns true when a session is logged in; otherwise writes the must-log-in banner and returns
// false.
bool TfrmEjel::requireSession() {
    if (Session::instance().loggedIn()) return true;
    logBanner();
    return false;
}

// The service URL is derived from the user name. The desk code is reset to FOG before logging in.
// A failed login shows the error and keeps the old stored credentials; a successful one logs the
// service notes and stores the new ones.
void TfrmEjel::btnLoginClick() {
    const QString user = edFelhasznalo->text();
    const QString password = edJelszo->text();
    const QString url = baseUrlFor(user);
    WindowState& s = state();
    s.code = QStringLiteral("FOG");
    const QString proxy = s.proxy;
    const LoginResult r =
        runInBackground([&] { return Session::instance().login(url, user, password, proxy); });
    if (r.hibakod != 0) {
        showEjelHiba(r.hibakod);
    } else {
        log(QStringLiteral("Sikeresen bejelentkezve: ") + user);
        log(QStringLiteral("Megjegyzes: ") + r.megjegyezes);
        log(QStringLiteral("Informacio: ") + r.informacio);
        s.user = user;
        s.password = password;
    }
    // Checked apart from r, so a session that is still logged in from before carries on even after
    // an error.
    if (!Session::instance().loggedIn()) {
        logBanner();
        return;
    }
    const KasszaResult k = runInBackground([] { return Session::instance().userKassza(); });
    if (k.hibakod != 0) {
        showEjelHiba(k.hibakod);
        return;
    }
    // Entries read "code-name (number of due reports)".
    cmbKassza->clear();
    for (const Kassza& c : k.kasszak)
        cmbKassza->addItem(c.kod + u'-' + c.nev + QStringLiteral(" (") +
                           QString::number(c.jelentesek.size()) + u')');
    int position = 0;
    // Gives the index of the first desk whose code is in codes, or 0. For example, desks [NEK,
    // FOG] opened from performance give 1.
    auto positionOf = [&](const QStringList& codes) {
        for (int i = 0; i < k.kasszak.size(); ++i)
            if (codes.contains(k.kasszak[i].kod)) return i;
        return 0;
    };
    if (m_openedFrom == ejelPerformance) position = positionOf({QStringLiteral("FOG")});
    if (m_openedFrom == ejelInternational)
        position = positionOf({QStringLiteral("N99"), QStringLiteral("NEK")});
    cmbKassza->setCurrentIndex(position);
    // The work tab is enabled only here, after a desk list arrived.
    PageControl1->setTabEnabled(1, true);
    PageControl1->setCurrentIndex(1);
    selectKassza(position);
}

// The combo is moved only for an in-range position, and the desk list is fetched again on each
// call. A position outside 0..2 leaves every switch unchecked.
void TfrmEjel::selectKassza(int position) {
    if (position >= 0 && position < cmbKassza->count()) cmbKassza->setCurrentIndex(position);
    const KasszaResult k = runInBackground([] { return Session::instance().userKassza(); });
    if (k.hibakod != 0) {
        showEjelHiba(k.hibakod);
        return;
    }
    QPushButton* switches[] = {btnFOG, btnNEK, btnOVU};
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = switches[i];
        const bool on = i == position;
        b->setChecked(on);
        QFont f = b->font();
        f.setBold(on);
        b->setFont(f);
        b->setStyleSheet(on ? QStringLiteral("background-color: rgb(192, 220, 192);") : QString());
    }
    // The position and user name give a desk code, which is then looked up as an index into the
    // fresh list. An index past its end shows the permission error and leaves the current desk
    // unchanged.
    const QString code = kasszaCodeAt(position, state().user);
    const int index = kasszaIndexFor(code);
    if (index >= k.kasszak.size()) {
        MyMessage(QStringLiteral("Nem sikerült a kassza-választás! Kérem jelezze a hibát valamelyik megadott "
                                 "elérhetőségen!"),
                  mkError, mbOk, QStringLiteral("E-jelentés jogosultság hiba!"));
        return;
    }
    state().current = k.kasszak[index];
    state().code = state().current.kod;
    listDueReports();
}

// Logs every field of the current desk and of each of its due reports, then fills the list. It
// ends by calling listSubmissions, so both lists are refreshed together.
void TfrmEjel::listDueReports() {
    const Kassza& c = state().current;
    lstJelentesek->clear();
    const QString ten(10, u' '), fourteen(14, u' ');
    log(QStringLiteral("  Kassza: kod ") + c.kod);
    log(ten + QStringLiteral("nev ") + c.nev);
    log(ten + QStringLiteral("szin ") + c.szin);
    log(ten + QStringLiteral("megjegyzes ") + c.megjegyezes);
    log(ten + QStringLiteral("informacio ") + c.informacio);
    log(ten + QStringLiteral("bekuldesek ") + QString::number(c.bekuldesek));
    log(ten + QStringLiteral("hibas ") + QString::number(c.hibas));
    log(ten + QStringLiteral("koveteles ") + QString::number(c.koveteles));
    log(ten + QStringLiteral("csere ") + QString::number(c.csere));
    int counts[3] = {0, 0, 0};
    for (const Jelentes& j : c.jelentesek) {
        // Types 201, 202 and 203 become kinds 1-3. Any other type gives 0, which is neither
        // counted nor given an icon.
        const int kind = j.tipus == QLatin1String("201")   ? 1
                         : j.tipus == QLatin1String("202") ? 2
                         : j.tipus == QLatin1String("203") ? 3
                                                           : 0;
        if (kind) ++counts[kind - 1];
        log(QStringLiteral("    Jelentes: kod ") + j.kod);
        const std::pair<const char*, const QString*> fields[] = {{"nev ", &j.nev},
                                                                 {"hatarido ", &j.hatarido},
                                                                 {"vonatkozas ", &j.vonatkozas},
                                                                 {"adatfeldolgozo ", &j.adatfeldolgozo},
                                                                 {"tipus ", &j.tipus},
                                                                 {"allapot ", &j.allapot},
                                                                 {"leiras ", &j.leiras},
                                                                 {"informacio ", &j.informacio}};
        for (const auto& [label, value] : fields)
            log(fourteen + QLatin1String(label) + *value);
        auto* item = new QListWidgetItem(j.nev + QStringLiteral("-határidő:") + j.hatarido, lstJelentesek);
        if (kind) item->setIcon(kindIcon(kind));
        item->setBackground(kEntryColour);
        item->setToolTip(j.allapot + u'-' + j.leiras);
        log(rule());
    }
    // The label shows either the no-reports text or the counts of mandatory, optional and
    // occasional reports.
    lblJelentesek->setText(c.jelentesek.isEmpty() ? QStringLiteral("Önnek nincs beküldendő jelentése!")
                                                  : QStringLiteral("Kötelező: %1, Opcionális: %2, eseti: %3")
                                                        .arg(counts[0])
                                                        .arg(counts[1])
                                                        .arg(counts[2]));
    listSubmissions();
}

// Logs the request first. Without a session it stops there, leaving the previous list untouched.
void TfrmEjel::listSubmissions() {
    WindowState& s = state();
    log(rule());
    log(QStringLiteral("getBekuldesek ") + s.code + QStringLiteral(" / ") + m_filter + QStringLiteral(" / ") +
        s.pageStart);
    log(rule());
    if (!requireSession()) return;
    // Copies of the arguments are taken before the background call, which receives them by
    // reference.
    const QString code = s.code, filter = m_filter, start = s.pageStart;
    // Kept in the window state, so openDetails can later find a submission by its id.
    s.bekuldesek = runInBackground([&] { return Session::instance().bekuldesek(code, filter, start); });
    const BekuldesekResult& r = s.bekuldesek;
    log(QStringLiteral("Kapott hibakód: ") + QString::number(r.hibakod));
    // The list is cleared and the validation marker hidden before the error check, so a failed
    // query leaves an empty list.
    lstBekuldesek->clear();
    imgErvenyesit->setVisible(false);
    if (r.hibakod != 0) {
        showEjelHiba(r.hibakod);
        return;
    }
    log(QStringLiteral("Bekuldesek osszes: ") + QString::number(r.osszes));
    const Paging p = pagingFor(s.pageStart, r.osszes);
    // The start returned by pagingFor replaces the stored one, so the next paging step counts from
    // it. Its results also set which paging buttons and the hide-obsolete box are enabled.
    s.pageStart = p.pageStart;
    btnElozo->setEnabled(p.prevEnabled);
    btnKovetkezo->setEnabled(p.nextEnabled);
    chkElavult->setEnabled(p.hideObsoleteEnabled);
    const QString ten(10, u' ');
    for (const Bekuldes& b : r.bekuldesek) {
        if (b.statuszKod == QLatin1String("52") && chkElavult->isChecked()) continue;
        auto* item = new QListWidgetItem(b.jelentesNev + QStringLiteral("-beküldve:") + b.bekuldesDatum,
                                         lstBekuldesek);
        item->setData(Qt::UserRole, b.id);
        item->setBackground(kEntryColour);
        item->setIcon(stateIcon(statusIcon(b.statuszKod)));
        item->setToolTip(QStringLiteral("Státusz :") + b.statusz + QStringLiteral(", Beküldve: ") +
                         b.bekuldesDatum);
        // Only a submission actually shown can reveal the marker, because state-52 entries are
        // skipped before this point.
        if (b.statuszKod == QLatin1String("5")) imgErvenyesit->setVisible(true);
        log(QStringLiteral("Bekuldes  id ") + QString::number(b.id));
        const std::pair<const char*, QString> fields[] = {
            {"jelentesNev", b.jelentesNev},
            {"bekuldesDatum", b.bekuldesDatum},
            {"statusz", b.statusz},
            {"csatolmany", QString::number(b.csatolmany)},
            {"valasz", b.valasz},
            {"valaszDatum", b.valaszDatum},
            {"valaszCsatolmany", QString::number(b.valaszCsatolmany)},
            {"vonatkozas", b.vonatkozas},
            {"adatfeldolgozo", b.adatfeldolgozo},
            {"trankod", b.trankod},
            {"kasszaKod", b.kasszaKod},
            {"jelentesKod", b.jelentesKod},
            {"statuszszin", b.statuszSzin},
            {"statuszkod", b.statuszKod},
            {"tipuskod", b.tipusKod},
            {"funkciok", b.funkciok},
            {"megjegyzes", b.megjegyezes},
            {"informacion", b.informacio},
            {"csoport", b.csoport}};
        for (const auto& [label, value] : fields)
            log(ten + QLatin1String(label) + u' ' + value);
    }
    log(rule());
}

// Moves the start by ten, so "11" becomes "21". A start that is not a number resets to "1".
void TfrmEjel::btnNextClick() {
    bool number = false;
    const int a = state().pageStart.toInt(&number);
    state().pageStart = number ? QString::number(a + 10) : QStringLiteral("1");
    listSubmissions();
}

// Moves the start back by ten, so "21" becomes "11". A start that is not a number resets to "1".
void TfrmEjel::btnPrevClick() {
    bool number = false;
    const int a = state().pageStart.toInt(&number);
    state().pageStart = number ? QString::number(a - 10) : QStringLiteral("1");
    listSubmissions();
}

// An empty code means no filter. The page start is kept, so the filter applies from the current
// page.
void TfrmEjel::setStateFilter(const QString& statuszKod) {
    m_filter = statuszKod;
    listSubmissions();
}

// Reloads the due reports (and through them the submissions) only when the flag is set at the
// moment the child dialog closes.
void TfrmEjel::refreshAfterChild() {
    if (state().refresh) listDueReports();
}

// Rows outside the current desk's report list are ignored. The refresh flag is cleared before the
// modal dialog, so only something done while it was open can trigger the reload. The saved size is
// restored before showing it.
void TfrmEjel::openUpload(int index) {
    const Kassza& c = state().current;
    if (index < 0 || index >= c.jelentesek.size()) return;
    state().refresh = false;
    TfrmUpload w(this, c.jelentesek[index]);
    RestoreFormSize(&w);
    gui::execDialog(&w);
    refreshAfterChild();
}

// Searches the last stored result for the id and does nothing when none matches. The details
// window keeps its own copy of the submission.
void TfrmEjel::openDetails(int id) {
    for (const Bekuldes& b : state().bekuldesek.bekuldesek) {
        if (b.id != id) continue;
        state().refresh = false;
        TfrmBekuldesek w(this, b);
        RestoreFormSize(&w);
        gui::execDialog(&w);
        refreshAfterChild();
        return;
    }
}

// The logout runs in the background before the watcher decision. isHidden reads the marker's own
// flag set by listSubmissions, whatever the visibility of the closing dialog. The watcher is
// started with the parent widget only when it is not already running, and QDialog::done comes
// last.
void TfrmEjel::done(int r) {
    if (Session::instance().loggedIn()) runInBackground([] { Session::instance().logout(); });
    // The watcher runs on exactly while a submission awaits validation.
    if (!imgErvenyesit->isHidden()) {
        if (!mailWatchRunning()) startMailWatch(parentWidget());
    } else {
        stopMailWatch();
    }
    QDialog::done(r);
}

} // namespace zk
