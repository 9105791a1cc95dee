/*
 * Puts the insurance status check on screen: it draws the indicator pictures, shows a status code
 * on the case window, and runs checks and the TfrmTALVE query dialog. A manual check and the
 * dialog go through runCheck, which takes the remembered credentials, calls the service through
 * runInBackground, writes the log row and then sets or clears AppState::lastInsurance. The
 * dialog's showResult reads lastInsurance, so it must run after the check. The automatic check
 * instead starts a detached thread and polls its shared state with a timer on the window's thread.
 * Two counters in this file mark which automatic check is the newest and how many are still
 * polling. registerInsuranceWindows connects these functions to window and step names.
 */
#include "insurance/talve.h"

#include "app/names.h"
#include "care/eset.h"
#include "data/appstate.h"
#include "data/background.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "insurance/betegeletut.h"
#include "patients/patientstore.h"
#include "printing/printframe.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <memory>
#include <thread>

namespace zk {

namespace insurance {

namespace {

const QString kNoticeQuestion = QStringLiteral("Érvénytelen jogviszony! Nyomtatható az értesítés?");
const QString kNoticeCaption = QStringLiteral("Értesítés nyomtatása");
const QString kCheckFailed = QStringLiteral("Nem sikerült az online ellenőrzés!");

// Turns a dotted date into eight digits, year first, for the log's admission date. An empty or
// unparsable value gives an empty string.
QString ymd(const QString& dotted) {
    const QDate d = parseDottedDate(dotted);
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString();
}

// The two tests are independent, so missing user and password give two messages. The check is not
// stopped here: runCheck goes on and calls the service anyway.
void warnCredentials(const Credentials& c) {
    if (c.user.isEmpty())
        MyMessage(QStringLiteral(
                      "Nem adta meg az alapértelmezett intézetet vagy az intézet TALVE felhasználónevet!"),
                  mkError, mbOk, kTalveCaption);
    if (c.password.isEmpty())
        MyMessage(
            QStringLiteral("Nem adta meg az alapértelmezett intézetet vagy az intézet TALVE jelszavát!"),
            mkError, mbOk, kTalveCaption);
}

// One check from a window: the call off the window's thread, the log row, the failure dialog and
// the web page. Returns the outcome; the last result is set (or forgotten on failure).
TalveOutcome runCheck(const TalveQuery& q, const QString& admissionYmd, bool dialogs) {
    // The credentials are the ones last stored with rememberCredentials, not a fresh
    // talveCredentials lookup.
    const Credentials c = rememberedCredentials();
    if (dialogs) warnCredentials(c);
    // The credentials and the query are captured by value, so the background call holds its own
    // copies and not references to this frame.
    const TalveOutcome o = runInBackground([c, q] { return callTalve(c, q); });
    AppState& app = AppState::instance();
    // A log row is written for every outcome, failures included. The returned remark is compared
    // with kDateDiffers only on success.
    const QString remark = writeTalveLog(c.user, o, q.taj, admissionYmd);
    if (o.ok) {
        app.lastInsurance = toInsuranceResult(o.result, q.taj);
        if (dialogs && remark == kDateDiffers) MyMessage(remark, mkError, mbOk, kTalveCaption);
    } else {
        // A failure forgets the earlier result. showResult then shows "Nem ellenőrzött TAJ!"
        // instead of a previous check's data.
        app.lastInsurance = InsuranceResult();
        if (dialogs) {
            MyMessage(talveFailureText(o.failure, c.user), mkError, mbOk, kTalveCaption);
            // The service's web page opens only after the failure message has been shown.
            OpenDocument(talveWebPage());
        }
    }
    return o;
}

void drawTick(QPainter& p, double s) {
    QPen pen(Qt::white, s * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.drawPolyline(QPolygonF{{s * 0.28, s * 0.52}, {s * 0.44, s * 0.68}, {s * 0.72, s * 0.34}});
}

} // namespace

// The pixmap starts transparent and every shape is sized in fractions of size, so a name none of
// the branches knows yields an empty transparent square. For size 24 the disc starts at 1.44 and
// is 21.12 wide.
QPixmap talvePicture(const QString& name, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const QRectF disc(s * 0.06, s * 0.06, s * 0.88, s * 0.88);
    if (name == QLatin1String("imgok")) {
        p.setPen(QPen(QColor(0, 100, 0), s * 0.04));
        p.setBrush(QColor(30, 160, 50));
        p.drawEllipse(disc);
        drawTick(p, s);
    } else if (name == QLatin1String("imgfalse")) {
        p.setPen(QPen(QColor(120, 0, 0), s * 0.04));
        p.setBrush(QColor(215, 30, 30));
        p.drawEllipse(disc);
    } else if (name == QLatin1String("imgkulfold")) {
        // A blue suitcase: handle, body, two straps.
        p.setPen(QPen(QColor(10, 40, 110), s * 0.07));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(s * 0.36, s * 0.14, s * 0.28, s * 0.2), s * 0.05, s * 0.05);
        p.setPen(QPen(QColor(10, 40, 110), s * 0.04));
        p.setBrush(QColor(40, 90, 200));
        p.drawRoundedRect(QRectF(s * 0.1, s * 0.3, s * 0.8, s * 0.58), s * 0.08, s * 0.08);
        p.setPen(QPen(QColor(200, 215, 245), s * 0.06));
        p.drawLine(QPointF(s * 0.32, s * 0.32), QPointF(s * 0.32, s * 0.86));
        p.drawLine(QPointF(s * 0.68, s * 0.32), QPointF(s * 0.68, s * 0.86));
    } else if (name == QLatin1String("imgnok")) {
        QPainterPath tri;
        tri.moveTo(s * 0.5, s * 0.06);
        tri.lineTo(s * 0.95, s * 0.9);
        tri.lineTo(s * 0.05, s * 0.9);
        tri.closeSubpath();
        p.setPen(QPen(QColor(150, 70, 0), s * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(245, 140, 20));
        p.drawPath(tri);
        p.setPen(QPen(Qt::black, s * 0.1, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.5, s * 0.34), QPointF(s * 0.5, s * 0.6));
        // With a round-capped pen 0.1·s wide, a single point paints the exclamation mark's dot.
        p.drawPoint(QPointF(s * 0.5, s * 0.76));
    } else if (name == QLatin1String("imgyellow")) {
        // A yellow padlock: shackle and body with a keyhole.
        p.setPen(QPen(QColor(120, 100, 0), s * 0.09));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree, so 180 * 16 draws the upper half-ellipse as
        // the shackle.
        p.drawArc(QRectF(s * 0.27, s * 0.08, s * 0.46, s * 0.5), 0, 180 * 16);
        p.drawLine(QPointF(s * 0.27, s * 0.33), QPointF(s * 0.27, s * 0.45));
        p.drawLine(QPointF(s * 0.73, s * 0.33), QPointF(s * 0.73, s * 0.45));
        p.setPen(QPen(QColor(120, 100, 0), s * 0.04));
        p.setBrush(QColor(250, 210, 20));
        p.drawRoundedRect(QRectF(s * 0.14, s * 0.42, s * 0.72, s * 0.5), s * 0.07, s * 0.07);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 70, 0));
        p.drawEllipse(QRectF(s * 0.44, s * 0.55, s * 0.12, s * 0.12));
        p.drawRect(QRectF(s * 0.475, s * 0.63, s * 0.05, s * 0.16));
    }
    return pm;
}

void showTalveStatus(TfrmEset* w, const QString& code) {
    const TalveStatus st = talveStatus(code);
    for (QLabel* img : {w->imgok, w->imgfalse, w->imgkulfold, w->imgnok, w->imgyellow}) {
        if (img->pixmap().isNull()) img->setPixmap(talvePicture(img->objectName()));
        img->setVisible(img->objectName() == st.picture);
    }
    w->edJogviszony->setText(st.text);
    w->edJogviszony->setToolTip(st.text);
    w->edJogviszony->setCursorPosition(0);
}

// Three ends: a failed call shows "N"; a service error code other than "0" sounds, shows the
// service's text and shows "N"; otherwise the returned code is shown, and any code other than "Z"
// offers to print the notice. When parent is not a case window, w is null, but the check, log and
// dialogs still run.
void manualCheck(QWidget* parent, const gui::CaseContext& ctx) {
    auto* w = qobject_cast<TfrmEset*>(parent);
    TalveQuery q;
    q.taj = ctx.taj.trimmed();
    const TalveOutcome o = runCheck(q, ymd(ctx.admissionDate), true);
    if (!o.ok) {
        if (w) showTalveStatus(w, QStringLiteral("N"));
        return;
    }
    if (o.result.hibaKod != QLatin1String("0")) {
        PlayAlertSound();
        MyMessage(o.result.hibaSzoveg, mkError, mbOk, QStringLiteral("Hiba!"));
        if (w) showTalveStatus(w, QStringLiteral("N"));
        return;
    }
    if (w) showTalveStatus(w, o.result.jogviszony);
    if (o.result.jogviszony != QLatin1String("Z")) {
        PlayAlertSound();
        if (MyMessage(kNoticeQuestion, mkQuestion, mbYes | mbNo, kNoticeCaption) == mrYes)
            printAtveteli(parent, q.taj);
    }
}

namespace {

// The worker and the poll timer share this through a shared_ptr, so it lives until both have let
// it go. The worker writes outcome before storing done, and the timer reads outcome only after
// loading done as true. The atomic's default ordering makes that write visible to the read.
struct AutoCheck {
    std::atomic<bool> done{false};
    TalveOutcome outcome;
};
// Each startAutoCheck increments g_autoGeneration; an answer is applied only if its generation is
// still the latest. g_autoRunning counts poll timers that still exist. Both are touched only from
// the window's thread.
int g_autoGeneration = 0;
int g_autoRunning = 0;

// Unlike manualCheck, this path shows no dialogs. A service error's text is appended to memoHiba,
// and every outcome that is not a valid result sounds the alert.
void finishAutoCheck(TfrmEset* w, const TalveOutcome& o, const QString& user, const QString& taj,
                     const QString& admissionYmd) {
    writeTalveLog(user, o, taj, admissionYmd);
    AppState& app = AppState::instance();
    if (!o.ok) {
        app.lastInsurance = InsuranceResult();
        PlayAlertSound();
        showTalveStatus(w, QStringLiteral("N"));
        return;
    }
    app.lastInsurance = toInsuranceResult(o.result, taj);
    if (o.result.hibaKod != QLatin1String("0")) {
        PlayAlertSound();
        w->memoHiba->appendPlainText(o.result.hibaSzoveg);
        showTalveStatus(w, QStringLiteral("N"));
        return;
    }
    showTalveStatus(w, o.result.jogviszony);
    // The displayed text is compared, not the code, so every code whose text differs from
    // kStatusOkText sounds the alert.
    if (w->edJogviszony->text() != kStatusOkText) PlayAlertSound();
}

} // namespace

// Returns false only when parent is not a case window. lastInsurance is cleared first, so no
// earlier result stands while the answer is pending. The credentials, TAJ and admission date are
// fixed now, not when the answer arrives.
bool startAutoCheck(QWidget* parent) {
    auto* w = qobject_cast<TfrmEset*>(parent);
    if (!w) return false;
    AppState::instance().lastInsurance = InsuranceResult();
    const gui::CaseContext ctx = w->caseContext();
    TalveQuery q;
    q.taj = ctx.taj.trimmed();
    const Credentials c = rememberedCredentials();
    const QString admission = ymd(ctx.admissionDate);
    const int generation = ++g_autoGeneration;
    // The worker touches only this shared state; the window's timer picks the answer up.
    auto state = std::make_shared<AutoCheck>();
    // The thread is detached and never joined. Its copy of state keeps the shared record alive
    // even after the timer is gone.
    std::thread([state, c, q] {
        state->outcome = callTalve(c, q);
        state->done = true;
    }).detach();
    ++g_autoRunning;
    auto* poll = new QTimer(w);
    // The counter falls when the timer is destroyed. That happens through deleteLater, or with its
    // parent window if the window closes before the answer.
    QObject::connect(poll, &QTimer::destroyed, [] { --g_autoRunning; });
    // The window is the connection's context, so the slot cannot run once the window is destroyed.
    QObject::connect(poll, &QTimer::timeout, w, [=] {
        if (!state->done) return;
        // deleteLater only schedules the deletion; stop prevents further timeouts from arriving
        // before it happens.
        poll->deleteLater();
        poll->stop();
        // An answer from a check that a newer one has replaced is dropped without a log row or
        // display.
        if (generation == g_autoGeneration) finishAutoCheck(w, state->outcome, c.user, q.taj, admission);
    });
    // Polls every 20 ms until the worker sets done.
    poll->start(20);
    return true;
}

// True while any poll timer from startAutoCheck is still alive.
bool autoCheckRunning() {
    return g_autoRunning > 0;
}

// A database error during the address lookup becomes a message and false. Otherwise the result of
// RunReport is returned.
bool printAtveteli(QWidget* parent, const QString& taj) {
    try {
        const Query data = PatientStore().addressByTaj(taj);
        return print::RunReport(QString(), QStringLiteral("taj"), taj, QStringLiteral("RvAtveteli"), data,
                                parent);
    } catch (const DbError& e) {
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
        return false;
    }
}

} // namespace insurance

