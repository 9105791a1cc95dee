// The library's operations against the fake e-report service.
#include "dorvat.h"
#include "fake_service.h"
#include "tcp_relay.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace fs = std::filesystem;

extern "C" int dorvat_c_interface_check(void);

namespace {

// The body namespace the library uses when the caller sets none; set_namespace(nullptr) and
// set_namespace("") must both return exactly this text.
const std::string kNs = "urn:qeb:ejelentes:types";
// Every request body begins with this XML declaration and the unclosed opening tag of the SOAP
// envelope. head() adds the optional namespace declarations after it and then closes the tag with
// '>'.
const std::string kEnvelopeStart = "<?xml version='1.0' encoding='UTF-8'?><soap:Envelope "
                                   "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"";
// Added by head(true, ...) for the operations whose envelope declares wsu: uploads, corrections,
// element lists, downloads and the single-value operations.
const std::string kWsu =
    " xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\"";
// Added by head(..., true) inside the soap:Body tag. Only getBekuldesek, getBekuldesekV5 and
// visszavonas are expected to carry it.
const std::string kXsi = " xmlns:ns2=\"http://www.w3.org/2001/XMLSchema-instance\"";

using Children = std::vector<std::pair<std::string, std::string>>;

// The children of the request's body element, in order.
Children children_of(const std::string& body, const std::string& element) {
    // Pairs of child name and raw text, in document order. The values are compared as sent, so
    // escaped characters stay escaped, for example "T&amp;1".
    Children out;
    // Only the first occurrence of the element counts. A body without it gives an empty list,
    // which then fails any expected comparison.
    size_t at = body.find("<ns1:" + element);
    if (at == std::string::npos) return out;
    // Skips the element's own start tag. The tag may have a trailing blank, as in
    // "<ns1:getBekJelentesNevElement >", because only the next '>' is searched.
    size_t pos = body.find('>', at) + 1;
    const std::string end = "</ns1:" + element;
    // Walks sibling children until the element's end tag, or until the first child that is not in
    // the ns1 prefix. For "<ns1:logoutElement><ns1:kulcs>K-1</ns1:kulcs></ns1:logoutElement>" the
    // result is {{"kulcs","K-1"}}.
    while (body.compare(pos, end.size(), end) != 0 && body.compare(pos, 5, "<ns1:") == 0) {
        size_t name_end = body.find('>', pos);
        // The name is everything between "<ns1:" and '>'. A child with attributes would therefore
        // have them in its name and fail to match its close tag.
        std::string name = body.substr(pos + 5, name_end - pos - 5);
        std::string close = "</ns1:" + name + ">";
        size_t value_end = body.find(close, name_end);
        // A child whose close tag never appears ends the walk, and the pairs found so far are
        // kept.
        if (value_end == std::string::npos) break;
        out.emplace_back(name, body.substr(name_end + 1, value_end - name_end - 1));
        pos = value_end + close.size();
    }
    return out;
}

// Makes a missing C string comparable and printable with EXPECT_EQ. A null pointer becomes
// "<null>", so a failure shows that text instead of crashing inside std::string.
std::string str(const char* s) {
    return s ? s : "<null>";
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Reads the whole file in binary mode, so NUL bytes and CR LF pairs in downloaded parts
    // survive the comparison. A file that does not exist yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, const std::string& data) {
    std::ofstream out(p, std::ios::binary);
    out << data;
}

// A 200 answer whose body is the given text wrapped in the fake service's SOAP envelope.
fake::Answer ok(const std::string& body) {
    return {200, fake::envelope(body)};
}

// A fault detail carrying only the given kod text. FaultsAndBrokenAnswers uses it to feed numbers
// that are malformed or out of range.
std::string exception_code(const std::string& kod) {
    return "<EJelentesExceptionElement><kod>" + kod + "</kod></EJelentesExceptionElement>";
}

size_t entries(const fs::path& dir) {
    // Counts the direct entries of a folder. The upload and download tests use it to show that no
    // message file, compressed copy or cut file is left behind.
    return size_t(std::distance(fs::directory_iterator(dir), {}));
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

class DorvatService : public ::testing::Test {
  protected:
    // Runs once for the whole suite. The PKI and the TLS service are costly to build, so all tests
    // share them through the static pointers below.
    static void SetUpTestSuite() {
        // Removes the proxy settings from the environment, so that requests to the loopback
        // service cannot be sent through a proxy the runner happens to have set. The proxy test
        // sets its proxy explicitly instead.
        unsetenv("http_proxy");
        unsetenv("https_proxy");
        unsetenv("HTTPS_PROXY");
        unsetenv("ALL_PROXY");
        unsetenv("all_proxy");
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");
        // The folder name includes the process id, so two test runs on one machine do not share or
        // delete each other's files.
        dir_ = new fs::path(fs::temp_directory_path() / ("dorvat-test-" + std::to_string(getpid())));
        fs::create_directories(*dir_);
        pki_ = new fake::Pki(fake::Pki::make(dir_->string(), "main", "IP:127.0.0.1,DNS:localhost"));
        service_ = new fake::Service(*pki_);
    }
    // Releases in reverse order of creation, because the service was built from the PKI. The
    // folder holding the key files is removed last.
    static void TearDownTestSuite() {
        delete service_;
        delete pki_;
        fs::remove_all(*dir_);
        delete dir_;
    }

    // Resets every process-wide setting a test may have changed: the recorded requests, the CA
    // bundle, and the output character set.
    void SetUp() override {
        service_->clear();
        set_ca_bundle(pki_->ca_file.c_str());
        charset("UTF-8");
        // A temporary folder per test, named after the test. Tests that count entries in tmp_
        // therefore see only what their own calls produced.
        tmp_ =
            *dir_ / ("tmp-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(tmp_);
        // The library's temporary files go into tmp_. This lets the upload tests prove that
        // message files and compressed copies are gone afterwards.
        setenv("TMP", tmp_.c_str(), 1);
        // The handle is built against the shared service. Its password "titok" is the string that
        // SecretsNeverReachTheConsole searches for on the console.
        info_ = get_ejelentes_info(service_->url().c_str(), "fogorvos", "titok");
    }
    void TearDown() override {
        // CA bundle and namespace are set through calls that take no handle. They are reset here
        // so that a test that changes them cannot leak its setting into the next one.
        free_ejelentes_info(info_);
        set_ca_bundle(nullptr);
        set_namespace(nullptr);
    }

    // Logs in against a fixture and forgets the login request.
    void logged_in() {
        // Gives the session the key K-1. Most request checks expect "kulcs" to be "K-1" as the
        // first child of the body element.
        service_->on("login", ok("<ns0:loginResponseElement><ns0:result><ns0:kulcs>K-1</ns0:kulcs>"
                                 "</ns0:result></ns0:loginResponseElement>"));
        free_login_response(login(info_));
        ASSERT_STREQ(info_->kulcs, "K-1");
        // Forgets the login request, so that only_request and the request counts in the calling
        // test see only that test's own traffic.
        service_->clear();
    }

    // The service answers a correction: token TOK-2, then tracking code TRK-100.
    void answers_correction() {
        // Both answers are needed for an upload-style call: javitas first asks getToken for a
        // token and then sends the multipart message. The tests check the token and the result in
        // that order.
        service_->on(
            "getToken",
            ok("<ns0:getTokenResponseElement><ns0:result>TOK-2</ns0:result></ns0:getTokenResponseElement>"));
        service_->on(
            "javitas",
            ok("<ns0:javitasResponseElement><ns0:result>TRK-100</ns0:result></ns0:javitasResponseElement>"));
    }

    // The one request recorded since the last clear. A count other than one is reported as a
    // failure, but the first request is still returned. With no request at all it returns an empty
    // Request, so the caller never indexes an empty vector.
    fake::Request only_request(const std::string& action) {
        auto reqs = service_->requests();
        EXPECT_EQ(reqs.size(), 1u);
        if (reqs.empty()) return {};
        EXPECT_EQ(reqs[0].action, action);
        return reqs[0];
    }

    // The exact prefix of a request body: envelope start, optional wsu declaration, the handle's
    // security header (fejlec), and the soap:Body tag with ns1 bound to ns. The optional xsi
    // declaration follows inside that tag. Tests compare with rfind(prefix, 0) or find(...) == 0,
    // so the prefix must match byte for byte.
    std::string head(bool wsu, bool xsi, const std::string& ns = kNs) const {
        return kEnvelopeStart + (wsu ? kWsu : "") + ">" + info_->fejlec + "<soap:Body xmlns:ns1=\"" + ns +
               "\"" + (xsi ? kXsi : "") + ">";
    }

    // Static raw pointers, set in SetUpTestSuite and released in TearDownTestSuite. Every test of
    // the suite uses the same PKI and service.
    static fs::path* dir_;
    static fake::Pki* pki_;
    static fake::Service* service_;
    fs::path tmp_;
    // Created in SetUp for every test and freed in TearDown. Tests may change its key and proxy
    // fields, but not replace it.
    ejelentes_info* info_ = nullptr;
};

// Out-of-class definitions of the static members. They start null until SetUpTestSuite runs.
fs::path* DorvatService::dir_;
fake::Pki* DorvatService::pki_;
fake::Service* DorvatService::service_;

TEST_F(DorvatService, SessionHandleCopiesItsValuesAndEscapesTheSecurityHeader) {
    // The user name and password contain all five XML special characters between them. The header
    // below shows each one escaped as an entity, while url, felhasznalo and jelszo keep the raw
    // text.
    ejelentes_info* info = get_ejelentes_info("https://x", "dr<Kovács>", "a&b\"c'");
    EXPECT_STREQ(info->url, "https://x");
    EXPECT_STREQ(info->felhasznalo, "dr<Kovács>");
    EXPECT_STREQ(info->jelszo, "a&b\"c'");
    EXPECT_STREQ(
        info->fejlec,
        "<soap:Header><Security xmlns=\"http://docs.oasis-open.org/wss/2004/01/"
        "oasis-200401-wss-wssecurity-secext-1.0.xsd\" soap:mustUnderstand=\"1\"><UsernameToken>"
        "<Username>dr&lt;Kovács&gt;</Username><Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
        "oasis-200401-wss-username-token-profile-1.0#PasswordText\">a&amp;b&quot;c&apos;</Password>"
        "</UsernameToken></Security></soap:Header>");
    // A new handle is not logged in and has no proxy.
    EXPECT_EQ(info->kulcs, nullptr);
    EXPECT_EQ(info->proxy, nullptr);

    // Returns the same handle so calls can be chained. The user and password are stored alongside
    // the proxy host.
    EXPECT_EQ(set_proxy_info(info, "proxy:3128", "pu", "pp"), info);
    EXPECT_STREQ(info->proxy, "proxy:3128");
    set_proxy_info(info, nullptr, nullptr, nullptr); // host always replaced, user and password kept
    EXPECT_EQ(info->proxy, nullptr);
    EXPECT_STREQ(info->proxy_felhasznalo, "pu");
    EXPECT_STREQ(info->proxy_jelszo, "pp");
    // A null handle is answered with null and nothing is stored.
    EXPECT_EQ(set_proxy_info(nullptr, "p", "u", "x"), nullptr);
    free_ejelentes_info(info);
    // Freeing a null handle must be harmless.
    free_ejelentes_info(nullptr);

    char* v = verzio();
    // The version string is allocated for the caller and released with free. The login request
    // sends the same text as its version child.
    EXPECT_STREQ(v, "5.00");
    free(v);
    EXPECT_EQ(dorvat_c_interface_check(), 0);
}

TEST_F(DorvatService, LoginStoresTheKeyAndLogoutSendsItOnce) {
    // The answer is indented with newlines and blanks between elements. The fields must still come
    // out without that whitespace.
    service_->on(
        "login",
        ok("<ns0:loginResponseElement>\n <ns0:result>\n  <ns0:kulcs>K-1</ns0:kulcs>\n"
           "  <ns0:megjegyezes>Üdvözöljük</ns0:megjegyezes>\n  <ns0:informacio>inf</ns0:informacio>\n"
           " </ns0:result>\n</ns0:loginResponseElement>"));
    // The logout answer is an empty 200 body. The logout test checks only the request and the
    // cleared key, not the answer.
    service_->on("logout", fake::Answer{200, ""});
    login_response* r = login(info_);
    EXPECT_EQ(r->hibakod, 0);
    EXPECT_STREQ(r->kulcs, "K-1");
    EXPECT_STREQ(r->megjegyezes, "Üdvözöljük");
    EXPECT_STREQ(r->informacio, "inf");
    free_login_response(r);
    // login stores the key in the handle as well as in the response record. Later calls read it
    // from there.
    ASSERT_STREQ(info_->kulcs, "K-1");

    fake::Request req = only_request("login");
    // The HTTP headers of every SOAP request.
    EXPECT_EQ(req.content_type, "text/xml; charset=utf-8");
    EXPECT_EQ(req.user_agent, "RADUDOZ");
    EXPECT_EQ(req.connection, "keep-alive");
    // The login body carries the fixed vendor and version children and no kulcs, because there is
    // no key yet.
    EXPECT_EQ(req.body, head(false, false) +
                            "<ns1:loginElement><ns1:vendor>C</ns1:vendor><ns1:version>5.00</ns1:version>"
                            "</ns1:loginElement></soap:Body></soap:Envelope>");

    service_->clear();
    service_->on("logout", fake::Answer{200, ""});
    logout(info_);
    // logout clears the key in the handle.
    EXPECT_EQ(info_->kulcs, nullptr);
    req = only_request("logout");
    EXPECT_EQ(children_of(req.body, "logoutElement"), (Children{{"kulcs", "K-1"}}));
    // The second logout finds no key and returns without a request, so the count stays at one.
    logout(info_); // not logged in any more: nothing is sent
    EXPECT_EQ(service_->requests().size(), 1u);
}

TEST_F(DorvatService, RequestsCarryTheNamespaceTheCallerSets) {
    const std::string ns = "urn:example:ejelentes:v2";
    // Returns the namespace now in force. The accepted value is handed back unchanged.
    EXPECT_STREQ(set_namespace(ns.c_str()), ns.c_str());
    // A value that would break the envelope's attribute is refused; the earlier one stays.
    for (const char* bad : {"urn:a b", "urn:a\"b", "urn:a'b", "urn:<b>", "urn:a&b", "urn:a\tb"})
        EXPECT_STREQ(set_namespace(bad), ns.c_str()) << bad;

    // Login, getToken and javitas all run under the new namespace. A plain request and an upload
    // are therefore both covered.
    service_->on("login", ok("<ns0:loginResponseElement><ns0:result><ns0:kulcs>K-1</ns0:kulcs>"
                             "</ns0:result></ns0:loginResponseElement>"));
    answers_correction();
    free_login_response(login(info_));
    // An empty element list gives an upload list with no items, so javitas sends only the SOAP
    // part.
    get_jelentes_elemek_response elemek{0, nullptr, 0};
    t_csatolmany_lista* list = convert_jelentes_elemek(&elemek);
    free_javitas(javitas(info_, "TRK-99", list)); // an upload: the envelope inside the multipart message
    free_leiras(list);
    auto reqs = service_->requests();
    ASSERT_EQ(reqs.size(), 3u);
    // The first two requests start directly with the envelope, so their prefix is checked at
    // offset 0.
    EXPECT_EQ(reqs[0].body.rfind(head(false, false, ns) + "<ns1:loginElement>", 0), 0u) << reqs[0].body;
    EXPECT_EQ(reqs[1].body.rfind(head(false, false, ns) + "<ns1:getTokenElement>", 0), 0u) << reqs[1].body;
    // The javitas body begins with a multipart header, so the envelope is only searched for, not
    // expected at offset 0.
    EXPECT_NE(reqs[2].body.find(head(true, false, ns) + "<ns1:javitasElement>"), std::string::npos);
    // No trace of the built-in namespace may remain anywhere in the message.
    EXPECT_EQ(reqs[2].body.find(kNs), std::string::npos);

    // NULL (or "") brings back the built-in namespace.
    EXPECT_STREQ(set_namespace(""), kNs.c_str());
    EXPECT_STREQ(set_namespace(nullptr), kNs.c_str());
    service_->clear();
    service_->on("logout", fake::Answer{200, ""});
    logout(info_);
    // After the reset the logout body uses the built-in namespace again.
    EXPECT_EQ(only_request("logout").body.rfind(head(false, false) + "<ns1:logoutElement>", 0), 0u);
}

TEST_F(DorvatService, FailedLoginLeavesNoKeyAndLaterCallsSendNothing) {
    // Two failing logins. One is a fault whose detail carries kod 102, which becomes the error
    // code. The other is a fault without detail, which gives DORVAT_E_LOGIN_FAULT.
    struct Case {
        std::string answer;
        int32_t code;
    } cases[] = {
        {fake::fault("<ns0:EJelentesExceptionElement><ns0:kod>102</ns0:kod></ns0:EJelentesExceptionElement>"),
         102},
        {fake::fault(""), DORVAT_E_LOGIN_FAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        service_->clear();
        // Status 500 with a SOAP fault body, the form the service uses for errors.
        service_->on("login", fake::Answer{500, c.answer});
        login_response* r = login(info_);
        EXPECT_EQ(r->hibakod, c.code);
        EXPECT_EQ(r->kulcs, nullptr);
        free_login_response(r);
        // A failed login must not leave a key behind, even from an earlier successful call.
        EXPECT_EQ(info_->kulcs, nullptr);

        // Without a key the call fails with DORVAT_E_NOT_LOGGED_IN before anything is sent. The
        // request count below proves that.
        get_user_kassza_response* k = get_user_kassza(info_);
        EXPECT_EQ(k->hibakod, DORVAT_E_NOT_LOGGED_IN);
        EXPECT_EQ(k->darab, 0);
        free_get_user_kassza_response(k);
        EXPECT_EQ(service_->requests().size(), 1u); // the login only
    }
}

TEST_F(DorvatService, CashDesksWithTheirReports) {
    logged_in();
    // A template report in which every '%' is replaced by the item number, so each of the three
    // reports can be told apart by its kod, nev and informacio.
    std::string report = "<ns0:jelentesek><ns0:kod>J%</ns0:kod><ns0:nev>Fogászat %</ns0:nev>"
                         "<ns0:hatarido>2026.01.05.</ns0:hatarido><ns0:vonatkozas>202512</ns0:vonatkozas>"
                         "<ns0:adatfeldolgozo>QEB</ns0:adatfeldolgozo><ns0:tipus>201</ns0:tipus>"
                         "<ns0:allapot>nyitott</ns0:allapot><ns0:leiras>havi</ns0:leiras>"
                         "<ns0:informacio>i%</ns0:informacio></ns0:jelentesek>";
    std::string reports;
    for (char n : {'1', '2', '3'}) {
        std::string r = report;
        // Replaces each '%' in turn until none is left. For n='2' the template gives kod J2, nev
        // "Fogászat 2" and informacio i2.
        for (size_t p; (p = r.find('%')) != std::string::npos;)
            r[p] = n;
        reports += r;
    }
    // The first cash desk has every field and three reports. The second has only kod, nev and
    // bekuldesek, to show how missing fields come out.
    service_->on(
        "getUserKassza",
        ok("<ns0:getUserKasszaResponseElement>"
           "<ns0:result><ns0:kod>FOG</ns0:kod><ns0:nev>Fogászat</ns0:nev><ns0:szin>zold</ns0:szin>"
           "<ns0:bekuldesek>12</ns0:bekuldesek><ns0:hibas>2</ns0:hibas><ns0:koveteles>1</ns0:koveteles>"
           "<ns0:csere>3</ns0:csere><ns0:megjegyezes>m</ns0:megjegyezes><ns0:informacio>i</ns0:informacio>" +
           reports +
           "</ns0:result>"
           "<ns0:result><ns0:kod>NEK</ns0:kod><ns0:nev>Népegészség</ns0:nev><ns0:bekuldesek>0</"
           "ns0:bekuldesek>"
           "</ns0:result></ns0:getUserKasszaResponseElement>"));
    get_user_kassza_response* r = get_user_kassza(info_);
    EXPECT_EQ(children_of(only_request("getUserKassza").body, "getUserKasszaElement"),
              (Children{{"kulcs", "K-1"}}));
    ASSERT_EQ(r->hibakod, 0);
    // darab counts the result elements, and kasszak holds them in answer order.
    ASSERT_EQ(r->darab, 2);
    const t_kassza* fog = r->kasszak[0];
    EXPECT_STREQ(fog->kod, "FOG");
    EXPECT_STREQ(fog->nev, "Fogászat");
    EXPECT_STREQ(fog->szin, "zold");
    EXPECT_EQ(fog->bekuldesek, 12);
    EXPECT_EQ(fog->hibas, 2);
    EXPECT_EQ(fog->koveteles, 1);
    EXPECT_EQ(fog->csere, 3);
    EXPECT_STREQ(fog->megjegyezes, "m");
    EXPECT_STREQ(fog->informacio, "i");
    ASSERT_EQ(fog->jelentesek_darab, 3);
    for (int k = 0; k < 3; ++k) {
        const t_jelentes* j = fog->jelentesek[k];
        std::string n(1, char('1' + k));
        EXPECT_EQ(str(j->kod), "J" + n);
        EXPECT_EQ(str(j->nev), "Fogászat " + n);
        EXPECT_STREQ(j->hatarido, "2026.01.05.");
        EXPECT_STREQ(j->vonatkozas, "202512");
        EXPECT_STREQ(j->adatfeldolgozo, "QEB");
        EXPECT_STREQ(j->tipus, "201");
        EXPECT_STREQ(j->allapot, "nyitott");
        EXPECT_STREQ(j->leiras, "havi");
        EXPECT_EQ(str(j->informacio), "i" + n);
    }
    const t_kassza* nek = r->kasszak[1];
    EXPECT_STREQ(nek->kod, "NEK");
    // Missing text fields are null, not empty strings. A desk without reports has a count of 0 and
    // a null array.
    EXPECT_EQ(nek->szin, nullptr);
    EXPECT_EQ(nek->jelentesek_darab, 0);
    EXPECT_EQ(nek->jelentesek, nullptr);
    free_get_user_kassza_response(r);
}

// One submission item with placeholders. %ID% appears twice, in id and in trankod TRK%ID%, and
// %V5% marks where the V5-only processing fields go.
const char* const kBekuldesItem =
    "<ns0:bekuldesek><ns0:id>%ID%</ns0:id><ns0:jelentesNev>Fogászati jelentés</ns0:jelentesNev>"
    "<ns0:bekuldesDatum>2026.01.03. 10:11</ns0:bekuldesDatum><ns0:statusz>Feldolgozva</ns0:statusz>"
    "<ns0:csatolmany>555</ns0:csatolmany><ns0:valasz>rendben</ns0:valasz><ns0:valaszDatum>2026.01.04.</"
    "ns0:valaszDatum>"
    "<ns0:valaszCsatolmany>-1</ns0:valaszCsatolmany><ns0:vonatkozas>202512</ns0:vonatkozas>"
    "<ns0:adatfeldolgozo>QEB</ns0:adatfeldolgozo><ns0:trankod>TRK%ID%</ns0:trankod><ns0:kasszaKod>FOG</"
    "ns0:kasszaKod>"
    "<ns0:jelentesKod>FOGJEL</ns0:jelentesKod><ns0:statuszSzin>zold</ns0:statuszSzin><ns0:statuszKod>40</"
    "ns0:statuszKod>"
    "<ns0:tipusKod>201</ns0:tipusKod><ns0:funkciok>EV</ns0:funkciok><ns0:megjegyezes>mj</ns0:megjegyezes>"
    "<ns0:informacio>inf</ns0:informacio><ns0:csoport>cs</ns0:csoport>%V5%</ns0:bekuldesek>";

// Builds one item. Every %ID% is replaced, so id "7" also gives trankod "TRK7". %V5% occurs once
// and becomes either the three feldStatusz elements or nothing.
std::string bekuldes_item(const std::string& id, bool v5) {
    std::string s = kBekuldesItem;
    for (size_t p; (p = s.find("%ID%")) != std::string::npos;)
        s.replace(p, 4, id);
    s.replace(s.find("%V5%"), 4,
              v5 ? "<ns0:feldStatuszKod>3</ns0:feldStatuszKod><ns0:feldStatusz>kész</ns0:feldStatusz>"
                   "<ns0:feldStatuszDatum>2026.01.05.</ns0:feldStatuszDatum>"
                 : "");
    return s;
}

// A template, so one check serves both the plain and the V5 submission records, which share these
// field names. id must match the number used in bekuldes_item, because trankod is compared as
// "TRK" followed by it.
template <class T> void expect_bekuldes(const T* b, int32_t id) {
    EXPECT_EQ(b->id, id);
    EXPECT_STREQ(b->jelentesNev, "Fogászati jelentés");
    EXPECT_STREQ(b->bekuldesDatum, "2026.01.03. 10:11");
    EXPECT_STREQ(b->statusz, "Feldolgozva");
    EXPECT_EQ(b->csatolmany, 555);
    EXPECT_STREQ(b->valasz, "rendben");
    EXPECT_STREQ(b->valaszDatum, "2026.01.04.");
    // valaszCsatolmany is parsed as a signed integer, so -1 has to come back as -1.
    EXPECT_EQ(b->valaszCsatolmany, -1);
    EXPECT_STREQ(b->vonatkozas, "202512");
    EXPECT_STREQ(b->adatfeldolgozo, "QEB");
    EXPECT_EQ(str(b->trankod), "TRK" + std::to_string(id));
    EXPECT_STREQ(b->kasszaKod, "FOG");
    EXPECT_STREQ(b->jelentesKod, "FOGJEL");
    EXPECT_STREQ(b->statuszSzin, "zold");
    EXPECT_STREQ(b->statuszKod, "40");
    EXPECT_STREQ(b->tipusKod, "201");
    EXPECT_STREQ(b->funkciok, "EV");
    EXPECT_STREQ(b->megjegyezes, "mj");
    EXPECT_STREQ(b->informacio, "inf");
    EXPECT_STREQ(b->csoport, "cs");
}

TEST_F(DorvatService, SubmissionsWithOnlyTheCashDeskSendNullAndOne) {
    logged_in();
    service_->on("getBekuldesek",
                 ok("<ns0:getBekuldesekResponseElement><ns0:result>" + bekuldes_item("7", false) +
                    bekuldes_item("8", false) +
                    "<ns0:osszes>57</ns0:osszes></ns0:result></ns0:getBekuldesekResponseElement>"));
    // Only the cash desk is given. The nine other filters are null.
    get_bekuldesek_response* r = get_bekuldesek(info_, "FOG", nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr);
    fake::Request req = only_request("getBekuldesek");
    // getBekuldesek declares the xsi namespace but not wsu, and the body element follows the
    // header directly.
    EXPECT_EQ(req.body.find(head(false, true) + "<ns1:getBekuldesekElement>"), 0u);
    // Null filters are sent as the text "null". kezdostr and orderstr default to "1". Every child
    // is present in a fixed order.
    EXPECT_EQ(children_of(req.body, "getBekuldesekElement"), (Children{{"kulcs", "K-1"},
                                                                       {"kasszaKod", "FOG"},
                                                                       {"jelKod", "null"},
                                                                       {"tipusKod", "null"},
                                                                       {"statuszKod", "null"},
                                                                       {"muveletKod", "null"},
                                                                       {"tol", "null"},
                                                                       {"ig", "null"},
                                                                       {"trkod", "null"},
                                                                       {"kezdostr", "1"},
                                                                       {"orderstr", "1"}}));
    ASSERT_EQ(r->hibakod, 0);
    ASSERT_EQ(r->darab, 2);
    // osszes is the total the service reports, independent of how many items came in this page:
    // here 57 against 2 items.
    EXPECT_EQ(r->osszes, 57);
    expect_bekuldes(r->bekuldesek[0], 7);
    expect_bekuldes(r->bekuldesek[1], 8);
    free_get_bekuldesek_response(r);
}

TEST_F(DorvatService, SubmissionsV5SendEveryValueEscapedAndFillTheProcessingState) {
    logged_in();
    service_->on("getBekuldesekV5",
                 ok("<ns0:getBekuldesekV5ResponseElement><ns0:result>" + bekuldes_item("9", true) +
                    "</ns0:result></ns0:getBekuldesekV5ResponseElement>"));
    // Every filter has a value. The ones with '<', '>' and '&' show that request values are
    // escaped.
    get_bekuldesek_v5_response* r = get_bekuldesek_v5(info_, "FOG", "J<1>", "201", "40", "M", "2026.01.01.",
                                                      "2026.01.31.", "T&1", "21", "5 desc");
    EXPECT_EQ(children_of(only_request("getBekuldesekV5").body, "getBekuldesekV5Element"),
              (Children{{"kulcs", "K-1"},
                        {"kasszaKod", "FOG"},
                        {"jelKod", "J&lt;1&gt;"},
                        {"tipusKod", "201"},
                        {"statuszKod", "40"},
                        {"muveletKod", "M"},
                        {"tol", "2026.01.01."},
                        {"ig", "2026.01.31."},
                        {"trkod", "T&amp;1"},
                        {"kezdostr", "21"},
                        {"orderstr", "5 desc"}}));
    ASSERT_EQ(r->hibakod, 0);
    ASSERT_EQ(r->darab, 1);
    expect_bekuldes(r->bekuldesek[0], 9);
    // The V5 record adds the processing fields that bekuldes_item(..., true) put into the answer.
    EXPECT_STREQ(r->bekuldesek[0]->feldStatuszKod, "3");
    EXPECT_STREQ(r->bekuldesek[0]->feldStatusz, "kész");
    EXPECT_STREQ(r->bekuldesek[0]->feldStatuszDatum, "2026.01.05.");
    // The answer has no osszes element, so the total stays 0.
    EXPECT_EQ(r->osszes, 0);
    free_get_bekuldesek_v5_response(r);
}

TEST_F(DorvatService, ReportNamesIncludingASelfClosingItem) {
    logged_in();
    // The answer uses a default namespace with no ns0 prefix, an empty self-closing result, and a
    // result in yet another prefix. All three must count as items, so elements are matched by
    // their local name.
    service_->on(
        "getBekJelentesNev",
        ok("<getBekJelentesNevResponseElement xmlns=\"urn:test\">"
           "<result><kod>FOGJEL</kod><nev>Fogászat</nev><hatarido>h</hatarido><vonatkozas>v</vonatkozas>"
           "<adatfeldolgozo>a</adatfeldolgozo><tipus>201</tipus><allapot>all</allapot><leiras>l</leiras>"
           "<informacio>i</informacio></result><result/>"
           "<x:result xmlns:x=\"urn:x\"><x:kod>MASIK</x:kod></x:result></getBekJelentesNevResponseElement>"));
    get_bek_jelentes_nev_response* r = get_bek_jelentes_nev(info_, "FOG");
    fake::Request req = only_request("getBekJelentesNev");
    // The request frame is checked whole. The element's start and end tags carry a blank before
    // '>'.
    EXPECT_NE(
        req.body.find(
            "<ns1:getBekJelentesNevElement ><ns1:kulcs>K-1</ns1:kulcs><ns1:kasszaKod>FOG</ns1:kasszaKod>"
            "</ns1:getBekJelentesNevElement ></soap:Body>"),
        std::string::npos);
    ASSERT_EQ(r->hibakod, 0);
    ASSERT_EQ(r->darab, 3);
    const t_jelentes* j = r->jelentesek[0];
    EXPECT_STREQ(j->kod, "FOGJEL");
    EXPECT_STREQ(j->nev, "Fogászat");
    EXPECT_STREQ(j->hatarido, "h");
    EXPECT_STREQ(j->vonatkozas, "v");
    EXPECT_STREQ(j->adatfeldolgozo, "a");
    EXPECT_STREQ(j->tipus, "201");
    EXPECT_STREQ(j->allapot, "all");
    EXPECT_STREQ(j->leiras, "l");
    EXPECT_STREQ(j->informacio, "i");
    // A self-closing result becomes an item whose fields are all null.
    const t_jelentes* empty = r->jelentesek[1];
    EXPECT_EQ(empty->kod, nullptr);
    EXPECT_EQ(empty->nev, nullptr);
    EXPECT_EQ(empty->informacio, nullptr);
    EXPECT_STREQ(r->jelentesek[2]->kod, "MASIK");
    free_get_bek_jelentes_nev_response(r);
}

TEST_F(DorvatService, ReportElementsBecomeAnUploadList) {
    logged_in();
    // The second result has only elemKod. The list built from it below needs nothing else.
    service_->on("getJelentesElemek", ok("<ns0:getJelentesElemekResponseElement>"
                                         "<ns0:result><ns0:nev>Adatfájl</ns0:nev><ns0:fajlmaszk>F*.TXT</"
                                         "ns0:fajlmaszk><ns0:leiras>l</ns0:leiras>"
                                         "<ns0:fajlmaszkLeiras>ml</ns0:fajlmaszkLeiras><ns0:elemKod>E1</"
                                         "ns0:elemKod><ns0:tipus>2</ns0:tipus>"
                                         "</ns0:result><ns0:result><ns0:elemKod>E2</ns0:elemKod></ns0:result>"
                                         "</ns0:getJelentesElemekResponseElement>"));
    get_jelentes_elemek_response* r = get_jelentes_elemek(info_, "FOG", "FOGJEL");
    fake::Request req = only_request("getJelentesElemek");
    // This request declares wsu but not xsi.
    EXPECT_EQ(req.body.find(head(true, false) + "<ns1:getJelentesElemekElement>"), 0u);
    EXPECT_EQ(children_of(req.body, "getJelentesElemekElement"),
              (Children{{"kulcs", "K-1"}, {"kasszaKod", "FOG"}, {"jelKod", "FOGJEL"}}));
    ASSERT_EQ(r->hibakod, 0);
    ASSERT_EQ(r->darab, 2);
    const t_jelentes_elem* e = r->elemek[0];
    EXPECT_STREQ(e->nev, "Adatfájl");
    EXPECT_STREQ(e->fajlmaszk, "F*.TXT");
    EXPECT_STREQ(e->leiras, "l");
    EXPECT_STREQ(e->fajlmaszkLeiras, "ml");
    EXPECT_STREQ(e->elemKod, "E1");
    EXPECT_EQ(e->tipus, 2);

    // The upload list takes one item per element. Only elemKod is carried over, as azonosito, so
    // the response can be freed right after the conversion.
    t_csatolmany_lista* list = convert_jelentes_elemek(r);
    free_get_jelentes_elemek_response(r);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->darab, 2);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(list->elemek[k]->fajlnev, nullptr);
        EXPECT_EQ(list->elemek[k]->cid, nullptr);
        // New items have no file and no cid. Their mime is text/plain until it is set.
        EXPECT_STREQ(list->elemek[k]->mime, "text/plain");
    }
    EXPECT_STREQ(list->elemek[0]->azonosito, "E1");
    EXPECT_STREQ(list->elemek[1]->azonosito, "E2");
    // fajlnev stores a path and returns it. An index below 0 or not below darab stores nothing and
    // returns null.
    EXPECT_STREQ(fajlnev(list, 0, "/x/F1.TXT"), "/x/F1.TXT");
    EXPECT_STREQ(list->elemek[0]->fajlnev, "/x/F1.TXT");
    EXPECT_EQ(fajlnev(list, 2, "/y"), nullptr); // index equal to darab changes nothing
    // A null path clears the stored name again and returns null.
    EXPECT_EQ(fajlnev(list, 0, nullptr), nullptr);
    EXPECT_EQ(list->elemek[0]->fajlnev, nullptr);
    // mime follows the same index rule as fajlnev: -1 is refused with null.
    EXPECT_STREQ(mime(list, 1, "application/x"), "application/x");
    EXPECT_EQ(mime(list, -1, "a/b"), nullptr);
    free_leiras(list);

    // A failed element list gives no upload list.
    get_jelentes_elemek_response failed{200201, nullptr, 0};
    EXPECT_EQ(convert_jelentes_elemek(&failed), nullptr);
    EXPECT_EQ(convert_jelentes_elemek(nullptr), nullptr);
    free_leiras(nullptr);
    free_get_jelentes_elemek_response(nullptr);
}

// The upload message, checked byte for byte; the gzip parts must inflate to the local files.
TEST_F(DorvatService, UploadSendsTheMultipartMessageTheServiceAccepts) {
    logged_in();
    // 40000 bytes cycling through 0..250, which includes NULs.
    std::string report;
    for (int k = 0; k < 40000; ++k)
        report += char(k % 251); // binary, NULs, more than one read block
    fs::path sub = tmp_ / "in";
    fs::create_directories(sub);
    write_file(sub / "F1.TXT", report);
    // A file whose name contains a backslash and an ampersand. The body below sends it as nev
    // "ST&amp;1.TXT": the part up to the backslash is dropped and '&' is escaped.
    write_file(sub / "win\\ST&1.TXT", "statisztika\r\n");

    service_->on(
        "getToken",
        ok("<ns0:getTokenResponseElement><ns0:result>TOK-1</ns0:result></ns0:getTokenResponseElement>"));
    service_->on(
        "bekuldes",
        ok("<ns0:bekuldesResponseElement><ns0:result>TRK-99</ns0:result></ns0:bekuldesResponseElement>"));

    t_csatolmany_lista* list = static_cast<t_csatolmany_lista*>(nullptr);
    get_jelentes_elemek_response elemek{0, nullptr, 0};
    // Three elements become three upload items. Item 1 gets no file, so the message must describe
    // and carry only items 0 and 2.
    t_jelentes_elem e1{}, e2{}, e3{};
    e1.elemKod = const_cast<char*>("E1");
    e2.elemKod = const_cast<char*>("E2");
    e3.elemKod = const_cast<char*>("E3");
    t_jelentes_elem* items[] = {&e1, &e2, &e3};
    elemek.elemek = items;
    elemek.darab = 3;
    list = convert_jelentes_elemek(&elemek);
    fajlnev(list, 0, (sub / "F1.TXT").c_str());
    fajlnev(list, 2, (sub / "win\\ST&1.TXT").c_str()); // item 1 has no file and is skipped
    // A cid set by hand. It becomes part of that item's Content-ID, "AnythingYoudLike-7".
    list->elemek[2]->cid = strdup("-7");

    // The list is needed only during the call. It is freed right after, before the answer is
    // checked.
    bekuldes_response* r = bekuldes(info_, "FOG", "FOGJEL", list);
    free_leiras(list);
    EXPECT_EQ(r->hibakod, 0);
    EXPECT_STREQ(r->result, "TRK-99");
    free_bekuldes(r);

    auto reqs = service_->requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].action, "getToken");
    // The upload asks for its token with tipus "I". A download asks with "O", as
    // FailedTokenUploadsAndDownloadsNothing shows.
    EXPECT_EQ(children_of(reqs[0].body, "getTokenElement"), (Children{{"kulcs", "K-1"}, {"tipus", "I"}}));
    const fake::Request& up = reqs[1];
    EXPECT_EQ(up.action, "bekuldes");
    EXPECT_EQ(up.content_type, "multipart/related; boundary=\"MIME_boundary\"");

