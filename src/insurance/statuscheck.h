#pragma once
// Online insurance status check: the request to the fund's status service, its answer, the status
// display table, the credentials of the institution and the log row of every check.

#include "data/appstate.h"
#include "insurance/soapclient.h"

#include <QString>
#include <QStringList>

namespace zk::insurance {

// The program's fixed identifier at the fund's online services.
inline const QString kProgramAzon = QStringLiteral("Hq7TsPn2Vx4KdR9mZc3WbL6yGf8JuE");
inline const QString kSoapEnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString kSecextNs =
    QStringLiteral("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd");
inline const QString kTalveCaption = QStringLiteral("TALVE hiba!");

struct JogviszonyV10Return {
    QString user, tranKod, hibaSzoveg, hibaKod, jogviszony, kozlemeny, hibaTipus;
};

// Picture (object name of the indicator, empty: none) and text of a status code.
struct TalveStatus {
    QString picture;
    QString text;
};
TalveStatus talveStatus(const QString& code);
QStringList talvePictureNames(); // imgok, imgfalse, imgkulfold, imgnok, imgyellow
inline const QString kStatusOkText = QStringLiteral("TAJ érvényes, jogviszonya rendezett");

struct ServiceAddress {
    QString url;
    QString ns;
};
ServiceAddress talveService(); // settings TALVE/url and TALVE/namespace

// Credentials and proxy of the institution used for a check.
struct Credentials {
    QString user{}, password{}, proxyHost{}, proxyUser{}, proxyPassword{};
};
// The default institution's credentials; chosenUser (the case window's TALVE user list, empty for
// the first entry) replaces the user name and its institution's password.
Credentials talveCredentials(const QString& chosenUser = QString());
// The TALVE user list of the case window: an empty first entry, then every institution's talve_u.
QStringList talveUserEntries();
// Credentials of the institution with this TALVE user (the list's choice).
Credentials credentialsOfUser(const QString& talveUser);
void rememberCredentials(const Credentials& c); // into the application state
Credentials rememberedCredentials();

// What one check asks: by TAJ today ("01"), or at a given date ("02", yyyymmdd), or by personal data.
struct PersonalData {
    QString surname, firstName, secondName, birthPlace, birthYear, birthMonth, birthDay, sex;
    QString motherSurname, motherFirst, motherSecond;
    bool isEmpty() const;
};
struct TalveQuery {
    QString taj{};
    QString mode = QStringLiteral("01");
    QString date{}; // yyyymmdd in mode "02"
    PersonalData person{};
    bool byPerson = false;
};

// The envelopes as they go on the wire (CR LF lines, every value escaped). The TAJ query uses
// jogviszonyTAJV10; a query at a date or by personal data uses jogviszonyV10.
QByteArray talveRequest(const Credentials& c, const TalveQuery& q, const QString& ns);
QString talveAction(const TalveQuery& q, const QString& ns);

struct TalveOutcome {
    bool ok = false; // an answer with a result arrived
    JogviszonyV10Return result;
    QString failure; // the failure message otherwise
};
TalveOutcome parseTalveAnswer(const SoapAnswer& a);
// One call of the service (network only; any thread).
TalveOutcome callTalve(const Credentials& c, const TalveQuery& q);

// The message shown for a failed check.
QString talveFailureText(const QString& failure, const QString& user);

// The log row of a check ("OJ"); admissionYmd is the case's admission date as yyyymmdd or empty.
// Returns the remark written, which the caller shows when it is the differing-date remark.
QString writeTalveLog(const QString& user, const TalveOutcome& o, const QString& taj,
                      const QString& admissionYmd);
inline const QString kDateDiffers = QStringLiteral("Eltérő jogviszony ellenőrzés - eset felvétel dátum!");

// The last result as the case save keeps it.
InsuranceResult toInsuranceResult(const JogviszonyV10Return& r, const QString& taj);

// One row of TALVElog with every value bound.
struct TalveLogRow {
    QString talveUser, taj, hibakod, jogviszony, trankod, megj, tipus, orvkod, indok, jegy;
};
void insertTalveLog(const TalveLogRow& row);

// Address of the status service's web page (opened after a failure).
QString talveWebPage();

} // namespace zk::insurance
