/*
 * Checks the error-code table and the text it gives for known and unknown codes, the error dialog
 * built from a code, the ten-per-page paging rule for the submission list, and the lookups for
 * cash desks, service addresses, status names, icons and operation texts. Dialogs are captured
 * through the ui script rather than shown.
 */
#include "data/ui.h"
#include "ereport/ejelhiba.h"
#include "ereport/session.h"
#include "testhome.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace zk;
using namespace zk::ereport;

TEST(EjelHiba, TableTextsAndTheDialog) {
    // The size and the two end codes together pin both the table's completeness and its ascending
    // order.
    ASSERT_EQ(ejelhiba().size(), 141);
    EXPECT_EQ(ejelhiba().first().kod, 1);
    EXPECT_EQ(ejelhiba().last().kod, 300005);
    QSet<int> codes;
    for (const EjelHiba& h : ejelhiba())
        codes.insert(h.kod);
    EXPECT_EQ(codes.size(), 141); // no code twice

    EXPECT_EQ(ejelHibaText(101),
              " A felhasználónak nincsen joga beküldést készíteni/nem található a rendszerben.");
    EXPECT_EQ(ejelHibaText(109).left(10), "A program "); // the one text without a leading blank
    // Five different codes share one message, so the lookup can map several codes to the same
    // text.
    for (int kod = 901; kod <= 905; ++kod)
        EXPECT_EQ(ejelHibaText(kod),
                  " Az Ön által megadott tranzakciós kód nem létezik, nem Önhöz tartozik, vagy nem "
                  "kérhet rá újból érvényesítő kódot.");
    EXPECT_EQ(ejelHibaText(101025), " A kassza kódjának megadása kötelező!");
    EXPECT_EQ(ejelHibaText(300005), " Bejelentkezési hiba: letiltott felhasználó");
    // A code absent from the table yields the code itself followed by "- meghatározatlan hiba!".
    // Code 906, just past the shared run, shows that the run stops at 905.
    EXPECT_EQ(ejelHibaText(200000), "200000- meghatározatlan hiba!");
    EXPECT_EQ(ejelHibaText(906), "906- meghatározatlan hiba!");

    // startScript records dialogs in ui::script() instead of showing them, so the checks below can
    // read caption, text and kind.
    ui::startScript();
    // Code 0 raises no dialog at all. An unknown nonzero code raises exactly one error dialog
    // carrying the fallback text.
    showEjelHiba(0);
    EXPECT_TRUE(ui::script().shown.isEmpty());
    showEjelHiba(200000);
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_EQ(ui::script().shown[0].text, "200000- meghatározatlan hiba!");
    EXPECT_EQ(ui::script().shown[0].caption, "E-jelentés hiba!");
    EXPECT_EQ(ui::script().shown[0].kind, mkError);
}

// Paging ten at a time: which buttons the list leaves enabled.
TEST(EreportRules, PagingOfTheSubmissions) {
    struct Case {
        const char* start;
        int osszes;
        bool prev, next, hide;
        const char* pageStart;
    } cases[] = {
        {"1", 25, false, true, true, "1"},   {"11", 25, true, true, true, "11"},
        {"21", 25, true, false, true, "21"}, {"1", 0, false, false, false, "1"},
        {"1", 7, false, false, true, "1"},   {"x", 25, false, true, true, "1"},
        {"5", 12, false, true, true, "5"}, // a start below 11 always offers "Következő" past ten
    };
    for (const Case& c : cases) {
        // Traced cases: start "21" with 25 items is the last page of five, so Next is off. A total
        // of 0 disables even hiding. A non-numeric start "x" falls back to page start "1".
        const Paging p = pagingFor(c.start, c.osszes);
        EXPECT_EQ(p.prevEnabled, c.prev) << c.start << " " << c.osszes;
        EXPECT_EQ(p.nextEnabled, c.next) << c.start << " " << c.osszes;
        EXPECT_EQ(p.hideObsoleteEnabled, c.hide) << c.start << " " << c.osszes;
        EXPECT_EQ(p.pageStart, c.pageStart);
    }
}

TEST(EreportRules, CashDesksAddressesAndTexts) {
    test::TestHome home(false);
    // The cash-desk code at an index depends on the user code, and the reverse lookup does not
    // mirror kasszaCodeAt index for index ("N99" sits at 1 for K708TRM but maps back to 2).
    EXPECT_EQ(kasszaCodeAt(0, "K517TU"), "FOG");
    EXPECT_EQ(kasszaCodeAt(1, "K517TU"), "NEK");
    EXPECT_EQ(kasszaCodeAt(1, "K708TRM"), "N99");
    EXPECT_EQ(kasszaCodeAt(2, "K708TRM"), "OVU");
    EXPECT_EQ(kasszaIndexFor("N99"), 2);
    EXPECT_EQ(kasszaIndexFor("OVU"), 1);
    // The user code alone chooses between the test and production service addresses.
    EXPECT_EQ(baseUrlFor("H296BVN"), testUrl());
    EXPECT_EQ(baseUrlFor("K517TU"), productionUrl());
    EXPECT_EQ(statusName("42"), "Hibás (javítható)");
    EXPECT_EQ(statusIcon("62"), 12);
    // A status code with no entry gets icon 0.
    EXPECT_EQ(statusIcon("99"), 0);
    EXPECT_EQ(operationText("307"), "Érvényesíthető/érvényteleníthető");
    EXPECT_EQ(reportKindText("203"), "Eseti jelentés");
}
