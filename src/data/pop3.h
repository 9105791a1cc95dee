#pragma once
// The surgery's mailbox over POP3 with TLS (pop3s, port 995). The server's certificate and host
// name are always checked; a CA bundle setting serves private authorities and the tests. Every
// operation has a connect and an overall time-out and blocks its caller: run it off the window's
// thread (zk::runInBackground). The password never reaches a log or an error text.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace zk::pop3 {

struct Account {
    QString host;
    int port = 995;
    QString user;
    QString password;
    QString caBundle;            // PEM file of trusted authorities; empty: the system's store
    int connectTimeoutMs = 5000; // reaching the server and the TLS handshake
    int timeoutMs = 30000;       // one whole operation
};

struct MessageInfo {
    int number = 0; // position in the mailbox, from 1
    qint64 size = 0;
};

// One mailbox session. The connection is made by the first operation and kept for the next ones
// (messages stay on the server; nothing is deleted). Not shared between threads.
class Client {
  public:
    explicit Client(Account account);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool login();                               // connect and log in
    bool list(QList<MessageInfo>* out);         // LIST
    bool uidl(QList<QPair<int, QString>>* out); // UIDL: number and unique id
    bool retrieve(int number, QByteArray* raw); // RETR: the message as sent, dot-stuffing removed
    void disconnect();                          // QUIT and close

    QString lastError() const { return m_error; }
    bool timedOut() const { return m_timedOut; }

  private:
    struct Impl;
    bool perform(const QString& path, const char* command, bool withBody, QByteArray* body);

    Account m_account;
    std::unique_ptr<Impl> m_impl;
    QString m_error;
    bool m_timedOut = false;
};

// Connects and logs in once, then disconnects; true when the login succeeded.
bool testLogin(const Account& account, QString* error = nullptr);

// A host name or address fit for the URL (letters, digits, '.', '-'; nothing that could carry a
// user, a port or a path).
bool validHost(const QString& host);

// Mail providers of the institution page: "Nincs kiválasztva!" is not among them. Host names are
// settings (Levelezes/pop3_1..pop3_3) with the providers' public POP3 servers as defaults.
struct Provider {
    QString name;
    QString host;
};
QList<Provider> providers();
// The hosts the mailbox watch may log in to (the first two providers).
QStringList supportedHosts();
// An account for `host`/`user`/`password` with the port, CA bundle (Levelezes/cabundle) and
// time-outs from the settings.
Account accountFromSettings(const QString& host, const QString& user, const QString& password);

} // namespace zk::pop3
