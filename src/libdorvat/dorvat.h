/*
 * libdorvat: client of the fund's e-report web service (SOAP 1.1 over HTTPS).
 *
 * One function per service operation, each returning a freshly allocated result record that
 * the caller hands back to the matching release function; the caller never frees library
 * memory itself. Strings are NUL-terminated; texts taken from answers are in the output
 * character set (UTF-8 unless changed with charset()). A string the answer did not contain is
 * NULL, an integer the answer did not contain is 0. Operations never return NULL (except
 * convert_jelentes_elemek); failures are reported in hibakod (see DORVAT_E_* below, any other
 * non-zero value is the code the service sent). Every release function releases the record with
 * all its strings, items and arrays, and does nothing when given NULL.
 *
 * The library has no locks: one handle must not be used by two threads at once, and the
 * process-wide settings (charset, set_ca_bundle, set_namespace, set_timeouts) should be made before
 * any operation runs.
 */
#ifndef DORVAT_H
#define DORVAT_H

#include <stdint.h>

#if defined(DORVAT_BUILDING)
#define DORVAT_API __attribute__((visibility("default")))
#else
#define DORVAT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Library error codes (hibakod). */
enum {
    DORVAT_E_FAULT = 1, /* a fault without a code (outside login), or whose code is no positive number */
    DORVAT_E_LOGIN_FAULT = 101,         /* login answered with a fault without a service code */
    DORVAT_E_UNREACHABLE = 200000,      /* no complete HTTP answer: unreachable, stalled or cut off */
    DORVAT_E_BROKEN_ANSWER = 200002,    /* answer not well formed, empty, no envelope or too large */
    DORVAT_E_UPLOAD_FILE = 200100,      /* an upload file could not be opened */
    DORVAT_E_COMPRESSED_COPY = 200101,  /* the compressed copy could not be read back */
    DORVAT_E_MESSAGE_FILE = 200102,     /* the temporary message file could not be written */
    DORVAT_E_MISSING_ARGUMENT = 200201, /* bekuldes, javitas, letoltes; ervenyesit with nothing */
    DORVAT_E_MISSING_CODE = 200202,     /* ervenyesit without kod; single-code operations */
    DORVAT_E_NOT_LOGGED_IN = 200203,    /* get_user_kassza without a session key */
    DORVAT_E_MISSING_TRKOD = 200204,    /* ervenyesit without trkod */
    DORVAT_E_ZERO_IDENTIFIER = 200205,  /* leiras, leiras_v5 with identifier 0 */
    DORVAT_E_MISSING_NEW_PASSWORD = 200206,
    DORVAT_E_MISSING_OLD_PASSWORD = 200207,
    DORVAT_E_MISSING_TOKEN_KIND = 201000,
    DORVAT_E_MISSING_KASSZA = 201001,
    DORVAT_E_MISSING_JELKOD = 201002
};

/* Session handle. */
typedef struct ejelentes_info {
    char* felhasznalo;
    char* jelszo;
    char* fejlec; /* the ready-made SOAP security header */
    char* url;    /* scheme and host of the service, no path */
    char* proxy;
    char* proxy_felhasznalo;
    char* proxy_jelszo;
    char* kulcs; /* session key; NULL when not logged in */
} ejelentes_info;

/* Single-value result. */
typedef struct get_token_response {
    int32_t hibakod;
    char* result; /* raw text of the answer's result element */
} get_token_response;
typedef get_token_response ervenyesit_response;
typedef get_token_response visszavonas_response;
typedef get_token_response bekuldes_response;
typedef get_token_response javitas_response;
typedef get_token_response nyugtazas_response;
typedef get_token_response ervenyesito_kod_keres_response;
typedef get_token_response jelszo_response;
typedef get_token_response legujabbTRKOD_response;

typedef struct login_response {
    int32_t hibakod;
    char* kulcs;
    char* megjegyezes;
    char* informacio;
} login_response;