    // meret is the uncompressed size of each file: 40000 for F1.TXT and 13 for "statisztika\r\n"
    // (11 letters plus CR LF). mime is gzip/document because each file is sent compressed.
    std::string soap =
        head(true, false) +
        "<ns1:bekuldesElement><ns1:kulcs>K-1</ns1:kulcs><ns1:token>TOK-1</ns1:token>"
        "<ns1:kasszaKod>FOG</ns1:kasszaKod><ns1:jelKod>FOGJEL</ns1:jelKod>"
        "<ns1:leirasok><ns1:meret>40000</ns1:meret><ns1:nev>F1.TXT</ns1:nev><ns1:mime>gzip/document"
        "</ns1:mime><ns1:azonosito>E1</ns1:azonosito></ns1:leirasok>"
        "<ns1:leirasok><ns1:meret>13</ns1:meret><ns1:nev>ST&amp;1.TXT</ns1:nev><ns1:mime>gzip/document"
        "</ns1:mime><ns1:azonosito>E3</ns1:azonosito></ns1:leirasok>"
        "</ns1:bekuldesElement></soap:Body></soap:Envelope>\n\r\n";
    // Content-Length counts the SOAP part exactly, trailing "\n\r\n" included. The first boundary
    // line ends in "\n\r\n", which the following part heads do not.
    std::string expected_start = "--MIME_boundary\n\r\nContent-Type: text/xml; charset=UTF-8\r\n"
                                 "Content-Transfer-Encoding: 8bit\r\nContent-ID: NotSure/DoesntMatter\r\n"
                                 "Content-Length: " +
                                 std::to_string(soap.size()) + "\r\nSOAPAction: bekuldes\r\n\r\n" + soap;
    const std::string& body = up.body;
    ASSERT_EQ(body.compare(0, expected_start.size(), expected_start), 0) << body.substr(0, 2000);
    size_t pos = expected_start.size();
    struct Part {
        std::string cid, content;
    } parts[] = {{"(null)", report}, {"-7", "statisztika\r\n"}};
    for (const Part& p : parts) {
        std::string part_head =
            "--MIME_boundary\r\n\r\nContent-Type: gzip/document\r\nContent-Transfer-Encoding: binary\r\n"
            "Content-ID: AnythingYoudLike" +
            p.cid + "\r\n\r\n";
        // Each file part has its own header block, followed directly by gzip data.
        ASSERT_EQ(body.compare(pos, part_head.size(), part_head), 0) << body.substr(pos, 200);
        pos += part_head.size();
        ASSERT_GT(body.size(), pos + 10);
        // Byte 8 of a gzip header is the extra-flags byte that follows the magic, method, flags
        // and modification time.
        EXPECT_EQ(static_cast<unsigned char>(body[pos + 8]), 2) << "gzip header: best compression";
        size_t used = 0;
        bool complete = false;
        // Inflates from the start of the part. used reports how many compressed bytes the stream
        // took, so pos can move to the CR LF that must follow it.
        EXPECT_EQ(fake::gunzip(body.substr(pos), &used, &complete), p.content);
        EXPECT_TRUE(complete);
        pos += used;
        ASSERT_EQ(body.compare(pos, 2, "\r\n"), 0);
        pos += 2;
    }
    // The closing delimiter follows the last part.
    EXPECT_EQ(body.substr(pos), "\r\n--MIME_boundary--\r\n\r\n");
    // The message file and the compressed copies are gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp_), {}), 1); // only the input folder
}

