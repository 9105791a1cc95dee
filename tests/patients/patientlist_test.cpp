// The dental status chart's positions and stored values, and the register list's order and searches.
#include "fixtures.h"
#include "patients/patientlist.h"
#include "patients/toothchart.h"
#include "testhome.h"

#include <gtest/gtest.h>

using namespace zk;

// Each hand-written rectangle must hit its own position at both corners and the centre, since a
// QRect built from two points contains both of them. The anchor must match exactly. Every point in
// the band y 174..190, for x 0..202, must hit nothing. Then every position is checked against all
// the others for placement and order.
TEST(ToothChartGeometry, GivenRectanglesMarkTheirPositionsAndNothingLiesBetweenTheArches) {
    // Positions are 1-based, while chartPositions() is indexed from 0, so position 1 is entry 0.
    const struct {
        int position;
        QRect rect; // from the chart's description
        QPoint anchor;
    } given[] = {
        {1, QRect(QPoint(20, 28), QPoint(54, 46)), {23, 61}},
        {8, QRect(QPoint(83, 156), QPoint(93, 173)), {88, 190}},
        {9, QRect(QPoint(106, 156), QPoint(114, 172)), {110, 190}},
        {16, QRect(QPoint(148, 31), QPoint(180, 48)), {168, 65}},
        {17, QRect(QPoint(20, 321), QPoint(49, 346)), {23, 360}},
        {24, QRect(QPoint(89, 211), QPoint(98, 228)), {90, 240}},
        {25, QRect(QPoint(105, 213), QPoint(112, 229)), {105, 240}},
        {32, QRect(QPoint(140, 329), QPoint(180, 353)), {173, 365}},
    };
    for (const auto& g : given) {
        for (const QPoint& pt : {g.rect.topLeft(), g.rect.bottomRight(), g.rect.center()})
            EXPECT_EQ(chartPositionAt(pt), g.position) << pt.x() << "," << pt.y();
        EXPECT_EQ(chartPositions()[g.position - 1].anchor, g.anchor);
    }
    // ASSERT_EQ stops at the first hit. Otherwise one misplaced rectangle could report up to 203 ×
    // 17 = 3451 failures from this band alone.
    for (int x = 0; x < 203; ++x)
        for (int y = 174; y <= 190; ++y)
            ASSERT_EQ(chartPositionAt({x, y}), 0) << x << "," << y;
    // Every rectangle its own, inside the picture, with its symbol drawn over it, in arch order.
    const auto& pos = chartPositions();
    // Click rectangles live in picture coordinates, so the picture rectangle starts at the origin.
    const QRect picture(QPoint(0, 0), chartPictureSize());
    for (int i = 0; i < kChartPositions; ++i) {
        EXPECT_TRUE(picture.contains(pos[i].click)) << i + 1;
        // The anchor is offset by (14, 14) and moved back by chartPictureOffset(). The point that
        // results must fall in the click rectangle. This ties anchors in panel coordinates to
        // click rectangles in picture coordinates.
        const QPoint symbolCentre = pos[i].anchor + QPoint(14, 14) - chartPictureOffset();
        EXPECT_TRUE(pos[i].click.contains(symbolCentre)) << i + 1;
        // The whole symbol, of chartSymbolSize() placed at its anchor, has to fit on the panel,
        // not just its anchor point.
        EXPECT_TRUE(QRect(QPoint(0, 0), chartPanelSize()).contains(QRect(pos[i].anchor, chartSymbolSize())))
            << i + 1;
        // Starting j at i + 1 checks each unordered pair once, so no two positions ever share a
        // point.
        for (int j = i + 1; j < kChartPositions; ++j)
            EXPECT_FALSE(pos[i].click.intersects(pos[j].click)) << i + 1 << "/" << j + 1;
        // Indices 0 and 16 open the two arches (positions 1 and 17) and have no predecessor in
        // their own arch to compare with.
        if (i != 0 && i != 16) {
            // Indices 1..15 form the upper arch, with centres above y 180. The rest form the lower
            // arch. Within each arch the centre x must strictly grow.
            const bool upper = i < 16;
            EXPECT_GT(pos[i].click.center().x(), pos[i - 1].click.center().x()) << i + 1;
            EXPECT_EQ(pos[i].click.center().y() < 180, upper) << i + 1;
        }
    }
}

