#pragma once
// The program's side of the e-report service: one session with the library, the records copied
// out of the library's results (the results are released at once), and the rules of the e-report
// windows that tests reach without a window. The calls block until the service answers (within
// the library's timeouts); windows run them through zk::runInBackground.

#include <QString>
#include <QStringList>
#include <QVector>

#include <mutex>
#include <optional>

struct ejelentes_info;

namespace zk {
class Database;
}

namespace zk::ereport {

struct Jelentes { // a report that is due
    QString kod, nev, hatarido, vonatkozas, adatfeldolgozo, tipus, allapot, leiras, informacio;
};

struct Kassza { // a cash desk
    QString kod, nev, szin, megjegyezes, informacio;
    int bekuldesek = 0, hibas = 0, koveteles = 0, csere = 0;
    QVector<Jelentes> jelentesek;
};

struct Bekuldes { // one submission
    int id = 0;
    QString jelentesNev, bekuldesDatum, statusz;
    int csatolmany = 0;
    QString valasz, valaszDatum;
    int valaszCsatolmany = 0;
    QString vonatkozas, adatfeldolgozo, trankod, kasszaKod, jelentesKod, statuszSzin, statuszKod, tipusKod,
        funkciok, megjegyezes, informacio, csoport;
};

struct Csatolmany { // a stored attachment
    QString nev, meret, mime, azonosito;
};

struct LoginResult {
    int hibakod = 0;
    QString megjegyezes, informacio;
};
struct KasszaResult {
    int hibakod = 0;
    QVector<Kassza> kasszak;
};
struct BekuldesekResult {
    int hibakod = 0;
    QVector<Bekuldes> bekuldesek;
    int osszes = 0;
};
struct ValueResult {
    int hibakod = 0;
    QString result;
    bool sent = false; // false: the call stopped before anything was submitted
    int matched = -1;  // correction: how many submissions carry the transaction code (-1: not asked)
};
struct CsatolmanyResult {
    int hibakod = 0;
    QVector<Csatolmany> csatolmanyok;
    QString saveError; // letoltes: the files came but could not be stored (a full disk); shown as is
};

// Settings of the service (Zelkor.ini, section "Ejelentes").
QString productionUrl();
QString testUrl();
// The test service for the fund's two test user names, production for everybody else.
QString baseUrlFor(const QString& user);
// The library's process-wide settings from the configuration: CA bundle, namespace and timeouts.
void applyLibrarySettings();

// The cash-desk code for a list position: 0 "FOG", 1 "NEK" ("N99" for the test user "K708TRM"), 2 "OVU".
QString kasszaCodeAt(int position, const QString& user);
// Where the chosen code's cash desk sits in the service's list: "FOG" 0, "NEK"/"N99" 2, "OVU" 1.
int kasszaIndexFor(const QString& code);

class Session {
  public:
    static Session& instance();
    ~Session();

    bool loggedIn() const;
    QString user() const { return m_user; }

    // A new handle for the address and user; the proxy host may be empty.
    LoginResult login(const QString& url, const QString& user, const QString& password, const QString& proxy);
    void logout();
    KasszaResult userKassza();
    BekuldesekResult bekuldesek(const QString& kassza, const QString& statusz, const QString& kezdo,
                                const QString& trkod = QString());
    CsatolmanyResult leiras(int azonosito);
    ValueResult ervenyesit(const QString& trankod, const QString& kod);
    // The report elements of jelKod, the file as the first element, then the submission.
    ValueResult bekuldes(const QString& kassza, const QString& jelKod, const QString& path);
    // Replaces the file of the one submission with this transaction code; nothing happens
    // (sent false, hibakod 0) unless exactly one submission matches.
    ValueResult javitas(const QString& kassza, const QString& trankod, const QString& path);
    CsatolmanyResult letoltes(const QString& trankod, const QString& tipus, const QString& folder);
    static QString verzio();

  private:
    ValueResult upload(const QString& kassza, const QString& jelKod, const QString& path,
                       const QString& trankod);

    mutable std::mutex m_mutex; // one call at a time, whichever thread makes it
    ejelentes_info* m_info = nullptr;
    QString m_user;
};

// Paging of the submissions list, ten at a time.
struct Paging {
    QString pageStart; // "1" when it was not a number
    bool prevEnabled = false, nextEnabled = false, hideObsoleteEnabled = true;
};
Paging pagingFor(const QString& pageStart, int osszes);

// The window-wide state the e-report windows share for the program's lifetime.
struct WindowState {
    Kassza current; // the cash desk chosen last
    QString code = QStringLiteral("FOG");
    BekuldesekResult bekuldesek; // kept for the details window
    QString pageStart = QStringLiteral("1");
    bool refresh = false;
    QString user, password, proxy; // remembered credentials of the selected institution
};
WindowState& state();

// The file check before an upload: the first line's procedure code (column 99, 5 characters) for
// a ".TXT" file, its surgery code (column 13, 9 characters) for ".INT"; other files are refused.
bool checkReportFile(Database& db, const QString& path);
// The same check, telling the user when the file is refused.
bool reportFileAccepted(Database& db, const QString& path);

// Submission state names and list icon positions; 0 / empty for codes not in the table.
QString statusName(const QString& statuszKod);
int statusIcon(const QString& statuszKod);
// Operation texts of funkciok; empty for codes not in the table.
QString operationText(const QString& funkciok);
QString kindText(const QString& tipusKod);    // "Kötelező", "Opcionális", "Eseti"
QString reportKindText(const QString& tipus); // "Kötelező jelentés" …
// Download folder of a submission: Jelentesek/yyyymm from its period.
QString downloadFolder(const QString& vonatkozas);

// The download password check: true when the user needs none or typed the TALVE password of the
// e-report user's institution.
// The institutions' TALVE users as the login list shows them (not deleted, in table order).
QStringList institutionUsers(Database& db);
// The TALVE user of the default institution setting (code in its first 4 characters, the user
// after them); none when no institution has both.
std::optional<QString> defaultInstitutionUser(Database& db, const QString& setting);
// The login of the institution with this TALVE user; none when there is none.
struct InstitutionLogin {
    QString user, password, proxy;
};
std::optional<InstitutionLogin> institutionLogin(Database& db, const QString& talveUser);

bool downloadAllowed(Database& db, const QString& currentUser, const QString& talveUser,
                     const QString& typed);
bool downloadNeedsPassword(Database& db, const QString& currentUser);

} // namespace zk::ereport
