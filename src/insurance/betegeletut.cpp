#include "insurance/betegeletut.h"

#include "app/names.h"
#include "care/eset.h"
#include "data/background.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "patients/patientstore.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace zk {

namespace insurance {

namespace {

// The ticket of the last request and the window that shows its countdown.
struct EletutState {
    bool held = false;
    EletutAccount account;
    TJegy ticket;
    qint64 remaining = 0;
    QPointer<TfrmEset> window;
    QPointer<QTimer> ownTimer; // used only when no main window runs the countdown
};
EletutState& state() {
    static EletutState s;
    return s;
}

QTimer* mainCountdownTimer() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* t = top->findChild<QTimer*>(QStringLiteral("timer_eletut"))) return t;
    return nullptr;
}

} // namespace

bool eletutTicketHeld() {
    return state().held;
}

void eletutReset() {
    EletutState& s = state();
    if (s.ownTimer) s.ownTimer->deleteLater();
    s = EletutState();
}

void eletutStart(QWidget* parent, const gui::CaseContext& ctx) {
    auto* w = qobject_cast<TfrmEset*>(parent);
    if (!eletutQueriedToday()) MyMessage(eletutWarningText(), mkInfo, mbOk, kEletutCaption);
    QString reason;
    if (!ui::inputText(kEletutCaption, QStringLiteral("A lekérdezés szakmai indoka:"), &reason))
        reason.clear();
    reason = reason.trimmed();
    const QString doctor = ctx.doctorCode.left(5).trimmed();
    if (w) w->markRed(w->cmbOrvos, false);
    if (reason.isEmpty()) {
        MyMessage(QStringLiteral("Kötelező megadni a lekérdezés szakmai indokát!"), mkError, mbOk,
                  kEletutParamCaption);
        return;
    }
    if (doctor.isEmpty()) {
        MyMessage(QStringLiteral("Kötelező megadni a lekérdezést indító orvos pecsétszámát!"), mkError, mbOk,
                  kEletutParamCaption);
        if (w) w->markRed(w->cmbOrvos, true);
        return;
    }
    const EletutAccount account = eletutAccount(rememberedCredentials(), ctx.taj);
    const TicketOutcome t = runInBackground([account, doctor] { return requestTicket(account, doctor); });
    if (!t.ok) {
        MyMessage(QStringLiteral("Nem sikerült a betegéletút lekérdezés indítása! ") + t.failure, mkError,
                  mbOk, kTalveCaption);
        return;
    }
    logTicket(account.cred.user, account.taj, t.ticket, doctor, reason);
    eletutReset();
    EletutState& s = state();
    s.held = true;
    s.account = account;
    s.ticket = t.ticket;
    s.remaining = t.ticket.ido;
    s.window = w;
    if (!w) return;
    w->lblEletut->setText(countdownText(s.remaining));
    w->panel_eletut->setVisible(true);
    w->btnEredmeny->setVisible(false);
    w->btnEletut->setVisible(false);
    if (QTimer* timer = mainCountdownTimer()) {
        timer->start(1000);
    } else {
        s.ownTimer = new QTimer(w);
        QObject::connect(s.ownTimer, &QTimer::timeout, s.ownTimer, [] {
            if (!eletutCountdownTick() && state().ownTimer) state().ownTimer->stop();
        });
        s.ownTimer->start(1000);
    }
}

bool eletutCountdownTick() {
    EletutState& s = state();
    TfrmEset* w = s.window;
    if (!w || !s.held) return false; // the case window closed: the countdown stops
    w->btnEredmeny->setVisible(false);
    w->panel_eletut->setVisible(true);
    if (s.remaining >= 2) {
        --s.remaining;
        w->lblEletut->setText(countdownText(s.remaining));
        return true;
    }
    w->btnEredmeny->setVisible(true);
    w->panel_eletut->setVisible(false);
    return false;
}

void eletutFetch(QWidget* parent, const gui::CaseContext& ctx) {
    EletutState& s = state();
    if (!s.held) return;
    const PollSettings ps = pollSettings();
    const EletutAccount account = s.account;
    const QString jegy = s.ticket.jegy;
    QProgressDialog progress(QStringLiteral("A betegéletút eredményének lekérdezése …"),
                             QStringLiteral("Mégsem"), 0, ps.maxAttempts, parent);
    progress.setObjectName(QStringLiteral("pbEletut"));
    progress.setWindowTitle(kEletutCaption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    const auto fetch = [&] {
        ResultOutcome r = runInBackground([account, jegy] { return fetchResult(account, jegy); });
        return r;
    };
    const auto wait = [&](int attempt) {
        progress.setValue(attempt - 1);
        if (progress.wasCanceled()) return false;
        QEventLoop loop;
        QTimer::singleShot(ps.intervalMs, &loop, &QEventLoop::quit);
        QObject::connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
        loop.exec();
        return !progress.wasCanceled();
    };
    const PollOutcome po = pollResult(fetch, wait, ps.maxAttempts);
    progress.close();
    if (po.end == PollEnd::Cancelled) return;
    if (po.end == PollEnd::Exhausted) {
        QString text =
            QStringLiteral("A betegéletút eredménye %1 lekérdezés után sem érkezett meg. Kérje le később "
                           "újra az \"Eredmény\" gombbal!")
                .arg(po.attempts);
        if (!po.last.failure.isEmpty()) text += QStringLiteral("\nUtolsó hiba: ") + po.last.failure;
        MyMessage(text, mkWarning, mbOk, kEletutCaption);
        return;
    }
    logResult(account.cred.user, account.taj, s.ticket);
    const QString name = PatientStore().nameByTaj(account.taj);
    Tfrm_eletuteredmeny result(po.last.raw, account.taj + QStringLiteral(" - ") + name, parent);
    gui::execDialog(&result);
    if (TfrmEset* w = s.window) {
        w->btnEredmeny->setVisible(false);
        w->btnEletut->setVisible(true);
    }
    (void)ctx;
}

} // namespace insurance

