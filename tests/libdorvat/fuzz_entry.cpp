/*
 * Runs one arbitrary input through every answer-parsing mode and then through the download
 * splitter, for libFuzzer and the corpus test. Each mode gets a zeroed, calloc'd response struct,
 * which is parsed and then released with the library's free function for that type. A sanitizer
 * therefore sees leaks, double frees and bad reads separately for each mode. The function always
 * returns 0.
 */
#include "fuzz_entry.h"

#include "internal.h"

#include <cstdlib>

using namespace dorvat;

namespace {

// The struct is calloc'd so the library's free functions can release it. `array` yields the
// address of the struct's item-pointer field as `void***`, which `parse_flat_list` fills together
// with `hibakod` and `darab`.
template <class R, class Free>
void flat(std::string_view text, int response, const ItemDesc& desc, Free release, void*** (*array)(R*)) {
    auto* r = static_cast<R*>(calloc(1, sizeof(R)));
    parse_flat_list(text, response, desc, {&r->hibakod, array(r), &r->darab});
    release(r);
}

} // namespace

int dorvat_fuzz_input(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    // Single-value mode: the text is scanned for one `E_getTokenResponseElement` answer.
    auto* single = static_cast<get_token_response*>(calloc(1, sizeof(get_token_response)));
    parse_single(text, E_getTokenResponseElement, single);
    free_ervenyesit_response(single);

    auto* lr = static_cast<login_response*>(calloc(1, sizeof(login_response)));
    parse_login(text, lr);
    free_login_response(lr);

    auto* kassza = static_cast<get_user_kassza_response*>(calloc(1, sizeof(get_user_kassza_response)));
    parse_kassza(text, kassza);
    free_get_user_kassza_response(kassza);

    flat<get_bek_jelentes_nev_response>(
        text, E_getBekJelentesNevResponseElement, kJelentesDesc, free_get_bek_jelentes_nev_response,
        [](get_bek_jelentes_nev_response* r) { return reinterpret_cast<void***>(&r->jelentesek); });
    flat<get_jelentes_elemek_response>(
        text, E_getJelentesElemekResponseElement, kJelentesElemDesc, free_get_jelentes_elemek_response,
        [](get_jelentes_elemek_response* r) { return reinterpret_cast<void***>(&r->elemek); });
    flat<letoltes_response>(text, E_csatolmanyResponseElement, kLeirasDesc, free_letoltes,
                            [](letoltes_response* r) { return reinterpret_cast<void***>(&r->csatolmanyok); });
    flat<leiras_response>(
        text, E_leirasResponseElement, kLeirasDesc, [](leiras_response* r) { free_leiras(r); },
        [](leiras_response* r) { return reinterpret_cast<void***>(&r->csatolmanyok); });
    flat<leiras_v5_response>(
        text, E_leirasV5ResponseElement, kLeirasV5Desc, free_leiras_v5,
        [](leiras_v5_response* r) { return reinterpret_cast<void***>(&r->csatolmanyok); });

    // This list mode reads items under the result element. Only this response wires the optional
    // `osszes` total; the v5 form below leaves it unset.
    auto* bek = static_cast<get_bekuldesek_response*>(calloc(1, sizeof(get_bekuldesek_response)));
    ListRef ref{&bek->hibakod, reinterpret_cast<void***>(&bek->bekuldesek), &bek->darab};
    ref.osszes = &bek->osszes;
    parse_list_under_result(text, E_getBekuldesekResponseElement, E_bekuldesek, kBekuldesDesc, ref);
    free_get_bekuldesek_response(bek);

    auto* bek5 = static_cast<get_bekuldesek_v5_response*>(calloc(1, sizeof(get_bekuldesek_v5_response)));
    ListRef ref5{&bek5->hibakod, reinterpret_cast<void***>(&bek5->bekuldesek), &bek5->darab};
    parse_list_under_result(text, E_getBekuldesekV5ResponseElement, E_bekuldesek, kBekuldesV5Desc, ref5);
    free_get_bekuldesek_v5_response(bek5);

    auto* jel = static_cast<jellemzok_response*>(calloc(1, sizeof(jellemzok_response)));
    ListRef refj{&jel->hibakod, reinterpret_cast<void***>(&jel->jellemzok), &jel->darab};
    // The jellemzok answer also records the last `kod` seen, through `last_kod`.
    refj.last_kod = &jel->kod;
    parse_list_under_result(text, E_jellemzokResponseElement, E_jellemzo, kJellemzoDesc, refj);
    free_jellemzok(jel);

    auto* hist = static_cast<historia_response*>(calloc(1, sizeof(historia_response)));
    parse_string_list(text, E_historiaResponseElement,
                      {&hist->hibakod, reinterpret_cast<void***>(&hist->historia), &hist->darab});
    free_historia(hist);

    // The download splitter, in pieces whose size the first byte picks; part files go to a
    // folder that does not exist, so nothing is written.
    size_t piece = size ? data[0] % 16 + 1 : 1;
    // The output prefix points into a folder that does not exist, so part files cannot be opened
    // and the fuzzer never writes to disk. The piece size from the first byte ranges from 1 to 16;
    // a first byte of 33, for example, gives pieces of 2. An empty input skips the loop, and
    // `finish` then runs on an empty buffer.
    ReceiveBuffer rb(Mode::Download, "/nonexistent-dorvat-fuzz/T_");
    for (size_t at = 0; at < size; at += piece)
        rb.feed(text.data() + at, std::min(piece, size - at));
    rb.finish();
    return 0;
}
