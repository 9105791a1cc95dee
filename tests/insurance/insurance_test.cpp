/*
 * Unit tests for the insurance-status (TALVE) and care-history (eletut) client functions, run
 * against the FakeSoap service that InsuranceHome sets up. The status tests pin the exact request
 * envelope and its escaping, the choice between the short TAJ operation and the full one, and the
 * table from status code to picture and text. They also cover the TALVElog row written for each
 * outcome, the refusal of transports that cannot be verified, and the Hungarian network-error
 * texts. The care-history tests pin the ticket and result envelopes and the routing of the test
 * account. They also cover the split of results by the dental code table, bounded polling and the
 * ticket and result log rows. Each test builds its own InsuranceHome.
 */
#include "data/neterror.h"
#include "insurance/carehistory.h"
#include "insurance/statuscheck.h"
#include "insurance_fixture.h"

#include <gtest/gtest.h>

using namespace zk;
using namespace zk::insurance;

namespace {

// Puts CRLF between lines and none after the last one, so {"a","b"} gives "a\r\nb". This matches
// request bodies that have no trailing line break.
std::string crlf(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines)
        out += std::string(out.empty() ? "" : "\r\n") + l;
    return out;
}

// The WS-Security namespace that the Security element of the status request must carry.
const char* const kSecext =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";

} // namespace

// The first call pins the whole envelope byte for byte. The second sends values full of XML markup
// characters and checks that each one goes out as an entity.
TEST(TalveRequest, GoesOnTheWireExactlyWithEveryValueEscaped) {
    test::InsuranceHome h;
    h.answerStatus("Z");
    // rememberedCredentials() holds the fixture's default institution, which is why ZK001 and its
    // password appear in the expected body.
    const TalveOutcome plain = callTalve(rememberedCredentials(), {.taj = "123456788"});
    ASSERT_TRUE(plain.ok) << plain.failure.toStdString();
    // A user name, password and TAJ holding markup characters stay text.
    const TalveOutcome odd = callTalve({.user = "ZK<001>", .password = "t&<\"'"}, {.taj = "1<2&3"});
    ASSERT_TRUE(odd.ok);

    const auto reqs = h.fake.requests();
    // Both calls reached the fake, so escaping made neither request fail.
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, "/talve/jogviszonyV10");
    EXPECT_EQ(reqs[0].action, "\"urn:test:talve/jogviszonyTAJV10\"");
    EXPECT_EQ(reqs[0].contentType, "text/xml; charset=utf-8");
    const std::string security = std::string("<Security xmlns=\"") + kSecext + "\">";
    // Unlike the care-history requests, the status request has no XML declaration. The program id
    // and ruser are fixed values supplied by the code under test, not by the fixture.
    EXPECT_EQ(reqs[0].body,
              crlf({"<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                    "xmlns:ns0=\"urn:test:talve\">",
                    "<env:Header>", security.c_str(), "<UsernameToken>", "<Username>ZK001</Username>",
                    "<Password>titok</Password>", "</UsernameToken>", "</Security>", "</env:Header>",
                    "<env:Body>", "<ns0:jogviszonyTAJV10Element>",
                    "<ns0:program_azon>Hq7TsPn2Vx4KdR9mZc3WbL6yGf8JuE</ns0:program_azon>",
                    "<ns0:ruser>zelkor</ns0:ruser>", "<ns0:taj>123456788</ns0:taj>",
                    "</ns0:jogviszonyTAJV10Element>", "</env:Body>", "</env:Envelope>"}));
    EXPECT_NE(reqs[1].body.find("<Username>ZK&lt;001&gt;</Username>"), std::string::npos);
    EXPECT_NE(reqs[1].body.find("<Password>t&amp;&lt;&quot;&apos;</Password>"), std::string::npos);
    EXPECT_NE(reqs[1].body.find("<ns0:taj>1&lt;2&amp;3</ns0:taj>"), std::string::npos);
    // Guards against a raw copy of the TAJ being sent next to the escaped one.
    EXPECT_EQ(reqs[1].body.find("1<2"), std::string::npos);
}