using namespace insurance;

// ---- query window ----

namespace {

// A maxLength of 0 or less keeps QLineEdit's default limit.
QLineEdit* field(const QString& name, int maxLength = 0) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

QPushButton* button(const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    // None of the dialog's buttons becomes the default button, so Enter in a field does not press
    // one.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Tab index 0 is the TAJ query and index 1 the personal-data query. btnLekerdezesClick chooses
// between them by this index.
TfrmTALVE::TfrmTALVE(const gui::CaseContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TfrmTALVE"));
    setWindowTitle(QStringLiteral("Online jogviszony és TAJ ellenőrzés"));
    auto* root = new QVBoxLayout(this);
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* tajTab = new QWidget;
    auto* tf = new QFormLayout(tajTab);
    edTAJ = field(QStringLiteral("edTAJ"), 9);
    tf->addRow(QStringLiteral("TAJ szám:"), edTAJ);
    auto* personTab = new QWidget;
    auto* pf = new QFormLayout(personTab);
    edVezetek = field(QStringLiteral("edVezetek"));
    edUtonev1 = field(QStringLiteral("edUtonev1"));
    edUtonev2 = field(QStringLiteral("edUtonev2"));
    edSzulhely = field(QStringLiteral("edSzulhely"));
    edSzEv = field(QStringLiteral("edSzEv"), 4);
    edSzHo = field(QStringLiteral("edSzHo"), 2);
    edSzNap = field(QStringLiteral("edSzNap"), 2);
    cmbNem = new QComboBox;
    cmbNem->setObjectName(QStringLiteral("cmbNem"));
    cmbNem->addItems(
        {QStringLiteral("Nincs kiválasztva"), QStringLiteral("1-Férfi"), QStringLiteral("2-Nő")});
    edAVezetek = field(QStringLiteral("edAVezetek"));
    edAUtonev1 = field(QStringLiteral("edAUtonev1"));
    edAUtonev2 = field(QStringLiteral("edAUtonev2"));
    auto* date = new QHBoxLayout;
    date->addWidget(edSzEv);
    date->addWidget(edSzHo);
    date->addWidget(edSzNap);
    pf->addRow(QStringLiteral("Vezetéknév:"), edVezetek);
    pf->addRow(QStringLiteral("Utónév1:"), edUtonev1);
    pf->addRow(QStringLiteral("Utónév2:"), edUtonev2);
    pf->addRow(QStringLiteral("Születés hely:"), edSzulhely);
    pf->addRow(QStringLiteral("Év/hó/nap:"), date);
    pf->addRow(QStringLiteral("Nem:"), cmbNem);
    pf->addRow(QStringLiteral("Anyja vezetékneve:"), edAVezetek);
    pf->addRow(QStringLiteral("Anyja utóneve1:"), edAUtonev1);
    pf->addRow(QStringLiteral("Anyja utóneve2:"), edAUtonev2);
    PageControl1->addTab(tajTab, QStringLiteral("TAJ-szám  szerint"));
    PageControl1->addTab(personTab, QStringLiteral("Természetes azonosítók szerint"));
    root->addWidget(PageControl1);

    auto* grpDatum = new QGroupBox(QStringLiteral("Lekérdezés megadott időpontra"));
    grpDatum->setObjectName(QStringLiteral("grpDatum"));
    auto* dl = new QHBoxLayout(grpDatum);
    edEv = field(QStringLiteral("edEv"), 4);
    edHo = field(QStringLiteral("edHo"), 2);
    edNap = field(QStringLiteral("edNap"), 2);
    dl->addWidget(new QLabel(QStringLiteral("Év:")));
    dl->addWidget(edEv);
    dl->addWidget(new QLabel(QStringLiteral("Hó:")));
    dl->addWidget(edHo);
    dl->addWidget(new QLabel(QStringLiteral("Nap:")));
    dl->addWidget(edNap);
    root->addWidget(grpDatum);

    memoReszletek = new QPlainTextEdit;
    memoReszletek->setObjectName(QStringLiteral("memoReszletek"));
    memoReszletek->setReadOnly(true);
    memoReszletek->setMinimumHeight(90);
    root->addWidget(memoReszletek);
    auto* jv = new QHBoxLayout;
    jv->addWidget(new QLabel(QStringLiteral("Érvényes jogviszony: ")));
    imgIgen = new QLabel;
    imgIgen->setObjectName(QStringLiteral("imgIgen"));
    imgIgen->setPixmap(talvePicture(QStringLiteral("imgok")));
    imgNem = new QLabel;
    imgNem->setObjectName(QStringLiteral("imgNem"));
    imgNem->setPixmap(talvePicture(QStringLiteral("imgfalse")));
    lblJogviszony = new QLabel;
    lblJogviszony->setObjectName(QStringLiteral("lblJogviszony"));
    jv->addWidget(imgIgen);
    jv->addWidget(imgNem);
    jv->addWidget(lblJogviszony);
    jv->addStretch(1);
    root->addLayout(jv);

    auto* buttons = new QHBoxLayout;
    btnLekerdezes = button(QStringLiteral("btnLekerdezes"), QStringLiteral("Lekérdezés"));
    btnErtesites = button(QStringLiteral("btnErtesites"), QStringLiteral("Értesítés"));
    btnTorles = button(QStringLiteral("btnTorles"), QStringLiteral("Beviteli mezők törlése"));
    btnSugo = button(QStringLiteral("btnSugo"), QStringLiteral("Súgó"));
    btnKilepes = button(QStringLiteral("btnKilepes"), QStringLiteral("Kilépés"));
    for (QPushButton* b : {btnLekerdezes, btnErtesites, btnTorles, btnSugo, btnKilepes})
        buttons->addWidget(b);
    root->addLayout(buttons);

    connect(btnLekerdezes, &QPushButton::clicked, this, [this] { btnLekerdezesClick(); });
    connect(btnErtesites, &QPushButton::clicked, this, [this] { btnErtesitesClick(); });
    connect(btnTorles, &QPushButton::clicked, this, [this] { btnTorlesClick(); });
    connect(btnSugo, &QPushButton::clicked, this, [] { ShowHelp(70); });
    connect(btnKilepes, &QPushButton::clicked, this, &QDialog::accept);
    // Changing tab enables clearing only on the personal-data tab and wipes the shown result.
    // lastInsurance itself is not changed.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int tab) {
        btnTorles->setEnabled(tab == 1);
        memoReszletek->clear();
        lblJogviszony->clear();
        imgIgen->setVisible(false);
        imgNem->setVisible(false);
    });