using namespace insurance;

void HighlightText(QTextEdit* edit, const QString& text) {
    QList<QTextEdit::ExtraSelection> marks;
    if (!text.isEmpty()) {
        QTextCursor c(edit->document());
        while (true) {
            c = edit->document()->find(text, c);
            if (c.isNull()) break;
            QTextEdit::ExtraSelection sel;
            sel.cursor = c;
            sel.format.setBackground(QColor(255, 230, 0));
            marks << sel;
        }
    }
    edit->setExtraSelections(marks);
}

Tfrm_eletuteredmeny::Tfrm_eletuteredmeny(const QByteArray& raw, const QString& heading, QWidget* parent)
    : QDialog(parent), m_raw(raw), m_dental(dentalCodes()) {
    setObjectName(QStringLiteral("Tfrm_eletuteredmeny"));
    setWindowTitle(QStringLiteral("Betegéletút lekérdezés eredménye"));
    resize(760, 560);
    auto* root = new QVBoxLayout(this);
    lblFejlec = new QLabel(heading);
    lblFejlec->setObjectName(QStringLiteral("lblFejlec"));
    QFont f = lblFejlec->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    lblFejlec->setFont(f);
    root->addWidget(lblFejlec);
    auto* kinds = new QHBoxLayout;
    rbFog = new QRadioButton(QStringLiteral("Fogorvosi ellátások"));
    rbFog->setObjectName(QStringLiteral("rbFog"));
    rbEu = new QRadioButton(QStringLiteral("Egyéb egészségügyi ellátások"));
    rbEu->setObjectName(QStringLiteral("rbEu"));
    rbVeny = new QRadioButton(QStringLiteral("Vények"));
    rbVeny->setObjectName(QStringLiteral("rbVeny"));
    rbTaj = new QRadioButton(QStringLiteral("Jogviszony ellenőrzések"));
    rbTaj->setObjectName(QStringLiteral("rbTaj"));
    auto* group = new QButtonGroup(this);
    const std::pair<QRadioButton*, EletutView> choices[] = {{rbFog, EletutView::Fog},
                                                            {rbEu, EletutView::Eu},
                                                            {rbVeny, EletutView::Veny},
                                                            {rbTaj, EletutView::Taj}};
    for (const auto& [rb, view] : choices) {
        group->addButton(rb);
        kinds->addWidget(rb);
        connect(rb, &QRadioButton::toggled, this, [this, view = view](bool on) {
            if (on) showKind(view);
        });
    }
    kinds->addStretch(1);
    root->addLayout(kinds);
    memoEredmeny = new QTextEdit;
    memoEredmeny->setObjectName(QStringLiteral("memoEredmeny"));
    memoEredmeny->setReadOnly(true);
    memoEredmeny->setContextMenuPolicy(Qt::NoContextMenu);
    memoEredmeny->setAcceptDrops(false);
    memoEredmeny->installEventFilter(this);
    memoEredmeny->viewport()->installEventFilter(this);
    root->addWidget(memoEredmeny, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Keresés:")));
    edKereses = new QLineEdit;
    edKereses->setObjectName(QStringLiteral("edKereses"));
    bottom->addWidget(edKereses, 1);
    btnBezar = new QPushButton(QStringLiteral("Bezár"));
    btnBezar->setObjectName(QStringLiteral("btnBezar"));
    btnBezar->setAutoDefault(false);
    bottom->addWidget(btnBezar);
    root->addLayout(bottom);
    connect(edKereses, &QLineEdit::textChanged, this,
            [this](const QString& t) { HighlightText(memoEredmeny, t); });
    connect(btnBezar, &QPushButton::clicked, this, &QDialog::accept);
    // A mouse selection lands in the X11 selection buffer: emptied as soon as it is made.
    connect(memoEredmeny, &QTextEdit::selectionChanged, this,
            [] { QGuiApplication::clipboard()->clear(QClipboard::Selection); });
    rbFog->setChecked(true);
}

void Tfrm_eletuteredmeny::showKind(EletutView view) {
    memoEredmeny->setPlainText(renderView(m_raw, view, m_dental));
    HighlightText(memoEredmeny, edKereses->text());
}

bool Tfrm_eletuteredmeny::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Copying is refused outright, not only undone at the key's release.
        if (k->matches(QKeySequence::Copy) || k->matches(QKeySequence::Cut)) return true;
    } else if (e->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(e);
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
        if (k->key() == Qt::Key_C || k->key() == Qt::Key_Control || k->key() == Qt::Key_Print) {
            MyMessage(kCopyForbidden, mkError, mbOk, QStringLiteral("Tiltott művelet!"));
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void registerCareHistoryWindows() {
    gui::registerWindow(names::kEletut, [](QWidget* parent, const gui::OpenArgs& args) {
        if (args.caseContext) eletutStart(parent, *args.caseContext);
    });
    gui::registerWindow(names::kEletutEredmeny, [](QWidget* parent, const gui::OpenArgs& args) {
        eletutFetch(parent, args.caseContext.value_or(gui::CaseContext()));
    });
    gui::registerStep(names::kStepEletutCountdown, [](QWidget*) { return eletutCountdownTick(); });
}

} // namespace zk