TEST_F(DorvatService, CorrectionWithoutFilesSendsOnlyTheSoapPart) {
    logged_in();
    answers_correction();
    get_jelentes_elemek_response elemek{0, nullptr, 0};
    // An element that gets no file name, so the correction carries only the SOAP part.
    t_jelentes_elem e1{};
    t_jelentes_elem* items[] = {&e1};
    elemek.elemek = items;
    elemek.darab = 1;
    t_csatolmany_lista* list = convert_jelentes_elemek(&elemek);
    javitas_response* r = javitas(info_, "TRK-99", list);
    free_leiras(list);
    EXPECT_EQ(r->hibakod, 0);
    EXPECT_STREQ(r->result, "TRK-100");
    free_javitas(r);
    auto reqs = service_->requests();
    ASSERT_EQ(reqs.size(), 2u);
    std::string soap = head(true, false) +
                       "<ns1:javitasElement><ns1:kulcs>K-1</ns1:kulcs><ns1:token>TOK-2</ns1:token>"
                       "<ns1:trkod>TRK-99</ns1:trkod></ns1:javitasElement></soap:Body></soap:Envelope>\n\r\n";
    // The whole body, compared byte for byte. Content-Length covers the SOAP part, and the closing
    // delimiter follows it directly.
    EXPECT_EQ(reqs[1].body, "--MIME_boundary\n\r\nContent-Type: text/xml; charset=UTF-8\r\n"
                            "Content-Transfer-Encoding: 8bit\r\nContent-ID: NotSure/DoesntMatter\r\n"
                            "Content-Length: " +
                                std::to_string(soap.size()) + "\r\nSOAPAction: javitas\r\n\r\n" + soap +
                                "\r\n--MIME_boundary--\r\n\r\n");
}

