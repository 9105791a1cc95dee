/*
 * Runs the insurance-status check against the TALVE service. Credentials come from the Intezet
 * table: the institution named in the ini's defaultIntezet, optionally with another user's login.
 * callTalve builds the SOAP envelope and action, posts them through postSoap and parses the answer
 * into a TalveOutcome. The outcome is then logged as an OJ row in TALVElog and turned into either
 * an InsuranceResult or a failure text for the user, while talveStatus maps a status code to a
 * picture name and text. rememberCredentials and rememberedCredentials keep the chosen login in
 * the AppState singleton between checks.
 */
#include "insurance/statuscheck.h"

#include "data/appstate.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/services.h"

#include <QXmlStreamReader>

namespace zk::insurance {

namespace {

const QString kSection = QStringLiteral("TALVE");

// Envelope lines are joined by CR LF.
QByteArray joinLines(const QStringList& lines) {
    return lines.join(QStringLiteral("\r\n")).toUtf8();
}

// Only the value is escaped; the name is inserted as given, under the ns0 prefix bound by the
// envelope. For example, element("taj", "a<b") gives <ns0:taj>a&lt;b</ns0:taj>.
QString element(const QString& name, const QString& value) {
    return QStringLiteral("<ns0:%1>%2</ns0:%1>").arg(name, xmlEscape(value));
}

// Reads only the first row, and an empty result gives default Credentials. Proxy fields are taken,
// trimmed, only when the row's proxy host is non-blank, so a proxy user or password without a host
// is dropped. User and password are kept untrimmed.
Credentials fromRow(const Query& q) {
    Credentials c;
    if (q.isEmpty()) return c;
    c.user = q.text(0, QStringLiteral("talve_u"));
    c.password = q.text(0, QStringLiteral("talve_p"));
    if (!q.text(0, QStringLiteral("prxyhost")).trimmed().isEmpty()) {
        c.proxyHost = q.text(0, QStringLiteral("prxyhost")).trimmed();
        c.proxyUser = q.text(0, QStringLiteral("prxyuser")).trimmed();
        c.proxyPassword = q.text(0, QStringLiteral("prxypass")).trimmed();
    }
    return c;
}

} // namespace

// Each known one-letter code gives a picture name and a text. P and N share the imgfalse picture
// but have different texts. Any other code, including the empty string, gives a default
// TalveStatus.
TalveStatus talveStatus(const QString& code) {
    if (code == QLatin1String("Z")) return {QStringLiteral("imgok"), kStatusOkText};
    if (code == QLatin1String("P"))
        return {QStringLiteral("imgfalse"), QStringLiteral("TAJ érvényes, jogviszonya rendezetlen")};
    if (code == QLatin1String("K"))
        return {QStringLiteral("imgkulfold"),
                QStringLiteral("Külföldön biztosított, a TAJ átmenetileg érvénytelen")};
    if (code == QLatin1String("B"))
        return {QStringLiteral("imgnok"), QStringLiteral("TAJ egyéb okból érvénytelen")};
    if (code == QLatin1String("S"))
        return {QStringLiteral("imgyellow"), QStringLiteral("Korlátozott ellátásra jogosult")};
    if (code == QLatin1String("N"))
        return {QStringLiteral("imgfalse"), QStringLiteral("Sikertelen ellenőrzés")};
    return {};
}

// These are the five picture names talveStatus can return, each listed once.
QStringList talvePictureNames() {
    return {QStringLiteral("imgok"), QStringLiteral("imgfalse"), QStringLiteral("imgkulfold"),
            QStringLiteral("imgnok"), QStringLiteral("imgyellow")};
}

ServiceAddress talveService() {
    return {services::serviceSetting(kSection, QStringLiteral("url")),
            services::serviceSetting(kSection, QStringLiteral("namespace"))};
}

QString talveWebPage() {
    return services::serviceSetting(QStringLiteral("Linkek"), QStringLiteral("jogviszony"));
}

Credentials talveCredentials(const QString& chosenUser) {
    // defaultIntezet packs the institution code into its first four characters and the TALVE user
    // into the next thirty. For example, a value of ABCDuser1 selects kod ABCD with talve_u user1.
    const QString def = IniRead(QStringLiteral("Database"), QStringLiteral("defaultIntezet"));
    const Query inst = OpenSql(QStringLiteral("SELECT * FROM Intezet WHERE kod=:kod AND talve_u=:u"),
                               {{QStringLiteral("kod"), def.left(4)}, {QStringLiteral("u"), def.mid(4, 30)}});
    // If no institution matches, the result is empty Credentials, proxy included.
    if (inst.isEmpty()) return {};
    Credentials c = fromRow(inst);
    // Another user replaces only user and password; the proxy stays that of the default
    // institution. If the chosen user has no row, both become empty.
    if (!chosenUser.isEmpty() && chosenUser != c.user) {
        const Credentials other = credentialsOfUser(chosenUser);
        c.user = other.user;
        c.password = other.password;
    }
    return c;
}

Credentials credentialsOfUser(const QString& talveUser) {
    // Looks the user up in every institution row, including deleted ones, and uses the first
    // match.
    return fromRow(OpenSql(QStringLiteral("SELECT * FROM Intezet WHERE talve_u=:u"),
                           {{QStringLiteral("u"), talveUser}}));
}

QStringList talveUserEntries() {
    // The list starts with one empty entry; names after it are added once each, in the query's
    // order.
    QStringList out{QString()};
    const Query q =
        OpenSql(QStringLiteral("SELECT talve_u FROM Intezet WHERE torolve=0 AND trim(talve_u)<>'' "
                               "ORDER BY talve_u"));
    for (int r = 0; r < q.size(); ++r)
        if (!out.contains(q.text(r, QStringLiteral("talve_u")))) out << q.text(r, QStringLiteral("talve_u"));
    return out;
}

void rememberCredentials(const Credentials& c) {
    AppState& app = AppState::instance();
    app.talveUser = c.user;
    app.talvePassword = c.password;
    app.proxyHost = c.proxyHost;
    app.proxyUser = c.proxyUser;
    app.proxyPassword = c.proxyPassword;
}

Credentials rememberedCredentials() {
    const AppState& app = AppState::instance();
    // The brace list relies on Credentials declaring user, password, proxyHost, proxyUser and
    // proxyPassword in this order, the same fields rememberCredentials stores.
    return {app.talveUser, app.talvePassword, app.proxyHost, app.proxyUser, app.proxyPassword};
}

bool PersonalData::isEmpty() const {
    // Whitespace-only fields count as empty, so the record is empty only when all eleven fields
    // are blank.
    for (const QString* s : {&surname, &firstName, &secondName, &birthPlace, &birthYear, &birthMonth,
                             &birthDay, &sex, &motherSurname, &motherFirst, &motherSecond})
        if (!s->trimmed().isEmpty()) return false;
    return true;
}

QString talveAction(const TalveQuery& q, const QString& ns) {
    // The TAJ-only operation is chosen when the query is not by person and the mode is 01.
    // talveRequest tests the same condition, and the two must stay in step so that the action
    // matches the body element.
    const bool tajOnly = !q.byPerson && q.mode == QLatin1String("01");
    return ns + QStringLiteral("/") +
           (tajOnly ? QStringLiteral("jogviszonyTAJV10") : QStringLiteral("jogviszonyV10"));
}

QByteArray talveRequest(const Credentials& c, const TalveQuery& q, const QString& ns) {
    QStringList l;
    // The login goes into a WS-Security UsernameToken in the header. The namespace, user and
    // password are escaped because they are placed inside an attribute and elements.
    l << QStringLiteral("<env:Envelope xmlns:env=\"%1\" xmlns:ns0=\"%2\">").arg(kSoapEnvNs, xmlEscape(ns))
      << QStringLiteral("<env:Header>") << QStringLiteral("<Security xmlns=\"%1\">").arg(kSecextNs)
      << QStringLiteral("<UsernameToken>") << QStringLiteral("<Username>%1</Username>").arg(xmlEscape(c.user))
      << QStringLiteral("<Password>%1</Password>").arg(xmlEscape(c.password))
      << QStringLiteral("</UsernameToken>") << QStringLiteral("</Security>")
      << QStringLiteral("</env:Header>") << QStringLiteral("<env:Body>");
    const bool tajOnly = !q.byPerson && q.mode == QLatin1String("01");
    if (tajOnly) {
        l << QStringLiteral("<ns0:jogviszonyTAJV10Element>")
          << element(QStringLiteral("program_azon"), kProgramAzon)
          << element(QStringLiteral("ruser"), QStringLiteral("zelkor"))
          << element(QStringLiteral("taj"), q.taj) << QStringLiteral("</ns0:jogviszonyTAJV10Element>");
    } else {
        const PersonalData& p = q.person;
        // The full form sends the mode, the TAJ, every personal field and the date, with blank
        // fields sent as empty elements.
        l << QStringLiteral("<ns0:jogviszonyV10Element>")
          << element(QStringLiteral("program_azon"), kProgramAzon)
          << element(QStringLiteral("ruser"), QStringLiteral("zelkor"))
          << element(QStringLiteral("mode"), q.mode) << element(QStringLiteral("taj"), q.taj)
          << element(QStringLiteral("szVezetek"), p.surname)
          << element(QStringLiteral("szUtonev1"), p.firstName)
          << element(QStringLiteral("szUtonev2"), p.secondName)
          << element(QStringLiteral("szHely"), p.birthPlace) << element(QStringLiteral("szEv"), p.birthYear)
          << element(QStringLiteral("szHo"), p.birthMonth) << element(QStringLiteral("szNap"), p.birthDay)
          << element(QStringLiteral("neme"), p.sex) << element(QStringLiteral("aVezetek"), p.motherSurname)
          << element(QStringLiteral("aUtonev1"), p.motherFirst)
          << element(QStringLiteral("aUtonev2"), p.motherSecond) << element(QStringLiteral("date"), q.date)
          << QStringLiteral("</ns0:jogviszonyV10Element>");
    }
    l << QStringLiteral("</env:Body>") << QStringLiteral("</env:Envelope>");
    return joinLines(l);
}

TalveOutcome parseTalveAnswer(const SoapAnswer& a) {
    TalveOutcome o;
    if (!a.transportOk) {
        o.failure = a.error;
        return o;
    }
    // Start elements are matched by local name anywhere in the document, so nesting and namespace
    // prefixes do not matter.
    QXmlStreamReader x(a.body);
    bool inFault = false, found = false;
    QString faultString;
    JogviszonyV10Return& r = o.result;
    const std::pair<const char*, QString*> fields[] = {
        {"user", &r.user},          {"tranKod", &r.tranKod},       {"hibaSzoveg", &r.hibaSzoveg},
        {"hibaKod", &r.hibaKod},    {"jogviszony", &r.jogviszony}, {"kozlemeny", &r.kozlemeny},
        {"hibaTipus", &r.hibaTipus}};
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        const auto name = x.name();
        // inFault is never cleared: once a Fault element has started, every later element is
        // skipped except faultstring.
        if (name == QLatin1String("Fault")) inFault = true;
        if (inFault && name == QLatin1String("faultstring")) {
            faultString = x.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            continue;
        }
        if (inFault) continue;
        // A field element that appears twice keeps its last value.
        for (const auto& [field, target] : fields)
            if (name == QLatin1String(field)) {
                *target = x.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                found = true;
                break;
            }
    }
    // The order of these checks decides the failure. A fault wins over everything, then an
    // unreadable answer with no field found, then a non-200 status, then an answer without fields.
    // For example, HTTP 500 carrying a Fault reports its faultstring, while a 200 answer that
    // breaks after some fields were read still counts as ok.
    if (inFault) {
        o.failure = faultString.isEmpty() ? QStringLiteral("a szolgáltatás hibát jelzett") : faultString;
    } else if (x.hasError() && !found) {
        o.failure = QStringLiteral("érvénytelen válasz a szolgáltatótól (HTTP %1)").arg(a.httpStatus);
    } else if (a.httpStatus != 200) {
        o.failure = QStringLiteral("a szolgáltató HTTP %1 hibával válaszolt").arg(a.httpStatus);
    } else if (!found) {
        o.failure = QStringLiteral("a válasz nem tartalmaz ellenőrzési eredményt");
    } else {
        o.ok = true;
    }
    return o;
}