// Of the six filled values, only "1" and " 6 " survive. "x" and "2.5" are not whole numbers and
// are reported as rejected. "9" and "3" are emptied without a report: the callback refuses 3, and
// 9 is also dropped silently.
TEST(ToothChartValues, StoredValuesThatCannotBeShownStayEmpty) {
    ToothStatus s;
    QStringList values(kChartPositions);
    values[0] = "1";
    values[1] = " 6 ";
    values[2] = "x";
    values[3] = "9";
    values[4] = "2.5";
    values[5] = "3";
    QStringList rejected;
    // The callback gets the parsed number and answers whether it can be shown. Here only 3 is
    // refused.
    s.load(
        values, [](int t) { return t != 3; }, &rejected); // no symbol for "Tömött fog"
    EXPECT_EQ(s.at(1), 1);
    EXPECT_EQ(s.at(2), 6);
    for (int p : {3, 4, 5, 6, 7, 32})
        EXPECT_EQ(s.at(p), 0) << p;
    // Rejected entries are named "fog" plus the 1-based position: values[2] ("x") becomes fog3,
    // and values[4] ("2.5") becomes fog5.
    EXPECT_EQ(rejected, (QStringList{"fog3", "fog5"}));
    QStringList expected(kChartPositions);
    expected[0] = "1";
    expected[1] = "6";
    // values() gives back trimmed text (" 6 " becomes "6") and an empty string for every dropped
    // or empty position.
    EXPECT_EQ(s.values(), expected);
}

TEST(PatientList, HungarianOrderFiltersAndSingleRowUpdates) {
    test::TestHome home;
    // The five rows cover one row recorded by another user ("masik") and one deleted row (Cukor
    // Csaba). The list's filters must drop exactly these.
    for (const auto& [nev, user, torolve] : {std::tuple{"Zala Zoé", "dr", false},
                                             {"Ádám Éva", "dr", false},
                                             {"Csizmár Ottó", "masik", false},
                                             {"Cukor Csaba", "dr", true},
                                             {"adam Aba", "dr", false}})
        test::insertPatient(home.db(), {.taj = "", .nev = nev, .user = user, .torolve = torolve});
    // Collects the names in list order, so each comparison checks order as well as membership.
    auto names = [](const PatientList& l) {
        QStringList out;
        for (int i = 0; i < l.size(); ++i)
            out << l.row(i).nev;
        return out;
    };
    PatientList list;
    // The arguments are the sharing mode, the current user and whether deleted rows are hidden.
    // With mode "3" and hiding off, all five rows show.
    list.load(home.db(), "3", "dr", false);
    // "Cs" is one letter after "C" in Hungarian order.
    EXPECT_EQ(names(list), (QStringList{"adam Aba", "Ádám Éva", "Cukor Csaba", "Csizmár Ottó", "Zala Zoé"}));
    // Hiding deleted rows drops only Cukor Csaba.
    list.load(home.db(), "3", "dr", true);
    EXPECT_EQ(names(list), (QStringList{"adam Aba", "Ádám Éva", "Csizmár Ottó", "Zala Zoé"}));
    // Mode "1" also drops Csizmár Ottó, whose row was recorded by "masik", not by "dr".
    list.load(home.db(), "1", "dr", true);
    EXPECT_EQ(names(list), (QStringList{"adam Aba", "Ádám Éva", "Zala Zoé"}));
    // The same order as the engine's HU collation.
    const Query q = home.db().select(patientListSql("3", false));
    PatientList all;
    all.load(home.db(), "3", "dr", false);
    ASSERT_EQ(q.size(), all.size());
    for (int i = 0; i < q.size(); ++i)
        EXPECT_EQ(q.text(i, "Nev"), all.row(i).nev);

    // A renamed patient moves to its new place; a removed one leaves.
    PatientListRow r = list.row(0);
    r.nev = "Zsiga Zsolt";
    EXPECT_EQ(list.put(r), 2);
    EXPECT_EQ(names(list), (QStringList{"Ádám Éva", "Zala Zoé", "Zsiga Zsolt"}));
    // The prefix search ignores case: "zs" matches only index 2, not "Zala Zoé".
    EXPECT_EQ(list.findNamePrefix("zs"), 2);
    // Removal is by id. Afterwards the list holds two rows and the prefix no longer matches.
    list.remove(r.id);
    EXPECT_EQ(list.findNamePrefix("zs"), -1);
    EXPECT_EQ(list.size(), 2);
}

