/*
 * Builds and reads the SOAP exchanges of the care-history service. Requests are hand-built
 * envelopes with a WS-Security UsernameToken header carrying the user and a plain-text password,
 * posted through postSoap with the configured CA bundle, timeouts and the account's proxy. Answers
 * are parsed into a small Node tree, and readAnswer folds transport errors, non-XML bodies, SOAP
 * faults and non-200 statuses into one failure text. On top sit the ticket and result requests,
 * their talvelog entries, the countdown text, bounded polling and the rendering of a result as
 * labelled text.
 */
#include "insurance/carehistory.h"

#include "data/appstate.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/services.h"

#include <QXmlStreamReader>

namespace zk::insurance {

namespace {

const QString kSection = QStringLiteral("TALVE");
const QString kXsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kWsuNs =
    QStringLiteral("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd");
const QString kPasswordText = QStringLiteral("http://docs.oasis-open.org/wss/2004/01/"
                                             "oasis-200401-wss-username-token-profile-1.0#PasswordText");

// The value goes through xmlEscape but the tag name does not, so only fixed names are passed:
// element("jegy", "X") gives <ns0:jegy>X</ns0:jegy>.
QString element(const QString& name, const QString& value) {
    return QStringLiteral("<ns0:%1>%2</ns0:%1>").arg(name, xmlEscape(value));
}

// The account's namespace becomes the ns0 prefix that every body element uses; lines are joined
// with CRLF and sent as UTF-8, as the declaration says.
QByteArray envelope(const EletutAccount& a, const QStringList& body) {
    QStringList l;
    l << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
      << QStringLiteral("<env:Envelope xmlns:env=\"%1\" xmlns:ns0=\"%2\" xmlns:wsu=\"%3\" xmlns:xsd=\"%4\" "
                        "xmlns:xsi=\"%5\">")
             .arg(kSoapEnvNs, xmlEscape(a.ns), kWsuNs, kXsdNs, kXsiNs)
      << QStringLiteral("<env:Header>")
      << QStringLiteral("<wsse:Security xmlns:wsse=\"%1\" xmlns=\"%1\" env:mustUnderstand=\"1\">")
             .arg(kSecextNs)
      << QStringLiteral("<wsse:UsernameToken>")
      << QStringLiteral("<wsse:Username>%1</wsse:Username>").arg(xmlEscape(a.cred.user))
      << QStringLiteral("<wsse:Password Type=\"%1\">%2</wsse:Password>")
             .arg(kPasswordText, xmlEscape(a.cred.password))
      << QStringLiteral("</wsse:UsernameToken>") << QStringLiteral("</wsse:Security>")
      << QStringLiteral("</env:Header>") << QStringLiteral("<env:Body>") << body
      << QStringLiteral("</env:Body>") << QStringLiteral("</env:Envelope>");
    return l.join(QStringLiteral("\r\n")).toUtf8();
}

// The action is the namespace, a slash and the operation: namespace N with kbetegeletut gives
// N/kbetegeletut.
SoapAnswer post(const EletutAccount& a, const QString& operation, const QByteArray& body) {
    const TransportSettings t = transportSettings();
    SoapCall call;
    call.url = a.url;
    call.action = a.ns + QStringLiteral("/") + operation;
    call.body = body;
    call.caBundle = t.caBundle;
    call.connectTimeoutSec = t.connectTimeoutSec;
    call.timeoutSec = t.timeoutSec;
    call.proxyHost = a.cred.proxyHost;
    call.proxyUser = a.cred.proxyUser;
    call.proxyPassword = a.cred.proxyPassword;
    return postSoap(call);
}

// A small element tree of the answer.
struct Node {
    // Lookups match on this local name only, so the prefix never affects which child is found.
    QString name;   // local name
    QString prefix; // as written
    // Character data directly inside this element, joined across chunks and trimmed; the
    // children's text stays in the children.
    QString text;
    QVector<Node> children;
};

// Called with the reader on a StartElement; it recurses for child elements and stops at the
// matching EndElement, so the reader ends on this element's end. Comments and other tokens are
// skipped.
Node readNode(QXmlStreamReader& x) {
    Node n;
    n.name = x.name().toString();
    n.prefix = x.prefix().toString();
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement)
            n.children.append(readNode(x));
        else if (t == QXmlStreamReader::Characters)
            n.text += x.text();
        else if (t == QXmlStreamReader::EndElement)
            break;
    }
    n.text = n.text.trimmed();
    return n;
}

