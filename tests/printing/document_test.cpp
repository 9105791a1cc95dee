/*
 * Checks the report engine end to end. `parseDefinition` turns an XML layout of bands into a
 * `ReportDef`, and `renderReport` fills that definition with `Query` rows, parameters and a text
 * measure to produce a `Document` of pages holding texts, lines and boxes. Further tests feed a
 * hand-built `Document` through the snapshot round trip and the plain-text, HTML and RTF exports,
 * and check `formatValue` directly. Every check reads only the finished `Document` or the bytes of
 * an export.
 */
#include "data/codepage.h"
#include "printing/document.h"
#include "printing/reportdef.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace zk;
using namespace zk::print;

namespace {

// Defines a page header, a page footer with page number and page count, a report header, and one
// group keyed on "csoport" with its own header and footer. It also has a detail band whose "van"
// text is conditional, and a summary. The `{count}` and `{sum:pont:int}` fields are checked
// against the data built below.
const char* const kGrouped = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="t" title="Próba lista">
  <pageHeader height="6"><text x="0" y="0" w="100">{@intnev}</text></pageHeader>
  <pageFooter height="6"><text x="100" y="1" w="83" align="right">{#page}. oldal / {#pages}</text></pageFooter>
  <reportHeader height="8"><text x="0" y="0" w="183" size="14" bold="1">Összesítő – {count} tétel</text></reportHeader>
  <group key="{csoport}">
    <header height="6"><text x="0" y="0" w="100" bold="1">Csoport {csoport} ({count})</text></header>
    <footer height="6"><text x="0" y="0" w="100">Részösszeg: {sum:pont:int}</text></footer>
  </group>
  <detail height="5">
    <text x="0" y="0" w="40">{nev}</text>
    <text x="40" y="0" w="20" if="!hiany">van</text>
    <text x="60" y="0" w="30" align="right">{pont}</text>
    <text x="90" y="0" w="25">{datum:date}</text>
  </detail>
  <summary height="6"><text x="0" y="0" w="100">Mindösszesen: {sum:pont:int}</text></summary>
</report>)";

// Rows below `rows / 2` fall in group A and the rest in group B. "pont" equals the row index, so
// every sum is an arithmetic series. "hiany" is 1 only on row 0.
Query groupedData(int rows) {
    QVector<QVector<QVariant>> data;
    for (int i = 0; i < rows; ++i)
        data.append({i < rows / 2 ? QStringLiteral("A") : QStringLiteral("B"),
                     QStringLiteral("Őrző Ügyfél %1").arg(i), double(i), QStringLiteral("20261110"),
                     i == 0 ? QVariant(1) : QVariant(0)});
    return Query({QStringLiteral("csoport"), QStringLiteral("nev"), QStringLiteral("pont"),
                  QStringLiteral("datum"), QStringLiteral("hiany")},
                 data);
}

// Flattens the text items of all pages in page order, so counts cover the whole document.
QStringList texts(const Document& d) {
    QStringList out;
    for (const Page& p : d.pages)
        for (const TextItem& t : p.texts)
            out << t.text;
    return out;
}

} // namespace

