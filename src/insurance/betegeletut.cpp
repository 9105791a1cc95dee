/*
 * Runs the care-history query in two steps that share one module-wide state. eletutStart asks for
 * a reason and a doctor stamp, requests a ticket in the background, logs it and starts a
 * one-second countdown of the ticket's waiting time. eletutFetch later polls for the result under
 * a cancellable progress dialog and shows it in the result window. The countdown uses the main
 * window's timer_eletut when one exists; otherwise a timer owned by the case window calls
 * eletutCountdownTick. registerCareHistoryWindows binds both steps and the tick to their
 * registered names.
 */
#include "insurance/betegeletut.h"
#include "insurance/eletuteredmeny.h"

#include "app/names.h"
#include "care/eset.h"
#include "data/background.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "patients/patientstore.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace zk {

namespace insurance {

namespace {

// The ticket of the last request and the window that shows its countdown.
struct EletutState {
    // True from a successful ticket request until eletutReset; eletutFetch does nothing while it
    // is false.
    bool held = false;
    EletutAccount account;
    TJegy ticket;
    // Seconds left, starting at the ticket's ido.
    qint64 remaining = 0;
    // Becomes null when the case window is destroyed, which makes the next tick return false.
    QPointer<TfrmEset> window;
    QPointer<QTimer> ownTimer; // used only when no main window runs the countdown
};
EletutState& state() {
    static EletutState s;
    return s;
}

// Searches every top-level widget for a child timer named timer_eletut; the first one found wins.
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
    // The own timer is released through deleteLater, then the whole state returns to defaults, so
    // held turns false and the window pointer is dropped.
    if (s.ownTimer) s.ownTimer->deleteLater();
    s = EletutState();
}

void eletutStart(QWidget* parent, const gui::CaseContext& ctx) {
    auto* w = qobject_cast<TfrmEset*>(parent);
    // The warning shows only when no BJ entry is logged for today, which makes it once a day.
    if (!eletutQueriedToday()) MyMessage(eletutWarningText(), mkInfo, mbOk, kEletutCaption);
    QString reason;
    // A cancelled input counts as an empty reason, which is refused below.
    if (!ui::inputText(kEletutCaption, QStringLiteral("A lekérdezés szakmai indoka:"), &reason))
        reason.clear();
    reason = reason.trimmed();
    const QString doctor = ctx.doctorCode.left(5).trimmed();
    // The doctor box loses its red mark first and is marked again only when the stamp turns out to
    // be missing.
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
    // Account and doctor are captured by value for the background run.
    const TicketOutcome t = runInBackground([account, doctor] { return requestTicket(account, doctor); });
    if (!t.ok) {
        MyMessage(QStringLiteral("Nem sikerült a betegéletút lekérdezés indítása! ") + t.failure, mkError,
                  mbOk, kTalveCaption);
        return;
    }
    // Only a successful request is logged; its BJ entry is what makes the next eletutQueriedToday
    // true.
    logTicket(account.cred.user, account.taj, t.ticket, doctor, reason);
    // Resetting drops the earlier ticket and any own timer, so only one ticket is held at a time.
    eletutReset();
    EletutState& s = state();
    s.held = true;
    s.account = account;
    s.ticket = t.ticket;
    s.remaining = t.ticket.ido;
    s.window = w;
    // Without a case window the ticket is still held, but no countdown runs.
    if (!w) return;
    w->lblEletut->setText(countdownText(s.remaining));
    w->panel_eletut->setVisible(true);
    w->btnEredmeny->setVisible(false);
    w->btnEletut->setVisible(false);
    if (QTimer* timer = mainCountdownTimer()) {
        timer->start(1000);
    } else {
        // The own timer is a child of the case window and goes with it; its handler stops it once
        // a tick returns false.
        s.ownTimer = new QTimer(w);
        QObject::connect(s.ownTimer, &QTimer::timeout, s.ownTimer, [] {
            if (!eletutCountdownTick() && state().ownTimer) state().ownTimer->stop();
        });
        s.ownTimer->start(1000);
    }
}

// Counts one second down while at least 2 remain; at 1 or 0 it shows "Eredmény", hides the panel
// and returns false. Example: ido 3 shows 00:03, then ticks give 00:02 and 00:01, and the third
// tick shows the button.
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
    // Without a held ticket "Eredmény" does nothing.
    if (!s.held) return;
    const PollSettings ps = pollSettings();
    const EletutAccount account = s.account;
    const QString jegy = s.ticket.jegy;
    // Range 0 to maxAttempts; auto close and auto reset are off so reaching the maximum neither
    // closes nor resets the dialog, and minimum duration 0 shows it at once.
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
    // Sets the bar to the attempts already done, then waits intervalMs in a local event loop that
    // a cancel also ends; false when the user cancelled before or during the wait.
    const auto wait = [&](int attempt) {
        progress.setValue(attempt - 1);
        if (progress.wasCanceled()) return false;
        QEventLoop loop;
        QTimer::singleShot(ps.intervalMs, &loop, &QEventLoop::quit);
        QObject::connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
        loop.exec();
        return !progress.wasCanceled();
    };
    // pollResult waits only before the second and later attempts, so the first fetch runs at once.
    const PollOutcome po = pollResult(fetch, wait, ps.maxAttempts);
    progress.close();
    // A cancel ends silently, with no message and no log entry.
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
    // Only a result with care records reaches the BE log entry and the result window.
    logResult(account.cred.user, account.taj, s.ticket);
    const QString name = PatientStore().nameByTaj(account.taj);
    Tfrm_eletuteredmeny result(po.last.raw, account.taj + QStringLiteral(" - ") + name, parent);
    gui::execDialog(&result);
    // The case window may have closed during polling, so its buttons change only if it still
    // exists.
    if (TfrmEset* w = s.window) {
        w->btnEredmeny->setVisible(false);
        w->btnEletut->setVisible(true);
    }
    (void)ctx;
}

} // namespace insurance

using namespace insurance;

void registerCareHistoryWindows() {
    // "Betegéletút" opens only with a case context; "Eredmény" falls back to an empty one, which
    // eletutFetch does not use.
    gui::registerWindow(names::kEletut, [](QWidget* parent, const gui::OpenArgs& args) {
        if (args.caseContext) eletutStart(parent, *args.caseContext);
    });
    gui::registerWindow(names::kEletutEredmeny, [](QWidget* parent, const gui::OpenArgs& args) {
        eletutFetch(parent, args.caseContext.value_or(gui::CaseContext()));
    });
    gui::registerStep(names::kStepEletutCountdown, [](QWidget*) { return eletutCountdownTick(); });
}

} // namespace zk