TalveOutcome callTalve(const Credentials& c, const TalveQuery& q) {
    const ServiceAddress svc = talveService();
    const TransportSettings t = transportSettings();
    SoapCall call;
    // The address and action namespace come from the settings, the CA bundle and timeouts from the
    // shared transport settings, and the proxy from the credentials. The call blocks until
    // postSoap returns.
    call.url = svc.url;
    call.action = talveAction(q, svc.ns);
    call.body = talveRequest(c, q, svc.ns);
    call.caBundle = t.caBundle;
    call.connectTimeoutSec = t.connectTimeoutSec;
    call.timeoutSec = t.timeoutSec;
    call.proxyHost = c.proxyHost;
    call.proxyUser = c.proxyUser;
    call.proxyPassword = c.proxyPassword;
    return parseTalveAnswer(postSoap(call));
}

QString talveFailureText(const QString& failure, const QString& user) {
    // Recognises the service's unknown-user message only for the given user name, and replaces it
    // with a shorter text naming that user. Any other failure is appended as it came.
    if (failure.contains(QStringLiteral("User [") + user + QStringLiteral("] does not exist in system")))
        return QStringLiteral("Nem sikerült az online ellenőrzés! Hiba: A ") + user +
               QStringLiteral(" felhasználó azonosítása nem sikerült!");
    return QStringLiteral("Nem sikerült az online ellenőrzés! Hiba: ") + failure;
}

