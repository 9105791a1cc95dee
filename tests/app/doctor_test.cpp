// `zelkorctl doctor` on a fresh home, on a home prepared as a surgery should keep it, and with a
// service configured to a local test service.
#include "testhome.h"
#include "testpki.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>

using namespace zk;

namespace {

// Holds one zelkorctl run: its exit code and its non-empty output lines, with stdout followed by
// stderr.
struct CtlRun {
    int code = -1;
    QStringList lines;
    // Matches a line that starts with the finding's status word and contains the part anywhere
    // after it.
    bool has(const QString& kind, const QString& part) const {
        for (const QString& l : lines)
            if (l.startsWith(kind) && l.contains(part)) return true;
        return false;
    }
    std::string text() const { return lines.join('\n').toStdString(); }
};

// Runs zelkorctl with --home placed before the command's own arguments. The input is written to
// stdin and the channel is then closed, so a command that reads a line sees end of input after it.
CtlRun ctl(const QString& home, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(test::binDir() + "/zelkorctl", QStringList{"--home", home} + args);
    p.write(input);
    p.closeWriteChannel();
    // Waits up to 120000 ms, which is two minutes, for the run to end.
    p.waitForFinished(120000);
    CtlRun r;
    // -1 marks a crash or other abnormal exit, so it cannot be mistaken for one of the doctor's
    // own codes, 0 or 1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.lines = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())
                  .split('\n', Qt::SkipEmptyParts);
    return r;
}

} // namespace