typedef struct t_jelentes {
    char* kod;
    char* nev;
    char* hatarido;
    char* vonatkozas;
    char* adatfeldolgozo;
    char* tipus;
    char* allapot;
    char* leiras;
    char* informacio;
} t_jelentes;

typedef struct t_kassza {
    char* kod;
    char* nev;
    char* szin;
    int32_t bekuldesek;
    int32_t hibas;
    int32_t koveteles;
    int32_t csere;
    char* megjegyezes;
    char* informacio;
    t_jelentes** jelentesek;
    int32_t jelentesek_darab;
} t_kassza;

typedef struct get_user_kassza_response {
    int32_t hibakod;
    t_kassza** kasszak;
    int32_t darab;
} get_user_kassza_response;

typedef struct get_bek_jelentes_nev_response {
    int32_t hibakod;
    t_jelentes** jelentesek;
    int32_t darab;
} get_bek_jelentes_nev_response;

typedef struct t_bekuldes {
    int32_t id;
    char* jelentesNev;
    char* bekuldesDatum;
    char* statusz;
    int32_t csatolmany;
    char* valasz;
    char* valaszDatum;
    int32_t valaszCsatolmany;
    char* vonatkozas;
    char* adatfeldolgozo;
    char* trankod;
    char* kasszaKod;
    char* jelentesKod;
    char* statuszSzin;
    char* statuszKod;
    char* tipusKod;
    char* funkciok;
    char* megjegyezes;
    char* informacio;
    char* csoport;
} t_bekuldes;

typedef struct t_bekuldes_v5 {
    int32_t id;
    char* jelentesNev;
    char* bekuldesDatum;
    char* statusz;
    int32_t csatolmany;
    char* valasz;
    char* valaszDatum;
    int32_t valaszCsatolmany;
    char* vonatkozas;
    char* adatfeldolgozo;
    char* trankod;
    char* kasszaKod;
    char* jelentesKod;
    char* statuszSzin;
    char* statuszKod;
    char* tipusKod;
    char* funkciok;
    char* megjegyezes;
    char* informacio;
    char* csoport;
    char* feldStatuszKod;
    char* feldStatusz;
    char* feldStatuszDatum;
} t_bekuldes_v5;

typedef struct get_bekuldesek_response {
    int32_t hibakod;
    t_bekuldes** bekuldesek;
    int32_t darab;  /* records in this page */
    int32_t osszes; /* matching submissions on the server */
} get_bekuldesek_response;

typedef struct get_bekuldesek_v5_response {
    int32_t hibakod;
    t_bekuldes_v5** bekuldesek;
    int32_t darab;
    int32_t osszes;
} get_bekuldesek_v5_response;

typedef struct t_jelentes_elem {
    char* nev;
    char* fajlmaszk;
    char* leiras;
    char* fajlmaszkLeiras;
    char* elemKod;
    int32_t tipus;
} t_jelentes_elem;

typedef struct get_jelentes_elemek_response {
    int32_t hibakod;
    t_jelentes_elem** elemek;
    int32_t darab;
} get_jelentes_elemek_response;

/* One file to upload. */
typedef struct t_csatolmany {
    char* fajlnev;   /* local path; an item without one is skipped */
    char* cid;       /* suffix of the part's content identifier; a caller that sets it gives a
                        malloc()ed string, released with the list */
    char* mime;      /* not written on the wire */
    char* azonosito; /* element code */
} t_csatolmany;

/* Upload list; released with free_leiras. */
typedef struct t_csatolmany_lista {
    t_csatolmany** elemek;
    int32_t darab;
} t_csatolmany_lista;

typedef struct csatolmany_leiras {
    char* nev;
    char* meret;
    char* mime;
    char* azonosito;
} csatolmany_leiras;