// Only the first top-level element is read; false when there is none or the reader reported an
// error while reading it.
bool parseTree(const QByteArray& raw, Node* root) {
    QXmlStreamReader x(raw);
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement) {
            *root = readNode(x);
            return !x.hasError();
        }
    }
    return false;
}

// Returns the first direct child with the name; a later child of the same name is never reached.
const Node* child(const Node& n, const QString& name) {
    for (const Node& c : n.children)
        if (c.name == name) return &c;
    return nullptr;
}

// Envelope → Body → response element → result.
const Node* resultNode(const Node& root) {
    // The first child of Body is taken as the response element whatever its name; a Fault there
    // has no result child, so null comes back.
    if (root.name != QLatin1String("Envelope")) return nullptr;
    const Node* body = child(root, QStringLiteral("Body"));
    if (!body || body->children.isEmpty()) return nullptr;
    return child(body->children.first(), QStringLiteral("result"));
}

// The fault's text, or empty when the answer is no fault.
QString faultText(const Node& root) {
    const Node* body = child(root, QStringLiteral("Body"));
    const Node* fault = body ? child(*body, QStringLiteral("Fault")) : nullptr;
    if (!fault) return QString();
    const Node* s = child(*fault, QStringLiteral("faultstring"));
    // A fault without faultstring text still gives a non-empty generic message, so any fault
    // counts as a failure.
    return s && !s->text.isEmpty() ? s->text : QStringLiteral("a szolgáltatás hibát jelzett");
}

// The answer's element tree, or false with the failure: no answer, not XML, a fault, an HTTP error.
bool readAnswer(const SoapAnswer& a, Node* root, QString* failure) {
    if (!a.transportOk) {
        *failure = a.error;
        return false;
    }
    if (!parseTree(a.body, root)) {
        *failure = QStringLiteral("érvénytelen válasz a szolgáltatótól (HTTP %1)").arg(a.httpStatus);
        return false;
    }
    *failure = faultText(*root);
    // A fault's text wins over the HTTP status; a well-formed answer without a fault still fails
    // when the status is not 200.
    if (failure->isEmpty() && a.httpStatus != 200)
        *failure = QStringLiteral("a szolgáltató HTTP %1 hibával válaszolt").arg(a.httpStatus);
    return failure->isEmpty();
}

} // namespace

QString eletutWarningText() {
    return QStringLiteral(
        "A betegéletút egy fokozottan érzékeny személyes adat, amelynek lekérdezésére kizárólag "
        "szakmailag indokolt esetben kerülhet sor. \n"
        "-A betegéletút csak megjelenítésre használható, bármilyen módon történő eltárolása, "
        "továbbá harmadik fél számára való továbbadása szigorúan tilos és büntetőjogi "
        "felelősséggel jár. \n"
        "-A betegéletút lekérdezések jogosságát az QEB vagy valamely erre felhatalmazott hatóság "
        "utólagosan, szúrópróbaszerűen ellenőrizheti \n"
        "-Az állami ügyfélkapu felhasználói az állami ügyintézési portálra belépve maguk is "
        "megtekinthetik a lekérdezések tényét és gyakoriságát. \n\n");
}

bool eletutQueriedToday() {
    // Compares sysdate with today in yyyy.MM.dd. form and filters on no user, so any BJ entry of
    // the day counts.
    return !OpenSql(QStringLiteral("SELECT * FROM talvelog WHERE tipus='BJ' AND sysdate=:d"),
                    {{QStringLiteral("d"), Clock::today().toString(QStringLiteral("yyyy.MM.dd."))}})
                .isEmpty();
}

EletutAccount eletutAccount(const Credentials& c, const QString& taj) {
    EletutAccount a;
    a.cred = c;
    a.ns = services::serviceSetting(kSection, QStringLiteral("eletut_namespace"));
    a.program = kProgramAzon;
    a.taj = taj.trimmed();
    a.demo = c.user == kDemoUser;
    // The demo user switches to the test URL, the demo program code, the configured demo password
    // and the configured TAJ, so the patient's own TAJ is not sent.
    if (a.demo) {
        a.url = services::serviceSetting(kSection, QStringLiteral("eletut_test_url"));
        a.program = kDemoProgram;
        a.cred.password = IniRead(kSection, QStringLiteral("demo_password"), QStringLiteral("mKtR.*V6"));
        a.taj = services::serviceSetting(kSection, QStringLiteral("demo_taj"));
    } else {
        a.url = services::serviceSetting(kSection, QStringLiteral("eletut_url"));
    }
    return a;
}