TEST(ReportLayout, GroupsSumsAndPageNumbersOverSeveralPages) {
    ReportDef def;
    ASSERT_TRUE(parseDefinition(kGrouped, &def));
    const Document doc = renderReport(def, groupedData(120),
                                      makeParams({{QStringLiteral("intnev"), QStringLiteral("Fogász Kft.")}}),
                                      estimateMeasure());
    // More than two pages are needed so that the first, middle and last footers differ.
    ASSERT_GT(doc.pages.size(), 2);
    const QStringList all = texts(doc);
    const int n = int(doc.pages.size());
    // Both the first and the last footer must already know the total page count.
    EXPECT_TRUE(all.contains(QStringLiteral("1. oldal / %1").arg(n)));
    EXPECT_TRUE(all.contains(QStringLiteral("%1. oldal / %1").arg(n)));
    EXPECT_EQ(all.count(QStringLiteral("Fogász Kft.")), n); // the page header on every page
    EXPECT_TRUE(all.contains(QStringLiteral("Összesítő – 120 tétel")));
    EXPECT_TRUE(all.contains(QStringLiteral("Csoport A (60)")));
    // Group A holds rows 0..59, so its sum is 59·60/2 = 1770.
    EXPECT_TRUE(all.contains(QStringLiteral("Részösszeg: %1").arg(59 * 60 / 2)));                 // 0..59
    // Group B holds rows 60..119, so its sum is 7140 − 1770 = 5370.
    EXPECT_TRUE(all.contains(QStringLiteral("Részösszeg: %1").arg(119 * 120 / 2 - 59 * 60 / 2))); // 60..119
    EXPECT_TRUE(all.contains(QStringLiteral("Mindösszesen: %1").arg(119 * 120 / 2)));
    EXPECT_TRUE(all.contains(QStringLiteral("2026.11.10.")));
    // Row 0 is the only row with "hiany" set, so 120 rows give 119 "van" texts.
    EXPECT_EQ(all.count(QStringLiteral("van")), 119); // hidden where the condition holds
    // Nothing is drawn below the page footer's top or off the page.
    for (const Page& p : doc.pages)
        for (const TextItem& t : p.texts)
            EXPECT_LT(t.y + t.h, doc.pageHeight - 5);
}

// A group marked repeat shows its header again on every page it runs onto, above its rows.
TEST(ReportLayout, ARepeatedGroupHeaderOpensEveryPageOfItsGroup) {
    // The same layout is rendered without and with `repeat="1"` on the group, so the two
    // behaviours can be compared.
    for (const bool repeat : {false, true}) {
        ReportDef def;
        QString xml = QString::fromUtf8(kGrouped);
        if (repeat)
            xml.replace(QStringLiteral("<group key=\"{csoport}\">"),
                        QStringLiteral("<group key=\"{csoport}\" repeat=\"1\">"));
        ASSERT_TRUE(parseDefinition(xml.toUtf8(), &def));
        const Document doc = renderReport(def, groupedData(120), {}, estimateMeasure());
        ASSERT_GT(doc.pages.size(), 2);
        int repeated = 0;
        for (int i = 0; i < doc.pages.size(); ++i) {
            // The first row of the page's body and the header line standing above it.
            const TextItem* firstRow = nullptr;
            const TextItem* header = nullptr;
            for (const TextItem& t : doc.pages[i].texts) {
                // Keeps the topmost detail name and the topmost group header line on each page.
                if (t.text.startsWith(QStringLiteral("Őrző Ügyfél")) && (!firstRow || t.y < firstRow->y))
                    firstRow = &t;
                if (t.text.startsWith(QStringLiteral("Csoport ")) && (!header || t.y < header->y))
                    header = &t;
            }
            if (!firstRow) continue;
            // The third space-separated part is the row number, for example "Őrző Ügyfél 37" gives
            // 37.
            const int number = firstRow->text.section(u' ', 2).toInt();
            const QString group =
                number < 60 ? QStringLiteral("Csoport A (60)") : QStringLiteral("Csoport B (60)");
            // A page whose body opens with row 0 or row 60 shows the group's ordinary header, so
            // it cannot show whether a header was repeated.
            if (number == 0 || number == 60) continue; // the group's own start
            if (repeat) {
                ASSERT_NE(header, nullptr) << "page " << i + 1;
                EXPECT_EQ(header->text, group) << "page " << i + 1;
                EXPECT_LT(header->y, firstRow->y);
                ++repeated;
            } else if (header) {
                // Without repeat, any header on a continuation page must belong to a group that
                // starts lower down.
                EXPECT_GT(header->y, firstRow->y) << "page " << i + 1; // only where a group starts
            }
        }
        if (repeat) {
            // At least two continuation pages have to be checked for the repeat case to count.
            EXPECT_GE(repeated, 2);
        }
    }
}