    // The case window's patient: surname before the first blank, given names after it.
    const QString name = ctx.patientName.trimmed();
    // Splits the name at blanks: "A B C D" gives surname "A", Utonev1 "B" and Utonev2 "C D". A
    // name without a blank fills only the surname.
    const int blank = name.indexOf(QLatin1Char(' '));
    edVezetek->setText(blank < 0 ? name : name.left(blank));
    const QString given = blank < 0 ? QString() : name.mid(blank + 1).trimmed();
    const int blank2 = given.indexOf(QLatin1Char(' '));
    edUtonev1->setText(blank2 < 0 ? given : given.left(blank2));
    edUtonev2->setText(blank2 < 0 ? QString() : given.mid(blank2 + 1).trimmed());
    const int nem = PatientStore().sex(ctx.patientId);
    // The combo index equals the stored sex code 1 or 2; any other value selects "Nincs
    // kiválasztva".
    cmbNem->setCurrentIndex(nem == 1 || nem == 2 ? nem : 0);
    const QDate birth = parseDottedDate(ctx.birthDate);
    if (birth.isValid()) {
        edSzEv->setText(QString::number(birth.year()));
        // Month and day are zero-padded to two digits, so 3 becomes "03" and fits the fields'
        // length of 2.
        edSzHo->setText(QStringLiteral("%1").arg(birth.month(), 2, 10, QLatin1Char('0')));
        edSzNap->setText(QStringLiteral("%1").arg(birth.day(), 2, 10, QLatin1Char('0')));
    }
    edTAJ->setText(ctx.taj.trimmed());
    PageControl1->setCurrentIndex(0);
    btnTorles->setEnabled(false);
    // Shows whatever lastInsurance already holds, which may come from an earlier check such as the
    // case window's.
    showResult();
    edEv->setFocus();
}