// The columns besides the name are read a block at a time when a row is first asked for; rows of one
// name keep the order they were stored in, and the identifier search goes through the index.
TEST(PatientList, ColumnsReadAsAskedForAndEqualNamesInStoredOrder) {
    test::TestHome home;
    QVector<qlonglong> ids;
    // 300 patients are stored. Those with i % 3 == 0 (0, 3, …, 297; 100 rows) are stored as "kiss
    // anna", the other 200 as "Kiss Anna". Row i has TAJ 100000000 + i and birth day i % 28 + 1.
    // Only stored row 7 is deleted.
    for (int i = 0; i < 300; ++i) {
        const QString taj = QStringLiteral("%1").arg(100000000 + i);
        ids << test::insertPatient(
            home.db(), {.taj = taj,
                        .nev = i % 3 ? QStringLiteral("Kiss Anna") : QStringLiteral("kiss anna"),
                        .szuldatum = QStringLiteral("1980.01.%1.").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                        .torolve = i == 7});
    }
    PatientList list;
    list.load(home.db(), "3", "dr", false);
    ASSERT_EQ(list.size(), 300);
    // "kiss anna" and "Kiss Anna" are one name to the collation: the exact text decides, then the
    // order of storing.
    qlonglong previous = 0;
    // The 200 "Kiss Anna" rows come first, with ids rising, which is the order they were stored
    // in.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(list.row(i).nev, "Kiss Anna") << i;
        EXPECT_GT(list.row(i).id, previous) << i;
        previous = list.row(i).id;
    }
    // Index 200 is the first of the 100 lower-case rows.
    EXPECT_EQ(list.row(200).nev, "kiss anna");
    // Rows are read out of order (299 before 5) and from far apart. As traced from the insertion
    // pattern, index 0 is stored row 1, index 5 is stored row 8, index 150 is stored row 226, and
    // index 299 is the last lower-case row, stored row 297.
    for (int i : {0, 150, 299, 5}) {
        const PatientListRow& r = list.row(i);
        const int stored = int(ids.indexOf(r.id));
        EXPECT_EQ(r.taj, QString::number(100000000 + stored)) << i;
        EXPECT_EQ(r.szuldatum, QStringLiteral("1980.01.%1.").arg(stored % 28 + 1, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(r.allampolg, "HUN");
        EXPECT_EQ(r.torolve, stored == 7);
        // The TAJ search trims the surrounding spaces and returns the list index, so each row must
        // find itself.
        EXPECT_EQ(list.findTaj(QStringLiteral(" %1 ").arg(r.taj)), i);
    }
    EXPECT_EQ(list.findTaj("999999999"), -1);
    // "10000000" has only eight digits and matches nothing, so the search needs the whole number,
    // not a prefix.
    EXPECT_EQ(list.findTaj("10000000"), -1);
    // A deleted patient left out of the list is not found by its identifier.
    list.load(home.db(), "3", "dr", true);
    // Hiding deleted rows leaves 299, without stored row 7.
    EXPECT_EQ(list.size(), 299);
    EXPECT_EQ(list.findTaj("100000007"), -1);
    // The second argument is the row to start from. "KISS A" already matches row 250 in any case,
    // and an empty prefix matches whatever row the search starts on.
    EXPECT_EQ(list.findNamePrefix("KISS A", 250), 250);
    EXPECT_EQ(list.findNamePrefix("", 298), 298);
    // The space counts: "kissa" matches no "kiss anna".
    EXPECT_EQ(list.findNamePrefix("kissa"), -1);
}

// The post code and town are joined by a space, and the street follows after ", ". An empty part,
// or a street of only spaces, is left out together with its separator.
TEST(PatientList, PrintedAddressJoinsOnlyTheGivenParts) {
    const struct {
        const char *irszam, *varos, *utca, *printed;
    } cases[] = {{"9021", "Győr", "Árpád út 12.", "9021 Győr, Árpád út 12."},
                 {"9021", "", "árpád út", "9021, árpád út"},
                 {"", "Győr", "Árpád út", "Győr, Árpád út"},
                 {"9021", "Győr", " ", "9021 Győr"},
                 {"", "", "Árpád út", "Árpád út"},
                 {"", "", "", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(postalAddress(c.irszam, c.varos, c.utca), QString::fromUtf8(c.printed)) << c.printed;
}

// Codes of the form 1NNx with NN from 01 to 23 get a Roman numeral and ". ". For example, "1114"
// gives "11", which is "XI. ", and "1239" gives "XXIII. ". "1241" (24), "1000" (00), "6720",
// too-short input and non-digit input all give "".
TEST(PatientList, DistrictPrefixOfBudapestPostCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"1011", "I. "}, {"1114", "XI. "}, {"1239", "XXIII. "}, {"1241", ""}, {"1000", ""}, {"6720", ""},
        {"1", ""},       {"", ""},         {"1x14", ""}};
    for (const auto& [irszam, prefix] : cases)
        EXPECT_EQ(districtPrefix(irszam), prefix) << irszam;
    // For "1114" the search text is put behind "XI. ", so "bart" skips "Bartha utca" (index 0) and
    // lands on "XI. Bartók Béla út" (index 2). For "6720" there is no prefix, so the first street
    // beginning with "Bart", index 0, wins. An unmatched text gives -1.
    const QStringList streets{"Bartha utca", "XI. Bocskai út", "XI. Bartók Béla út"};
    EXPECT_EQ(AddressBook::findStreet(streets, "1114", "bart"), 2);
    EXPECT_EQ(AddressBook::findStreet(streets, "6720", "bart"), 0);
    EXPECT_EQ(AddressBook::findStreet(streets, "1114", "kossuth"), -1);
}