TEST(ReportLayout, WrapsLongTextsAndCutsOverlongWords) {
    ReportDef def;
    // The first column wraps within 30 mm, the second does not wrap in 20 mm, and the line with y
    // "*" is expected under the band's lowest text.
    ASSERT_TRUE(parseDefinition(R"(<report><detail><text x="0" y="0" w="30" wrap="1">{t}</text>
        <text x="40" y="0" w="20">{t}</text><line x="0" y="*" w="60"/></detail></report>)",
                                &def));
    // The final run of 24 "Á" is wider than the 30 mm column, so it has to be cut across lines.
    const QString text =
        QStringLiteral("Gyökérkezelés ideiglenes tömése fogszuvasodás miatt ÁÁÁÁÁÁÁÁÁÁÁÁÁÁÁÁÁÁÁÁÁÁÁÁ");
    const Document doc = renderReport(def, Query({QStringLiteral("t")}, {{text}}), {}, estimateMeasure());
    QStringList wrapped;
    QString elided;
    for (const TextItem& t : doc.pages[0].texts) {
        // Items from x 35 on belong to the non-wrapping column.
        if (t.x >= 35) {
            elided = t.text;
            continue;
        }
        wrapped << t.text;
        // Every wrapped piece must fit the 30 mm width at size 9, allowing 0.01 mm of rounding.
        EXPECT_LE(estimateMeasure()(t.text, 9, false), 30.01) << t.text.toStdString();
    }
    ASSERT_GT(wrapped.size(), 2);
    // Removing spaces and joining the pieces must give back the original text, so cutting the long
    // word loses no letter.
    EXPECT_EQ(wrapped.join(QString()).remove(u' '), QString(text).remove(u' '));
    EXPECT_TRUE(elided.endsWith(QStringLiteral("…")));
    // The rule under the band stands below the last wrapped line.
    ASSERT_EQ(doc.pages[0].lines.size(), 1);
    double bottom = 0;
    for (const TextItem& t : doc.pages[0].texts)
        bottom = std::max(bottom, t.y + t.h);
    EXPECT_NEAR(doc.pages[0].lines[0].y1, bottom, 0.01);
}

