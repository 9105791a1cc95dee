/*
 * Runs one tick of the validation-code watcher. It picks the watched mailbox and reads its newest
 * messages on a background thread, then reports whether the watcher should go on. A found code is
 * stored in receivedValidationCode and announced by a desktop alert, and it ends the watching. A
 * failed login also ends it, while a tick that finds no code keeps it going.
 */
#include "ereport/mailwatchstep.h"

#include "data/appstate.h"
#include "data/background.h"
#include "data/db.h"
#include "data/pop3.h"
#include "data/ui.h"
#include "ereport/mailwatch.h"

namespace zk::ereport {

namespace {

// The newest messages are read first; older ones cannot be within the hour anyway.
constexpr int kNewestMessages = 50;

// connected tells a failed login apart from a mailbox without a matching message; code is empty in
// both cases.
struct Outcome {
    bool connected = false;
    QString code;
};

Outcome readMailbox(const pop3::Account& account, const QDateTime& now, const QDateTime& since) {
    pop3::Client client(account);
    if (!client.login()) return {};
    Outcome out{true, QString()};
    QList<pop3::MessageInfo> messages;
    if (client.list(&messages)) {
        // Walks backwards from the last listed message and stops after kNewestMessages. With 120
        // messages, k runs from 119 down to 70. A message that cannot be retrieved is skipped, and
        // the first non-empty code ends the walk.
        for (int k = int(messages.size()) - 1; k >= 0 && k >= int(messages.size()) - kNewestMessages; --k) {
            QByteArray raw;
            if (!client.retrieve(messages[k].number, &raw)) continue;
            out.code = validationCodeIn(raw, now, since);
            if (!out.code.isEmpty()) break;
        }
    }
    client.disconnect();
    return out;
}

} // namespace

bool mailWatchTick(QWidget* parent) {
    Q_UNUSED(parent);
    const std::optional<MailAccount> mailbox = watchedMailbox(Database::main());
    if (!mailbox) return true; // not switched on or incomplete: stay disconnected
    pop3::Account account = pop3::accountFromSettings(mailbox->host, mailbox->user, mailbox->password);
    account.connectTimeoutMs = 5000;
    // Both times are taken before the background task starts and are captured by value, so the
    // whole mailbox is judged against one fixed moment.
    const QDateTime now = Clock::now(), since = awaitedUploadTime();
    const Outcome o = runInBackground([account, now, since] { return readMailbox(account, now, since); });
    if (!o.connected) return false; // the watcher stops quietly
    // No code yet: true keeps the watcher running for the next tick.
    if (o.code.isEmpty()) return true;
    receivedValidationCode() = o.code;
    ui::desktopAlert(QStringLiteral("Figyelem! Az érvényesítő kódot tartalmazó levél megérkezett! A jelentés "
                                    "érvényesíthető!"));
    return false;
}

} // namespace zk::ereport