QList<QLineEdit*> TfrmTALVE::personFields() const {
    return {edVezetek, edUtonev1, edUtonev2,  edSzulhely, edSzEv,
            edSzHo,    edSzNap,   edAVezetek, edAUtonev1, edAUtonev2};
}

// On the personal-data tab, taj stays empty and byPerson is set. Any non-empty date field switches
// to mode "02" and joins the parts without padding, so a one-digit month or day gives a value
// shorter than eight characters.
void TfrmTALVE::btnLekerdezesClick() {
    TalveQuery q;
    if (PageControl1->currentIndex() == 1) {
        PersonalData& p = q.person;
        p.surname = edVezetek->text().trimmed();
        p.firstName = edUtonev1->text().trimmed();
        p.secondName = edUtonev2->text().trimmed();
        p.birthPlace = edSzulhely->text().trimmed();
        p.birthYear = edSzEv->text().trimmed();
        p.birthMonth = edSzHo->text().trimmed();
        p.birthDay = edSzNap->text().trimmed();
        // Index 1 maps to "F", index 2 to "N", and no choice to an empty string.
        p.sex = cmbNem->currentIndex() == 1   ? QStringLiteral("F")
                : cmbNem->currentIndex() == 2 ? QStringLiteral("N")
                                              : QString();
        p.motherSurname = edAVezetek->text().trimmed();
        p.motherFirst = edAUtonev1->text().trimmed();
        p.motherSecond = edAUtonev2->text().trimmed();
        q.byPerson = true;
    } else {
        q.taj = edTAJ->text().trimmed();
    }
    const QString y = edEv->text().trimmed(), m = edHo->text().trimmed(), d = edNap->text().trimmed();
    if (!y.isEmpty() || !m.isEmpty() || !d.isEmpty()) {
        q.date = y + m + d;
        q.mode = QStringLiteral("02");
    }
    // An empty admission date is passed, so this check's log row has no case date to compare
    // against.
    const TalveOutcome o = runCheck(q, QString(), true);
    showResult();
    // A failed call has already shown its dialogs. Here the alert sounds only for an answer that
    // has a service error or status "N".
    if (o.ok && (o.result.hibaKod != QLatin1String("0") || o.result.jogviszony == QLatin1String("N")))
        PlayAlertSound();
}

