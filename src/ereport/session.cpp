/*
 * Wraps the e-report client library for the windows. Session makes every call on one library
 * handle behind a mutex, and copies each response's C strings and arrays into Qt value types
 * before freeing the response. login must come first, since it creates the handle the other calls
 * pass to the library; a later login frees the old handle. Around the session sit helpers for
 * service settings, kassza codes, paging, report-file checks, and status, operation and kind
 * texts. Further helpers read institution logins and download passwords.
 */
#include "ereport/session.h"

#include "data/appstate.h"
#include "data/db.h"
#include "data/ini.h"
#include "data/safefile.h"
#include "data/services.h"
#include "data/ui.h"

#include <dorvat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zk::ereport {

namespace {

const QString kSection = QStringLiteral("Ejelentes");

// Null C strings from the library become a null QString.
QString text(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

// Keeps a QString's bytes alive for a library call.
struct Arg {
    QByteArray bytes;
    bool null;
    // An empty QString is passed to the library as nullptr, not as an empty C string. c() stays
    // valid only while the Arg lives, so each Arg must outlive the call it feeds.
    explicit Arg(const QString& s) : bytes(s.toUtf8()), null(s.isEmpty()) {}
    const char* c() const { return null ? nullptr : bytes.constData(); }
};

// A null pointer gives a default-constructed record. In the response loops, a null array entry
// therefore becomes an empty record instead of being dropped.
Jelentes copyJelentes(const t_jelentes* j) {
    Jelentes r;
    if (!j) return r;
    r.kod = text(j->kod);
    r.nev = text(j->nev);
    r.hatarido = text(j->hatarido);
    r.vonatkozas = text(j->vonatkozas);
    r.adatfeldolgozo = text(j->adatfeldolgozo);
    r.tipus = text(j->tipus);
    r.allapot = text(j->allapot);
    r.leiras = text(j->leiras);
    r.informacio = text(j->informacio);
    return r;
}

Bekuldes copyBekuldes(const t_bekuldes* b) {
    Bekuldes r;
    if (!b) return r;
    r.id = b->id;
    r.jelentesNev = text(b->jelentesNev);
    r.bekuldesDatum = text(b->bekuldesDatum);
    r.statusz = text(b->statusz);
    r.csatolmany = b->csatolmany;
    r.valasz = text(b->valasz);
    r.valaszDatum = text(b->valaszDatum);
    r.valaszCsatolmany = b->valaszCsatolmany;
    r.vonatkozas = text(b->vonatkozas);
    r.adatfeldolgozo = text(b->adatfeldolgozo);
    r.trankod = text(b->trankod);
    r.kasszaKod = text(b->kasszaKod);
    r.jelentesKod = text(b->jelentesKod);
    r.statuszSzin = text(b->statuszSzin);
    r.statuszKod = text(b->statuszKod);
    r.tipusKod = text(b->tipusKod);
    r.funkciok = text(b->funkciok);
    r.megjegyezes = text(b->megjegyezes);
    r.informacio = text(b->informacio);
    r.csoport = text(b->csoport);
    return r;
}

// Unlike the single-record copies, null items are skipped here, so the result can be shorter than
// n. A null array, or n of 0 or less, gives an empty vector.
QVector<Csatolmany> copyCsatolmanyok(csatolmany_leiras** items, int32_t n) {
    QVector<Csatolmany> out;
    for (int32_t k = 0; items && k < n; ++k) {
        const csatolmany_leiras* c = items[k];
        if (!c) continue;
        out.push_back({text(c->nev), text(c->meret), text(c->mime), text(c->azonosito)});
    }
    return out;
}

} // namespace

QString productionUrl() {
    return services::serviceSetting(kSection, QStringLiteral("url"));
}

QString testUrl() {
    return services::serviceSetting(kSection, QStringLiteral("url_teszt"));
}

// Two fixed user names are sent to the test URL; every other user goes to production.
QString baseUrlFor(const QString& user) {
    return user == QLatin1String("K708TRM") || user == QLatin1String("H296BVN") ? testUrl() : productionUrl();
}

// Settings are re-read from the ini file on each call; empty values pass nullptr so the library
// keeps its own default.
void applyLibrarySettings() {
    const QByteArray ca = IniRead(kSection, QStringLiteral("ca_bundle")).trimmed().toUtf8();
    set_ca_bundle(ca.isEmpty() ? nullptr : ca.constData());
    // Empty: the library's built-in namespace.
    const QByteArray ns = IniRead(kSection, QStringLiteral("namespace")).trimmed().toUtf8();
    set_namespace(ns.isEmpty() ? nullptr : ns.constData());
    set_timeouts(services::serviceSeconds(kSection, QStringLiteral("connect_timeout")),
                 services::serviceSeconds(kSection, QStringLiteral("stall_timeout")));
}

// Position 1 gives NEK, or N99 for one particular user; 2 gives OVU; any other position, including
// 0 or a negative one, gives FOG.
QString kasszaCodeAt(int position, const QString& user) {
    switch (position) {
    case 1:
        return user == QLatin1String("K708TRM") ? QStringLiteral("N99") : QStringLiteral("NEK");
    case 2:
        return QStringLiteral("OVU");
    default:
        return QStringLiteral("FOG");
    }
}

// NEK and N99 give 2, OVU gives 1, and every other code, FOG included, gives 0.
int kasszaIndexFor(const QString& code) {
    if (code == QLatin1String("NEK") || code == QLatin1String("N99")) return 2;
    if (code == QLatin1String("OVU")) return 1;
    return 0;
}

// One Session for the whole program, created on first use; its mutex is what serialises all
// library calls.
Session& Session::instance() {
    static Session s;
    return s;
}

// Releases the handle left by the last login when the program ends.
Session::~Session() {
    free_ejelentes_info(m_info);
}

// Logged in means a handle exists and the library has stored a session key in it.
bool Session::loggedIn() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_info && m_info->kulcs;
}

