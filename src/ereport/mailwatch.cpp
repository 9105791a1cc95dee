/*
 * Decides which mailbox the validation-code watcher may read and whether a fetched message carries
 * the code. The mailbox comes from the default institution's row, and watchedMailbox narrows it to
 * complete accounts on supported hosts. A raw message passes validationCodeIn only when its
 * sender, date and upload time fit; codeFromText then picks out the code line. Two function-local
 * statics share the awaited upload time and the found code with the e-report windows.
 */
#include "ereport/mailwatch.h"

#include "data/db.h"
#include "data/ini.h"
#include "data/pop3.h"
#include "data/services.h"
#include "ereport/mimetext.h"

#include <QRegularExpression>

namespace zk::ereport {

namespace {
const QString kSection = QStringLiteral("Ejelentes");
}

// Lower-cased because readMail also lower-cases the parsed sender, so the comparison in
// validationCodeIn does not depend on letter case.
QString fundSender() {
    return services::serviceSetting(kSection, QStringLiteral("sender")).toLower();
}

std::optional<MailAccount> enabledMailbox(Database& db) {
    // The first four characters of the stored default are the institution code; an unset value
    // leaves kod empty and nothing is returned.
    const QString kod = IniRead(QStringLiteral("Database"), QStringLiteral("defaultintezet")).left(4);
    if (kod.isEmpty()) return std::nullopt;
    const Query q =
        db.select(QStringLiteral("SELECT mailenable, mailsrv, mailusr, mailpw FROM Intezet WHERE kod=:kod"),
                  {{"kod", kod}});
    // No row, or mail switched off; a mailenable that is not a number also reads as 0.
    if (q.isEmpty() || q.value(0, "mailenable").toInt() == 0) return std::nullopt;
    MailAccount a{q.text(0, "mailsrv").trimmed(), q.text(0, "mailusr"), q.text(0, "mailpw")};
    if (a.user.isEmpty()) return std::nullopt;
    return a;
}

std::optional<MailAccount> watchedMailbox(Database& db) {
    std::optional<MailAccount> a = enabledMailbox(db);
    if (!a || a->password.isEmpty() || !pop3::supportedHosts().contains(a->host, Qt::CaseInsensitive))
        return std::nullopt;
    return a;
}

QDateTime& awaitedUploadTime() {
    static QDateTime t;
    return t;
}

QString& receivedValidationCode() {
    static QString code;
    return code;
}

// Example: the line "Ervenyesito kod: ABC123" gives "ABC123". mid(16) skips the 15-character label
// and one separator, and trimmed drops the blanks around the code. Only the first matching line
// counts.
QString codeFromText(const QString& text) {
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& line : lines)
        if (line.left(15) == QLatin1String("Ervenyesito kod")) return line.mid(16, 150).trimmed();
    return QString();
}

QString validationCodeIn(const QByteArray& raw, const QDateTime& now, const QDateTime& since) {
    mail::MailParts parts;
    if (!mail::readMail(raw.toStdString(), &parts)) return QString();
    if (QString::fromStdString(parts.from) != fundSender() || !parts.hasDate) return QString();
    // Example: a message dated 7200 seconds before now has age 7200 and is skipped; one dated 120
    // seconds ahead has age -120 and is kept.
    const qint64 age = now.toSecsSinceEpoch() - parts.dateUtc;
    // Within the last hour; a few minutes ahead allows for the sender's clock.
    if (age > 3600 || age < -300) return QString();
    // A mail written before the upload carries the code of an earlier submission.
    if (since.isValid() && parts.dateUtc < since.toSecsSinceEpoch()) return QString();
    for (const std::string& t : parts.texts) {
        const QString code = codeFromText(QString::fromStdString(t));
        if (!code.isEmpty()) return code;
    }
    return QString();
}

} // namespace zk::ereport