TEST_F(DorvatService, FailedTokenUploadsAndDownloadsNothing) {
    logged_in();
    // Every getToken answer is a fault with kod 204. That code must reach the result of each of
    // the three calls below.
    service_->on("getToken", fake::Answer{500, fake::fault("<EJelentesExceptionElement><kod>204</kod>"
                                                           "</EJelentesExceptionElement>")});
    write_file(tmp_ / "F1.TXT", "x");
    get_jelentes_elemek_response elemek{0, nullptr, 0};
    t_jelentes_elem e1{};
    t_jelentes_elem* items[] = {&e1};
    elemek.elemek = items;
    elemek.darab = 1;
    t_csatolmany_lista* list = convert_jelentes_elemek(&elemek);
    fajlnev(list, 0, (tmp_ / "F1.TXT").c_str());

    // bekuldes, javitas and letoltes each ask for a token first. When that fails they stop, so
    // only three getToken requests are made.
    bekuldes_response* b = bekuldes(info_, "FOG", "FOGJEL", list);
    EXPECT_EQ(b->hibakod, 204);
    free_bekuldes(b);
    javitas_response* j = javitas(info_, "TRK", list);
    EXPECT_EQ(j->hibakod, 204);
    free_javitas(j);
    letoltes_response* l = letoltes(info_, "TRK", "V", tmp_.c_str());
    EXPECT_EQ(l->hibakod, 204);
    // A failed download lists no attachments.
    EXPECT_EQ(l->darab, 0);
    free_letoltes(l);
    free_leiras(list);

    auto reqs = service_->requests();
    ASSERT_EQ(reqs.size(), 3u);
    for (const auto& r : reqs)
        EXPECT_EQ(r.action, "getToken");
    // The third token request belongs to the download and asks with tipus "O".
    EXPECT_EQ(children_of(reqs[2].body, "getTokenElement"), (Children{{"kulcs", "K-1"}, {"tipus", "O"}}));
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp_), {}), 1); // F1.TXT only: no message file
}

