// The mailbox client against the local POP3S fake: TLS with a certificate made at test time.
#include "data/pop3.h"

#include "pop3_fake.h"
#include "testhome.h"

#include "data/ini.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zk;

namespace {

// Each test gets a fresh temporary folder, a test certificate authority with a server certificate
// made inside it, and a fake POP3S server with one account. The members are built in declaration
// order and destroyed in reverse, so the folder exists before the certificates are written into it
// and outlives the server that uses them.
class Pop3Test : public ::testing::Test {
  protected:
    void SetUp() override {
        pki = fake::Pki::make(dir.path().toStdString(), "pop3", "IP:127.0.0.1,DNS:localhost");
        server = std::make_unique<fake::Pop3Server>(pki);
        server->setAccount("rendelo@example.hu", "Jelsz0!");
    }
    // By default the account uses the password the fake accepts, and passing another password
    // gives a refused login. caBundle points at the test authority's file, which lets the client
    // trust the fake's certificate.
    pop3::Account account(const QString& password = QStringLiteral("Jelsz0!")) {
        pop3::Account a;
        a.host = QStringLiteral("127.0.0.1");
        a.port = server->port();
        a.user = QStringLiteral("rendelo@example.hu");
        a.password = password;
        a.caBundle = QString::fromStdString(pki.ca_file);
        a.connectTimeoutMs = 2000;
        a.timeoutMs = 5000;
        return a;
    }
    QTemporaryDir dir;
    fake::Pki pki;
    std::unique_ptr<fake::Pop3Server> server;
};

// logins() counts only accepted logins, so it stays at 1 after the refused attempt. The wrong
// password must show up neither in the error text nor in any command the server recorded.
TEST_F(Pop3Test, LoginSucceedsAndTheWrongPasswordIsRefusedWithoutShowingIt) {
    QString error;
    EXPECT_TRUE(pop3::testLogin(account(), &error)) << error.toStdString();
    EXPECT_EQ(server->logins(), 1);

    EXPECT_FALSE(pop3::testLogin(account(QStringLiteral("rossz-jelszo")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains(QStringLiteral("rossz-jelszo")));
    for (const std::string& c : server->commands())
        EXPECT_EQ(c.find("rossz-jelszo"), std::string::npos) << c;
    EXPECT_EQ(server->logins(), 1);
}

// The first message has a line that starts with a dot, which POP3 sends dot-stuffed. retrieve must
// undo that stuffing and return CRLF line ends. Only two messages exist, so message 3 must fail.
// connections() == 1 proves that list, uidl and both retrievals shared one connection, and
// disconnect ends it with QUIT.
TEST_F(Pop3Test, ListsAndRetrievesMessagesOverOneConnection) {
    const std::string first = "From: a@example.hu\nSubject: egy\n\nElso sor\n.pont a sor elejen\n";
    const std::string second = "From: b@example.hu\nSubject: ketto\n\nErvenyesito kod: 123\n";
    server->setMessages({first, second});
    pop3::Client client(account());
    QList<pop3::MessageInfo> list;
    ASSERT_TRUE(client.list(&list)) << client.lastError().toStdString();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].number, 1);
    EXPECT_GT(list[1].size, 0);

    QList<QPair<int, QString>> ids;
    ASSERT_TRUE(client.uidl(&ids));
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[1].second, QStringLiteral("uid2"));

    QByteArray raw;
    ASSERT_TRUE(client.retrieve(1, &raw)) << client.lastError().toStdString();
    EXPECT_TRUE(raw.contains("Subject: egy\r\n"));
    EXPECT_TRUE(raw.contains("\r\n.pont a sor elejen\r\n")) << raw.toStdString(); // dot-stuffing undone
    ASSERT_TRUE(client.retrieve(2, &raw));
    EXPECT_TRUE(raw.contains("Ervenyesito kod: 123"));
    EXPECT_FALSE(client.retrieve(3, &raw));
    client.disconnect();
    EXPECT_EQ(server->connections(), 1);
    EXPECT_EQ(server->commands().back(), "QUIT");
}

TEST_F(Pop3Test, UntrustedCertificateOrWrongHostNameIsRefused) {
    pop3::Account a = account();
    a.caBundle.clear(); // the system's store does not know the test authority
    EXPECT_FALSE(pop3::testLogin(a));

    const fake::Pki other = fake::Pki::make(dir.path().toStdString(), "other", "DNS:mail.example.hu");
    fake::Pop3Server wrongName(other);
    a = account();
    a.port = wrongName.port();
    a.caBundle = QString::fromStdString(other.ca_file);
    EXPECT_FALSE(pop3::testLogin(a));
    EXPECT_EQ(wrongName.logins(), 0);
    EXPECT_EQ(server->logins() + wrongName.logins(), 0);
}

// The 4000 ms bound is below the account's 5000 ms timeoutMs, so the test fails if the client
// waits out the full read timeout against the silent server.
TEST_F(Pop3Test, SilentServerTimesOut) {
    server->setSilent(true);
    pop3::Account a = account();
    a.connectTimeoutMs = 1000;
    QElapsedTimer t;
    t.start();
    pop3::Client client(a);
    EXPECT_FALSE(client.login());
    EXPECT_TRUE(client.timedOut());
    EXPECT_LT(t.elapsed(), 4000);
}

// The host is accepted only as a bare name or address. An empty value, a path, a user part, a
// port, a space, a leading hyphen and a trailing dot are each refused.
TEST(Pop3Host, OnlyPlainHostNamesReachTheUrl) {
    for (const char* ok : {"pop.gmail.com", "127.0.0.1", "mail-1.example.hu"})
        EXPECT_TRUE(pop3::validHost(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"", "host/path", "user@host", "host:110", "a b", "-host", "pop.gmail.com."})
        EXPECT_FALSE(pop3::validHost(QString::fromLatin1(bad))) << bad;
}

// Writing the key pop3_2 changes providers()[1], which is the second provider. accountFromSettings
// trims the spaces around the host, takes the port and CA bundle from the settings file, and uses
// a connect timeout of 5000 ms.
TEST(Pop3Settings, ProviderHostsPortAndCaBundleAreSettings) {
    test::TestHome home(false);
    EXPECT_EQ(pop3::providers().size(), 3);
    EXPECT_EQ(pop3::supportedHosts(),
              (QStringList{QStringLiteral("pop.gmail.com"), QStringLiteral("pop3.citromail.hu")}));
    IniWrite(QStringLiteral("Levelezes"), QStringLiteral("pop3_2"), QStringLiteral("127.0.0.1"));
    IniWrite(QStringLiteral("Levelezes"), QStringLiteral("pop3port"), QStringLiteral("9995"));
    IniWrite(QStringLiteral("Levelezes"), QStringLiteral("cabundle"), QStringLiteral("/tmp/ca.pem"));
    EXPECT_EQ(pop3::providers()[1].host, QStringLiteral("127.0.0.1"));
    const pop3::Account a =
        pop3::accountFromSettings(QStringLiteral(" 127.0.0.1 "), QStringLiteral("u"), QStringLiteral("p"));
    EXPECT_EQ(a.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(a.port, 9995);
    EXPECT_EQ(a.caBundle, QStringLiteral("/tmp/ca.pem"));
    EXPECT_EQ(a.connectTimeoutMs, 5000);
}

} // namespace