TEST(ReportLayout, MalformedDefinitionsAreRefusedWithAReason) {
    ReportDef def;
    QString error;
    // Each call must be refused: an unclosed text element, an unknown element, a root other than
    // report, and a file that does not exist.
    EXPECT_FALSE(parseDefinition("<report><detail><text>x</detail></report>", &def, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Hibás nyomtatási minta")));
    EXPECT_FALSE(parseDefinition("<report><bogus/></report>", &def, &error));
    EXPECT_FALSE(parseDefinition("<html/>", &def, &error));
    EXPECT_FALSE(loadDefinition(QStringLiteral("/nonexistent/x.xml"), &def, &error));
    // The error for an unreadable file names that file.
    EXPECT_TRUE(error.contains(QStringLiteral("x.xml")));
}

TEST(ReportFiles, HungarianTextSurvivesEveryFormatAndTheSnapshot) {
    Document doc;
    doc.title = QStringLiteral("Árvíztűrő tükörfúrógép");
    Page p;
    p.texts.append({20, 30, 80, 5, QStringLiteral("Őszi Ügyfél – árvíztűrő"), 10, true, false, alLeft});
    p.texts.append({120, 30, 60, 5, QStringLiteral("12 345"), 9, false, false, alRight});
    p.texts.append({20, 40, 80, 5, QStringLiteral("a{b}c\\d <&> ∑"), 9, false, true, alLeft});
    p.lines.append({20, 36, 190, 36, 0.2});
    p.boxes.append({20, 50, 50, 10, 230});
    // Two copies of the page, so each export shows exactly one page separator.
    doc.pages << p << p;

    // Snapshot: the same document comes back.
    Document back;
    ASSERT_TRUE(loadSnapshot(saveSnapshot(doc), &back));
    // The HTML export stands in for comparing the two documents field by field.
    EXPECT_EQ(toHtml(back), toHtml(doc));
    EXPECT_EQ(back.pages.size(), 2);
    // A snapshot with another format tag and input that is not JSON are both refused.
    EXPECT_FALSE(loadSnapshot("{\"format\":\"other\"}", &back));
    EXPECT_FALSE(loadSnapshot("not json", &back));

    // Plain text: the whole page is Windows-1250 except for the summation sign, so UTF-8 with BOM.
    const QByteArray txt = toPlainText(doc);
    // The summation sign is not in Windows-1250, so the whole text falls back to UTF-8 with a BOM.
    ASSERT_TRUE(txt.startsWith("\xEF\xBB\xBF"));
    const QString t = QString::fromUtf8(txt.mid(3));
    EXPECT_EQ(t.count(QStringLiteral("Őszi Ügyfél – árvíztűrő")), 2);
    // Two pages are separated by a single form feed.
    EXPECT_EQ(t.count(u'\f'), 1);
    EXPECT_TRUE(t.contains(QStringLiteral("\r\n")));
    // Without it: Windows-1250, one byte per letter.
    Document plain = doc;
    // Dropping the last text item of each page removes the summation sign, so Windows-1250 can
    // hold all the text.
    plain.pages[0].texts.removeLast();
    plain.pages[1].texts.removeLast();
    const QByteArray cp = toPlainText(plain);
    EXPECT_TRUE(cp.contains("\xD5szi \xDCgyf\xE9l")); // Ő Ü é in Windows-1250
    EXPECT_TRUE(fromCp1250(cp).contains(QStringLiteral("árvíztűrő")));
    // Columns follow the positions: the right-aligned number ends at the box's end (10 cpi).
    const QString firstLine = fromCp1250(cp).split(QStringLiteral("\r\n")).first();
    // At 10 characters per inch a column is 2.54 mm wide. The box ends at 180 mm, and 180 / 2.54 +
    // 0.5 = 71.37 truncates to 71, so "12 345" fills character positions 65 to 70.
    EXPECT_EQ(firstLine.indexOf(QStringLiteral("12 345")) + 6, int((120 + 60) / 2.54 + 0.5));

    const QString html = QString::fromUtf8(toHtml(doc));
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("Őszi Ügyfél – árvíztűrő")));
    // HTML escapes only the markup characters; braces, backslash and the summation sign stay
    // literal.
    EXPECT_TRUE(html.contains(QStringLiteral("a{b}c\\d &lt;&amp;&gt; ∑")));

    const QByteArray rtf = toRtf(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1250"));
    // The RTF export writes each Windows-1250 byte above ASCII as a hex escape, the en dash
    // included as \'96.
    EXPECT_TRUE(rtf.contains("\\'d5szi \\'dcgyf\\'e9l \\'96 \\'e1rv\\'edzt\\'fbr\\'f5"));
    // RTF escapes braces and backslash, and writes the summation sign as a Unicode escape with "?"
    // as the fallback.
    EXPECT_TRUE(rtf.contains("a\\{b\\}c\\\\d <&> \\u8721?"));
    EXPECT_EQ(rtf.count("\\page"), 1);
    // The unescaped braces must balance, or the RTF would not parse.
    EXPECT_EQ(rtf.count('{') - rtf.count("\\{"), rtf.count('}') - rtf.count("\\}"));
}

// A date accepts "yyyymmdd" or an already dotted date. A plain double prints without trailing
// zeros. "int" rounds a numeric string, leaves non-numeric text unchanged and turns null into
// empty. "upper" also changes accented letters.
TEST(ReportValues, FormatsAsTheLayoutsAskFor) {
    struct Case {
        QVariant value;
        const char* format;
        const char* expected;
    } cases[] = {
        {QStringLiteral("20261110"), "date", "2026.11.10."},
        {QStringLiteral("2026.11.10."), "date", "2026.11.10."},
        {150.0, "", "150"},
        {2.5, "", "2.5"},
        {QStringLiteral("299.6"), "int", "300"},
        {QVariant(), "int", ""},
        {QStringLiteral("abc"), "int", "abc"},
        {QStringLiteral("ő"), "upper", "Ő"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatValue(c.value, QLatin1String(c.format)), QString::fromUtf8(c.expected)) << c.expected;
}