// A multipart answer in small pieces: binary parts with NULs, a name that tries to leave the folder.
TEST_F(DorvatService, DownloadSplitsTheAnswerIntoFiles) {
    logged_in();
    // Every download begins with a getToken request, so the csatolmany request is the second one
    // recorded.
    service_->on(
        "getToken",
        ok("<ns0:getTokenResponseElement><ns0:result>TOK-O</ns0:result></ns0:getTokenResponseElement>"));
    // An explicit length of 21 is needed because the bytes include NULs. Inside is a CR LF
    // followed by "--MIME", which starts like the real delimiter but is not one, so the part must
    // not be split there.
    std::string binary("\x1f\x8b\x08\0\0\0\r\n--MIME\r\n\0\0end", 21);
    // The SOAP part describes two attachments. The second has only a name.
    std::string soap =
        fake::envelope("<ns0:csatolmanyResponseElement>"
                       "<ns0:result><ns0:nev>hibalista.rep</ns0:nev><ns0:meret>21</ns0:meret>"
                       "<ns0:mime>gzip/document</ns0:mime><ns0:azonosito>A1</ns0:azonosito></ns0:result>"
                       "<ns0:result><ns0:nev>kiseriratok.txt</ns0:nev></ns0:result>"
                       "</ns0:csatolmanyResponseElement>");
    // The body's own delimiter. The Content-Type header below names the boundary "x" instead, so
    // the expected files come out only if the parts are found by the delimiter the body begins
    // with.
    const std::string d = "--MIMEBoundaryurn_uuid_0123456789";
    // Three parts: the SOAP envelope, the binary part with Content-Id hibalista.rep.gz, and a text
    // part whose Content-Id tries to climb two folders up.
    std::string body =
        d + "\r\nContent-Type: text/xml; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + soap +
        "\r\n" + d + "\r\nContent-Type: application/octet-stream\r\nContent-Id: hibalista.rep.gz\r\n\r\n" +
        binary + "\r\n" + d + "\r\nContent-Type: text/plain\r\nContent-Id: ../../kiszokik.txt\r\n\r\n" +
        "masodik\r\n" + "\r\n" + d + "--\r\n";
    // The answer goes out in small pieces, so delimiters and headers arrive split across reads.
    service_->on("csatolmany", fake::Answer{200, body, "multipart/related; boundary=\"x\"", 7});

    fs::path target = tmp_ / "le";
    fs::create_directories(target);
    letoltes_response* r = letoltes(info_, "TRK-5", "V", target.c_str());
    auto reqs = service_->requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].action, "csatolmany");
    EXPECT_EQ(reqs[1].body.find(head(true, false)), 0u);
    // A download asks for the compressed form, with tomoritett "I", and names the tracking code
    // and the type.
    EXPECT_EQ(children_of(reqs[1].body, "csatolmanyElement"), (Children{{"kulcs", "K-1"},
                                                                        {"token", "TOK-O"},
                                                                        {"trankod", "TRK-5"},
                                                                        {"tipus", "V"},
                                                                        {"tomoritett", "I"}}));
    ASSERT_EQ(r->hibakod, 0);
    ASSERT_EQ(r->darab, 2);
    EXPECT_STREQ(r->csatolmanyok[0]->nev, "hibalista.rep");
    EXPECT_STREQ(r->csatolmanyok[0]->meret, "21");
    EXPECT_STREQ(r->csatolmanyok[0]->mime, "gzip/document");
    EXPECT_STREQ(r->csatolmanyok[0]->azonosito, "A1");
    EXPECT_STREQ(r->csatolmanyok[1]->nev, "kiseriratok.txt");
    free_letoltes(r);

    // Each part is stored under its tracking code, an underscore and the last component of its
    // Content-Id. "../../kiszokik.txt" thus becomes TRK-5_kiszokik.txt inside target.
    EXPECT_EQ(read_file(target / "TRK-5_hibalista.rep.gz"), binary);
    EXPECT_EQ(read_file(target / "TRK-5_kiszokik.txt"), "masodik\r\n");
    // Only the two files are written. The SOAP part is not saved.
    EXPECT_EQ(std::distance(fs::directory_iterator(target), {}), 2);
    EXPECT_FALSE(fs::exists(tmp_ / "kiszokik.txt"));
    EXPECT_FALSE(fs::exists(*dir_ / "kiszokik.txt"));
}

TEST_F(DorvatService, DownloadAnswerThatIsNotMultipartIsParsedWhole) {
    logged_in();
    service_->on(
        "getToken",
        ok("<ns0:getTokenResponseElement><ns0:result>TOK-O</ns0:result></ns0:getTokenResponseElement>"));
    // A plain text/xml fault in five-byte pieces. Without a multipart body the whole answer is
    // parsed as one envelope, and its kod 403 becomes the error.
    service_->on("csatolmany",
                 fake::Answer{500,
                              fake::fault("<ns0:EJelentesExceptionElement><ns0:kod>403</ns0:kod>"
                                          "</ns0:EJelentesExceptionElement>"),
                              "text/xml", 5});
    letoltes_response* r = letoltes(info_, "TRK-5", "V", tmp_.c_str());
    EXPECT_EQ(r->hibakod, 403);
    EXPECT_EQ(r->darab, 0);
    free_letoltes(r);
    // tmp_ is both the target and TMP. Its being empty shows that no attachment and no temporary
    // file was left.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp_), {}), 0);
}

TEST_F(DorvatService, AttachmentDescriptions) {
    logged_in();
    // The identifier 0 is refused before any request is sent, for both the plain and the V5
    // description. The empty request list below shows that.
    leiras_response* zero = leiras(info_, 0);
    EXPECT_EQ(zero->hibakod, DORVAT_E_ZERO_IDENTIFIER);
    EXPECT_EQ(zero->darab, 0);
    EXPECT_EQ(zero->csatolmanyok, nullptr);
    free_leiras(zero);
    leiras_v5_response* zero5 = leiras_v5(info_, 0);
    EXPECT_EQ(zero5->hibakod, DORVAT_E_ZERO_IDENTIFIER);
    free_leiras_v5(zero5);
    EXPECT_TRUE(service_->requests().empty());

    service_->on(
        "leiras",
        ok("<ns0:leirasResponseElement><ns0:result><ns0:nev>F1.TXT</ns0:nev><ns0:meret>40000</ns0:meret>"
           "<ns0:mime>gzip/document</ns0:mime><ns0:azonosito>E1</ns0:azonosito></ns0:result>"
           "</ns0:leirasResponseElement>"));
    // A negative identifier is sent as it stands, "-42".
    leiras_response* r = leiras(info_, -42);
    EXPECT_EQ(children_of(only_request("leiras").body, "leirasElement"),
              (Children{{"kulcs", "K-1"}, {"azonosito", "-42"}}));
    ASSERT_EQ(r->hibakod, 0);
    ASSERT_EQ(r->darab, 1);
    EXPECT_STREQ(r->csatolmanyok[0]->nev, "F1.TXT");
    EXPECT_STREQ(r->csatolmanyok[0]->meret, "40000");
    EXPECT_STREQ(r->csatolmanyok[0]->mime, "gzip/document");
    EXPECT_STREQ(r->csatolmanyok[0]->azonosito, "E1");
    free_leiras(r);

    service_->clear();
    // The thirteen V5 field names, in the same order as the fields read back below. Each answer
    // value is "v-" followed by its name, so a field mapped to the wrong name shows at once.
    const char* names[] = {"nev",
                           "meret",
                           "mime",
                           "azonosito",
                           "feldStatusz",
                           "feldStatuszKod",
                           "tipusKod",
                           "letoltesDatum",
                           "letoltoFelhasznalo",
                           "letoltoFelulet",
                           "letoltoFeluletVerzio",
                           "letoltesStatuszKod",
                           "visszakuldesDatum"};
    std::string item;
    // Builds one ns0 element per name. "nev" gives "<ns0:nev>v-nev</ns0:nev>".
    for (const char* n : names)
        item += std::string("<ns0:") + n + ">v-" + n + "</ns0:" + n + ">";
    service_->on("leirasV5", ok("<ns0:leirasV5ResponseElement><ns0:result>" + item +
                                "</ns0:result></ns0:leirasV5ResponseElement>"));
    leiras_v5_response* r5 = leiras_v5(info_, 555);
    EXPECT_EQ(children_of(only_request("leirasV5").body, "leirasV5Element"),
              (Children{{"kulcs", "K-1"}, {"azonosito", "555"}}));
    ASSERT_EQ(r5->darab, 1);
    const csatolmany_leiras_v5* c = r5->csatolmanyok[0];
    const char* fields[] = {c->nev,
                            c->meret,
                            c->mime,
                            c->azonosito,
                            c->feldStatusz,
                            c->feldStatuszKod,
                            c->tipusKod,
                            c->letoltesDatum,
                            c->letoltoFelhasznalo,
                            c->letoltoFelulet,
                            c->letoltoFeluletVerzio,
                            c->letoltesStatuszKod,
                            c->visszakuldesDatum};
    // 13 is the length of both arrays, names and fields.
    for (size_t k = 0; k < 13; ++k)
        EXPECT_EQ(str(fields[k]), std::string("v-") + names[k]);
    free_leiras_v5(r5);
}