// Library settings are applied again before each login, so a changed setting takes effect at the
// next login. m_user is set before the result is known, so it names the last user tried, even
// after a failed login.
LoginResult Session::login(const QString& url, const QString& user, const QString& password,
                           const QString& proxy) {
    std::lock_guard<std::mutex> lock(m_mutex);
    applyLibrarySettings();
    // The earlier handle is released (its key with it) instead of being left behind.
    free_ejelentes_info(m_info);
    const Arg u(url), n(user), p(password), x(proxy);
    m_info = get_ejelentes_info(u.c(), n.c(), p.c());
    set_proxy_info(m_info, x.c(), nullptr, nullptr);
    m_user = user;
    // The leading :: selects the library's free function, not this member of the same name.
    login_response* r = ::login(m_info);
    LoginResult out{r->hibakod, text(r->megjegyezes), text(r->informacio)};
    free_login_response(r);
    return out;
}

// Without a key there is no server session to end, so nothing is sent. The handle itself stays
// until the next login or the end of the program.
void Session::logout() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_info && m_info->kulcs) ::logout(m_info);
}

// Copies each kassza with its reports: null kassza entries are skipped, while null report entries
// become empty Jelentes records.
KasszaResult Session::userKassza() {
    std::lock_guard<std::mutex> lock(m_mutex);
    KasszaResult out;
    get_user_kassza_response* r = get_user_kassza(m_info);
    out.hibakod = r->hibakod;
    for (int32_t k = 0; r->kasszak && k < r->darab; ++k) {
        const t_kassza* s = r->kasszak[k];
        if (!s) continue;
        Kassza c;
        c.kod = text(s->kod);
        c.nev = text(s->nev);
        c.szin = text(s->szin);
        c.megjegyezes = text(s->megjegyezes);
        c.informacio = text(s->informacio);
        c.bekuldesek = s->bekuldesek;
        c.hibas = s->hibas;
        c.koveteles = s->koveteles;
        c.csere = s->csere;
        for (int32_t j = 0; s->jelentesek && j < s->jelentesek_darab; ++j)
            c.jelentesek.push_back(copyJelentes(s->jelentesek[j]));
        out.kasszak.push_back(c);
    }
    free_get_user_kassza_response(r);
    return out;
}

BekuldesekResult Session::bekuldesek(const QString& kassza, const QString& statusz, const QString& kezdo,
                                     const QString& trkod) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Arg k(kassza), s(statusz), z(kezdo), t(trkod);
    // With trkod empty the call lists the kassza's submissions from kezdo and sends the "5 desc"
    // order. With trkod set it looks up that one transaction and sends no order. Every other
    // filter is passed as null.
    const bool listing = trkod.isEmpty(); // a lookup by transaction code sends no order
    get_bekuldesek_response* r = get_bekuldesek(m_info, k.c(), nullptr, nullptr, s.c(), nullptr, nullptr,
                                                nullptr, t.c(), z.c(), listing ? "5 desc" : nullptr);
    BekuldesekResult out;
    out.hibakod = r->hibakod;
    out.osszes = r->osszes;
    for (int32_t i = 0; r->bekuldesek && i < r->darab; ++i)
        out.bekuldesek.push_back(copyBekuldes(r->bekuldesek[i]));
    free_get_bekuldesek_response(r);
    return out;
}

