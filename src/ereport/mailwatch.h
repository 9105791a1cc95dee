#pragma once
// The validation-code mail watcher's rules: which mailbox it may read, which message counts, and
// the code line in it. The mailbox is read over POP3 on TLS by the caller.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace zk {
class Database;
}

namespace zk::ereport {

struct MailAccount {
    QString host, user, password;
};

// The fund's sender address (setting Ejelentes/sender).
QString fundSender();

// The default institution's mailbox as stored, when it is switched on and has a user name.
std::optional<MailAccount> enabledMailbox(Database& db);
// The enabled mailbox, when it also has a password and is on one of the hosts the watch supports
// (pop3::supportedHosts).
std::optional<MailAccount> watchedMailbox(Database& db);

// The code of a line that begins with "Ervenyesito kod": its characters 17 to 166, trimmed.
QString codeFromText(const QString& text);

// When the upload whose code the watcher waits for was sent (null: not known); set by the upload
// and correction of the e-report windows.
QDateTime& awaitedUploadTime();
// The code the watcher found for it (empty until then); the validation offers it.
QString& receivedValidationCode();

// The validation code in one raw message: only from the fund's sender, dated within the hour
// before `now` and not before `since` (the upload the code is for, when known); empty otherwise.
QString validationCodeIn(const QByteArray& raw, const QDateTime& now, const QDateTime& since = QDateTime());

} // namespace zk::ereport
