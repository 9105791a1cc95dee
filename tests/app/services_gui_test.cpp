// The services settings window against local test services: a good certificate, an unknown
// authority, a certificate for another host name, and a plain http address that is refused
// before any connection is made.
#include "app/names.h"
#include "app/szolgaltatasok.h"
#include "data/appstate.h"
#include "data/ini.h"

#include "guitest.h"
#include "testhome.h"
#include "testpki.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace zk;

namespace {

// A SOAP 1.1 fault whose faultcode blames the client. Each POST gets it with status 500, and the
// first test expects the window to report that as the service having answered.
const char* const kFault =
    "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/"
    "envelope/\"><soap:Body><soap:Fault><faultcode>soap:Client</faultcode><faultstring>"
    "Hianyzo muvelet</faultstring></soap:Fault></soap:Body></soap:Envelope>";

// A SOAP endpoint on 127.0.0.1 that refuses the empty test envelope as the caller's fault.
class SoapFake {
  public:
    // The server uses the given certificate and key. One handler matches every POST path, counts
    // the request and keeps its path. The constructor returns only once the listening thread runs,
    // so base() can be used at once.
    SoapFake(const fake::Pki& pki) : m_server(pki.cert_file.c_str(), pki.key_file.c_str()) {
        m_server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            ++m_requests;
            m_path = req.path;
            res.status = 500;
            res.set_content(kFault, "text/xml; charset=utf-8");
        });
        // Port 0 semantics: a free port on the loopback address is picked and returned, so
        // parallel runs never clash on a fixed port.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // listen_after_bind runs on its own thread, so without this wait the first click could
        // reach a port nobody serves yet.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() must come before join(), because listen_after_bind returns only after the server is
    // stopped.
    ~SoapFake() {
        m_server.stop();
        m_thread.join();
    }
    QString base() const { return QString("https://127.0.0.1:%1").arg(m_port); }
    int requests() const { return m_requests; }
    std::string path() const { return m_path; }

  private:
    httplib::SSLServer m_server;
    std::thread m_thread;
    int m_port = 0;
    // Atomic because the handler thread increments it while the test thread reads it.
    std::atomic<int> m_requests{0};
    std::string m_path;
};

// A plain TCP listener that only counts the connections made to it.
class CountingListener {
  public:
    // The kernel picks the port: binding to port 0 and reading it back with getsockname. The
    // accept loop closes each connection at once, so a client sees a refused exchange and the
    // count shows whether anything connected at all.
    CountingListener() {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        listen(m_fd, 4);
        m_thread = std::thread([this] {
            for (;;) {
                const int c = accept(m_fd, nullptr, nullptr);
                // accept fails once the destructor shuts the socket down. m_stop also drops a
                // connection that slips in during teardown, so it is not counted.
                if (c < 0 || m_stop) break;
                ++m_connections;
                close(c);
            }
        });
    }
    // shutdown wakes the thread blocked in accept so that join() can return. Setting m_stop first
    // keeps that last wake-up from counting.
    ~CountingListener() {
        m_stop = true;
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        m_thread.join();
    }
    int port() const { return m_port; }
    int connections() const { return m_connections; }

  private:
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

// Each test starts as "admin", since the last test shows the window opens only for the
// administrator.
class ServicesWindow : public test::GuiTest {
  protected:
    void SetUp() override {
        test::GuiTest::SetUp();
        AppState::instance().currentUser = "admin";
    }
    test::TestHome home;
    QTemporaryDir dir;
};

} // namespace