CsatolmanyResult Session::leiras(int azonosito) {
    std::lock_guard<std::mutex> lock(m_mutex);
    leiras_response* r = ::leiras(m_info, azonosito);
    CsatolmanyResult out{r->hibakod, copyCsatolmanyok(r->csatolmanyok, r->darab)};
    free_leiras(r);
    return out;
}

ValueResult Session::ervenyesit(const QString& trankod, const QString& kod) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Arg t(trankod), k(kod);
    ervenyesit_response* r = ::ervenyesit(m_info, t.c(), k.c());
    ValueResult out{r->hibakod, text(r->result), true};
    free_ervenyesit_response(r);
    return out;
}

ValueResult Session::bekuldes(const QString& kassza, const QString& jelKod, const QString& path) {
    return upload(kassza, jelKod, path, QString());
}

// A replacement needs the report code of the original submission, so it first looks the
// transaction up. A lookup error is passed on with the third field false. Zero or several matches
// give code 0, false and the match count, so callers can tell "not found" from "ambiguous".
// javitas holds no lock itself: bekuldesek and upload each take m_mutex in turn, which a
// non-recursive std::mutex requires.
ValueResult Session::javitas(const QString& kassza, const QString& trankod, const QString& path) {
    BekuldesekResult found = bekuldesek(kassza, QString(), QString(), trankod);
    if (found.hibakod != 0) return {found.hibakod, QString(), false};
    const int matched = int(found.bekuldesek.size());
    if (matched != 1) return {0, QString(), false, matched};
    ValueResult out = upload(kassza, found.bekuldesek.first().jelentesKod, path, trankod);
    out.matched = matched;
    return out;
}

// Upload of a report file (trankod empty) or of its replacement.
ValueResult Session::upload(const QString& kassza, const QString& jelKod, const QString& path,
                            const QString& trankod) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Arg k(kassza), j(jelKod), p(path), t(trankod);
    get_jelentes_elemek_response* elemek = get_jelentes_elemek(m_info, k.c(), j.c());
    ValueResult out;
    // Without the report's elements there is no upload list: nothing is submitted.
    t_csatolmany_lista* lista = convert_jelentes_elemek(elemek);
    if (!lista) {
        // When the element query reported no error itself, DORVAT_E_MISSING_ARGUMENT is returned,
        // so a failed upload never comes back with code 0.
        out.hibakod = elemek->hibakod != 0 ? elemek->hibakod : DORVAT_E_MISSING_ARGUMENT;
        free_get_jelentes_elemek_response(elemek);
        return out;
    }
    // The file path goes only into the first list entry; an empty list is sent without any file.
    if (lista->darab > 0) fajlnev(lista, 0, p.c());
    get_token_response* r =
        trankod.isEmpty() ? ::bekuldes(m_info, k.c(), j.c(), lista) : ::javitas(m_info, t.c(), lista);
    out = {r->hibakod, text(r->result), true};
    if (trankod.isEmpty())
        free_bekuldes(r);
    else
        free_javitas(r);
    free_leiras(reinterpret_cast<leiras_response*>(lista));
    free_get_jelentes_elemek_response(elemek);
    return out;
}

