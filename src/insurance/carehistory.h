#pragma once
// Care history from the fund's service: a ticket request, then the result fetched with the ticket
// after the waiting time, shown by kind (dental care, other care, prescriptions, insurance checks).

#include "insurance/statuscheck.h"

#include <QSet>
#include <QString>
#include <functional>

namespace zk::insurance {

inline const QString kEletutCaption = QStringLiteral("Betegéletút");
inline const QString kEletutParamCaption = QStringLiteral("Hibás betegéletút paraméterek");
inline const QString kDemoUser = QStringLiteral("QX5531917DEMO");
inline const QString kDemoProgram = QStringLiteral("Wd4NhXr8Kq2LzPe6Ys9TgMv3Bc5Ja1");
inline const QString kCopyForbidden = QStringLiteral(
    "A betegéletút csak megjelenítésre használható, bármilyen módon történő eltárolása, továbbá "
    "harmadik fél számára való továbbadása szigorúan tilos és büntetőjogi felelősséggel jár");

// The warning shown before the first query of a day.
QString eletutWarningText();
bool eletutQueriedToday(); // a "BJ" log row of today exists

// Where and as whom a query goes: the test account uses the test host, its own program
// identifier, its password setting and the fixed test TAJ.
struct EletutAccount {
    Credentials cred;
    QString url;
    QString ns;
    QString program;
    QString taj;
    bool demo = false;
};
EletutAccount eletutAccount(const Credentials& c, const QString& taj);

QByteArray ticketRequest(const EletutAccount& a, const QString& doctorCode);
QByteArray resultRequest(const EletutAccount& a, const QString& jegy);

struct TJegy {
    QString tranzKod, jegy;
    qint64 ido = 0; // seconds to wait before fetching
};
struct TicketOutcome {
    bool ok = false;
    TJegy ticket;
    QString failure;
};
TicketOutcome parseTicket(const SoapAnswer& a);
TicketOutcome requestTicket(const EletutAccount& a, const QString& doctorCode); // network, any thread

struct ResultOutcome {
    bool answered = false; // the service answered without a fault
    bool hasCare = false;  // the answer lists care records (ellatasok)
    QByteArray raw;        // the answer as it came
    QString failure;
};
ResultOutcome parseResult(const SoapAnswer& a);
ResultOutcome fetchResult(const EletutAccount& a, const QString& jegy); // network, any thread

// Log rows of the two steps.
void logTicket(const QString& user, const QString& taj, const TJegy& t, const QString& doctorCode,
               const QString& reason);
void logResult(const QString& user, const QString& taj, const TJegy& t);

// The countdown as "mm:ss" (a wait of an hour or more shows its whole minutes).
QString countdownText(qint64 seconds);

// Result fetch: attempts at a steady interval, at most maxAttempts. waitBeforeNext is called
// before every attempt after the first (it waits the interval, shows progress) and returns false
// when the user cancelled.
struct PollSettings {
    int intervalMs = 3000;
    int maxAttempts = 60;
};
PollSettings pollSettings(); // TALVE/eletut_poll_interval (ms), TALVE/eletut_poll_attempts
enum class PollEnd { Result, Cancelled, Exhausted };
struct PollOutcome {
    PollEnd end = PollEnd::Exhausted;
    ResultOutcome last;
    int attempts = 0;
};
PollOutcome pollResult(const std::function<ResultOutcome()>& fetch,
                       const std::function<bool(int attempt)>& waitBeforeNext, int maxAttempts);

// Showing one kind of the result.
enum class EletutView { Fog, Eu, Veny, Taj };
QSet<QString> dentalCodes(); // procedure codes of Fogbeav
QString eletutLabel(const QString& localName);
QString renderView(const QByteArray& raw, EletutView view, const QSet<QString>& dental);

} // namespace zk::insurance