// Only the codes "I" and "N" get a label and a picture. Any other status code leaves both empty
// after the details are shown.
void TfrmTALVE::showResult() {
    const InsuranceResult& r = AppState::instance().lastInsurance;
    memoReszletek->clear();
    lblJogviszony->clear();
    imgIgen->setVisible(false);
    imgNem->setVisible(false);
    if (!r.valid) {
        memoReszletek->setPlainText(QStringLiteral("Nem ellenőrzött TAJ!"));
        return;
    }
    QStringList lines{QStringLiteral("Tranzakció kód: ") + r.tranKod, QString(),
                      QStringLiteral("Hiba kódja: ") + r.hibaKod};
    if (r.hibaKod != QLatin1String("0")) lines << QStringLiteral("Hiba szöveg: ") + r.hibaSzoveg;
    memoReszletek->setPlainText(lines.join(QLatin1Char('\n')));
    if (r.jogviszony == QLatin1String("I")) {
        lblJogviszony->setText(QStringLiteral("IGEN"));
        imgIgen->setVisible(true);
    } else if (r.jogviszony == QLatin1String("N")) {
        lblJogviszony->setText(QStringLiteral("NEM"));
        imgNem->setVisible(true);
    }
}

// Uses the TAJ field even when the query was made on the personal-data tab.
void TfrmTALVE::btnErtesitesClick() {
    printAtveteli(this, edTAJ->text().trimmed());
}

// Only the personal-data fields and the sex choice are cleared; the TAJ and date fields keep their
// text.
void TfrmTALVE::btnTorlesClick() {
    for (QLineEdit* e : personFields())
        e->clear();
    cmbNem->setCurrentIndex(0);
}

// kTALVE runs a manual check only when the arguments carry a case context. kTALVEQuery opens the
// dialog even without one, using an empty context. The automatic step reports startAutoCheck's
// result.
void registerInsuranceWindows() {
    gui::registerWindow(names::kTALVE, [](QWidget* parent, const gui::OpenArgs& args) {
        if (args.caseContext) manualCheck(parent, *args.caseContext);
    });
    gui::registerWindow(names::kTALVEQuery, [](QWidget* parent, const gui::OpenArgs& args) {
        TfrmTALVE w(args.caseContext.value_or(gui::CaseContext()), parent);
        gui::execDialog(&w);
    });
    gui::registerStep(names::kStepTalveAutoCheck, [](QWidget* parent) { return startAutoCheck(parent); });
    registerCareHistoryWindows();
}

} // namespace zk