// A mode or a date in the query selects the jogviszonyV10 action. Only that action has a handler
// here, so success shows the switch happened; the short action would get 404.
TEST(TalveRequest, AQueryAtADateOrByPersonUsesTheFullOperation) {
    test::InsuranceHome h;
    // The reply's elements are unprefixed and sit in an arbitrary r wrapper, so parsing does not
    // depend on the ns0 prefix or on the response element's name.
    h.fake.on("\"urn:test:talve/jogviszonyV10\"",
              test::SoapReply{200, test::soapEnvelope("<r><hibaKod>0</hibaKod><jogviszony>Z</jogviszony>"
                                                      "<tranKod>20261001</tranKod></r>")});
    TalveQuery q{.taj = "123456788", .mode = "02", .date = "20261001"};
    const TalveOutcome o = callTalve(rememberedCredentials(), q);
    ASSERT_TRUE(o.ok) << o.failure.toStdString();
    EXPECT_EQ(o.result.tranKod, "20261001");
    const std::string body = h.fake.requests().at(0).body;
    // Person fields that are not set are still sent, as empty elements such as szVezetek.
    for (const char* part :
         {"<ns0:jogviszonyV10Element>", "<ns0:mode>02</ns0:mode>", "<ns0:taj>123456788</ns0:taj>",
          "<ns0:szVezetek></ns0:szVezetek>", "<ns0:date>20261001</ns0:date>"})
        EXPECT_NE(body.find(part), std::string::npos) << part;
}

TEST(TalveStatus, EveryCodeHasItsPictureAndText) {
    struct Row {
        const char* code;
        const char* picture;
        const char* text;
    };
    // P and N share imgfalse. An unknown code (X) and the empty code get no picture and no text.
    const Row rows[] = {{"Z", "imgok", "TAJ érvényes, jogviszonya rendezett"},
                        {"P", "imgfalse", "TAJ érvényes, jogviszonya rendezetlen"},
                        {"K", "imgkulfold", "Külföldön biztosított, a TAJ átmenetileg érvénytelen"},
                        {"B", "imgnok", "TAJ egyéb okból érvénytelen"},
                        {"S", "imgyellow", "Korlátozott ellátásra jogosult"},
                        {"N", "imgfalse", "Sikertelen ellenőrzés"},
                        {"X", "", ""},
                        {"", "", ""}};
    for (const Row& r : rows) {
        const TalveStatus s = talveStatus(r.code);
        EXPECT_EQ(s.picture, QString::fromUtf8(r.picture)) << r.code;
        EXPECT_EQ(s.text, QString::fromUtf8(r.text)) << r.code;
    }
}

// Five checks, each logged once; all rows are compared at the end in insertion order.
TEST(TalveLog, OneRowPerCheckWithTheValuesOfItsOutcome) {
    test::InsuranceHome h;
    const Credentials c = rememberedCredentials();
    // An error answer: code 4, no status.
    h.answerStatus("", "4", "20261213100000123", "Érvénytelen TAJ");
    // With a non-zero hibaKod the call still counts as ok, since the service did answer.
    TalveOutcome o = callTalve(c, {.taj = "123456788"});
    ASSERT_TRUE(o.ok);
    // writeTalveLog returns the service's error text, which is also stored as the megj column. The
    // empty status is logged as N.
    EXPECT_EQ(writeTalveLog(c.user, o, "123456788", "20261213"), "Érvénytelen TAJ");
    // A complete answer of the admission day, and one of another day.
    h.answerStatus("Z");
    o = callTalve(c, {.taj = "123456788"});
    // With code 0 and a matching admission day the note is N. A day that differs from the date
    // part of tranKod yields kDateDiffers, which is stored as the note.
    EXPECT_EQ(writeTalveLog(c.user, o, "123456788", "20261213"), "N");
    EXPECT_EQ(writeTalveLog(c.user, o, "123456788", "20261212"), kDateDiffers);
    // A fault and no network at all.
    h.fake.on("\"urn:test:talve/jogviszonyTAJV10\"",
              test::SoapReply{500, test::soapFault("User [ZK001] does not exist in system")});
    o = callTalve(c, {.taj = "123456788"});
    ASSERT_FALSE(o.ok);
    // The fault string names the user, and talveFailureText turns it into the message that
    // identifying that user failed.
    EXPECT_EQ(talveFailureText(o.failure, c.user),
              "Nem sikerült az online ellenőrzés! Hiba: A ZK001 felhasználó azonosítása nem sikerült!");
    writeTalveLog(c.user, o, "123456788", "20261213");
    // Nothing listens on port 1 of the loopback, so this is a connection failure rather than a
    // SOAP fault.
    IniWrite("TALVE", "url", "https://127.0.0.1:1/talve/jogviszonyV10");
    o = callTalve(c, {.taj = "123456788"});
    ASSERT_FALSE(o.ok);
    // The user reads what happened in Hungarian; the network library's reason follows it.
    EXPECT_TRUE(talveFailureText(o.failure, c.user)
                    .startsWith("Nem sikerült az online ellenőrzés! Hiba: A kiszolgáló nem érhető el."))
        << o.failure.toStdString();
    EXPECT_TRUE(o.failure.contains("(Technikai ok: ")) << o.failure.toStdString();
    writeTalveLog(c.user, o, "123456788", "20261213");

    // Rows of failed calls have no answer to take values from, so they log TAJ 0, code 99, status
    // N and tranKod 0. The TAJ is logged as 0 even though it was passed as an argument.
    EXPECT_EQ(h.logRows(), (QStringList{"123456788|4|N|20261213100000123|Érvénytelen TAJ|OJ|||",
                                        "123456788|0|Z|20261213100000123|N|OJ|||",
                                        "123456788|0|Z|20261213100000123|" + kDateDiffers + "|OJ|||",
                                        "0|99|N|0||OJ|||", "0|99|N|0||OJ|||"}));
    // The date, time and user columns are checked on the first row only.
    const Query q = h.db.select("SELECT sysdate, syshour, talve_user FROM TALVElog");
    EXPECT_EQ(q.text(0, "sysdate"), "2026.12.13.");
    EXPECT_EQ(q.text(0, "syshour"), "10:00:00");
    EXPECT_EQ(q.text(0, "talve_user"), "ZK001");
}

