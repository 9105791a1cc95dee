#pragma once
// Process-wide state of the running program and the one clock every date rule reads.

#include <QDateTime>
#include <QString>
#include <functional>

namespace zk {

// Today and now come from here so that date rules can be tested at fixed dates.
class Clock {
  public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    static void setFixed(const QDateTime& t); // tests
    static void reset();
};

struct InsuranceResult {
    bool valid = false;
    QString taj;
    QString tranKod;    // transaction code
    QString jogviszony; // status letter
    QString hibaKod;    // service error code ("0" = none)
    QString hibaSzoveg; // service error text
};

class AppState {
  public:
    static AppState& instance();

    // Program directory (the "home"), with the platform's separator at the end.
    QString homeDir() const { return m_home; }
    void setHomeDir(const QString& dir);
    QString homePath(const QString& relative) const { return m_home + relative; }

    QString currentUser;
    QString loginPassword; // held in memory only
    bool serviceLogin = false;
    QString sharingMode = QStringLiteral("3");
    QString programVersion = QStringLiteral("39030");
    bool firstActivation = true;
    bool screeningReminder = true;

    QString talveUser, talvePassword, proxyHost, proxyUser, proxyPassword;
    InsuranceResult lastInsurance;

    void resetSession();

  private:
    QString m_home;
};

} // namespace zk