void insertTalveLog(const TalveLogRow& row) {
    // Date and time are stored as text, formatted yyyy.MM.dd. and hh:mm:ss.
    const QDateTime now = Clock::now();
    ExecSql(QStringLiteral(
                "INSERT INTO TALVElog (sysdate, syshour, talve_user, TAJ, hibakod, jogviszony, trankod, "
                "megj, tipus, orvkod, indok, jegy) VALUES (:sysdate, :syshour, :talve_user, :taj, "
                ":hibakod, :jogviszony, :trankod, :megj, :tipus, :orvkod, :indok, :jegy)"),
            {{QStringLiteral("sysdate"), now.date().toString(QStringLiteral("yyyy.MM.dd."))},
             {QStringLiteral("syshour"), now.time().toString(QStringLiteral("hh:mm:ss"))},
             {QStringLiteral("talve_user"), row.talveUser},
             {QStringLiteral("taj"), row.taj},
             {QStringLiteral("hibakod"), row.hibakod},
             {QStringLiteral("jogviszony"), row.jogviszony},
             {QStringLiteral("trankod"), row.trankod},
             {QStringLiteral("megj"), row.megj},
             {QStringLiteral("tipus"), row.tipus},
             {QStringLiteral("orvkod"), row.orvkod},
             {QStringLiteral("indok"), row.indok},
             {QStringLiteral("jegy"), row.jegy}});
}