TEST(TalveTransport, RefusesAServerItCannotVerify) {
    test::InsuranceHome h;
    h.answerStatus("Z");
    // An empty cabundle leaves the client without the fake's CA, so the call fails before the fake
    // records any request.
    IniWrite("TALVE", "cabundle", "");
    const TalveOutcome o = callTalve(rememberedCredentials(), {.taj = "123456788"});
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(h.fake.requests().empty());
    // Plain HTTP is not spoken at all (the request carries the password).
    IniWrite("TALVE", "url", "http://127.0.0.1:1/talve/jogviszonyV10");
    EXPECT_FALSE(callTalve(rememberedCredentials(), {.taj = "123456788"}).ok);
}

// The network library's codes (CURLcode values) as the user reads them.
TEST(TalveTransport, NetworkFailuresSpeakHungarianWithTheReasonAfter) {
    // The result is the Hungarian text followed by "(Technikai ok: ...)" holding the library's
    // message. When that message is empty (code 6), a built-in reason for the code is used. An
    // unknown code (99) gets the general network-error text.
    struct Case {
        int code;
        const char* technical;
        const char* expected;
    } cases[] = {
        {52, "Empty reply from server",
         "A kiszolgáló nem küldött választ. (Technikai ok: Empty reply from server)"},
        {28, "Operation timed out after 15000 milliseconds",
         "A kiszolgáló nem válaszolt időben. (Technikai ok: Operation timed out after 15000 milliseconds)"},
        {6, "",
         "A kiszolgáló neve nem található. Ellenőrizze az internetkapcsolatot! (Technikai ok: Couldn't "
         "resolve host name)"},
        {99, "valami", "Hálózati hiba történt. (Technikai ok: valami)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(networkErrorText(c.code, QString::fromUtf8(c.technical)), QString::fromUtf8(c.expected))
            << c.code;
}

TEST(TalveCredentials, DefaultInstitutionOrTheChosenUser) {
    test::InsuranceHome h;
    h.addInstitution("K518", "ZK002", "masik");
    // Padded proxy values come back trimmed; prxypass is set but not checked.
    h.db.exec("UPDATE Intezet SET prxyhost=' proxy:3128 ', prxyuser=' pu ', prxypass='pp' WHERE kod='K517'");
    Credentials c = talveCredentials();
    EXPECT_EQ(c.user, "ZK001");
    EXPECT_EQ(c.password, "titok");
    EXPECT_EQ(c.proxyHost, "proxy:3128");
    EXPECT_EQ(c.proxyUser, "pu");
    c = talveCredentials("ZK002");
    EXPECT_EQ(c.user, "ZK002");
    EXPECT_EQ(c.password, "masik");
    // A user with no Intezet row gives an empty user and password rather than failing.
    c = talveCredentials("NINCS");
    EXPECT_TRUE(c.user.isEmpty() && c.password.isEmpty());
    // A default that matches no kod and user pair also gives empty credentials.
    IniWrite("Database", "defaultIntezet", "K999ZK001");
    EXPECT_TRUE(talveCredentials().user.isEmpty());
    // The list starts with an empty entry, then each institution's user.
    EXPECT_EQ(talveUserEntries(), (QStringList{"", "ZK001", "ZK002"}));
}

// ---- care history ----

namespace {

// One ellatasok element with the given BNO code and care name. The other fields are fixed, so a
// rendered view can be compared in full.
std::string careRecord(const char* code, const char* name) {
    return std::string(
               "<ns0:ellatasok><ns0:szolg_nev>Rendelő</ns0:szolg_nev><ns0:oeno_kod>K0230</ns0:oeno_kod>"
               "<ns0:szolg_cim>Fő utca 1.</ns0:szolg_cim><ns0:vege>2026.10.02</ns0:vege><ns0:bno_kod>") +
           code +
           "</ns0:bno_kod><ns0:tamogatas>1200</ns0:tamogatas><ns0:orv_kod>12345</ns0:orv_kod>"
           "<ns0:kezdete>2026.10.01</ns0:kezdete><ns0:ellatas_neve>" +
           name +
           "</ns0:ellatas_neve><ns0:orv_nev>Dr. "
           "Fog</ns0:orv_nev><ns0:szolg_kod>A1</ns0:szolg_kod></ns0:ellatasok>";
}

// An empty items string gives a result with no care, the answer on which polling keeps going.
std::string careResult(const std::string& items) {
    return test::soapEnvelope("<ns0:keredmeny_v2Response><ns0:result>" + items +
                              "<ns0:ido>0</ns0:ido>"
                              "</ns0:result></ns0:keredmeny_v2Response>");
}

} // namespace

// The ticket's jegy holds an escaped ampersand. It must be unescaped when read and escaped again
// in the result request.
TEST(CareHistoryRequest, TicketAndResultEnvelopesAreExact) {
    test::InsuranceHome h;
    h.fake.on(
        "\"urn:test:eletut/kbetegeletut\"",
        test::SoapReply{200, test::soapEnvelope("<ns0:kbetegeletutResponse><ns0:result><ns0:tranz_kod>T1"
                                                "</ns0:tranz_kod><ns0:jegy>J&amp;1</ns0:jegy><ns0:ido>75"
                                                "</ns0:ido></ns0:result></ns0:kbetegeletutResponse>")});
    h.fake.on("\"urn:test:eletut/keredmeny_v2\"",
              test::SoapReply{200, careResult(careRecord("ZA100", "Vizsgálat"))});
    // The TAJ's surrounding spaces are trimmed, and the markup character in the password is
    // escaped in the header.
    const EletutAccount a = eletutAccount({.user = "ZK001", .password = "ti<tok"}, " 123456788 ");
    const TicketOutcome t = requestTicket(a, "12345");
    ASSERT_TRUE(t.ok) << t.failure.toStdString();
    EXPECT_EQ(t.ticket.jegy, "J&1");
    EXPECT_EQ(t.ticket.tranzKod, "T1");
    EXPECT_EQ(t.ticket.ido, 75);
    // The countdown shows minutes and seconds: 75 = 1*60 + 15, so 01:15.
    EXPECT_EQ(countdownText(t.ticket.ido), "01:15");
    const ResultOutcome r = fetchResult(a, t.ticket.jegy);
    EXPECT_TRUE(r.answered && r.hasCare);

    const auto reqs = h.fake.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, "/eletut/eletut");
    // Both operations share this header. Unlike the status request it starts with an XML
    // declaration and uses the wsse prefix, mustUnderstand and the PasswordText type.
    const std::string head =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                    "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                    "xmlns:ns0=\"urn:test:eletut\" "
                    "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/"
                    "oasis-200401-wss-wssecurity-utility-1.0.xsd\" "
                    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
                    "<env:Header>\r\n<wsse:Security xmlns:wsse=\"") +
        kSecext + "\" xmlns=\"" + kSecext +
        "\" env:mustUnderstand=\"1\">\r\n<wsse:UsernameToken>\r\n<wsse:Username>ZK001</wsse:Username>\r\n"
        "<wsse:Password "
        "Type=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0"
        "#PasswordText\">ti&lt;tok</wsse:Password>\r\n</wsse:UsernameToken>\r\n</wsse:Security>\r\n</"
        "env:Header>\r\n"
        "<env:Body>\r\n";
    const std::string tail = "\r\n</env:Body>\r\n</env:Envelope>";
    EXPECT_EQ(reqs[0].action, "\"urn:test:eletut/kbetegeletut\"");
    // tol and ig are fixed values not taken from the account, and szemely_id is sent empty.
    EXPECT_EQ(
        reqs[0].body,
        head +
            "<ns0:kbetegeletutElement>\r\n<ns0:program>Hq7TsPn2Vx4KdR9mZc3WbL6yGf8JuE</ns0:program>\r\n"
            "<ns0:taj>123456788</ns0:taj>\r\n<ns0:tol>2000.01.01</ns0:tol>\r\n<ns0:ig>2115.01.01</ns0:ig>\r\n"
            "<ns0:indok>12345</ns0:indok>\r\n<ns0:szemely_id></ns0:szemely_id>\r\n"
            "</ns0:kbetegeletutElement>" +
            tail);
    EXPECT_EQ(reqs[1].action, "\"urn:test:eletut/keredmeny_v2\"");
    EXPECT_EQ(reqs[1].body, head +
                                "<ns0:keredmeny_v2Element>\r\n<ns0:jegy>J&amp;1</ns0:jegy>\r\n"
                                "</ns0:keredmeny_v2Element>" +
                                tail);
}

