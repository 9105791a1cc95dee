/*
 * A POP3-over-TLS client built on one libcurl easy handle. perform checks the host and port,
 * creates the handle on first use with the account's credentials and certificate checks, then sets
 * a URL and command for each call. login, list, uidl and retrieve are thin wrappers over perform
 * that parse or discard the reply. A failed transfer drops the handle so the next call connects
 * afresh, and disconnect or the destructor ends the session. The free functions read providers,
 * the port and the certificate bundle from the Levelezes service settings.
 */
#include "data/pop3.h"

#include "data/curlsetup.h"
#include "data/neterror.h"
#include "data/services.h"

#include <QRegularExpression>

namespace zk::pop3 {

namespace {

// The libcurl write callback appends each chunk to the QByteArray given as write data. It reports
// every byte as taken, since a shorter count makes libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<QByteArray*>(user)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

QString setting(const QString& key) {
    return services::serviceSetting(QStringLiteral("Levelezes"), key);
}

} // namespace

// Holds the libcurl handle and its error buffer; the handle keeps a pointer to errbuf, so the
// buffer must live as long as the handle.
struct Client::Impl {
    CURL* curl = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};
    QByteArray url, user, password, ca;
    ~Impl() {
        if (curl) curl_easy_cleanup(curl);
        // The password leaves memory with the session.
        password.fill('\0');
    }
};

Client::Client(Account account) : m_account(std::move(account)) {}

Client::~Client() {
    disconnect();
}

bool validHost(const QString& host) {
    // Allows one to 254 letters, digits, dots and hyphens, starting and ending with a letter or
    // digit. Anything else, such as a slash, a colon or empty text, is refused before it can reach
    // the URL.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]{0,252}[A-Za-z0-9])?$"));
    return re.match(host).hasMatch();
}

bool Client::perform(const QString& path, const char* command, bool withBody, QByteArray* body) {
    m_error.clear();
    m_timedOut = false;
    if (!validHost(m_account.host)) {
        m_error = QStringLiteral("Érvénytelen mail szerver név: ") + m_account.host;
        return false;
    }
    if (m_account.port <= 0 || m_account.port > 65535) {
        m_error = QStringLiteral("Érvénytelen port: ") + QString::number(m_account.port);
        return false;
    }
    initCurl();
    // The handle is set up once per session and reused while calls succeed, so the connection and
    // login carry over between commands.
    if (!m_impl) {
        m_impl = std::make_unique<Impl>();
        m_impl->curl = curl_easy_init();
        if (!m_impl->curl) {
            m_error = QStringLiteral("A levelező kapcsolat nem hozható létre.");
            m_impl.reset();
            return false;
        }
        CURL* c = m_impl->curl;
        m_impl->user = m_account.user.toUtf8();
        m_impl->password = m_account.password.toUtf8();
        m_impl->ca = m_account.caBundle.toUtf8();
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, m_impl->errbuf);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        // Only the pop3s scheme is allowed, with TLS required and both the certificate and the
        // host name verified; a caBundle replaces the default trust store.
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "pop3s");
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_impl->ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, m_impl->ca.constData());
        curl_easy_setopt(c, CURLOPT_USERNAME, m_impl->user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, m_impl->password.constData());
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_account.connectTimeoutMs));
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(m_account.timeoutMs));
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    }
    CURL* c = m_impl->curl;
    m_impl->url = (QStringLiteral("pop3s://") + m_account.host + QLatin1Char(':') +
                   QString::number(m_account.port) + QLatin1Char('/') + path)
                      .toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, m_impl->url.constData());
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, command);
    // Commands without a reply body, such as NOOP, run with NOBODY set. When the caller wants no
    // body, the reply goes into a local buffer and is thrown away.
    curl_easy_setopt(c, CURLOPT_NOBODY, withBody ? 0L : 1L);
    QByteArray sink;
    curl_easy_setopt(c, CURLOPT_WRITEDATA, body ? body : &sink);
    // Cleared so that a failure never shows text left over from an earlier one.
    m_impl->errbuf[0] = '\0';
    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK) return true;
    m_timedOut = rc == CURLE_OPERATION_TIMEDOUT;
    // libcurl's texts name the host and the server's answer, never the password.
    m_error = networkErrorText(rc, QString::fromUtf8(m_impl->errbuf));
    // A failed session is not reused: the next operation connects again.
    m_impl.reset();
    return false;
}

bool Client::login() {
    return perform(QString(), "NOOP", false, nullptr);
}

bool Client::list(QList<MessageInfo>* out) {
    QByteArray body;
    // With no path and no custom command, libcurl sends LIST. A reply line such as 3 1024 becomes
    // message 3 of 1024 bytes, and lines that do not parse as two numbers are skipped.
    if (!perform(QString(), nullptr, true, &body)) return false;
    out->clear();
    for (const QByteArray& line : body.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        bool okN = false, okS = false;
        if (f.size() < 2) continue;
        MessageInfo m;
        m.number = f[0].toInt(&okN);
        m.size = f[1].toLongLong(&okS);
        if (okN && okS) out->append(m);
    }
    return true;
}

bool Client::uidl(QList<QPair<int, QString>>* out) {
    QByteArray body;
    if (!perform(QString(), "UIDL", true, &body)) return false;
    out->clear();
    for (const QByteArray& line : body.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        bool ok = false;
        if (f.size() < 2) continue;
        const int n = f[0].toInt(&ok);
        // Each line gives a message number and its unique id; lines whose first field is not a
        // number are dropped.
        if (ok) out->append({n, QString::fromLatin1(f[1])});
    }
    return true;
}

bool Client::retrieve(int number, QByteArray* raw) {
    raw->clear();
    if (number <= 0) {
        m_error = QStringLiteral("Nincs ilyen levél.");
        return false;
    }
    // The message number as the URL path makes libcurl send RETR for it; numbers below one are
    // refused without connecting.
    return perform(QString::number(number), nullptr, true, raw);
}

void Client::disconnect() {
    // Cleaning the handle up sends QUIT on a live connection.
    m_impl.reset();
}

bool testLogin(const Account& account, QString* error) {
    Client client(account);
    const bool ok = client.login();
    if (error) *error = client.lastError();
    client.disconnect();
    return ok;
}

QList<Provider> providers() {
    return {{QStringLiteral("gmail"), setting(QStringLiteral("pop3_1"))},
            {QStringLiteral("citromail"), setting(QStringLiteral("pop3_2"))},
            {QStringLiteral("freemail"), setting(QStringLiteral("pop3_3"))}};
}

QStringList supportedHosts() {
    const QList<Provider> p = providers();
    // Only the first two providers count as supported.
    return {p[0].host, p[1].host};
}

Account accountFromSettings(const QString& host, const QString& user, const QString& password) {
    Account a;
    a.host = host.trimmed();
    a.user = user;
    a.password = password;
    bool ok = false;
    const int port = setting(QStringLiteral("pop3port")).toInt(&ok);
    // A setting that is missing, not a number or outside 1 to 65535 (such as 70000) falls back to
    // the default registered for Levelezes/pop3port.
    a.port =
        ok && port > 0 && port <= 65535
            ? port
            : services::find(QStringLiteral("Levelezes"), QStringLiteral("pop3port"))->defaultValue.toInt();
    a.caBundle = setting(QStringLiteral("cabundle"));
    return a;
}

} // namespace zk::pop3