typedef struct csatolmany_leiras_v5 {
    char* nev;
    char* meret;
    char* mime;
    char* azonosito;
    char* feldStatusz;
    char* feldStatuszKod;
    char* tipusKod;
    char* letoltesDatum;
    char* letoltoFelhasznalo;
    char* letoltoFelulet;
    char* letoltoFeluletVerzio;
    char* letoltesStatuszKod;
    char* visszakuldesDatum;
} csatolmany_leiras_v5;

typedef struct letoltes_response {
    int32_t hibakod;
    csatolmany_leiras** csatolmanyok;
    int32_t darab;
} letoltes_response;

/* hibakod is the last field here. */
typedef struct leiras_response {
    csatolmany_leiras** csatolmanyok;
    int32_t darab;
    int32_t hibakod;
} leiras_response;

typedef struct leiras_v5_response {
    csatolmany_leiras_v5** csatolmanyok;
    int32_t darab;
    int32_t hibakod;
} leiras_v5_response;

typedef struct t_jellemzo {
    char* kod;
    char* nev;
    char* jellemzo;
    char* informacio;
    char* megjegyezes;
} t_jellemzo;

typedef struct jellemzok_response {
    int32_t hibakod;
    t_jellemzo** jellemzok;
    int32_t darab;
    char* kod; /* the last kod element met in the answer */
} jellemzok_response;

typedef struct historia_response {
    int32_t hibakod;
    char** historia;
    int32_t darab;
} historia_response;

/* Session and helpers. */
DORVAT_API ejelentes_info* get_ejelentes_info(const char* url, const char* felhasznalo, const char* jelszo);
/* Replaces the proxy host (NULL allowed); user and password only when given. Returns the handle. */
DORVAT_API void* set_proxy_info(ejelentes_info* info, const char* proxy, const char* proxy_felhasznalo,
                                const char* proxy_jelszo);
DORVAT_API void free_ejelentes_info(ejelentes_info* info);
DORVAT_API login_response* login(ejelentes_info* info);
DORVAT_API void free_login_response(login_response* r);
DORVAT_API void logout(ejelentes_info* info);
/* "5.00"; the caller owns the copy and releases it with free(). */
DORVAT_API char* verzio(void);
/* Output character set of all later answers (process-wide); returns the stored name. A name the
   converter does not know is refused and the earlier set stays. */
DORVAT_API const char* charset(const char* name);
/* CA bundle (PEM file) used to verify the service; NULL or "" restores the system's store.
   Process-wide; returns the stored path or NULL. */
DORVAT_API const char* set_ca_bundle(const char* path);
/* Service namespace of every request's body (process-wide); NULL or "" restores the built-in
   "urn:qeb:ejelentes:types". A value holding a blank, a control character, a quote, "<", ">" or "&"
   is refused and the earlier one stays. Returns the stored namespace. Since version 5.1. */
DORVAT_API const char* set_namespace(const char* ns);
/* Bounds on every request (process-wide): connecting, TLS handshake included, may take at most
   connect_seconds; a transfer that moves no byte for stall_seconds is given up (hibakod 200000).
   A value of 0 or less restores its default (15 and 60 seconds). */
DORVAT_API void set_timeouts(long connect_seconds, long stall_seconds);

DORVAT_API t_csatolmany_lista* convert_jelentes_elemek(const get_jelentes_elemek_response* r);
DORVAT_API const char* fajlnev(t_csatolmany_lista* lista, int32_t index, const char* path);
DORVAT_API const char* mime(t_csatolmany_lista* lista, int32_t index, const char* media_type);

/* Service operations. */
DORVAT_API get_user_kassza_response* get_user_kassza(ejelentes_info* info);
DORVAT_API void free_get_user_kassza_response(get_user_kassza_response* r);

DORVAT_API get_bekuldesek_response* get_bekuldesek(ejelentes_info* info, const char* kasszaKod,
                                                   const char* jelKod, const char* tipusKod,
                                                   const char* statuszKod, const char* muveletKod,
                                                   const char* tol, const char* ig, const char* trkod,
                                                   const char* kezdostr, const char* orderstr);