// Single-value operations: request frame, body children, and a raw result even when the output
// character set is another.
TEST_F(DorvatService, SingleValueOperations) {
    logged_in();
    // The body element is the action's name + "Element", the answer's + "ResponseElement".
    struct Case {
        std::string action;
        bool xsi;
        // Every operation below returns and frees a get_token_response, so one table can drive all
        // of them.
        std::function<get_token_response*(ejelentes_info*)> call;
        Children children;
        void (*release)(get_token_response*);
    } cases[] = {
        // clang-format off
        {"ervenyesit", false, [](ejelentes_info* i) { return ervenyesit(i, "TRK-1", "ABC123"); },
         {{"kulcs", "K-1"}, {"trkod", "TRK-1"}, {"kod", "ABC123"}}, free_ervenyesit_response},
        {"ervenyesitoKodKeres", false, [](ejelentes_info* i) { return ervenyesito_kod_keres(i, "TRK-1"); },
         {{"kulcs", "K-1"}, {"trkod", "TRK-1"}}, free_ervenyesito_kod_keres},
        {"visszavonas", true, [](ejelentes_info* i) { return visszavonas(i, "TRK-1"); },
         {{"kulcs", "K-1"}, {"trkod", "TRK-1"}}, free_visszavonas_response},
        {"nyugtazas", false, [](ejelentes_info* i) { return nyugtazas(i, "TRK-1"); },
         {{"kulcs", "K-1"}, {"trkod", "TRK-1"}}, free_nyugtazas},
        {"jelszo", false, [](ejelentes_info* i) { return jelszo(i, "régi", "új<"); },
         {{"kulcs", "K-1"}, {"regi", "régi"}, {"uj", "új&lt;"}}, free_jelszo},
        {"legujabbTRKOD", false, [](ejelentes_info* i) { return legujabbTRKOD(i, "TRK-1"); },
         {{"kulcs", "K-1"}, {"trkod", "TRK-1"}}, free_legujabbTRKOD},
        // clang-format on
    };
    // With ISO-8859-2 output, the UTF-8 answer "Érték ő" must still come back byte for byte in
    // UTF-8. These results are not converted, unlike the list fields in
    // AnswerTextsFollowTheOutputCharacterSet.
    charset("ISO-8859-2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const std::string element = c.action + "Element", response = c.action + "ResponseElement";
        service_->clear();
        // The answer element is named after the action, with a single result whose text is the
        // value returned.
        service_->on(c.action,
                     ok("<ns0:" + response + "><ns0:result>Érték ő</ns0:result></ns0:" + response + ">"));
        get_token_response* r = c.call(info_);
        fake::Request req = only_request(c.action);
        // Each case says whether xsi is declared. Only visszavonas has it. All of them declare
        // wsu.
        EXPECT_EQ(req.body.find(head(true, c.xsi) + "<ns1:" + element + ">"), 0u);
        // The children are the key and the call's arguments. The '<' in jelszo's new password is
        // sent as "&lt;".
        EXPECT_EQ(children_of(req.body, element), c.children);
        EXPECT_EQ(r->hibakod, 0);
        EXPECT_STREQ(r->result, "Érték ő");
        c.release(r);
    }
}

// The record's code, after handing the record back.
template <class R> int32_t code_of(R* r, void (*release)(R*)) {
    // Reads the code before the record is released, so that it can still be compared once the
    // record is freed.
    int32_t c = r->hibakod;
    release(r);
    return c;
}

TEST_F(DorvatService, MissingArgumentsSendNothing) {
    logged_in();
    ejelentes_info* i = info_;
    // A list whose only item names a file that does not exist. javitas with a null tracking code
    // must fail on the code first, while bekuldes must fail on the file, with 200100.
    t_csatolmany missing{const_cast<char*>("/nincs/ilyen/F1.TXT"), nullptr, nullptr, nullptr};
    t_csatolmany* items[] = {&missing};
    t_csatolmany_lista missing_file{items, 1};
    struct Case {
        const char* what;
        int32_t got;
        int32_t code;
    } cases[] = {
        // clang-format off
        {"ervenyesit nothing", code_of(ervenyesit(i, nullptr, nullptr), free_ervenyesit_response), 200201},
        {"ervenyesit no kod", code_of(ervenyesit(i, "T", ""), free_ervenyesit_response), 200202},
        {"ervenyesit no trkod", code_of(ervenyesit(i, nullptr, "K"), free_ervenyesit_response), 200204},
        {"visszavonas", code_of(visszavonas(i, nullptr), free_visszavonas_response), 200202},
        {"nyugtazas", code_of(nyugtazas(i, nullptr), free_nyugtazas), 200202},
        {"ervenyesito_kod_keres", code_of(ervenyesito_kod_keres(i, nullptr), free_ervenyesito_kod_keres), 200202},
        {"legujabbTRKOD", code_of(legujabbTRKOD(i, nullptr), free_legujabbTRKOD), 200202},
        {"historia", code_of(historia(i, nullptr), free_historia), 200202},
        {"jelszo both", code_of(jelszo(i, nullptr, nullptr), free_jelszo), 200207},
        {"jelszo new", code_of(jelszo(i, "a", nullptr), free_jelszo), 200206},
        {"get_bekuldesek", code_of(get_bekuldesek(i, nullptr, "J", 0, 0, 0, 0, 0, 0, 0, 0), free_get_bekuldesek_response), 201001},
        {"get_bekuldesek_v5", code_of(get_bekuldesek_v5(i, "", 0, 0, 0, 0, 0, 0, 0, 0, 0), free_get_bekuldesek_v5_response), 201001},
        {"get_bek_jelentes_nev", code_of(get_bek_jelentes_nev(i, nullptr), free_get_bek_jelentes_nev_response), 201001},
        {"get_jelentes_elemek none", code_of(get_jelentes_elemek(i, nullptr, nullptr), free_get_jelentes_elemek_response), 201001},
        {"get_jelentes_elemek jelKod", code_of(get_jelentes_elemek(i, "FOG", nullptr), free_get_jelentes_elemek_response), 201002},
        {"bekuldes", code_of(bekuldes(i, "FOG", "J", nullptr), free_bekuldes), 200201},
        {"javitas", code_of(javitas(i, nullptr, &missing_file), free_javitas), 200201},
        {"letoltes", code_of(letoltes(i, "T", "V", nullptr), free_letoltes), 200201},
        {"bekuldes missing file", code_of(bekuldes(i, "FOG", "J", &missing_file), free_bekuldes), 200100},
        {"get_user_kassza without a handle", code_of(get_user_kassza(nullptr), free_get_user_kassza_response), 200203},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.code) << c.what;
    // None of the twenty calls reached the service.
    EXPECT_TRUE(service_->requests().empty());
    // Not even the upload attempts created a temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp_), {}), 0);
}

TEST_F(DorvatService, PropertiesSendNULLAndKeepTheLastCode) {
    logged_in();
    service_->on("jellemzok",
                 ok("<ns0:jellemzokResponseElement><ns0:result>"
                    "<ns0:jellemzo><ns0:kod>K1</ns0:kod><ns0:nev>n1</ns0:nev><ns0:jellemzo>j1</ns0:jellemzo>"
                    "<ns0:informacio>i1</ns0:informacio><ns0:megjegyezes>m1</ns0:megjegyezes></ns0:jellemzo>"
                    "<ns0:jellemzo><ns0:kod>K2</ns0:kod></ns0:jellemzo>"
                    "</ns0:result></ns0:jellemzokResponseElement>"));
    // A null kod is sent as the upper-case text "NULL", unlike the lower-case "null" of
    // getBekuldesek.
    jellemzok_response* r = jellemzok(info_, nullptr);
    EXPECT_EQ(children_of(only_request("jellemzok").body, "jellemzokElement"),
              (Children{{"kulcs", "K-1"}, {"kod", "NULL"}}));
    ASSERT_EQ(r->hibakod, 0);
    ASSERT_EQ(r->darab, 2);
    const t_jellemzo* j = r->jellemzok[0];
    EXPECT_STREQ(j->kod, "K1");
    EXPECT_STREQ(j->nev, "n1");
    EXPECT_STREQ(j->jellemzo, "j1");
    EXPECT_STREQ(j->informacio, "i1");
    EXPECT_STREQ(j->megjegyezes, "m1");
    EXPECT_STREQ(r->jellemzok[1]->kod, "K2");
    // A missing field of an item is null.
    EXPECT_EQ(r->jellemzok[1]->jellemzo, nullptr);
    // kod of the response holds the kod of the last item parsed: "K2" here, not "K1".
    EXPECT_STREQ(r->kod, "K2");
    free_jellemzok(r);
}

TEST_F(DorvatService, HistoryLines) {
    logged_in();
    // A self-closing result in the middle must take its place as a null line, so the numbering of
    // the later lines does not shift.
    service_->on("historia", ok("<ns0:historiaResponseElement><ns0:result>2026.01.03. beküldve</ns0:result>"
                                "<ns0:result/><ns0:result>2026.01.04. érvényesítve</ns0:result>"
                                "</ns0:historiaResponseElement>"));
    historia_response* r = historia(info_, "TRK-1");
    EXPECT_EQ(children_of(only_request("historia").body, "historiaElement"),
              (Children{{"kulcs", "K-1"}, {"trkod", "TRK-1"}}));
    ASSERT_EQ(r->hibakod, 0);
    ASSERT_EQ(r->darab, 3);
    EXPECT_STREQ(r->historia[0], "2026.01.03. beküldve");
    EXPECT_EQ(r->historia[1], nullptr);
    EXPECT_STREQ(r->historia[2], "2026.01.04. érvényesítve");
    free_historia(r);
}

TEST_F(DorvatService, FaultsAndBrokenAnswers) {
    logged_in();
    // Every case runs the same call against a different answer. It must end with the listed code,
    // an empty list and a null array.
    struct Case {
        const char* what;
        fake::Answer answer;
        int32_t code;
    } cases[] = {
        {"code under a wrapper",
         {500, fake::fault("<w:x xmlns:w=\"urn:w\"><EJelentesExceptionElement><kod>123</kod>"
                           "</EJelentesExceptionElement></w:x>")},
         123},
        {"code directly under Fault", {500, fake::envelope("<Fault><kod>123</kod></Fault>")}, DORVAT_E_FAULT},
        {"bare fault", {500, fake::fault("")}, DORVAT_E_FAULT},
        {"text after the last tag",
         {200, fake::envelope("<ns0:getBekJelentesNevResponseElement/>") + "szemét"},
         200002},
        {"unclosed tag", {200, "<ns0:getBekJelentesNevResponseElement><result"}, 200002},
        {"empty answer", {200, ""}, 200002},
        {"error page", {502, "<html><body><h1>Bad Gateway</h1></body></html>", "text/html"}, 200002},
        {"portal page with status 200", {200, "<!DOCTYPE html><html><body>Belépés</body></html>"}, 200002},
        {"plain text with status 200", {200, "minden rendben"}, 200002},
        {"code that is no number", {500, fake::fault(exception_code("abc"))}, DORVAT_E_FAULT},
        {"code zero", {500, fake::fault(exception_code("0"))}, DORVAT_E_FAULT},
        {"negative code", {500, fake::fault(exception_code("-5"))}, DORVAT_E_FAULT},
        {"code with trailing letters", {500, fake::fault(exception_code("12x"))}, DORVAT_E_FAULT},
        {"code past 32 bits", {500, fake::fault(exception_code("99999999999"))}, DORVAT_E_FAULT},
        {"code in blanks", {500, fake::fault(exception_code(" 801 "))}, 801},
    };
    for (const Case& c : cases) {
        service_->clear();
        service_->on("getBekJelentesNev", c.answer);
        get_bek_jelentes_nev_response* r = get_bek_jelentes_nev(info_, "FOG");
        EXPECT_EQ(r->hibakod, c.code) << c.what;
        EXPECT_EQ(r->darab, 0) << c.what;
        EXPECT_EQ(r->jelentesek, nullptr) << c.what;
        free_get_bek_jelentes_nev_response(r);
    }
}