// kDemoUser goes to the test URL with a different program id and a stored password, whatever
// password was passed in.
TEST(CareHistoryRequest, TheTestAccountGoesToTheTestHostAsTheTestProgram) {
    test::InsuranceHome h;
    h.fake.on("\"urn:test:eletut/kbetegeletut\"", test::SoapReply{200, test::soapFault("nincs jogosultság")});
    const EletutAccount a = eletutAccount({.user = kDemoUser, .password = "akármi"}, "123456788");
    const TicketOutcome t = requestTicket(a, "12345");
    EXPECT_FALSE(t.ok);
    // The faultstring of a fault answer becomes the failure text unchanged.
    EXPECT_EQ(t.failure, "nincs jogosultság");
    const auto reqs = h.fake.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].path, "/teszt/eletut/eletut");
    for (const char* part : {"<ns0:program>Wd4NhXr8Kq2LzPe6Ys9TgMv3Bc5Ja1</ns0:program>",
                             "#PasswordText\">mKtR.*V6<", "<ns0:taj>123456788</ns0:taj>"})
        EXPECT_NE(reqs[0].body.find(part), std::string::npos) << part;
    // Once demo_taj is set, the demo account uses that TAJ instead of the one passed.
    IniWrite("TALVE", "demo_taj", "111111110");
    EXPECT_EQ(eletutAccount({.user = kDemoUser}, "123456788").taj, "111111110");
}