QString writeTalveLog(const QString& user, const TalveOutcome& o, const QString& taj,
                      const QString& admissionYmd) {
    TalveLogRow row;
    row.talveUser = user;
    row.tipus = QStringLiteral("OJ");
    // A failed check still writes a row, with placeholder values: TAJ 0, error code 99, status N
    // and transaction 0. It then returns an empty remark.
    if (!o.ok) {
        row.taj = QStringLiteral("0");
        row.hibakod = QStringLiteral("99");
        row.jogviszony = QStringLiteral("N");
        row.trankod = QStringLiteral("0");
        insertTalveLog(row);
        return QString();
    }
    const JogviszonyV10Return& r = o.result;
    // Each empty field falls back to a placeholder; for example, an empty hibaKod is logged as 99.
    auto orDefault = [](const QString& v, const char* d) { return v.isEmpty() ? QString::fromLatin1(d) : v; };
    row.taj = orDefault(taj.trimmed(), "0");
    row.hibakod = orDefault(r.hibaKod, "99");
    row.jogviszony = orDefault(r.jogviszony, "N");
    row.trankod = orDefault(r.tranKod, "0");
    row.megj = orDefault(r.hibaSzoveg, "N");
    // When code, status and transaction are all present, the remark is reset to N. It becomes
    // kDateDiffers instead when an admission date is given and differs from the first eight
    // characters of the transaction code. The remark that is written is also returned.
    if (!r.hibaKod.isEmpty() && !r.jogviszony.isEmpty() && !r.tranKod.isEmpty()) {
        row.megj = QStringLiteral("N");
        if (!admissionYmd.isEmpty() && r.tranKod.left(8) != admissionYmd) row.megj = kDateDiffers;
    }
    insertTalveLog(row);
    return row.megj;
}

InsuranceResult toInsuranceResult(const JogviszonyV10Return& r, const QString& taj) {
    InsuranceResult ins;
    // valid is set whatever codes the answer carries; judging them is left to the caller.
    ins.valid = true;
    ins.taj = taj;
    ins.tranKod = r.tranKod;
    ins.jogviszony = r.jogviszony;
    ins.hibaKod = r.hibaKod;
    ins.hibaSzoveg = r.hibaSzoveg;
    return ins;
}

} // namespace zk::insurance
