// The validation-code mail watcher against the local POP3S fake, with the clock fixed.
#include "data/appstate.h"
#include "data/db.h"
#include "data/ini.h"
#include "data/ui.h"
#include "ereport/mailwatch.h"
#include "ereport/mailwatchstep.h"

#include "pop3_fake.h"
#include "testhome.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zk;
using namespace zk::ereport;

namespace {

// The alert text the watcher must raise exactly once when it finds a code, and never otherwise.
const char* const kAlert =
    "Figyelem! Az érvényesítő kódot tartalmazó levél megérkezett! A jelentés érvényesíthető!";

// A message dated `minutesAgo` before the test clock (2026.12.13 10:00 local time).
std::string mail(const std::string& from, int minutesAgo, const std::string& headers,
                 const std::string& body) {
    // The date is written in UTC, so the watcher must convert it back before applying its one-hour
    // window.
    const QDateTime at = Clock::now().addSecs(-60 * minutesAgo);
    return "From: QEB e-jelentes <" + from + ">\nTo: rendelo@example.hu\nSubject: Ervenyesito kod\nDate: " +
           at.toUTC().toString(Qt::RFC2822Date).toStdString() + "\nMIME-Version: 1.0\n" + headers + "\n" +
           body;
}

const std::string kPlain = "Content-Type: text/plain; charset=utf-8\n";
// The code is the rest of the line that starts with the exact prefix "Ervenyesito kod:".
const std::string kCodeBody = "Tisztelt Felhasználó!\n\nErvenyesito kod: KOD-4711\nÜdvözlettel\n";

class MailWatch : public ::testing::Test {
  protected:
    // Each test gets a fresh PKI and POP3 fake. The ini settings point mail at the fake's port and
    // CA file, and the inserted row enables mail with the account's own credentials, so by default
    // a tick logs in successfully. receivedValidationCode() is cleared because it persists across
    // ticks and tests.
    void SetUp() override {
        pki = fake::Pki::make(dir.path().toStdString(), "pop3", "IP:127.0.0.1,DNS:localhost");
        server = std::make_unique<fake::Pop3Server>(pki);
        server->setAccount("rendelo@example.hu", "Jelsz0!");
        IniWrite("Levelezes", "pop3_1", "localhost");
        IniWrite("Levelezes", "pop3port", QString::number(server->port()));
        IniWrite("Levelezes", "cabundle", QString::fromStdString(pki.ca_file));
        IniWrite("Database", "defaultintezet", "K517K517TU");
        home.db().exec("INSERT INTO Intezet (kod, nev, talve_u, mailenable, mailsrv, mailusr, mailpw) VALUES "
                       "('K517', 'Mosoly', 'K517TU', 1, 'localhost', 'rendelo@example.hu', 'Jelsz0!')");
        receivedValidationCode().clear();
    }
    test::TestHome home;
    QTemporaryDir dir;
    fake::Pki pki;
    std::unique_ptr<fake::Pop3Server> server;
};

} // namespace