TEST(CareHistoryResult, KindsSplitByTheDentalCodeTable) {
    test::InsuranceHome h;
    // A record counts as dental when its bno_kod is in Fogbeav. dentalCodes() is called after this
    // insert, and renderView uses the set it returned.
    h.db.exec("INSERT INTO Fogbeav (kod, nev) VALUES ('ZA100', 'Vizsgálat')");
    const QSet<QString> dental = dentalCodes();
    // Besides two care records, the result holds a prescription (venyek) and a TAJ query item,
    // which render under the Veny and Taj views.
    const QByteArray mixed = QByteArray::fromStdString(
        careResult(careRecord("ZA100", "Fogászati vizsgálat") + careRecord("11111", "Belgyógyászat") +
                   "<ns0:venyek><ns0:termek>Fájdalomcsillapító</ns0:termek><ns0:kivaltas>2026.10.03</"
                   "ns0:kivaltas></ns0:venyek>"
                   "<ns0:taj><ns0:int_nev>Rendelő</ns0:int_nev><ns0:mikor>2026.10.01</"
                   "ns0:mikor><ns0:ismeretlen>x</ns0:ismeretlen></ns0:taj>"));
    const QString line(45, '-');
    // Fields print in the order they appear in the record, one "label : value" per line, and each
    // record ends with the 45-dash line.
    EXPECT_EQ(
        renderView(mixed, EletutView::Fog, dental),
        "Szolgáltató megnevezése : Rendelő\nBNO kód : K0230\nSzolgáltató címe : Fő utca 1.\n"
        "Ellátás vége : 2026.10.02\nEllátás kód : ZA100\nTámogatás (ft) : 1200\nOrvos pecsétszáma : 12345\n"
        "Ellátás kezdete : 2026.10.01\nEllátás megnevezése : Fogászati vizsgálat\nOrvos neve : Dr. Fog\n"
        "Szolgáltató kódja : A1\n" +
            line + "\n");
    EXPECT_TRUE(renderView(mixed, EletutView::Eu, dental).contains("Belgyógyászat"));
    EXPECT_FALSE(renderView(mixed, EletutView::Eu, dental).contains("Fogászati"));
    EXPECT_EQ(renderView(mixed, EletutView::Veny, dental),
              "Termék : Fájdalomcsillapító\nKiváltás dátum : 2026.10.03\n" + line + "\n");
    // An element with no known label (ismeretlen) is still printed, with an empty label, as " :
    // x".
    EXPECT_EQ(renderView(mixed, EletutView::Taj, dental),
              "Orvos/Intézet név : Rendelő\nLekérdezés dátuma : 2026.10.01\n : x\n" + line + "\n");

    // Only other care: nothing under dental care, everything under the other kind.
    const QByteArray other =
        QByteArray::fromStdString(careResult(careRecord("11111", "A") + careRecord("22222", "B")));
    EXPECT_EQ(renderView(other, EletutView::Fog, dental), "");
    // Two non-dental records give two separator lines under Eu.
    EXPECT_EQ(renderView(other, EletutView::Eu, dental).count(line), 2);
}