TEST_F(DorvatService, AnswerTextsFollowTheOutputCharacterSet) {
    logged_in();
    service_->on("getBekJelentesNev", ok("<getBekJelentesNevResponseElement><result><nev>Fogászat Ő</nev>"
                                         "</result></getBekJelentesNevResponseElement>"));
    // charset returns the set now in force. After this call the list fields come back converted.
    EXPECT_STREQ(charset("ISO-8859-2"), "ISO-8859-2");
    get_bek_jelentes_nev_response* r = get_bek_jelentes_nev(info_, "FOG");
    ASSERT_EQ(r->darab, 1);
    // The accented letters come back as single ISO-8859-2 bytes instead of UTF-8 sequences.
    EXPECT_STREQ(r->jelentesek[0]->nev, "Fog\xe1szat \xd5");
    free_get_bek_jelentes_nev_response(r);
    EXPECT_STREQ(charset("UTF-8"), "UTF-8");
    // An unknown set name is refused, and the call returns the set still in force.
    EXPECT_STREQ(charset("NINCS-ILYEN-KODLAP"), "UTF-8"); // refused: the earlier set stays
}

// A socket of type bound to a free port of 127.0.0.1, the port in *port; -1 when it cannot be bound.
int loopback_socket(int type, int* port) {
    // The address is zero-initialised, so the port is 0 and bind picks a free one. getsockname
    // then reads back the port chosen.
    const int s = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // If the socket cannot be created or bound, any socket created is closed and -1 is returned.
    // *port is left unchanged in that case.
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (s >= 0) close(s);
        return -1;
    }
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return s;
}

// A port that was free a moment ago. The socket is closed before returning, so nothing listens
// there and a connection to it is refused.
int free_port() {
    int port = 0;
    const int s = loopback_socket(SOCK_STREAM, &port);
    if (s >= 0) close(s);
    return port;
}

// A login and a later call at url both end with 200000 and leave no key.
void expect_unreachable(const std::string& url) {
    ejelentes_info* info = get_ejelentes_info(url.c_str(), "fogorvos", "titok");
    login_response* r = login(info);
    EXPECT_EQ(r->hibakod, DORVAT_E_UNREACHABLE);
    EXPECT_EQ(info->kulcs, nullptr);
    free_login_response(r);
    // A key is set by hand, so the second call gets past the login check and must fail on the
    // transfer itself with the same code.
    info->kulcs = strdup("K");
    get_user_kassza_response* k = get_user_kassza(info);
    EXPECT_EQ(k->hibakod, DORVAT_E_UNREACHABLE);
    EXPECT_EQ(k->darab, 0);
    free_get_user_kassza_response(k);
    free_ejelentes_info(info);
}

TEST_F(DorvatService, UnreachableServiceGives200000) {
    // Nothing listens on the port, so the TLS connection fails at once.
    expect_unreachable("https://127.0.0.1:" + std::to_string(free_port()));
}

// Only https is ever contacted: any other address ends with 200000 before a byte goes out, the
// password included. A plain listener shows that nobody even connected.
TEST_F(DorvatService, AddressesOtherThanHttpsSendNothing) {
    int plainPort = 0;
    // Non-blocking, so that accept below returns at once when nobody connected instead of waiting.
    const int plain = loopback_socket(SOCK_STREAM | SOCK_NONBLOCK, &plainPort);
    ASSERT_GE(plain, 0);
    ASSERT_EQ(listen(plain, 8), 0);
    const std::string port = std::to_string(plainPort);
    const std::string file = (*dir_ / "valasz.xml").string();
    std::ofstream(file) << fake::envelope("<ns0:loginResponseElement><ns0:result><ns0:kulcs>K-F</ns0:kulcs>"
                                          "</ns0:result></ns0:loginResponseElement>");
    const std::string tls = std::to_string(service_->port());
    // Upper-case scheme, no scheme, ftp, file, plain http to the TLS port, https with no host, and
    // an empty string. Each must end with 200000.
    for (const std::string& url : {"http://127.0.0.1:" + port, "HTTP://127.0.0.1:" + port,
                                   "127.0.0.1:" + port, "ftp://127.0.0.1:" + port, "file://" + file,
                                   "http://127.0.0.1:" + tls, std::string("https://"), std::string()}) {
        SCOPED_TRACE(url);
        expect_unreachable(url);
    }
    EXPECT_LT(accept(plain, nullptr, nullptr), 0); // no connection was ever made
    // EAGAIN or EWOULDBLOCK from a non-blocking accept means no connection was waiting in the
    // backlog.
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    close(plain);
    EXPECT_TRUE(service_->requests().empty());
}

// The service is trusted only through the CA the caller names and only under its own host name.
TEST_F(DorvatService, CertificatesAreVerified) {
    service_->on("login", ok("<ns0:loginResponseElement><ns0:result><ns0:kulcs>K-1</ns0:kulcs>"
                             "</ns0:result></ns0:loginResponseElement>"));
    // A second PKI whose server certificate names only DNS:masik.invalid. It serves both as a
    // foreign CA and as the source of a wrong-host certificate.
    fake::Pki other = fake::Pki::make(dir_->string(), "other", "DNS:masik.invalid");
    // Sets the CA bundle and logs in. It returns only the code, after freeing the record.
    auto login_code = [&](const char* ca, ejelentes_info* info) {
        set_ca_bundle(ca);
        login_response* r = login(info);
        int32_t code = r->hibakod;
        free_login_response(r);
        return code;
    };
    EXPECT_EQ(login_code(nullptr, info_), DORVAT_E_UNREACHABLE);               // system store only
    EXPECT_EQ(login_code(other.ca_file.c_str(), info_), DORVAT_E_UNREACHABLE); // another CA
    // Both refused handshakes ended before an HTTP request was sent, and no key was stored.
    EXPECT_TRUE(service_->requests().empty());
    EXPECT_EQ(info_->kulcs, nullptr);
    // With the fake PKI's own CA the same handle logs in.
    EXPECT_EQ(login_code(pki_->ca_file.c_str(), info_), 0);
    EXPECT_STREQ(info_->kulcs, "K-1");

    // A certificate from the right CA for another host name.
    fake::Service wrong_host(other);
    wrong_host.on("login", ok("<ns0:loginResponseElement><ns0:result><ns0:kulcs>K-2</ns0:kulcs>"
                              "</ns0:result></ns0:loginResponseElement>"));
    ejelentes_info* info = get_ejelentes_info(wrong_host.url().c_str(), "u", "p");
    // The certificate chains to the CA given, but does not name the host the URL uses, so the
    // login is refused and the service sees no request.
    EXPECT_EQ(login_code(other.ca_file.c_str(), info), DORVAT_E_UNREACHABLE);
    EXPECT_TRUE(wrong_host.requests().empty());
    free_ejelentes_info(info);
}

// A failed transfer is repeated once, and only once.
TEST_F(DorvatService, AFailedTransferIsTriedOnceMore) {
    service_->on("login", ok("<ns0:loginResponseElement><ns0:result><ns0:kulcs>K-1</ns0:kulcs>"
                             "</ns0:result></ns0:loginResponseElement>"));
    {
        // A relay in front of the service. Going by its use in this test, the second argument is
        // how many connections are dropped: 1 drops only the first, 1000 drops every one.
        fake::Relay flaky({service_->port(), 1, false});
        ejelentes_info* info =
            get_ejelentes_info(("https://127.0.0.1:" + std::to_string(flaky.port())).c_str(), "u", "p");
        login_response* r = login(info);
        EXPECT_EQ(r->hibakod, 0);
        EXPECT_STREQ(r->kulcs, "K-1");
        free_login_response(r);
        free_ejelentes_info(info);
        // Two connections, one dropped and one successful, with a single login arriving at the
        // service.
        EXPECT_EQ(flaky.connections(), 2);
        EXPECT_EQ(service_->requests().size(), 1u);
    }
    {
        fake::Relay dead({service_->port(), 1000, false});
        ejelentes_info* info =
            get_ejelentes_info(("https://127.0.0.1:" + std::to_string(dead.port())).c_str(), "u", "p");
        login_response* r = login(info);
        EXPECT_EQ(r->hibakod, DORVAT_E_UNREACHABLE);
        free_login_response(r);
        free_ejelentes_info(info);
        // Even with every connection dropped, only two are made. The call then ends with
        // DORVAT_E_UNREACHABLE.
        EXPECT_EQ(dead.connections(), 2);
    }
}

TEST_F(DorvatService, RequestsGoThroughTheProxyWithItsCredentials) {
    service_->on("login", ok("<ns0:loginResponseElement><ns0:result><ns0:kulcs>K-9</ns0:kulcs>"
                             "</ns0:result></ns0:loginResponseElement>"));
    // With true the relay acts as a proxy, recording the CONNECT heads it receives, and drops no
    // connection.
    fake::Relay proxy({service_->port(), 0, true});
    // The proxy password contains a colon. It is sent as it stands after the user name and a
    // colon.
    set_proxy_info(info_, ("127.0.0.1:" + std::to_string(proxy.port())).c_str(), "pu", "p:p");
    login_response* r = login(info_);
    EXPECT_EQ(r->hibakod, 0);
    EXPECT_STREQ(r->kulcs, "K-9");
    free_login_response(r);
    auto heads = proxy.proxy_requests();
    ASSERT_EQ(heads.size(), 1u);
    // The tunnel is asked for the service's address and port.
    EXPECT_EQ(heads[0].rfind("CONNECT 127.0.0.1:" + std::to_string(service_->port()) + " HTTP/1.1\r\n", 0),
              0u)
        << heads[0];
    EXPECT_NE(heads[0].find("Proxy-Authorization: Basic cHU6cDpw\r\n"), std::string::npos)
        << heads[0]; // pu:p:p
    EXPECT_EQ(service_->requests().size(), 1u);
}

// Diagnostics go to the console; the password and the session key never do.
TEST_F(DorvatService, SecretsNeverReachTheConsole) {
    // A login answer with text after the envelope, and a kassza answer with bytes that are not
    // valid UTF-8 plus trailing text. Both give diagnostics on stderr while the key and password
    // are in use.
    service_->on("login", ok("<ns0:loginResponseElement><ns0:result><ns0:kulcs>K-TITKOS</ns0:kulcs>"
                             "</ns0:result></ns0:loginResponseElement> szemét"));
    service_->on("getUserKassza", fake::Answer{200, fake::envelope("<x>\xff\xfe</x>") + " szemét"});
    service_->on("logout", fake::Answer{200, ""});
    // With ISO-8859-2 output, the invalid bytes also go through the conversion path.
    charset("ISO-8859-2");
    ::testing::internal::CaptureStderr();
    free_login_response(login(info_));
    // The key is still taken from the answer despite the trailing text.
    ASSERT_STREQ(info_->kulcs, "K-TITKOS");
    free_get_user_kassza_response(get_user_kassza(info_));
    logout(info_);
    std::string console = ::testing::internal::GetCapturedStderr();
    // Diagnostics are written, so the two searches below look at real output rather than an empty
    // console.
    EXPECT_NE(console.find("broken XML structure"), std::string::npos);
    EXPECT_EQ(console.find("titok"), std::string::npos);
    EXPECT_EQ(console.find("K-TITKOS"), std::string::npos);
}

