// The exported operations: argument checks, request building, sending and parsing.
#include "internal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace dorvat {
namespace {

// The exported C operations each check their arguments, build a SOAP envelope, post it with send
// and parse the answer into a zeroed response record whose hibakod carries the outcome.
// envelope_head, children_text and message assemble the request text. usable runs before each
// parse and settle after it, so an empty answer, a 2xx answer that is no envelope, or an HTTP
// error without a service fault ends as DORVAT_E_BROKEN_ANSWER. The handle from get_ejelentes_info
// holds the security header and, after a successful login, the session key kulcs that most
// requests carry. Uploads and downloads first fetch a token with get_token ("I" for uploads, "O"
// for downloads).
const char* const kSoapNs = "http://schemas.xmlsoap.org/soap/envelope/";
const char* const kWsuNs =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
const char* const kXsiNs = "http://www.w3.org/2001/XMLSchema-instance";
const char* const kSecextNs =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
const char* const kPasswordText =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordText";

// Bits that add namespace declarations to the envelope; they combine, as visszavonas passes Wsu |
// Xsi.
enum Frame : unsigned { Plain = 0, Wsu = 1, Xsi = 2 };

using Children = std::vector<std::pair<const char*, std::string>>;

// Produces everything before the operation element: the XML declaration, the Envelope (with the
// wsu prefix when the Wsu bit is set), the stored header, then an open Body declaring ns1 as
// service_namespace() (and ns2 when the Xsi bit is set). A NULL fejlec just leaves the header out.
std::string envelope_head(const ejelentes_info* info, unsigned frame) {
    std::string s = "<?xml version='1.0' encoding='UTF-8'?><soap:Envelope xmlns:soap=\"";
    s += kSoapNs;
    s += '"';
    if (frame & Wsu) s += std::string(" xmlns:wsu=\"") + kWsuNs + '"';
    s += '>';
    // fejlec is finished XML built by get_ejelentes_info, so it goes in without escaping.
    s += info->fejlec ? info->fejlec : "";
    s += "<soap:Body xmlns:ns1=\"";
    s += service_namespace();
    s += '"';
    if (frame & Xsi) s += std::string(" xmlns:ns2=\"") + kXsiNs + '"';
    s += '>';
    return s;
}

// Writes each child as an ns1 element in list order; only the values pass through xml_escape, the
// names are literal. An empty list gives an empty string.
std::string children_text(const Children& children) {
    std::string s;
    for (const auto& [name, value] : children) {
        s += "<ns1:";
        s += name;
        s += '>';
        s += xml_escape(value);
        s += "</ns1:";
        s += name;
        s += '>';
    }
    return s;
}

// `tag_blank` writes the body element's tags with a blank before ">" (getBekJelentesNev).
std::string message(const ejelentes_info* info, unsigned frame, const char* element, const Children& children,
                    bool tag_blank = false) {
    // With tag_blank and element "getBekJelentesNevElement" the tags come out as
    // "<ns1:getBekJelentesNevElement >" and "</ns1:getBekJelentesNevElement >".
    const char* gap = tag_blank ? " " : "";
    return envelope_head(info, frame) + "<ns1:" + element + gap + ">" + children_text(children) +
           "</ns1:" + element + gap + "></soap:Body></soap:Envelope>";
}

// Without a handle or session key the request carries an empty kulcs element; no login check is
// made here.
std::string key_of(const ejelentes_info* info) {
    return info && info->kulcs ? info->kulcs : "";
}
// NULL and empty values are both replaced by the literal text, e.g. a NULL jelKod is sent as the
// text "null".
std::string or_default(const char* v, const char* absent) {
    return present(v) ? v : absent;
}

// calloc zeroes the record, so hibakod starts at 0, pointers at NULL and counts at 0; a record
// returned early has only hibakod set. NULL on allocation failure, passed on to the caller.
template <class T> T* new_record() {
    return static_cast<T*>(calloc(1, sizeof(T)));
}

// An empty answer carries nothing to parse: it is a broken answer, not an empty success. So is a
// successful HTTP answer that is no SOAP envelope (a portal page, a captive login).
bool usable(const Reply& answer, int32_t* hibakod) {
    // A non-2xx answer with any text is parsed, since it may hold a service fault. So is status 0,
    // which carries the library's own fault text from send. A 2xx answer is parsed only when it is
    // an envelope; a 200 HTML page is rejected.
    bool ok_status = answer.status >= 200 && answer.status <= 299;
    if (!answer.text.empty() && (!ok_status || is_envelope(answer.text))) return true;
    *hibakod = DORVAT_E_BROKEN_ANSWER;
    return false;
}

// An HTTP error whose body held no service fault (a proxy's or server's error page) is a
// failure too, never an empty success.
void settle(const Reply& answer, int32_t* hibakod) {
    // Runs after the parser and only when it left hibakod 0. Status 0 is skipped so the library's
    // fault text decides the code. Example: a 502 proxy page passes usable, the parser finds no
    // fault, and this sets DORVAT_E_BROKEN_ANSWER.
    if (*hibakod == 0 && answer.status != 0 && (answer.status < 200 || answer.status > 299))
        *hibakod = DORVAT_E_BROKEN_ANSWER;
}

// Shared path for operations that answer one value. The record is allocated before sending, so an
// allocation failure sends nothing.
get_token_response* single_value(ejelentes_info* info, const char* action, unsigned frame,
                                 const char* element, const Children& children, int response_elem) {
    auto* r = new_record<get_token_response>();
    if (!r) return nullptr;
    Reply answer = send(info, action, message(info, frame, element, children), Mode::Message);
    if (usable(answer, &r->hibakod)) parse_single(answer, response_elem, r);
    settle(answer, &r->hibakod);
    return r;
}

get_token_response* get_token(ejelentes_info* info, const char* kind) {
    // The token kind is checked before anything is sent.
    if (!present(kind)) {
        auto* r = new_record<get_token_response>();
        if (r) r->hibakod = DORVAT_E_MISSING_TOKEN_KIND;
        return r;
    }
    return single_value(info, "getToken", Plain, "getTokenElement",
                        {{"kulcs", key_of(info)}, {"tipus", kind}}, E_getTokenResponseElement);
}

// Frees the result string, then the record; NULL is accepted.
void free_token(get_token_response* r) {
    if (!r) return;
    free(r->result);
    free(r);
}

// Runs get_token; on failure copies its code into *hibakod and returns false.
bool fetch_token(ejelentes_info* info, const char* kind, int32_t* hibakod, std::string* token) {
    get_token_response* t = get_token(info, kind);
    // A NULL record only comes from a failed allocation; it is reported as DORVAT_E_UNREACHABLE.
    if (!t) {
        *hibakod = DORVAT_E_UNREACHABLE;
        return false;
    }
    bool ok = t->hibakod == 0;
    if (!ok) *hibakod = t->hibakod;
    *token = t->result ? t->result : "";
    free_token(t);
    return ok;
}

// bekuldes and javitas: check, token, message file, upload, parse.
get_token_response* upload(ejelentes_info* info, const char* action, const char* element, int response_elem,
                           const Children& leading, const t_csatolmany_lista* lista) {
    // The steps run in order and stop at the first nonzero code: file check, token, message file,
    // send. Files are checked first, so an unreadable file costs no request and no token.
    auto* r = new_record<get_token_response>();
    if (!r) return nullptr;
    if ((r->hibakod = check_upload_files(lista))) return r;
    std::string token;
    if (!fetch_token(info, "I", &r->hibakod, &token)) return r;

    // kulcs and token always come first, then the operation's own leading children; bekuldes gives
    // kulcs, token, kasszaKod, jelKod.
    Children children{{"kulcs", key_of(info)}, {"token", token}};
    children.insert(children.end(), leading.begin(), leading.end());
    // head leaves the operation element open; build_upload_message adds the attachment references
    // and the closing tag passed in close.
    std::string head = envelope_head(info, Wsu) + "<ns1:" + element + ">" + children_text(children);
    std::string close = std::string("</ns1:") + element + ">";
    int fd = -1;
    if ((r->hibakod = build_upload_message(head, close.c_str(), action, lista, &fd))) return r;
    // In upload mode the body is read from fd, so the payload is empty. This function closes fd,
    // as build_upload_message leaves that to its caller.
    Reply answer = send(info, action, std::string(), Mode::Upload, std::string(), fd);
    ::close(fd);
    if (usable(answer, &r->hibakod)) parse_single(answer, response_elem, r);
    settle(answer, &r->hibakod);
    return r;
}

// A zero identifier is rejected before sending. The answer is parsed as a flat list into
// csatolmanyok and darab.
template <class R>
R* leiras_common(ejelentes_info* info, int32_t azonosito, const char* action, const char* element,
                 int response_elem, const ItemDesc& desc) {
    auto* r = new_record<R>();
    if (!r) return nullptr;
    if (azonosito == 0) {
        r->hibakod = DORVAT_E_ZERO_IDENTIFIER;
        return r;
    }
    Reply answer =
        send(info, action,
             message(info, Wsu, element, {{"kulcs", key_of(info)}, {"azonosito", std::to_string(azonosito)}}),
             Mode::Message);
    if (usable(answer, &r->hibakod))
        parse_flat_list(answer, response_elem, desc,
                        {&r->hibakod, reinterpret_cast<void***>(&r->csatolmanyok), &r->darab});
    settle(answer, &r->hibakod);
    return r;
}

// Every filter is always sent. Absent ones become the text "null", while kezdostr and orderstr
// default to "1". Example: with only kasszaKod "K1" the seven filters go out as "null" and both
// paging values as "1".
template <class R, class Item>
R* bekuldesek_common(ejelentes_info* info, const char* action, const char* element, int response_elem,
                     const ItemDesc& desc, const char* kasszaKod, const char* jelKod, const char* tipusKod,
                     const char* statuszKod, const char* muveletKod, const char* tol, const char* ig,
                     const char* trkod, const char* kezdostr, const char* orderstr) {
    auto* r = new_record<R>();
    if (!r) return nullptr;
    if (!present(kasszaKod)) {
        r->hibakod = DORVAT_E_MISSING_KASSZA;
        return r;
    }
    Children children{
        {"kulcs", key_of(info)},
        {"kasszaKod", kasszaKod},
        {"jelKod", or_default(jelKod, "null")},
        {"tipusKod", or_default(tipusKod, "null")},
        {"statuszKod", or_default(statuszKod, "null")},
        {"muveletKod", or_default(muveletKod, "null")},
        {"tol", or_default(tol, "null")},
        {"ig", or_default(ig, "null")},
        {"trkod", or_default(trkod, "null")},
        {"kezdostr", or_default(kezdostr, "1")},
        {"orderstr", or_default(orderstr, "1")},
    };
    Reply answer = send(info, action, message(info, Xsi, element, children), Mode::Message);
    if (usable(answer, &r->hibakod)) {
        ListRef ref{&r->hibakod, reinterpret_cast<void***>(&r->bekuldesek), &r->darab};
        // Only the bekuldesek lists set osszes, so the parser can store the total count from the
        // answer.
        ref.osszes = &r->osszes;
        parse_list_under_result(answer, response_elem, E_bekuldesek, desc, ref);
    }
    settle(answer, &r->hibakod);
    return r;
}

// Returns a record holding only the given code, or NULL when allocation fails.
get_token_response* with_code(int32_t code) {
    auto* r = new_record<get_token_response>();
    if (r) r->hibakod = code;
    return r;
}

// The operations that take one transaction code.
get_token_response* trkod_operation(ejelentes_info* info, const char* trkod, const char* action,
                                    unsigned frame, const char* element, int response_elem) {
    // A missing trkod yields DORVAT_E_MISSING_CODE, the same code historia uses.
    if (!present(trkod)) return with_code(DORVAT_E_MISSING_CODE);
    return single_value(info, action, frame, element, {{"kulcs", key_of(info)}, {"trkod", trkod}},
                        response_elem);
}

// Operations on a missing handle answer as if not logged in; nothing can be sent.
template <class R> R* no_handle() {
    // Every operation except get_user_kassza uses this when info is NULL.
    auto* r = new_record<R>();
    if (r) r->hibakod = DORVAT_E_NOT_LOGGED_IN;
    return r;
}

} // namespace
} // namespace dorvat

