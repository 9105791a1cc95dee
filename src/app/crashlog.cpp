/*
 * Appends numbered, time-stamped entries to zkerrlog.LOG in the home folder, with secrets masked
 * first. appendCrashLog reads the existing log to find the next number, then reopens it for
 * appending and writes "#n time", the masked message and a blank line.
 */
#include "app/crashlog.h"

#include "data/appstate.h"
#include "data/ini.h"
#include "data/rutin.h"

#include <QFile>
#include <QRegularExpression>

namespace zk {

QString crashLogPath() {
    return AppState::instance().homePath(QStringLiteral("zkerrlog.LOG"));
}

QString maskSecrets(const QString& text) {
    QString out = text;
    const AppState& s = AppState::instance();
    // Secrets shorter than three characters are skipped, so an empty or one-letter password does
    // not turn ordinary text into stars.
    for (const QString& secret : {s.loginPassword, s.talvePassword, s.proxyPassword, DatabasePassword(),
                                  IniRead(QStringLiteral("Database"), QStringLiteral("password"))})
        if (secret.size() >= 3) out.replace(secret, QStringLiteral("***"));
    // Anything that looks like a password assignment in a message.
    static const QRegularExpression kv(QStringLiteral("((?:pass(?:word)?|jelszo|pwd|key)\\s*[=:]\\s*)\\S+"),
                                       QRegularExpression::CaseInsensitiveOption);
    // The key name and separator survive through \1: "password = abc" becomes "password = ***".
    out.replace(kv, QStringLiteral("\\1***"));
    return out;
}

int appendCrashLog(const QString& message) {
    QFile f(crashLogPath());
    int number = 1;
    if (f.open(QIODevice::ReadOnly)) {
        static const QRegularExpression head(QStringLiteral("^#(\\d+) "));
        while (!f.atEnd()) {
            const auto m = head.match(QString::fromUtf8(f.readLine()));
            // The last head in the file sets the number: after "#1", "#2" and "#3" the next entry
            // is 4.
            if (m.hasMatch()) number = m.captured(1).toInt() + 1;
        }
        f.close();
    }
    // When the log cannot be opened for appending, the number is still returned though nothing was
    // written.
    if (!f.open(QIODevice::Append)) return number;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner); // error texts may name patients
    const QString entry = QStringLiteral("#%1 %2\n%3\n\n")
                              .arg(number)
                              .arg(Clock::now().toString(QStringLiteral("yyyy.MM.dd. hh:mm:ss")))
                              .arg(maskSecrets(message));
    f.write(entry.toUtf8());
    return number;
}

} // namespace zk