// No call blocks for ever: a server that accepts and never answers, and one that takes the
// request and goes silent, both end within the set bounds with 200000.
TEST_F(DorvatService, SilentServersEndWithinTheTimeouts) {
    // set_timeouts takes no handle, so this setting outlives the test unless it is set again. It
    // is set again at the end.
    set_timeouts(1, 1);
    int port = 0;
    // A listener that never accepts. The kernel completes the TCP handshake from the backlog, so
    // the client connects and then waits for a TLS answer that never comes.
    const int silent = loopback_socket(SOCK_STREAM, &port);
    ASSERT_GE(silent, 0);
    ASSERT_EQ(listen(silent, 4), 0); // connections complete in the backlog; nobody ever answers
    ejelentes_info* info =
        get_ejelentes_info(("https://127.0.0.1:" + std::to_string(port)).c_str(), "u", "p");
    auto t0 = std::chrono::steady_clock::now();
    login_response* r = login(info);
    EXPECT_EQ(r->hibakod, DORVAT_E_UNREACHABLE);
    // A limit of 2.5 s leaves room above the one-second bounds.
    EXPECT_LT(seconds_since(t0), 2.5);
    free_login_response(r);
    free_ejelentes_info(info);
    close(silent);

    logged_in();
    fake::Answer late = ok("<getBekJelentesNevResponseElement/>");
    // The answer is held back for 3 s, longer than the one-second bound, so the call must give up
    // before it arrives.
    late.delay_ms = 3000;
    service_->on("getBekJelentesNev", late);
    t0 = std::chrono::steady_clock::now();
    get_bek_jelentes_nev_response* n = get_bek_jelentes_nev(info_, "FOG");
    EXPECT_EQ(n->hibakod, DORVAT_E_UNREACHABLE);
    EXPECT_LT(seconds_since(t0), 2.5);
    free_get_bek_jelentes_nev_response(n);
    set_timeouts(0, 0);
}

// An answer that breaks off is an error, never a partial success, and leaves no cut file behind.
TEST_F(DorvatService, AnswersCutShortAreErrors) {
    logged_in();
    std::string list = fake::envelope("<getBekJelentesNevResponseElement><result><kod>A</kod></result>"
                                      "<result><kod>B</kod></result></getBekJelentesNevResponseElement>");
    // Cuts the answer just before the second result. What arrived up to that point would still
    // parse as one complete item.
    size_t half = list.find("<result><kod>B");
    // With piece 0 the answer announces its full length and then stops short. With 50 it is sent
    // chunked, and the final chunk never comes. Both must be errors, with no list.
    for (size_t piece : {size_t(0), size_t(50)}) { // announced length, then chunked
        fake::Answer cut{200, list};
        cut.piece = piece;
        cut.cut_after = half;
        service_->on("getBekJelentesNev", cut);
        get_bek_jelentes_nev_response* r = get_bek_jelentes_nev(info_, "FOG");
        EXPECT_EQ(r->hibakod, DORVAT_E_UNREACHABLE) << piece;
        EXPECT_EQ(r->darab, 0) << piece;
        free_get_bek_jelentes_nev_response(r);
    }

    service_->on(
        "getToken",
        ok("<ns0:getTokenResponseElement><ns0:result>TOK-O</ns0:result></ns0:getTokenResponseElement>"));
    const std::string d = "--MIMEBoundary";
    // One attachment of 5000 'x' bytes. Its part is what gets cut in the cases below.
    std::string soap = fake::envelope("<csatolmanyResponseElement><result><nev>a.rep</nev></result>"
                                      "</csatolmanyResponseElement>");
    // After the 'x' bytes only "\r\n", the delimiter and "--\r\n" follow, 20 bytes in all. A cut
    // at body.size() - 3000 therefore falls inside the file data.
    std::string body = d + "\r\nContent-Type: text/xml\r\n\r\n" + soap + "\r\n" + d +
                       "\r\nContent-Id: a.rep\r\n\r\n" + std::string(5000, 'x') + "\r\n" + d + "--\r\n";
    fs::path target = tmp_ / "le";
    fs::create_directories(target);
    struct Case {
        const char* what;
        fake::Answer answer;
        int32_t code;
    } cases[] = {
        {"connection closed inside the file",
         {200, body, "multipart/related", 700, body.size() - 3000},
         200000},
        {"stream ends inside the file", {200, body.substr(0, body.size() - 30), "multipart/related"}, 200002},
    };
    for (const Case& c : cases) {
        service_->on("csatolmany", c.answer);
        letoltes_response* r = letoltes(info_, "TRK", "OUT", target.c_str());
        EXPECT_EQ(r->hibakod, c.code) << c.what;
        EXPECT_EQ(r->darab, 0) << c.what;
        free_letoltes(r);
        // Neither case may leave a file, whole or cut, in the target folder.
        EXPECT_EQ(entries(target), 0u) << c.what;
    }
}

// A report is never submitted twice: a connection lost before the request went out is tried
// again, one lost after the body was sent is not. The message file (password, session key) never
// has a name in the temporary folder, not even while it is being sent.
TEST_F(DorvatService, AnUploadReachesTheServiceOnce) {
    service_->on("login", ok("<ns0:loginResponseElement><ns0:result><ns0:kulcs>K-1</ns0:kulcs>"
                             "</ns0:result></ns0:loginResponseElement>"));
    service_->on(
        "getToken",
        ok("<ns0:getTokenResponseElement><ns0:result>TOK-I</ns0:result></ns0:getTokenResponseElement>"));
    // 99 is a value no real count will have here. A handler that never ran fails the check that
    // the count is 0.
    size_t tmp_entries_while_sending = 99;
    // This handler is replaced by the one below after service_->clear(), before any upload takes
    // place.
    service_->on("bekuldes", [&](const fake::Request&) {
        tmp_entries_while_sending = entries(tmp_);
        return ok("<bekuldesResponseElement><result>TRK-1</result></bekuldesResponseElement>");
    });
    fs::path report = tmp_ / "F1234512.TXT";
    write_file(report, std::string(4000, 'A') + "\r\n");
    // A separate folder for the library's temporary files. The report itself sits in tmp_, so any
    // entry counted here belongs to the library.
    fs::path upload_tmp = tmp_ / "t";
    fs::create_directories(upload_tmp);
    setenv("TMP", upload_tmp.c_str(), 1);
    t_csatolmany_lista item_list{};
    // The test owns the two strdup'd strings and frees them at the end. The list itself is built
    // on the stack, not by convert_jelentes_elemek.
    t_csatolmany item{strdup(report.c_str()), nullptr, nullptr, strdup("E1")};
    t_csatolmany* items[] = {&item};
    item_list.elemek = items;
    item_list.darab = 1;

    // The login through this relay loses its first connection and succeeds on the second.
    fake::Relay flaky({service_->port(), 1, false}); // the first connection is dropped at once
    ejelentes_info* info =
        get_ejelentes_info(("https://127.0.0.1:" + std::to_string(flaky.port())).c_str(), "u", "p");
    free_login_response(login(info));
    ASSERT_STREQ(info->kulcs, "K-1");
    service_->clear();
    service_->on(
        "getToken",
        ok("<ns0:getTokenResponseElement><ns0:result>TOK-I</ns0:result></ns0:getTokenResponseElement>"));
    service_->on("bekuldes", [&](const fake::Request&) {
        // Counted while the service is handling the upload, so while the message is being sent. A
        // count of 0 means the message file has no name in the folder even then.
        tmp_entries_while_sending = entries(upload_tmp);
        return ok("<bekuldesResponseElement><result>TRK-1</result></bekuldesResponseElement>");
    });
    bekuldes_response* r = bekuldes(info, "FOG", "F", &item_list);
    EXPECT_EQ(r->hibakod, 0);
    EXPECT_STREQ(r->result, "TRK-1");
    free_bekuldes(r);
    EXPECT_EQ(tmp_entries_while_sending, 0u);
    // Nothing is left in the temporary folder after the call either.
    EXPECT_EQ(entries(upload_tmp), 0u);
    free_ejelentes_info(info);

    // The service takes the report, then the answer is lost.
    service_->clear();
    service_->on(
        "getToken",
        ok("<ns0:getTokenResponseElement><ns0:result>TOK-I</ns0:result></ns0:getTokenResponseElement>"));
    fake::Answer lost = ok("<bekuldesResponseElement><result>TRK-2</result></bekuldesResponseElement>");
    // The service accepts the upload, but its answer is cut after 20 bytes, so the client never
    // learns the result.
    lost.cut_after = 20;
    service_->on("bekuldes", lost);
    // logged_in gives info_ a key and ends by clearing, so the two answers below are set again
    // after it.
    logged_in();
    service_->on(
        "getToken",
        ok("<ns0:getTokenResponseElement><ns0:result>TOK-I</ns0:result></ns0:getTokenResponseElement>"));
    service_->on("bekuldes", lost);
    r = bekuldes(info_, "FOG", "F", &item_list);
    // The lost answer is reported as unreachable.
    EXPECT_EQ(r->hibakod, DORVAT_E_UNREACHABLE);
    free_bekuldes(r);
    size_t uploads = 0;
    for (const fake::Request& q : service_->requests())
        uploads += q.action == "bekuldes";
    // One upload only: the body went out before the connection was lost, so it is not sent again.
    EXPECT_EQ(uploads, 1u);
    free(item.fajlnev);
    free(item.azonosito);
}

TEST_F(DorvatService, DownloadIntoAFolderThatIsNotThereSendsNothing) {
    logged_in();
    // A folder that does not exist and a path that is a regular file are both refused with
    // DORVAT_E_MISSING_ARGUMENT before any request.
    letoltes_response* r = letoltes(info_, "TRK", "OUT", (tmp_ / "nincs").c_str());
    EXPECT_EQ(r->hibakod, DORVAT_E_MISSING_ARGUMENT);
    free_letoltes(r);
    write_file(tmp_ / "fajl", "x");
    r = letoltes(info_, "TRK", "OUT", (tmp_ / "fajl").c_str());
    EXPECT_EQ(r->hibakod, DORVAT_E_MISSING_ARGUMENT);
    free_letoltes(r);
    EXPECT_TRUE(service_->requests().empty());
}

// A list answer far beyond any real one is refused once it passes the cap; the rest is not read.
TEST_F(DorvatService, AnOversizedAnswerIsRefusedAtTheCap) {
    logged_in();
    // 200 MiB in all, streamed without ever being held in memory.
    const size_t total = size_t(200) << 20;
    // The answer starts like an envelope and then runs on with blanks, so it never completes.
    const std::string head = fake::envelope("").substr(0, 120);
    std::string filler(1 << 16, ' ');
    fake::Answer huge;
    // Called with the number of bytes already sent. Offset 0 gives the head. Later offsets give 64
    // KiB of blanks until the total is passed, and then an empty string ends the stream. The
    // locals are captured by reference, so the answer is valid only inside this test.
    huge.stream = [&](size_t offset) -> std::string {
        if (offset == 0) return head;
        return offset < total ? filler : std::string();
    };
    service_->on("getBekJelentesNev", huge);
    get_bek_jelentes_nev_response* r = get_bek_jelentes_nev(info_, "FOG");
    // The cap gives DORVAT_E_BROKEN_ANSWER, not a transfer error.
    EXPECT_EQ(r->hibakod, DORVAT_E_BROKEN_ANSWER);
    EXPECT_EQ(r->darab, 0);
    free_get_bek_jelentes_nev_response(r);
    // The service sent well under half the stream, which shows the client stopped reading at the
    // cap rather than draining the answer.
    EXPECT_LT(service_->bytes_sent(), size_t(100) << 20);
}

} // namespace
