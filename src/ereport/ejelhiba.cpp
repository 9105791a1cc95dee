/*
 * Maps the e-report service's numeric error codes to the texts shown to the user, and shows them
 * in an error dialog. A static table of inclusive code ranges, each with one text, is expanded
 * into a flat list with one record per code. The list is built lazily on the first call to
 * ejelhiba() and then kept for the program's life. ejelHibaText searches that list and falls back
 * to a generated text for unknown codes. showEjelHiba passes the result to the message dialog, and
 * code 0 gives neither text nor dialog.
 */
#include "ereport/ejelhiba.h"

#include "data/ui.h"

namespace zk::ereport {

namespace {

// One row of the source table: every code from `from` through `to` shares `text`. A row whose
// bounds are equal covers a single code. A row with `from` greater than `to` would add nothing,
// because build's inner loop would not run for it.
struct Range {
    // Inclusive bounds, so the row {901, 905} makes build emit five records, 901, 902, 903, 904
    // and 905, all carrying the same text.
    int from, to;
    // UTF-8 bytes with a string literal's static lifetime; build converts them with
    // QString::fromUtf8 so the accented characters are kept. The leading blank most entries carry
    // is part of the text the dialog shows, so it must not be trimmed.
    const char* text;
};

// Codes from, to (inclusive) and their text, in the service's order.
const Range kRanges[] = {
    {1, 1, " Generális hiba"},
    {2, 2, " Nem megengedett művelet."},
    {101, 101, " A felhasználónak nincsen joga beküldést készíteni/nem található a rendszerben."},
    {102, 102, " Kérjük lépjen be az TALVE rendszerbe és változtassa meg a jelszavát."},
    {103, 103, " Az Ön által használt felhasználó státusza még nem érvényes."},
    {104, 104, " Az Ön által használt felhasználó státusza már nem érvényes."},
    {105, 105, " Az Ön által használt felhasználó jogosultsága nem megfelelő a funkció végrehajtásához."},
    {106, 106,
     " Az Ön által használt kulcs nem létezik, vagy elavult. Jelentkezzen be újra, hogy folytatni tudja a "
     "munkáját!"},
    {107, 107, " A felhasználóhoz nem tartozik egyetlen kassza sem a rendszerben."},
    {108, 108, " Az Ön által megadott kapcsolattartási-mód nem létezik."},
    {109, 109,
     "A program magjának Ön által használt verziója elavult. Kérjük, frissítse a programot a felhasználói "
     "dokumentációban leírtaknak megfelelően!"},
    {110, 110, " Az Ön által megadott verziójú kliens nem létezik!"},
    {111, 111, " Az Ön által használt verzió hamarosan elavul."},
    {112, 112, " Az e-Jelentés program jelenleg frissítés alatt áll, átmenetileg nem használható."},
    {113, 113,
     " Kérjük, adja meg e-mail címét az illetékes KVR vagy intézményi adminisztrátornak, hogy használni "
     "tudja a programot."},
    {114, 114, " Nem dokumentált hiba"},
    {201, 201, " Nincs joga adatot küldeni az adott jelentéséhez/nem létező jelentés."},
    {203, 203, " Nem küldheti fel újra a jelentést, mert azt Ön már egyszer elküldte."},
    {204, 204, " Az Ön által megadott token nem létezik/elévült."},
    {205, 205, " Az Ön által megadott üzeneten nem végezheti el a megadott műveletet."},
    {301, 301, " Nincs joga adatot lekérdezni a megadott kasszából."},
    {302, 302, " Érvénytelen (túl kicsi) a beküldés indító sorszáma."},
    {303, 303, " Érvénytelen (túl nagy) a beküldés indító sorszáma."},
    {304, 304, " Az adott kasszához nem tartozik egyetlen Ön által indítványozott beküldés sem."},
    {401, 401, " Nincs joga a csatolmány megtekintéséhez."},
    {402, 402,
     " Az Ön által megadott tranzakciós kód nem létezik, vagy nem az Ön felhasználójához tartozik."},
    {403, 403, " Az Ön által megadott tranzakciós kódhoz nem tartozik %tipus% csatolmány."},
    {404, 404, " Az Ön által megadott csatolmány csoport nem létezik, vagy nem nincs joga a megtekintéséhez"},
    {501, 501, " Nem létező csatolmányt adott meg."},
    {601, 601, " Az Ön által megadott tranzakciós kód nem létezik."},
    {602, 602, " Az Ön által megadott beküldés nem sztornózható."},
    {701, 701, " A régi jelszó nem megfelelő."},
    {702, 702, " A jelszó átállítása nem sikerült"},
    {703, 703, " Az új jelszó érvénytelen"},
    {704, 704, " A jelszó megváltoztatása nem sikerült"},
    {801, 801,
     " Az Ön által megadott tranzakció érvényesítő kódja más / a tranzakció nem létezik vagy elévült."},
    {802, 802, " Az Ön által megadott tranzakciót már érvényesítették/érvénytelenítették."},
    {803, 803, " Az Ön által megadott tranzakció érvényesítő kódja más."},
    {901, 905,
     " Az Ön által megadott tranzakciós kód nem létezik, nem Önhöz tartozik, vagy nem kérhet rá újból "
     "érvényesítő kódot."},
    {1001, 1001, " Érvénytelen címhivatkozás."},
    {1002, 1002, " A tranzakció időközben érvényesítve/érvénytelenítve lett."},
    {1003, 1003, " A tranzakció érvényesítési ideje lejárt."},
    {1101, 1101, " Az adott tranzakciókód nem létezik vagy az Ön számára nem elérhető"},
    {100000, 100002, " Adatbázis kapcsolati hiba"},
    {100003, 100003, " Nem lehet az adatbázishoz kapcsolódni"},
    {100004, 100004, " Kapcsolati hiba a kasszához tartozó jelentések lekérdezésekor"},
    {100005, 100005, " Kapcsolati hiba a kassza lekérdezésekor"},
    {100006, 100006, " Kapcsolati hiba a beküldési jogosultság lekérdezésekor"},
    {100007, 100007, " Kapcsolati hiba a tranzakciós kód lekérdezésekor"},
    {100008, 100008, " Kapcsolati hiba a token lekérdezésekor"},
    {100009, 100009, " Kapcsolati hiba beküldéskor"},
    {100010, 100010, " Kapcsolati hiba a beküldéshez tartozó tranzakciós kód lekérdezésekor"},
    {100011, 100011, " Kapcsolati hiba beküldéskor"},
    {100012, 100012, " Kapcsolati hiba a csatolmány írásakor"},
    {100013, 100013, " Kapcsolati hiba a csatolmány azonosító lekérdezésekor"},
    {100014, 100014, " Kapcsolati hiba a beküldendő fájlok meghatározásakor"},
    {100015, 100015, " Kapcsolati hiba visszavonáskor"},
    {100016, 100016, " Kapcsolati hiba"},
    {100017, 100017, " Kapcsolati hiba a kassza jelentéseinek lekérdezésekor"},
    {100018, 100018, " Kapcsolati hiba kijelentkezéskor"},
    {100019, 100019, " Kapcsolati hiba"},
    {100020, 100020, " Kapcsolati hiba a jelentés elemek meghatározásakor"},
    {100021, 100021, " Kapcsolati hiba a csoport azonosító létrehozásakor"},
    {100022, 100022, " Kapcsolati hiba az utolsó beküldés meghatározásakor"},
    {100023, 100023, " Kapcsolati hiba az utolsó beküldés tranzakciószámának meghatározásakor"},
    {100024, 100024, " Kapcsolati hiba a csoportkód törlésekor"},
    {100025, 100025, " Kapcsolati hiba a jelentés elemek tranzakciós kódjának meghatározásakor"},
    {100026, 100026, " Kapcsolati hiba bejelentkezéskor"},
    {100027, 100027, " Kapcsolati hiba érvényesítéskor"},
    {100028, 100028, " Kapcsolati hiba újraérvényesítéskor"},
    {100029, 100029, " Kapcsolati hiba nyugtázáskor"},
    {100030, 100030, " Kapcsolati hiba jelszó módosításkor"},
    {101000, 101000, " Belső hiba"},
    {101001, 101001, " A típus megadása kötelező és I vagy O értéket vehet fel!"},
    {101002, 101002, " A típus megadása kötelező és IN vagy OUT lehet!"},
    {101003, 101003, " A tranzakciós kód megadása kötelező!"},
    {101004, 101004, " A letöltési token megadása kötelező!"},
    {101005, 101005, " A megadott állomány nem található!"},
    {101006, 101006, " A kassza kódjának megadása kötelező!"},
    {101007, 101007, " A tranzakciós kód megadása kötelező!"},
    {101008, 101008, " A token megadása kötelező!"},
    {101009, 101009, " A tranzakciós kód megadása kötelező!"},
    {101010, 101010, " Az állomány név megadása kötelező!"},
    {101011, 101011, " Az állomány MIME típusának megadása kötelező!"},
    {101012, 101012, " A token megadása kötelező!"},
    {101013, 101013, " A kassza kódjának megadása kötelező!"},
    {101014, 101014, " A jelentés kódjának megadása kötelező!"},
    {101015, 101015, " Az állomány név megadása kötelező!"},
    {101016, 101016, " Az állomány MIME típusának megadása kötelező!"},
    {101017, 101017, " A kulcs megadása kötelező!"},
    {101018, 101018, " Nem megfelelő számú csatolmány!"},
    {101019, 101019, " Hiányzó vagy hibás csatolmány kód!"},
    {101020, 101020, " A kulcs megadása kötelező!"},
    {101021, 101021, " Nem megfelelő számú csatolmány!"},
    {101022, 101022, " Hiányzó vagy hibás csatolmány kód!"},
    {101023, 101024, " A kulcs megadása kötelező!"},
    {101025, 101025, " A kassza kódjának megadása kötelező!"},
    {101026, 101030, " A kulcs megadása kötelező!"},
    {101031, 101031, " Az azonosító megadása kötelező!"},
    {101032, 101034, " A kulcs megadása kötelező!"},
    {101035, 101035, " A tranzakciós kód megadása kötelező!"},
    {101036, 101036, " A kód megadása kötelező!"},
    {101037, 101037, " A kulcs megadása kötelező!"},
    {101038, 101038, " A kassza kódjának megadása kötelező!"},
    {101039, 101039, " A jelentés kódjának megadása kötelező!"},
    {101040, 101040, " A kulcs megadása kötelező!"},
    {101041, 101041, " A tranzakciós kód megadása kötelező!"},
    {101042, 101043, " Nem adott meg fájlt az összes kötelezően feltöltendő csatolmányhoz!"},
    {101044, 101044, " A kulcs megadása kötelező!"},
    {101045, 101045, " A tranzakciós kód megadása kötelező!"},
    {101046, 101046, " Hibás csatolmány név! (A fájl neve nem illeszkedik az elvárt formátum maszkra.)"},
    {101047, 101047, " A régi jelszó megadása kötelező!"},
    {101048, 101048, " Az új jelszó megadása kötelező!"},
    {102000, 102000, " Adatfolyam hiba"},
    {102001, 102001, " BEKULDES_IO_ERROR"},
    {102002, 102002, " BEKULDES_TRKOD_IO_ERROR"},
    {102003, 102003, " WRITE_ATTACHMENT_IO_ERROR"},
    {102004, 102004, " A csatolmány olvasása sikertelen!"},
    {102005, 102005, " Adatfolyam olvasási hiba"},
    {102006, 102006, " MOD_STREAM_READ_IO_ERROR"},
    {102007, 102007, " A kriptográfiai algoritmus nem található"},
    {102008, 102008, " BEKULDES_TRKOD_ALG_ERROR"},
    {300001, 300001, " Hibás bejelentkezési név vagy jelszó"},
    {300002, 300002, " Bejelentkezési hiba: időtúllépés."},
    {300003, 300003, " Bejelentkezési hiba: a felhasználónak nincs megfelelő jogosultsága"},
    {300004, 300005, " Bejelentkezési hiba: letiltott felhasználó"},
};

// Expands kRanges into one EjelHiba per code, keeping the table's row order and ascending codes
// inside a range. Example: the rows {1,1}, {2,2} and {100000,100002} give records 1, 2, 100000,
// 100001, 100002. Duplicates are not checked; if a code appeared in two rows, ejelHibaText would
// return the first row's text. It is reached only through the static initialiser in ejelhiba().
QVector<EjelHiba> build() {
    QVector<EjelHiba> table;
    // The inner loop includes r.to itself. Every bound in the table is far below the int maximum,
    // so ++kod cannot overflow.
    for (const Range& r : kRanges)
        for (int kod = r.from; kod <= r.to; ++kod)
            table.push_back({kod, QString::fromUtf8(r.text)});
    return table;
}

} // namespace

// Returns the one shared table. The function-local static is initialised only on the first call,
// and C++11 guarantees this runs once even if several threads call at the same moment. Later calls
// return the same object, and the const reference keeps callers from changing it.
const QVector<EjelHiba>& ejelhiba() {
    static const QVector<EjelHiba> table = build();
    return table;
}

// Finds a code's text by a linear scan of the table in order, returning the first record whose kod
// matches. The cost grows with the number of records, and the table is not sorted for a binary
// search.
QString ejelHibaText(int kod) {
    // 0 means no error, so it yields an empty QString that callers can test with isEmpty(). 0 is
    // not in the table either, so the scan would miss it anyway.
    if (kod == 0) return QString();
    for (const EjelHiba& h : ejelhiba())
        if (h.kod == kod) return h.szoveg;
    // Unknown code: the number followed by the fallback suffix, with no blank before the dash; 150
    // gives "150- meghatározatlan hiba!". Codes in gaps between rows, such as 202, and negative
    // codes such as -1 also end here.
    return QString::number(kod) + QStringLiteral("- meghatározatlan hiba!");
}

// Shows the code's text through MyMessage as an error message with an OK button, titled
// "E-jelentés hiba!".
void showEjelHiba(int kod) {
    // Without this check a 0 would open a dialog with an empty message, since ejelHibaText returns
    // an empty string for it.
    if (kod == 0) return;
    MyMessage(ejelHibaText(kod), mkError, mbOk, QStringLiteral("E-jelentés hiba!"));
}

} // namespace zk::ereport