TEST(Doctor, AFreshHomeListsWhatIsToDoAndAPreparedHomePasses) {
    QTemporaryDir dir;
    const QString home = dir.filePath("otthon");
    ASSERT_EQ(ctl(home, {"init"}).code, 0);

    CtlRun fresh = ctl(home, {"doctor"});
    // The exit code follows the findings: 1 here, while TEENDŐ lines stand, and 0 in the prepared
    // home below.
    EXPECT_EQ(fresh.code, 1) << fresh.text();
    EXPECT_TRUE(fresh.has("rendben", "csak a tulajdonosuknak")) << fresh.text();
    EXPECT_TRUE(fresh.has("rendben", "quick_check")) << fresh.text();
    EXPECT_TRUE(fresh.has("TEENDŐ", "a program beépített kulcsát használja")) << fresh.text();
    EXPECT_TRUE(fresh.has("TEENDŐ", "Még nem készült mentés")) << fresh.text();
    EXPECT_TRUE(fresh.has("TEENDŐ", "Nincs mentési jelszó")) << fresh.text();
    // An address that is not set is only skipped, so the prepared home still exits with 0 while
    // the e-report address stays unset.
    EXPECT_TRUE(fresh.has("kihagyva", "E-jelentés: a címe nincs beállítva")) << fresh.text();
    EXPECT_TRUE(fresh.has("rendben", "súgóoldalak")) << fresh.text();

    // What the findings ask for, done; a file opened to others is found and named.
    ASSERT_EQ(ctl(home, {"backup-passphrase"}, "mentesi-jelszo-2026\n").code, 0);
    // The new key is read from stdin with --stdin. This answers the finding about the built-in
    // key.
    ASSERT_EQ(ctl(home, {"rekey", "--stdin"}, "sajat-kulcs-123456\n").code, 0);
    // The backup is made after the passphrase is set, and it answers the finding that no backup
    // exists.
    ASSERT_EQ(ctl(home, {"backup", dir.filePath("mentes")}).code, 0);
    // Adding ReadOther to a single help file makes exactly one entry open to others. The finding
    // counts it and suggests chmod on the whole home.
    QFile::setPermissions(home + "/Help/index.html", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    CtlRun opened = ctl(home, {"doctor"});
    EXPECT_EQ(opened.code, 1) << opened.text();
    EXPECT_TRUE(opened.has("TEENDŐ", "1 fájl vagy mappa mások számára is elérhető")) << opened.text();
    EXPECT_TRUE(opened.has("TEENDŐ", "chmod -R go-rwx " + home)) << opened.text();

    // With owner-only permissions back, no finding is left to do, and the code turns to 0.
    QFile::setPermissions(home + "/Help/index.html", QFile::ReadOwner | QFile::WriteOwner);
    CtlRun good = ctl(home, {"doctor"});
    EXPECT_EQ(good.code, 0) << good.text();
    EXPECT_TRUE(good.has("rendben", "saját kulcsa")) << good.text();
    EXPECT_TRUE(good.has("rendben", "mentési jelszó be van állítva")) << good.text();
    EXPECT_TRUE(good.has("rendben", "A legutóbbi mentés:")) << good.text();

    // A removed help page is found.
    QFile::remove(home + "/Help/szolgaltatasok.html");
    // Removing one help page gives a count of 1, and the finding names that page as its example.
    CtlRun missing = ctl(home, {"doctor"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.has("TEENDŐ",
                            "1 súgóoldal vagy nyomtatványleírás hiányzik (például Help/szolgaltatasok.html)"))
        << missing.text();
}

// The TLS server uses a test certificate issued for 127.0.0.1. Every POST gets a SOAP fault with
// HTTP 500, and every GET gets a plain "ok".
TEST(Doctor, AConfiguredServiceIsReachedAndItsCertificateCounted) {
    QTemporaryDir dir;
    const QString home = dir.filePath("otthon");
    ASSERT_EQ(ctl(home, {"init"}).code, 0);
    const fake::Pki pki = fake::Pki::make(dir.path().toStdString(), "svc", "IP:127.0.0.1");
    httplib::SSLServer server(pki.cert_file.c_str(), pki.key_file.c_str());
    server.Post(".*", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content(
            "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
            "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>karbantartas</faultstring>"
            "</soap:Fault></soap:Body></soap:Envelope>",
            "text/xml");
    });
    server.Get(".*",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    // bind_to_any_port picks a free port. The listen loop runs on its own thread so the server
    // answers while the test waits on zelkorctl processes.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    const QString base = QString("https://127.0.0.1:%1").arg(port);

    // The setting command reads its value as one line from stdin.
    ASSERT_EQ(ctl(home, {"setting", "Linkek", "qeb"}, base.toUtf8() + "/fogaszat\n").code, 0);
    ASSERT_EQ(ctl(home, {"setting", "Ejelentes", "url"}, base.toUtf8() + "\n").code, 0);
    // The refused TALVE value leaves its address unset, which the skipped TALVE finding at the end
    // shows.
    EXPECT_EQ(ctl(home, {"setting", "TALVE", "url"}, "http://127.0.0.1:1/talve\n").code, 1); // refused
    // Without the CA the web page's certificate is unknown.
    CtlRun r = ctl(home, {"doctor"});
    // No CA bundle is set yet, so the link check fails on the test certificate. The message names
    // the certificate's subject.
    EXPECT_TRUE(r.has("TEENDŐ", "Webcímek (" + base +
                                    "/fogaszat): Tanúsítványhiba: a kiszolgáló tanúsítványa "
                                    "(/CN=svc test service) ismeretlen hitelesítő adta ki"))
        << r.text();

    // Only the e-report service gets the CA bundle. Its check then reaches the server at base plus
    // /ejelentes/EJELSoapHttpPort and meets the POST fault.
    for (const char* key : {"ca_bundle"})
        ASSERT_EQ(
            ctl(home, {"setting", "Ejelentes", key}, QByteArray::fromStdString(pki.ca_file) + "\n").code, 0);
    r = ctl(home, {"doctor"});
    // The server is stopped and its thread joined once the last doctor run has ended, before the
    // results are checked.
    server.stop();
    t.join();
    EXPECT_EQ(r.code, 1);
    // The expected message carries the fault code, the fault string and the HTTP status, all taken
    // from the server's answer above.
    EXPECT_TRUE(r.has("TEENDŐ", "E-jelentés (" + base +
                                    "/ejelentes/EJELSoapHttpPort): SOAP-hiba a szolgáltatástól: "
                                    "soap:Server – karbantartas (HTTP 500)."))
        << r.text();
    EXPECT_TRUE(r.has("kihagyva", "Biztosítási jogviszony (TALVE): a címe nincs beállítva")) << r.text();
}