TEST(CareHistoryResult, PollingIsBoundedAndStopsAtTheFirstCareRecords) {
    test::InsuranceHome h;
    const EletutAccount a = eletutAccount(rememberedCredentials(), "123456788");
    int waits = 0;
    // The wait callback ignores its argument, counts its calls and always lets polling continue.
    const auto wait = [&](int) { return ++waits, true; };
    const auto fetch = [&] { return fetchResult(a, "J1"); };

    // A service that never has the result: the fetch ends after its bound.
    h.fake.on("\"urn:test:eletut/keredmeny_v2\"", test::SoapReply{200, careResult("")});
    // With a bound of 5 and never any care there are 5 fetches and 4 waits: one wait between each
    // pair of fetches and none after the last.
    PollOutcome o = pollResult(fetch, wait, 5);
    EXPECT_EQ(o.end, PollEnd::Exhausted);
    EXPECT_EQ(o.attempts, 5);
    EXPECT_EQ(waits, 4);
    EXPECT_EQ(h.fake.requests().size(), 5u);

    // The third answer carries care: no further request.
    h.fake.clear();
    int calls = 0;
    // The handler counts its own calls; the third answer and later ones carry a care record.
    h.fake.on("\"urn:test:eletut/keredmeny_v2\"", [&](const test::SoapRequest&) {
        return test::SoapReply{200, careResult(++calls >= 3 ? careRecord("ZA100", "V") : "")};
    });
    // Polling ends on the third answer, below the bound of 10.
    o = pollResult(fetch, wait, 10);
    EXPECT_EQ(o.end, PollEnd::Result);
    EXPECT_EQ(o.attempts, 3);
    EXPECT_EQ(h.fake.requests().size(), 3u);

    // Cancelled while waiting: nothing more is sent.
    h.fake.clear();
    // A wait that returns false cancels after the first fetch, so only one request is sent.
    o = pollResult(
        fetch, [](int) { return false; }, 10);
    EXPECT_EQ(o.end, PollEnd::Cancelled);
    EXPECT_EQ(h.fake.requests().size(), 1u);
}

TEST(CareHistoryLog, TicketAndResultRowsAndTheDailyWarning) {
    test::InsuranceHome h;
    // False in a fresh home, before any ticket is logged.
    EXPECT_FALSE(eletutQueriedToday());
    const TJegy t{"T1", "JEGY-1", 30};
    logTicket("ZK001", "123456788", t, "12345", "fogászati előzmények");
    logResult("ZK001", "123456788", t);
    EXPECT_TRUE(eletutQueriedToday());
    // Ticket rows have tipus BJ with the doctor and reason. Result rows have BE with 0 in those
    // columns. jegy fills both the trankod and the jegy columns.
    EXPECT_EQ(h.logRows(), (QStringList{"123456788|0|0|JEGY-1|0|BJ|12345|fogászati előzmények|JEGY-1",
                                        "123456788|0|0|JEGY-1|0|BE|0|0|JEGY-1"}));
    // The warning ends with a space and two newlines and holds five line breaks in all.
    EXPECT_TRUE(eletutWarningText().endsWith(" \n\n"));
    EXPECT_EQ(eletutWarningText().count('\n'), 5);
}