QByteArray ticketRequest(const EletutAccount& a, const QString& doctorCode) {
    // Asks for the span 2000.01.01 to 2115.01.01; indok carries the doctor code, while the typed
    // reason only reaches the log, and szemely_id is sent empty.
    return envelope(a, {QStringLiteral("<ns0:kbetegeletutElement>"),
                        element(QStringLiteral("program"), a.program), element(QStringLiteral("taj"), a.taj),
                        element(QStringLiteral("tol"), QStringLiteral("2000.01.01")),
                        element(QStringLiteral("ig"), QStringLiteral("2115.01.01")),
                        element(QStringLiteral("indok"), doctorCode),
                        element(QStringLiteral("szemely_id"), QString()),
                        QStringLiteral("</ns0:kbetegeletutElement>")});
}

QByteArray resultRequest(const EletutAccount& a, const QString& jegy) {
    return envelope(a, {QStringLiteral("<ns0:keredmeny_v2Element>"), element(QStringLiteral("jegy"), jegy),
                        QStringLiteral("</ns0:keredmeny_v2Element>")});
}

TicketOutcome parseTicket(const SoapAnswer& a) {
    TicketOutcome o;
    Node root;
    if (!readAnswer(a, &root, &o.failure)) return o;
    const Node* r = resultNode(root);
    const Node* jegy = r ? child(*r, QStringLiteral("jegy")) : nullptr;
    // A missing or empty jegy is a failure even in an otherwise clean answer.
    if (!jegy || jegy->text.isEmpty()) {
        o.failure = QStringLiteral("a válasz nem tartalmaz jegyet");
        return o;
    }
    o.ticket.jegy = jegy->text;
    if (const Node* t = child(*r, QStringLiteral("tranz_kod"))) o.ticket.tranzKod = t->text;
    // ido is optional; an unreadable or negative value becomes 0, which gives no countdown at all.
    if (const Node* i = child(*r, QStringLiteral("ido")))
        o.ticket.ido = qMax<qint64>(0, i->text.toLongLong());
    o.ok = true;
    return o;
}

TicketOutcome requestTicket(const EletutAccount& a, const QString& doctorCode) {
    return parseTicket(post(a, QStringLiteral("kbetegeletut"), ticketRequest(a, doctorCode)));
}

ResultOutcome parseResult(const SoapAnswer& a) {
    ResultOutcome o;
    // The raw body is kept even on failure, so the last answer stays available to the caller.
    o.raw = a.body;
    Node root;
    if (!readAnswer(a, &root, &o.failure)) return o;
    o.answered = true;
    // hasCare is set only when some ellatasok element has children; an answer without care lets
    // polling go on.
    if (const Node* r = resultNode(root))
        for (const Node& c : r->children)
            if (c.name == QLatin1String("ellatasok") && !c.children.isEmpty()) o.hasCare = true;
    return o;
}

ResultOutcome fetchResult(const EletutAccount& a, const QString& jegy) {
    return parseResult(post(a, QStringLiteral("keredmeny_v2"), resultRequest(a, jegy)));
}

void logTicket(const QString& user, const QString& taj, const TJegy& t, const QString& doctorCode,
               const QString& reason) {
    // The BJ row is what eletutQueriedToday looks for; the ticket code fills two of its fields.
    insertTalveLog({user, taj, QStringLiteral("0"), QStringLiteral("0"), t.jegy, QStringLiteral("0"),
                    QStringLiteral("BJ"), doctorCode, reason, t.jegy});
}

void logResult(const QString& user, const QString& taj, const TJegy& t) {
    // The BE row records a fetched result, with zeroed doctor and reason fields.
    insertTalveLog({user, taj, QStringLiteral("0"), QStringLiteral("0"), t.jegy, QStringLiteral("0"),
                    QStringLiteral("BE"), QStringLiteral("0"), QStringLiteral("0"), t.jegy});
}

// Minutes and seconds, each padded to two digits, with a negative input taken as 0: 125 gives
// 02:05, and 6000 gives 100:00 because minutes are not capped.
QString countdownText(qint64 seconds) {
    seconds = qMax<qint64>(0, seconds);
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

PollSettings pollSettings() {
    PollSettings p;
    // The defaults in PollSettings are the fallbacks passed to IniReadPositive.
    p.intervalMs = IniReadPositive(kSection, QStringLiteral("eletut_poll_interval"), p.intervalMs);
    p.maxAttempts = IniReadPositive(kSection, QStringLiteral("eletut_poll_attempts"), p.maxAttempts);
    return p;
}

// Up to maxAttempts fetches, stopping at the first with care records. Example, maxAttempts 3 and
// no care: fetch, wait(2), fetch, wait(3), fetch, then Exhausted with attempts 3. A maxAttempts of
// 0 or less fetches nothing and ends Exhausted with attempts 0.
PollOutcome pollResult(const std::function<ResultOutcome()>& fetch,
                       const std::function<bool(int)>& waitBeforeNext, int maxAttempts) {
    PollOutcome o;
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        if (attempt > 1 && !waitBeforeNext(attempt)) {
            o.end = PollEnd::Cancelled;
            return o;
        }
        // last keeps the latest answer, so an Exhausted outcome still carries its failure text.
        o.last = fetch();
        o.attempts = attempt;
        if (o.last.hasCare) {
            o.end = PollEnd::Result;
            return o;
        }
    }
    o.end = PollEnd::Exhausted;
    return o;
}

