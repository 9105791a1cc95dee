// Result records: field tables for the parser and the release functions.
#include "internal.h"

#include <cstddef>
#include <cstdlib>

namespace dorvat {

// Each row maps the element whose name equals the struct member to that member's offset, so a
// field is filled only when its element's local name matches the member name.
#define STR(T, f)                                                                                            \
    { E_##f, offsetof(T, f), FieldKind::Str }
#define INT(T, f)                                                                                            \
    { E_##f, offsetof(T, f), FieldKind::Int }
// A descriptor holds the record size used for allocation, the rows, and their number computed from
// the array size.
#define DESC(T, table)                                                                                       \
    { sizeof(T), table, sizeof(table) / sizeof(table[0]) }

namespace {
// In a report record every field is a string.
const FieldDef jelentes_fields[] = {
    STR(t_jelentes, kod),
    STR(t_jelentes, nev),
    STR(t_jelentes, hatarido),
    STR(t_jelentes, vonatkozas),
    STR(t_jelentes, adatfeldolgozo),
    STR(t_jelentes, tipus),
    STR(t_jelentes, allapot),
    STR(t_jelentes, leiras),
    STR(t_jelentes, informacio),
};

// Shared by both submission layouts, so the v5 table is the base table plus three trailing fields.
// The macro argument chooses which struct the offsets are taken from.
#define BEKULDES_FIELDS(T)                                                                                   \
    INT(T, id), STR(T, jelentesNev), STR(T, bekuldesDatum), STR(T, statusz), INT(T, csatolmany),             \
        STR(T, valasz), STR(T, valaszDatum), INT(T, valaszCsatolmany), STR(T, vonatkozas),                   \
        STR(T, adatfeldolgozo), STR(T, trankod), STR(T, kasszaKod), STR(T, jelentesKod),                     \
        STR(T, statuszSzin), STR(T, statuszKod), STR(T, tipusKod), STR(T, funkciok), STR(T, megjegyezes),    \
        STR(T, informacio), STR(T, csoport)

const FieldDef bekuldes_fields[] = {BEKULDES_FIELDS(t_bekuldes)};
const FieldDef bekuldes_v5_fields[] = {
    BEKULDES_FIELDS(t_bekuldes_v5),
    STR(t_bekuldes_v5, feldStatuszKod),
    STR(t_bekuldes_v5, feldStatusz),
    STR(t_bekuldes_v5, feldStatuszDatum),
};

// tipus is the only number; the other fields are strings.
const FieldDef jelentes_elem_fields[] = {
    STR(t_jelentes_elem, nev),     STR(t_jelentes_elem, fajlmaszk),
    STR(t_jelentes_elem, leiras),  STR(t_jelentes_elem, fajlmaszkLeiras),
    STR(t_jelentes_elem, elemKod), INT(t_jelentes_elem, tipus),
};

const FieldDef leiras_fields[] = {
    STR(csatolmany_leiras, nev),
    STR(csatolmany_leiras, meret),
    STR(csatolmany_leiras, mime),
    STR(csatolmany_leiras, azonosito),
};

const FieldDef leiras_v5_fields[] = {
    STR(csatolmany_leiras_v5, nev),
    STR(csatolmany_leiras_v5, meret),
    STR(csatolmany_leiras_v5, mime),
    STR(csatolmany_leiras_v5, azonosito),
    STR(csatolmany_leiras_v5, feldStatusz),
    STR(csatolmany_leiras_v5, feldStatuszKod),
    STR(csatolmany_leiras_v5, tipusKod),
    STR(csatolmany_leiras_v5, letoltesDatum),
    STR(csatolmany_leiras_v5, letoltoFelhasznalo),
    STR(csatolmany_leiras_v5, letoltoFelulet),
    STR(csatolmany_leiras_v5, letoltoFeluletVerzio),
    STR(csatolmany_leiras_v5, letoltesStatuszKod),
    STR(csatolmany_leiras_v5, visszakuldesDatum),
};

const FieldDef jellemzo_fields[] = {
    STR(t_jellemzo, kod),        STR(t_jellemzo, nev),         STR(t_jellemzo, jellemzo),
    STR(t_jellemzo, informacio), STR(t_jellemzo, megjegyezes),
};

// The cash desk's own fields; its report list is released by free_kassza.
const FieldDef kassza_fields[] = {
    STR(t_kassza, kod),        STR(t_kassza, nev),         STR(t_kassza, szin),
    INT(t_kassza, bekuldesek), INT(t_kassza, hibas),       INT(t_kassza, koveteles),
    INT(t_kassza, csere),      STR(t_kassza, megjegyezes), STR(t_kassza, informacio),
};

// The upload list's items have the shape of an attachment description: four strings.
static_assert(sizeof(t_csatolmany) == sizeof(csatolmany_leiras));
// These asserts keep the list's item pointer and count at the same offsets as in leiras_response,
// so code handling a leiras_response finds the same array and count in a t_csatolmany_lista.
static_assert(offsetof(t_csatolmany_lista, elemek) == offsetof(leiras_response, csatolmanyok));
static_assert(offsetof(t_csatolmany_lista, darab) == offsetof(leiras_response, darab));
} // namespace

// Each descriptor pairs a record type's size with its field table and is used both when parsing
// and when releasing.
const ItemDesc kJelentesDesc = DESC(t_jelentes, jelentes_fields);
const ItemDesc kBekuldesDesc = DESC(t_bekuldes, bekuldes_fields);
const ItemDesc kBekuldesV5Desc = DESC(t_bekuldes_v5, bekuldes_v5_fields);
const ItemDesc kJelentesElemDesc = DESC(t_jelentes_elem, jelentes_elem_fields);
const ItemDesc kLeirasDesc = DESC(csatolmany_leiras, leiras_fields);
const ItemDesc kLeirasV5Desc = DESC(csatolmany_leiras_v5, leiras_v5_fields);
const ItemDesc kJellemzoDesc = DESC(t_jellemzo, jellemzo_fields);
const ItemDesc kKasszaDesc = DESC(t_kassza, kassza_fields);

// Frees every string field of one record, Str and Raw alike, then the record itself. Int fields
// are skipped because they hold values, not pointers. A null record is ignored.
void free_item(const ItemDesc& desc, void* item) {
    if (!item) return;
    for (size_t k = 0; k < desc.count; ++k)
        if (desc.fields[k].kind != FieldKind::Int)
            free(*reinterpret_cast<char**>(static_cast<char*>(item) + desc.fields[k].offset));
    free(item);
}

// Releases n records through the pointer array, then the array. A null array is ignored whatever n
// says, and free_item skips null slots.
void free_items(const ItemDesc& desc, void** items, int32_t n) {
    if (!items) return;
    for (int32_t k = 0; k < n; ++k)
        free_item(desc, items[k]);
    free(items);
}

// The report list is released first because the desk's field table does not include it, so
// free_item alone would leave it behind.
void free_kassza(t_kassza* k) {
    if (!k) return;
    free_items(kJelentesDesc, reinterpret_cast<void**>(k->jelentesek), k->jelentesek_darab);
    k->jelentesek = nullptr;
    free_item(kKasszaDesc, k);
}

} // namespace dorvat

using namespace dorvat;

extern "C" {

// Secret fields go through free_secret and the others through free; the record itself is freed
// last.
void free_ejelentes_info(ejelentes_info* info) {
    if (!info) return;
    free(info->felhasznalo);
    free_secret(info->jelszo);
    free_secret(info->fejlec);
    free(info->url);
    free(info->proxy);
    free(info->proxy_felhasznalo);
    free_secret(info->proxy_jelszo);
    free_secret(info->kulcs);
    free(info);
}

void free_login_response(login_response* r) {
    if (!r) return;
    free(r->kulcs);
    free(r->megjegyezes);
    free(r->informacio);
    free(r);
}

// Shared release for each answer record that carries one result string.
static void free_single(get_token_response* r) {
    if (!r) return;
    free(r->result);
    free(r);
}

// Releases the whole record like every other release function: a record left allocated here
// could never be released by the caller, who must not free library memory.
void free_bekuldes(bekuldes_response* r) {
    free_single(r);
}
void free_javitas(javitas_response* r) {
    free_single(r);
}
void free_ervenyesit_response(ervenyesit_response* r) {
    free_single(r);
}
void free_ervenyesito_kod_keres(ervenyesito_kod_keres_response* r) {
    free_single(r);
}
void free_visszavonas_response(visszavonas_response* r) {
    free_single(r);
}
void free_nyugtazas(nyugtazas_response* r) {
    free_single(r);
}
void free_jelszo(jelszo_response* r) {
    free_single(r);
}
void free_legujabbTRKOD(legujabbTRKOD_response* r) {
    free_single(r);
}

// Releases each desk with its report list, then the array and the record. The array is null when
// no desk was allocated.
void free_get_user_kassza_response(get_user_kassza_response* r) {
    if (!r) return;
    if (r->kasszak) {
        for (int32_t k = 0; k < r->darab; ++k)
            free_kassza(r->kasszak[k]);
        free(r->kasszak);
    }
    free(r);
}

// Uses the base submission table; the v5 variant below uses the extended one.
void free_get_bekuldesek_response(get_bekuldesek_response* r) {
    if (!r) return;
    free_items(kBekuldesDesc, reinterpret_cast<void**>(r->bekuldesek), r->darab);
    free(r);
}

void free_get_bekuldesek_v5_response(get_bekuldesek_v5_response* r) {
    if (!r) return;
    free_items(kBekuldesV5Desc, reinterpret_cast<void**>(r->bekuldesek), r->darab);
    free(r);
}

void free_get_bek_jelentes_nev_response(get_bek_jelentes_nev_response* r) {
    if (!r) return;
    free_items(kJelentesDesc, reinterpret_cast<void**>(r->jelentesek), r->darab);
    free(r);
}

// Also releases the record itself (see free_bekuldes).
void free_get_jelentes_elemek_response(get_jelentes_elemek_response* r) {
    if (!r) return;
    free_items(kJelentesElemDesc, reinterpret_cast<void**>(r->elemek), r->darab);
    free(r);
}

void free_letoltes(letoltes_response* r) {
    if (!r) return;
    free_items(kLeirasDesc, reinterpret_cast<void**>(r->csatolmanyok), r->darab);
    free(r);
}

void free_leiras(leiras_response* r) {
    if (!r) return;
    free_items(kLeirasDesc, reinterpret_cast<void**>(r->csatolmanyok), r->darab);
    free(r);
}

void free_leiras_v5(leiras_v5_response* r) {
    if (!r) return;
    free_items(kLeirasV5Desc, reinterpret_cast<void**>(r->csatolmanyok), r->darab);
    free(r);
}

// kod is held outside the item list, so it is released separately.
void free_jellemzok(jellemzok_response* r) {
    if (!r) return;
    free_items(kJellemzoDesc, reinterpret_cast<void**>(r->jellemzok), r->darab);
    free(r->kod);
    free(r);
}

// The items here are plain strings, released one by one.
void free_historia(historia_response* r) {
    if (!r) return;
    if (r->historia) {
        for (int32_t k = 0; k < r->darab; ++k)
            free(r->historia[k]);
        free(r->historia);
    }
    free(r);
}

// Builds an upload list from report elements: each item gets media type "text/plain" and a copy of
// the element's elemKod as identifier. Returns null when r is missing, carries a result code, or
// the list cannot be allocated.
t_csatolmany_lista* convert_jelentes_elemek(const get_jelentes_elemek_response* r) {
    if (!r || r->hibakod != 0) return nullptr;
    // Sized like the leiras result, whose release function it shares.
    auto* list = static_cast<t_csatolmany_lista*>(calloc(1, sizeof(leiras_response)));
    if (!list) return nullptr;
    // An empty or missing element array gives a list with count 0 and no item array.
    int32_t n = r->elemek ? r->darab : 0;
    if (n > 0) {
        list->elemek = static_cast<t_csatolmany**>(calloc(size_t(n), sizeof(t_csatolmany*)));
        if (!list->elemek) {
            free(list);
            return nullptr;
        }
    }
    for (int32_t k = 0; k < n; ++k) {
        auto* item = static_cast<t_csatolmany*>(calloc(1, sizeof(t_csatolmany)));
        // darab is raised after each stored item, so a failed allocation leaves the list holding
        // only the items made so far. Example: a failure at k=2 leaves darab 2.
        if (!item) break;
        item->mime = dup("text/plain");
        // A null source item yields an item with no identifier.
        item->azonosito = r->elemek[k] ? dup(r->elemek[k]->elemKod) : nullptr;
        list->elemek[k] = item;
        list->darab = k + 1;
    }
    return list;
}

// Stores a copy of path as the file name of item index and returns the copy held in the list. A
// null list, an out-of-range index or a null slot gives null. Example: with darab 2, index 2 gives
// null.
const char* fajlnev(t_csatolmany_lista* lista, int32_t index, const char* path) {
    if (!lista || index < 0 || index >= lista->darab || !lista->elemek[index]) return nullptr;
    replace(&lista->elemek[index]->fajlnev, dup(path));
    return lista->elemek[index]->fajlnev;
}

// Same rules as fajlnev, but replaces the item's media type, which convert_jelentes_elemek sets to
// "text/plain".
const char* mime(t_csatolmany_lista* lista, int32_t index, const char* media_type) {
    if (!lista || index < 0 || index >= lista->darab || !lista->elemek[index]) return nullptr;
    replace(&lista->elemek[index]->mime, dup(media_type));
    return lista->elemek[index]->mime;
}

} // extern "C"