// Only the fund's mail of the last hour counts; text parts are read decoded, and nothing is
// deleted from the mailbox.
TEST_F(MailWatch, TheFundsMailWithinTheHourGivesTheCode) {
    const std::string qp =
        "Content-Type: text/plain; charset=iso-8859-2\nContent-Transfer-Encoding: quoted-printable\n";
    const std::string base64 = "Content-Type: multipart/alternative; boundary=\"b1\"\n";
    const std::string multipart =
        "--b1\nContent-Type: text/html\n\n<p>html</p>\n--b1\nContent-Type: text/plain; "
        "charset=utf-8\nContent-Transfer-Encoding: base64\n\n" +
        QByteArray("Ervenyesito kod: KOD-B64\n").toBase64().toStdString() + "\n--b1--\n";
    struct Case {
        const char* what;
        std::string message;
        const char* code;
    } cases[] = {
        {"plain text", mail("ejelentes-noreply@qeb.hu", 5, kPlain, kCodeBody), "KOD-4711"},
        {"quoted-printable",
         mail("EJELENTES-NOREPLY@QEB.HU", 59, qp, "=DCdv=F6zlet\nErvenyesito kod: KOD=2DQP   \n"), "KOD-QP"},
        {"base64 part", mail("ejelentes-noreply@qeb.hu", 1, base64, multipart), "KOD-B64"},
        {"older than an hour", mail("ejelentes-noreply@qeb.hu", 61, kPlain, kCodeBody), ""},
        {"another sender", mail("csalo@example.hu", 5, kPlain, kCodeBody), ""},
        {"no code line", mail("ejelentes-noreply@qeb.hu", 5, kPlain, "Ervenyesito  kod: nincs\n"), ""},
    };
    for (const Case& c : cases) {
        ui::startScript();
        receivedValidationCode().clear();
        server->setMessages({c.message});
        // Each case is one tick against a mailbox holding only that message. The return value says
        // whether watching continues.
        const bool goOn = mailWatchTick(nullptr);
        EXPECT_EQ(receivedValidationCode(), c.code) << c.what;
        EXPECT_EQ(goOn, *c.code == 0) << c.what; // the watcher stops once the code is there
        EXPECT_EQ(ui::script().alerts, *c.code ? QStringList{kAlert} : QStringList()) << c.what;
        EXPECT_TRUE(ui::script().shown.isEmpty()) << c.what;
    }
    // Across every case, no logged command deletes mail or carries the password verbatim.
    for (const std::string& command : server->commands()) {
        EXPECT_NE(command.rfind("DELE", 0), 0u) << command;
        EXPECT_EQ(command.find("Jelsz0!"), std::string::npos) << command;
    }
}

TEST_F(MailWatch, AWrongPasswordStopsQuietlyAndAnUnusableMailboxIsNotAsked) {
    ui::startScript();
    server->setMessages({mail("ejelentes-noreply@qeb.hu", 5, kPlain, kCodeBody)});
    // A failed login makes the tick return false, with no code, no dialog and no alert.
    home.db().exec("UPDATE Intezet SET mailpw='rossz'");
    EXPECT_FALSE(mailWatchTick(nullptr));
    EXPECT_TRUE(receivedValidationCode().isEmpty());
    EXPECT_TRUE(ui::script().shown.isEmpty());
    EXPECT_TRUE(ui::script().alerts.isEmpty());
    // The connection count is taken here, and none of the configurations below may open another
    // connection, although each tick still returns true.
    const int connections = server->connections();

    struct Case {
        const char* what;
        const char* sql;
    } cases[] = {
        {"switched off", "UPDATE Intezet SET mailpw='Jelsz0!', mailenable=0"},
        {"no password", "UPDATE Intezet SET mailenable=1, mailpw=''"},
        {"unsupported host", "UPDATE Intezet SET mailpw='Jelsz0!', mailsrv='pop3.freemail.hu'"},
    };
    for (const Case& c : cases) {
        home.db().exec(c.sql);
        EXPECT_TRUE(mailWatchTick(nullptr)) << c.what; // stays disconnected, keeps watching
    }
    EXPECT_EQ(server->connections(), connections);
}

TEST(MailRules, TheCodeLine) {
    // Lines are split on CRLF, and trailing blanks are trimmed while inner blanks are kept.
    EXPECT_EQ(codeFromText("Elso sor\r\nErvenyesito kod: ABC 123  \r\nmasik"), "ABC 123");
    EXPECT_EQ(codeFromText("ervenyesito kod: ABC"), ""); // the line's first fifteen characters exactly
    // A code longer than 150 characters is cut to 150, so 200 x's yield 150.
    EXPECT_EQ(codeFromText("Ervenyesito kod:" + QString(200, u'x')), QString(150, u'x'));
}