QSet<QString> dentalCodes() {
    QSet<QString> out;
    // Codes are trimmed before insertion, and duplicates collapse in the set.
    const Query q = OpenSql(QStringLiteral("SELECT kod FROM fogbeav"));
    for (int r = 0; r < q.size(); ++r)
        out.insert(q.text(r, QStringLiteral("kod")).trimmed());
    return out;
}

QString eletutLabel(const QString& localName) {
    static const QHash<QString, QString> labels{
        {QStringLiteral("termek"), QStringLiteral("Termék")},
        {QStringLiteral("kivaltas"), QStringLiteral("Kiváltás dátum")},
        {QStringLiteral("pat_nev"), QStringLiteral("Gyógyszertár")},
        {QStringLiteral("ter_dij"), QStringLiteral("Térítési díj (ft)")},
        {QStringLiteral("tamogatas"), QStringLiteral("Támogatás (ft)")},
        {QStringLiteral("oeno_kod"), QStringLiteral("BNO kód")},
        {QStringLiteral("bno_kod"), QStringLiteral("Ellátás kód")},
        {QStringLiteral("orv_kod"), QStringLiteral("Orvos pecsétszáma")},
        {QStringLiteral("pat_cim"), QStringLiteral("Gyógyszertár címe")},
        {QStringLiteral("orv_nev"), QStringLiteral("Orvos neve")},
        {QStringLiteral("szolg_kod"), QStringLiteral("Szolgáltató kódja")},
        {QStringLiteral("szolg_nev"), QStringLiteral("Szolgáltató megnevezése")},
        {QStringLiteral("szolg_cim"), QStringLiteral("Szolgáltató címe")},
        {QStringLiteral("ellatas_neve"), QStringLiteral("Ellátás megnevezése")},
        {QStringLiteral("kezdete"), QStringLiteral("Ellátás kezdete")},
        {QStringLiteral("vege"), QStringLiteral("Ellátás vége")},
        {QStringLiteral("int_kod"), QStringLiteral("Orvos/Intézet kód")},
        {QStringLiteral("int_nev"), QStringLiteral("Orvos/Intézet név")},
        {QStringLiteral("cim"), QStringLiteral("Orvos/Intézet cím")},
        {QStringLiteral("mikor"), QStringLiteral("Lekérdezés dátuma")}};
    // An unknown name gives an empty label, leaving a line that starts with " : ".
    return labels.value(localName);
}

// Returns empty when the answer does not parse or has no result. Each ellatasok goes to Fog when
// its bno_kod is in dental and to Eu otherwise, a care without bno_kod included; venyek goes to
// Veny and taj to Taj, and any other child is dropped. Each chosen item prints one "label : text"
// line per field, then a line of 45 dashes.
QString renderView(const QByteArray& raw, EletutView view, const QSet<QString>& dental) {
    Node root;
    if (!parseTree(raw, &root)) return QString();
    const Node* result = resultNode(root);
    if (!result) return QString();
    QString out;
    for (const Node& item : result->children) {
        bool chosen = false;
        if (item.name == QLatin1String("ellatasok")) {
            // The care's procedure code: bno_kod, the fifth field of a care record.
            const Node* code = child(item, QStringLiteral("bno_kod"));
            const bool isDental = code && dental.contains(code->text);
            chosen = (view == EletutView::Fog && isDental) || (view == EletutView::Eu && !isDental);
        } else if (item.name == QLatin1String("venyek")) {
            chosen = view == EletutView::Veny;
        } else if (item.name == QLatin1String("taj")) {
            chosen = view == EletutView::Taj;
        }
        if (!chosen) continue;
        for (const Node& f : item.children)
            out += eletutLabel(f.name) + QStringLiteral(" : ") + f.text + QLatin1Char('\n');
        out += QString(45, QLatin1Char('-')) + QLatin1Char('\n');
    }
    return out;
}

} // namespace zk::insurance