using namespace dorvat;

extern "C" {

// Copies the three strings (dup keeps NULL as NULL) and builds a WS-Security UsernameToken header.
// It holds the escaped user name and the password as PasswordText. The header is kept in fejlec
// and envelope_head puts it into every request.
ejelentes_info* get_ejelentes_info(const char* url, const char* felhasznalo, const char* jelszo) {
    auto* info = new_record<ejelentes_info>();
    if (!info) return nullptr;
    info->url = dup(url);
    info->felhasznalo = dup(felhasznalo);
    info->jelszo = dup(jelszo);
    std::string h = std::string("<soap:Header><Security xmlns=\"") + kSecextNs +
                    "\" soap:mustUnderstand=\"1\"><UsernameToken><Username>" +
                    xml_escape(felhasznalo ? felhasznalo : "") + "</Username><Password Type=\"" +
                    kPasswordText + "\">" + xml_escape(jelszo ? jelszo : "") +
                    "</Password></UsernameToken></Security></soap:Header>";
    info->fejlec = dup(h.c_str());
    // Wipes the local header copy, which contains the password, before the string's buffer is
    // released.
    explicit_bzero(h.data(), h.size());
    return info;
}

// The proxy is always replaced, so NULL clears it. The proxy user and password change only when
// given non-NULL, and the old password is wiped before being freed. Returns NULL when info is
// NULL.
void* set_proxy_info(ejelentes_info* info, const char* proxy, const char* proxy_felhasznalo,
                     const char* proxy_jelszo) {
    if (!info) return nullptr;
    replace(&info->proxy, dup(proxy));
    if (proxy_felhasznalo) replace(&info->proxy_felhasznalo, dup(proxy_felhasznalo));
    if (proxy_jelszo) {
        free_secret(info->proxy_jelszo);
        info->proxy_jelszo = dup(proxy_jelszo);
    }
    return info;
}

// The caller frees the returned copy with free. It matches the version that login sends.
char* verzio(void) {
    return strdup("5.00");
}

login_response* login(ejelentes_info* info) {
    if (!info) return no_handle<login_response>();
    auto* r = new_record<login_response>();
    if (!r) return nullptr;
    // login carries no kulcs; the credentials travel in the header.
    Reply answer =
        send(info, "login", message(info, Plain, "loginElement", {{"vendor", "C"}, {"version", "5.00"}}),
             Mode::Message);
    if (usable(answer, &r->hibakod)) parse_login(answer, r);
    settle(answer, &r->hibakod);
    // The old key is wiped in every case. A new key is stored only when hibakod is 0 and a kulcs
    // arrived, so a failed login leaves the handle logged out. strdup gives the handle its own
    // copy apart from r->kulcs.
    free_secret(info->kulcs);
    info->kulcs = r->hibakod == 0 && r->kulcs ? strdup(r->kulcs) : nullptr;
    return r;
}

void logout(ejelentes_info* info) {
    // Nothing is sent without a key. The answer is ignored and the key is wiped and cleared
    // whatever the outcome.
    if (!info || !info->kulcs) return;
    send(info, "logout", message(info, Plain, "logoutElement", {{"kulcs", info->kulcs}}), Mode::Message);
    free_secret(info->kulcs);
    info->kulcs = nullptr;
}

get_user_kassza_response* get_user_kassza(ejelentes_info* info) {
    auto* r = new_record<get_user_kassza_response>();
    if (!r) return nullptr;
    // Unlike the other operations this checks for a session key itself, so DORVAT_E_NOT_LOGGED_IN
    // is reported without sending. The record is allocated first, so a NULL info still gets a
    // record.
    if (!info || !info->kulcs) {
        r->hibakod = DORVAT_E_NOT_LOGGED_IN;
        return r;
    }
    Reply answer =
        send(info, "getUserKassza", message(info, Plain, "getUserKasszaElement", {{"kulcs", info->kulcs}}),
             Mode::Message);
    if (usable(answer, &r->hibakod)) parse_kassza(answer, r);
    settle(answer, &r->hibakod);
    return r;
}

get_bekuldesek_response* get_bekuldesek(ejelentes_info* info, const char* kasszaKod, const char* jelKod,
                                        const char* tipusKod, const char* statuszKod, const char* muveletKod,
                                        const char* tol, const char* ig, const char* trkod,
                                        const char* kezdostr, const char* orderstr) {
    if (!info) return no_handle<get_bekuldesek_response>();
    // t_bekuldes only picks the template instance; the item layout comes from kBekuldesDesc.
    return bekuldesek_common<get_bekuldesek_response, t_bekuldes>(
        info, "getBekuldesek", "getBekuldesekElement", E_getBekuldesekResponseElement, kBekuldesDesc,
        kasszaKod, jelKod, tipusKod, statuszKod, muveletKod, tol, ig, trkod, kezdostr, orderstr);
}

get_bekuldesek_v5_response* get_bekuldesek_v5(ejelentes_info* info, const char* kasszaKod, const char* jelKod,
                                              const char* tipusKod, const char* statuszKod,
                                              const char* muveletKod, const char* tol, const char* ig,
                                              const char* trkod, const char* kezdostr, const char* orderstr) {
    if (!info) return no_handle<get_bekuldesek_v5_response>();
    return bekuldesek_common<get_bekuldesek_v5_response, t_bekuldes_v5>(
        info, "getBekuldesekV5", "getBekuldesekV5Element", E_getBekuldesekV5ResponseElement, kBekuldesV5Desc,
        kasszaKod, jelKod, tipusKod, statuszKod, muveletKod, tol, ig, trkod, kezdostr, orderstr);
}

get_bek_jelentes_nev_response* get_bek_jelentes_nev(ejelentes_info* info, const char* kasszaKod) {
    if (!info) return no_handle<get_bek_jelentes_nev_response>();
    auto* r = new_record<get_bek_jelentes_nev_response>();
    if (!r) return nullptr;
    if (!present(kasszaKod)) {
        r->hibakod = DORVAT_E_MISSING_KASSZA;
        return r;
    }
    // The final true writes the body element's tags with the blank.
    Reply answer = send(info, "getBekJelentesNev",
                        message(info, Plain, "getBekJelentesNevElement",
                                {{"kulcs", key_of(info)}, {"kasszaKod", kasszaKod}}, true),
                        Mode::Message);
    if (usable(answer, &r->hibakod))
        parse_flat_list(answer, E_getBekJelentesNevResponseElement, kJelentesDesc,
                        {&r->hibakod, reinterpret_cast<void***>(&r->jelentesek), &r->darab});
    settle(answer, &r->hibakod);
    return r;
}

get_jelentes_elemek_response* get_jelentes_elemek(ejelentes_info* info, const char* kasszaKod,
                                                  const char* jelKod) {
    if (!info) return no_handle<get_jelentes_elemek_response>();
    auto* r = new_record<get_jelentes_elemek_response>();
    if (!r) return nullptr;
    // kasszaKod is checked first, so when both are missing the code is DORVAT_E_MISSING_KASSZA.
    if (!present(kasszaKod)) {
        r->hibakod = DORVAT_E_MISSING_KASSZA;
        return r;
    }
    if (!present(jelKod)) {
        r->hibakod = DORVAT_E_MISSING_JELKOD;
        return r;
    }
    Reply answer = send(info, "getJelentesElemek",
                        message(info, Wsu, "getJelentesElemekElement",
                                {{"kulcs", key_of(info)}, {"kasszaKod", kasszaKod}, {"jelKod", jelKod}}),
                        Mode::Message);
    if (usable(answer, &r->hibakod))
        parse_flat_list(answer, E_getJelentesElemekResponseElement, kJelentesElemDesc,
                        {&r->hibakod, reinterpret_cast<void***>(&r->elemek), &r->darab});
    settle(answer, &r->hibakod);
    return r;
}

bekuldes_response* bekuldes(ejelentes_info* info, const char* kasszaKod, const char* jelKod,
                            const t_csatolmany_lista* lista) {
    if (!info) return no_handle<bekuldes_response>();
    // Any of the three missing inputs gives the same DORVAT_E_MISSING_ARGUMENT.
    if (!present(kasszaKod) || !present(jelKod) || !lista) return with_code(DORVAT_E_MISSING_ARGUMENT);
    return upload(info, "bekuldes", "bekuldesElement", E_bekuldesResponseElement,
                  {{"kasszaKod", kasszaKod}, {"jelKod", jelKod}}, lista);
}

javitas_response* javitas(ejelentes_info* info, const char* trkod, const t_csatolmany_lista* lista) {
    if (!info) return no_handle<javitas_response>();
    if (!present(trkod) || !lista) return with_code(DORVAT_E_MISSING_ARGUMENT);
    return upload(info, "javitas", "javitasElement", E_javitasResponseElement, {{"trkod", trkod}}, lista);
}

letoltes_response* letoltes(ejelentes_info* info, const char* trankod, const char* tipus,
                            const char* target_dir) {
    if (!info) return no_handle<letoltes_response>();
    auto* r = new_record<letoltes_response>();
    if (!r) return nullptr;
    // A target that is no writable folder cannot take the files: nothing is asked for.
    struct stat st {};
    // The target must exist and be a directory that this process can write and search. Any other
    // case gives DORVAT_E_MISSING_ARGUMENT before a token is fetched.
    if (!present(trankod) || !present(tipus) || !present(target_dir) || stat(target_dir, &st) != 0 ||
        !S_ISDIR(st.st_mode) || access(target_dir, W_OK | X_OK) != 0) {
        r->hibakod = DORVAT_E_MISSING_ARGUMENT;
        return r;
    }
    std::string token;
    if (!fetch_token(info, "O", &r->hibakod, &token)) return r;
    std::string body = message(info, Wsu, "csatolmanyElement",
                               {{"kulcs", key_of(info)},
                                {"token", token},
                                {"trankod", trankod},
                                {"tipus", tipus},
                                {"tomoritett", "I"}});
    // The transaction code becomes part of a file name: keep it a plain name.
    std::string prefix = std::string(target_dir) + "/" + base_name(trankod) + "_";
    // In download mode the SOAP part becomes the answer text and the attachments are written to
    // files under the prefix.
    Reply answer = send(info, "csatolmany", body, Mode::Download, prefix);
    if (usable(answer, &r->hibakod))
        parse_flat_list(answer, E_csatolmanyResponseElement, kLeirasDesc,
                        {&r->hibakod, reinterpret_cast<void***>(&r->csatolmanyok), &r->darab});
    settle(answer, &r->hibakod);
    return r;
}

leiras_response* leiras(ejelentes_info* info, int32_t azonosito) {
    if (!info) return no_handle<leiras_response>();
    return leiras_common<leiras_response>(info, azonosito, "leiras", "leirasElement", E_leirasResponseElement,
                                          kLeirasDesc);
}

leiras_v5_response* leiras_v5(ejelentes_info* info, int32_t azonosito) {
    if (!info) return no_handle<leiras_v5_response>();
    return leiras_common<leiras_v5_response>(info, azonosito, "leirasV5", "leirasV5Element",
                                             E_leirasV5ResponseElement, kLeirasV5Desc);
}

ervenyesit_response* ervenyesit(ejelentes_info* info, const char* trkod, const char* kod) {
    if (!info) return no_handle<ervenyesit_response>();
    // The order decides the code: both missing gives MISSING_ARGUMENT, only kod missing
    // MISSING_CODE, only trkod missing MISSING_TRKOD.
    if (!present(trkod) && !present(kod)) return with_code(DORVAT_E_MISSING_ARGUMENT);
    if (!present(kod)) return with_code(DORVAT_E_MISSING_CODE);
    if (!present(trkod)) return with_code(DORVAT_E_MISSING_TRKOD);
    return single_value(info, "ervenyesit", Wsu, "ervenyesitElement",
                        {{"kulcs", key_of(info)}, {"trkod", trkod}, {"kod", kod}},
                        E_ervenyesitResponseElement);
}

ervenyesito_kod_keres_response* ervenyesito_kod_keres(ejelentes_info* info, const char* trkod) {
    if (!info) return no_handle<ervenyesito_kod_keres_response>();
    return trkod_operation(info, trkod, "ervenyesitoKodKeres", Wsu, "ervenyesitoKodKeresElement",
                           E_ervenyesitoKodKeresResponseElement);
}

visszavonas_response* visszavonas(ejelentes_info* info, const char* trkod) {
    if (!info) return no_handle<visszavonas_response>();
    // The only single-value operation whose envelope declares both the wsu and ns2 namespaces.
    return trkod_operation(info, trkod, "visszavonas", Wsu | Xsi, "visszavonasElement",
                           E_visszavonasResponseElement);
}

nyugtazas_response* nyugtazas(ejelentes_info* info, const char* trkod) {
    if (!info) return no_handle<nyugtazas_response>();
    return trkod_operation(info, trkod, "nyugtazas", Wsu, "nyugtazasElement", E_nyugtazasResponseElement);
}

legujabbTRKOD_response* legujabbTRKOD(ejelentes_info* info, const char* trkod) {
    if (!info) return no_handle<legujabbTRKOD_response>();
    return trkod_operation(info, trkod, "legujabbTRKOD", Wsu, "legujabbTRKODElement",
                           E_legujabbTRKODResponseElement);
}

jelszo_response* jelszo(ejelentes_info* info, const char* regi, const char* uj) {
    if (!info) return no_handle<jelszo_response>();
    // regi is checked before uj. The handle's stored password and header are not changed by this
    // call.
    if (!present(regi)) return with_code(DORVAT_E_MISSING_OLD_PASSWORD);
    if (!present(uj)) return with_code(DORVAT_E_MISSING_NEW_PASSWORD);
    return single_value(info, "jelszo", Wsu, "jelszoElement",
                        {{"kulcs", key_of(info)}, {"regi", regi}, {"uj", uj}}, E_jelszoResponseElement);
}

historia_response* historia(ejelentes_info* info, const char* trkod) {
    if (!info) return no_handle<historia_response>();
    auto* r = new_record<historia_response>();
    if (!r) return nullptr;
    if (!present(trkod)) {
        r->hibakod = DORVAT_E_MISSING_CODE;
        return r;
    }
    Reply answer = send(info, "historia",
                        message(info, Wsu, "historiaElement", {{"kulcs", key_of(info)}, {"trkod", trkod}}),
                        Mode::Message);
    if (usable(answer, &r->hibakod))
        parse_string_list(answer, E_historiaResponseElement,
                          {&r->hibakod, reinterpret_cast<void***>(&r->historia), &r->darab});
    settle(answer, &r->hibakod);
    return r;
}

jellemzok_response* jellemzok(ejelentes_info* info, const char* kod) {
    if (!info) return no_handle<jellemzok_response>();
    auto* r = new_record<jellemzok_response>();
    if (!r) return nullptr;
    // An absent kod is sent as the text "NULL", upper case unlike the "null" of the bekuldesek
    // filters.
    Reply answer = send(
        info, "jellemzok",
        message(info, Wsu, "jellemzokElement", {{"kulcs", key_of(info)}, {"kod", or_default(kod, "NULL")}}),
        Mode::Message);
    if (usable(answer, &r->hibakod)) {
        ListRef ref{&r->hibakod, reinterpret_cast<void***>(&r->jellemzok), &r->darab};
        // last_kod lets the parser store the last kod it meets into r->kod.
        ref.last_kod = &r->kod;
        parse_list_under_result(answer, E_jellemzokResponseElement, E_jellemzo, kJellemzoDesc, ref);
    }
    settle(answer, &r->hibakod);
    return r;
}

} // extern "C"