DORVAT_API void free_get_bekuldesek_response(get_bekuldesek_response* r);
DORVAT_API get_bekuldesek_v5_response* get_bekuldesek_v5(ejelentes_info* info, const char* kasszaKod,
                                                         const char* jelKod, const char* tipusKod,
                                                         const char* statuszKod, const char* muveletKod,
                                                         const char* tol, const char* ig, const char* trkod,
                                                         const char* kezdostr, const char* orderstr);
DORVAT_API void free_get_bekuldesek_v5_response(get_bekuldesek_v5_response* r);

DORVAT_API get_bek_jelentes_nev_response* get_bek_jelentes_nev(ejelentes_info* info, const char* kasszaKod);
DORVAT_API void free_get_bek_jelentes_nev_response(get_bek_jelentes_nev_response* r);

DORVAT_API get_jelentes_elemek_response* get_jelentes_elemek(ejelentes_info* info, const char* kasszaKod,
                                                             const char* jelKod);
DORVAT_API void free_get_jelentes_elemek_response(get_jelentes_elemek_response* r);

DORVAT_API bekuldes_response* bekuldes(ejelentes_info* info, const char* kasszaKod, const char* jelKod,
                                       const t_csatolmany_lista* lista);
DORVAT_API void free_bekuldes(bekuldes_response* r);
DORVAT_API javitas_response* javitas(ejelentes_info* info, const char* trkod,
                                     const t_csatolmany_lista* lista);
DORVAT_API void free_javitas(javitas_response* r);

DORVAT_API letoltes_response* letoltes(ejelentes_info* info, const char* trankod, const char* tipus,
                                       const char* target_dir);
DORVAT_API void free_letoltes(letoltes_response* r);

DORVAT_API leiras_response* leiras(ejelentes_info* info, int32_t azonosito);
DORVAT_API void free_leiras(leiras_response* r);
DORVAT_API leiras_v5_response* leiras_v5(ejelentes_info* info, int32_t azonosito);
DORVAT_API void free_leiras_v5(leiras_v5_response* r);

DORVAT_API ervenyesit_response* ervenyesit(ejelentes_info* info, const char* trkod, const char* kod);
DORVAT_API void free_ervenyesit_response(ervenyesit_response* r);
DORVAT_API ervenyesito_kod_keres_response* ervenyesito_kod_keres(ejelentes_info* info, const char* trkod);
DORVAT_API void free_ervenyesito_kod_keres(ervenyesito_kod_keres_response* r);
DORVAT_API visszavonas_response* visszavonas(ejelentes_info* info, const char* trkod);
DORVAT_API void free_visszavonas_response(visszavonas_response* r);
DORVAT_API nyugtazas_response* nyugtazas(ejelentes_info* info, const char* trkod);
DORVAT_API void free_nyugtazas(nyugtazas_response* r);
DORVAT_API jelszo_response* jelszo(ejelentes_info* info, const char* regi, const char* uj);
DORVAT_API void free_jelszo(jelszo_response* r);
DORVAT_API legujabbTRKOD_response* legujabbTRKOD(ejelentes_info* info, const char* trkod);
DORVAT_API void free_legujabbTRKOD(legujabbTRKOD_response* r);
DORVAT_API historia_response* historia(ejelentes_info* info, const char* trkod);
DORVAT_API void free_historia(historia_response* r);
DORVAT_API jellemzok_response* jellemzok(ejelentes_info* info, const char* kod);
DORVAT_API void free_jellemzok(jellemzok_response* r);

#ifdef __cplusplus
} /* extern "C" */

/* The upload list has the shape of the leiras result and is released by the same function. */
inline void free_leiras(t_csatolmany_lista* lista) {
    free_leiras(reinterpret_cast<leiras_response*>(lista));
}
inline void free_leiras(decltype(nullptr)) {}
#endif

#endif /* DORVAT_H */