CsatolmanyResult Session::letoltes(const QString& trankod, const QString& tipus, const QString& folder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The library writes into a private folder of fixed name beside the target (what a killed
    // download left there goes first); only a complete download is moved in, file by file, each
    // readable by its owner alone.
    const QString staging = QDir(folder).filePath(QStringLiteral(".letoltes.uj"));
    QDir(staging).removeRecursively();
    CsatolmanyResult out;
    // If the target is not a folder, or the staging folder cannot be made, nothing is downloaded
    // and saveError says why.
    if (!QFileInfo(folder).isDir() || !makePrivateDir(staging, &out.saveError, true)) {
        if (out.saveError.isEmpty())
            out.saveError =
                QStringLiteral("A letöltési mappa nem található: ") + QDir::toNativeSeparators(folder);
        return out;
    }
    const Arg t(trankod), k(tipus), f(staging);
    letoltes_response* r = ::letoltes(m_info, t.c(), k.c(), f.c());
    out.hibakod = r->hibakod;
    out.csatolmanyok = copyCsatolmanyok(r->csatolmanyok, r->darab);
    free_letoltes(r);
    // Files are moved only on code 0, in name order with hidden files included. The first failed
    // move stops the rest and leaves its message in saveError, and files already moved stay in
    // place.
    if (out.hibakod == 0)
        for (const QString& name : QDir(staging).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            if (!moveFileSafely(QDir(staging).filePath(name), QDir(folder).filePath(name), &out.saveError))
                break;
    // The staging folder is removed again after the download, whether or not every move succeeded.
    QDir(staging).removeRecursively();
    return out;
}

// Takes no lock, since the library call does not take the session handle; the returned string is
// released with free().
QString Session::verzio() {
    char* v = ::verzio();
    QString out = text(v);
    free(v);
    return out;
}

// Pages hold 10 rows. Example: start "11" with 25 rows turns next on (21 ≤ 25) and previous on (11
// > 10). Start "1" with 25 rows turns previous off and next on. A start that is not a number falls
// back to "1". A total of 0 turns all three flags off, including hideObsoleteEnabled, which
// otherwise keeps its default.
Paging pagingFor(const QString& pageStart, int osszes) {
    Paging p;
    bool number = false;
    const int a = pageStart.toInt(&number);
    p.pageStart = number ? pageStart : QStringLiteral("1");
    if (!number) {
        p.prevEnabled = false;
        p.nextEnabled = osszes > 10;
    } else {
        p.nextEnabled = !(a + 10 > osszes);
        if (a <= 10 || osszes <= 10) {
            p.prevEnabled = false;
            if (osszes > 10) p.nextEnabled = true;
        } else {
            p.prevEnabled = true;
        }
    }
    if (osszes == 0) p.prevEnabled = p.nextEnabled = p.hideObsoleteEnabled = false;
    return p;
}

// One WindowState shared by every caller for the program's life.
WindowState& state() {
    static WindowState s;
    return s;
}

// Reads only the first line, up to 4096 bytes, with its line endings stripped. For TXT, bytes 99
// to 103 must be a code found in fogbeav; for INT, bytes 13 to 21 must be a code found in rendelo.
// The suffix is upper-cased, so ".txt" matches too. Other suffixes, unreadable files and short
// lines are rejected.
bool checkReportFile(Database& db, const QString& path) {
    QFile f(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return false;
    QByteArray line = f.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    const QString ext = QFileInfo(path).suffix().toUpper();
    // Columns count bytes of the fixed-width record, from 1.
    if (ext == QLatin1String("TXT")) {
        if (line.size() < 98 + 5) return false;
        const QString code = QString::fromLatin1(line.mid(98, 5));
        return !db.select(QStringLiteral("SELECT * from fogbeav WHERE kod=:kod"), {{"kod", code}}).isEmpty();
    }
    if (ext == QLatin1String("INT")) {
        if (line.size() < 12 + 9) return false;
        const QString code = QString::fromLatin1(line.mid(12, 9));
        return !db.select(QStringLiteral("SELECT * from rendelo WHERE kod=:kod"), {{"kod", code}}).isEmpty();
    }
    return false;
}

bool reportFileAccepted(Database& db, const QString& path) {
    if (checkReportFile(db, path)) return true;
    MyMessage(QStringLiteral("Érvénytelen file-struktúra vagy nem létező file!"), mkError, mbOk,
              QStringLiteral("Hiba a file név megadásakor"));
    return false;
}

namespace {
struct StatusRow {
    const char* kod;
    int icon;
    const char* name;
};
// Each status code maps to an icon index and a display name; codes missing from the list give an
// empty name and icon 0.
const StatusRow kStatuses[] = {
    {"1", 1, "Új"},
    {"5", 2, "Érvényesítésre vár"},
    {"11", 3, "Beküldve"},
    {"21", 4, "Feldolgozása megkezdve"},
    {"31", 5, "Elfogadva"},
    {"41", 6, "Hibás (javítandó)"},
    {"42", 7, "Hibás (javítható)"},
    {"51", 8, "Visszavont (sztornózott)"},
    {"52", 9, "Elavult"},
    {"53", 10, "Visszahívott"},
    {"61", 11, "Tudomásul vett (hibás)"},
    {"62", 12, "Tudomásul vett (jó)"},
};
const StatusRow* statusRow(const QString& kod) {
    for (const StatusRow& r : kStatuses)
        if (kod == QLatin1String(r.kod)) return &r;
    return nullptr;
}
} // namespace

QString statusName(const QString& statuszKod) {
    const StatusRow* r = statusRow(statuszKod);
    return r ? QString::fromUtf8(r->name) : QString();
}

int statusIcon(const QString& statuszKod) {
    const StatusRow* r = statusRow(statuszKod);
    return r ? r->icon : 0;
}

// Compares the whole field exactly: a value holding more than one code matches no entry and gives
// an empty text.
QString operationText(const QString& funkciok) {
    static const std::pair<const char*, const char*> kOps[] = {
        {"301", "Visszavonható (sztornózható)"},     {"302", "Cserélhető"},
        {"303", "Korrigálandó/korrigálható"},        {"304", "Nem végezhető rajta művelet"},
        {"305", "Érvényesíthető/érvényteleníthető"}, {"306", "Újraérvényesíthető"},
        {"307", "Érvényesíthető/érvényteleníthető"},
    };
    for (const auto& [kod, name] : kOps)
        if (funkciok == QLatin1String(kod)) return QString::fromUtf8(name);
    return QString();
}

QString kindText(const QString& tipusKod) {
    if (tipusKod == QLatin1String("201")) return QStringLiteral("Kötelező");
    if (tipusKod == QLatin1String("202")) return QStringLiteral("Opcionális");
    if (tipusKod == QLatin1String("203")) return QStringLiteral("Eseti");
    return QString();
}

// An unknown kind gives an empty text rather than the suffix " jelentés" on its own.
QString reportKindText(const QString& tipus) {
    const QString k = kindText(tipus);
    return k.isEmpty() ? k : k + QStringLiteral(" jelentés");
}

// Takes characters 0 to 3 and 5 to 6 of vonatkozas; "ABCD-EF" gives "Jelentesek/ABCDEF" under the
// home path.
QString downloadFolder(const QString& vonatkozas) {
    return AppState::instance().homePath(QStringLiteral("Jelentesek/") + vonatkozas.mid(0, 4) +
                                         vonatkozas.mid(5, 2));
}

// A missing user row gives a null value, which toInt turns into 0, so no password is asked for.
bool downloadNeedsPassword(Database& db, const QString& currentUser) {
    return db.scalar(QStringLiteral("SELECT download_pw FROM user where user=:u"), {{"u", currentUser}})
               .toInt() != 0;
}

// One entry per institution not marked deleted, in query order; empty talve_u values are kept.
QStringList institutionUsers(Database& db) {
    QStringList out;
    const Query q = db.select(QStringLiteral("SELECT * FROM intezet WHERE torolve=0"));
    for (int r = 0; r < q.size(); ++r)
        out << q.text(r, "talve_u");
    return out;
}

// The setting packs the institution code in its first four characters and the user name after
// them. The user is returned only when that exact pair exists.
std::optional<QString> defaultInstitutionUser(Database& db, const QString& setting) {
    const Query found = db.select(QStringLiteral("SELECT talve_u FROM intezet WHERE kod=:kod AND talve_u=:u"),
                                  {{"kod", setting.left(4)}, {"u", setting.mid(4, 50)}});
    if (found.isEmpty()) return std::nullopt;
    return found.text(0, "talve_u");
}

std::optional<InstitutionLogin> institutionLogin(Database& db, const QString& talveUser) {
    const Query q =
        db.select(QStringLiteral("SELECT talve_u, talve_p, prxyhost FROM intezet WHERE talve_u=:u"),
                  {{"u", talveUser}});
    if (q.isEmpty()) return std::nullopt;
    return InstitutionLogin{q.text(0, "talve_u"), q.text(0, "talve_p"), q.text(0, "prxyhost")};
}

// When the user needs no download password, download is allowed. Otherwise the typed text must
// equal the institution user's stored talve_p exactly, and a missing stored password refuses.
bool downloadAllowed(Database& db, const QString& currentUser, const QString& talveUser,
                     const QString& typed) {
    if (!downloadNeedsPassword(db, currentUser)) return true;
    const QVariant pw =
        db.scalar(QStringLiteral("SELECT talve_p  FROM intezet where  talve_u=:u"), {{"u", talveUser}});
    return !pw.isNull() && pw.toString() == typed;
}

} // namespace zk::ereport