TEST_F(ServicesWindow, ConnectionTestSaysWhatFailed) {
    const std::string d = dir.path().toStdString();
    // The good certificate names 127.0.0.1. "other" comes from a different authority, so its CA
    // file cannot verify the good server. "misnamed" names only elsewhere.example, so connecting
    // by IP cannot match it.
    const fake::Pki good = fake::Pki::make(d, "good", "IP:127.0.0.1,DNS:localhost");
    const fake::Pki other = fake::Pki::make(d, "other", "IP:127.0.0.1");
    const fake::Pki misnamed = fake::Pki::make(d, "misnamed", "DNS:elsewhere.example");
    SoapFake service(good), wrongName(misnamed);

    TfrmSzolgaltatasok w;
    QLabel* result = w.resultLabel("Ejelentes");
    w.field("Ejelentes", "url")->setText(service.base());
    w.field("Ejelentes", "ca_bundle")->setText(QString::fromStdString(good.ca_file));
    w.testButton("Ejelentes")->click();
    // The 500 with a SOAP fault still counts as "Rendben": a reachable service that rejects the
    // empty envelope is what a working connection looks like.
    EXPECT_TRUE(result->text().startsWith("Rendben: a szolgáltatás válaszolt (HTTP 500)."))
        << result->text().toStdString();
    // Made for seven days a moment ago: six or seven whole days left.
    EXPECT_TRUE(result->text().contains(QRegularExpression("A tanúsítvány még [67] napig érvényes\\.$")))
        << result->text().toStdString();
    EXPECT_EQ(service.requests(), 1);
    // The window appends the service's own path to the base address typed into the url field.
    EXPECT_EQ(service.path(), "/ejelentes/EJELSoapHttpPort");

    const struct {
        QString url, ca, expected;
    } cases[] = {
        {service.base(), QString::fromStdString(other.ca_file),
         "Tanúsítványhiba: a kiszolgáló tanúsítványa (/CN=good test service) ismeretlen hitelesítő adta ki"},
        {wrongName.base(), QString::fromStdString(misnamed.ca_file),
         "Tanúsítványhiba: a kiszolgáló tanúsítványa (/CN=misnamed test service) nem a(z) 127.0.0.1 névre "
         "szól "
         "(a tanúsítvány nevei: elsewhere.example)."},
    };
    for (const auto& c : cases) {
        w.field("Ejelentes", "url")->setText(c.url);
        w.field("Ejelentes", "ca_bundle")->setText(c.ca);
        w.testButton("Ejelentes")->click();
        EXPECT_TRUE(result->text().startsWith(c.expected)) << result->text().toStdString();
    }
    // Still one request after both failing cases: the TLS check failed before any request was
    // sent.
    EXPECT_EQ(service.requests(), 1); // nothing was sent over an unverified connection
    EXPECT_EQ(wrongName.requests(), 0);
}

TEST_F(ServicesWindow, PlainHttpIsRefusedBeforeAnythingIsSentOrStored) {
    // The listener's connection count, checked at the end, shows the http address was refused
    // without even a TCP connection.
    CountingListener listener;
    const QString plain = QString("http://127.0.0.1:%1").arg(listener.port());
    TfrmSzolgaltatasok w;
    w.field("TALVE", "url")->setText(plain + "/talve/jogviszonyV10");
    w.testButton("TALVE")->click();
    EXPECT_EQ(w.resultLabel("TALVE")->text(), "Cím: Csak https:// kezdetű cím adható meg.");

    // Cleared so that the size check below counts only what save() shows.
    ui::script().shown.clear();
    EXPECT_FALSE(w.save());
    ASSERT_EQ(ui::script().shown.size(), 1);
    // The save message is the test message prefixed by the service's display name and the section
    // name in parentheses.
    EXPECT_EQ(ui::script().shown[0].text,
              "Biztosítási jogviszony (TALVE) – Cím: Csak https:// kezdetű cím adható meg.");
    EXPECT_TRUE(IniRead("TALVE", "url").isEmpty());
    EXPECT_EQ(listener.connections(), 0);

    // A good value is stored; an emptied field brings back the default.
    w.field("TALVE", "url")->setText("https://jogviszony.example/talve");
    w.field("Levelezes", "pop3port")->setText("9995");
    EXPECT_TRUE(w.save());
    EXPECT_EQ(IniRead("TALVE", "url"), "https://jogviszony.example/talve");
    EXPECT_EQ(IniRead("Levelezes", "pop3port"), "9995");
    // Clearing the field stores an empty value rather than the default; the default 995 is only
    // offered as the placeholder.
    w.field("Levelezes", "pop3port")->clear();
    EXPECT_TRUE(w.save());
    EXPECT_EQ(IniRead("Levelezes", "pop3port"), "");
    EXPECT_EQ(w.field("Levelezes", "pop3port")->placeholderText(), "995");
}

TEST_F(ServicesWindow, OnlyTheAdministratorOpensIt) {
    AppState::instance().currentUser = "dr";
    int opened = 0;
    // Every dialog the code would exec goes through this driver, which counts it and rejects it.
    // opened therefore tells whether the window was actually shown.
    gui::setDialogDriver([&opened](QDialog*) {
        ++opened;
        return int(QDialog::Rejected);
    });
    // Under "dr" the window is not opened and one message explains who may change it.
    gui::openWindow(names::kServices, nullptr);
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_EQ(ui::script().shown[0].text,
              "A szolgáltatások beállítását csak a rendszergazda (admin) módosíthatja.");
    AppState::instance().currentUser = "admin";
    gui::openWindow(names::kServices, nullptr);
    EXPECT_EQ(opened, 1);
}
