/*
 * Checks the three report file writers byte for byte against rows put into the report tables of a
 * test home. Floppy writes the performance file, FloppyAEEK writes the statistics file with a
 * digest in place of the taj field, and FloppyEU writes the international file; writeReport
 * reaches each by type. Each writer first writes a local file in the month folder and then, given
 * a CopyTarget, copies it. The performance copy also copies the accompanying list and stamps
 * reported correction cases. Messages and answers pass through ui::script(); looping tests build a
 * fresh TestHome or clear the shown list per case, so counts start from zero.
 */
#include "data/appstate.h"
#include "data/ini.h"
#include "data/ui.h"
#include "fixtures.h"
#include "report_fixtures.h"
#include "reporting/reportfile.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zk;
using namespace zk::report;
using namespace zk::test;

namespace {

// Institution M092 and period 202611: the performance file name takes the period's last two
// digits, giving FM09211.txt.
const ReportId kId{"M092", "202611"};

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// non-empty content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The default fixture row in the performance layout, field by field.
QByteArray defaultRecord() {
    // Offsets used below follow from these widths: doctor code at 15 (5 bytes), BADAT at 54 (9),
    // taj at 63 (9), KFFJ at 87 (6), the procedure code at 98 (5), RTERDIJ at 105 (6), ELSZNYIL at
    // 111 (2), and CR LF at 122, for 124 bytes in all.
    return QByteArray("202611") + "123456789" + "12345" + "1234    " + "20261110" + "0930" + "987654321" +
           "54321" + "000123   " + "123456788" + "1" + "HUN" + "19800517" + "1" + "16" + "MO    " + "K0210" +
           "TA111" + "01" + "1500  " + "60" + "1" + "20261101" + "\r\n";
}

// Gathers only the texts of shown messages, in order, so a whole message sequence compares in one
// check.
QStringList shownTexts() {
    QStringList out;
    for (const ShownMessage& m : ui::script().shown)
        out << m.text;
    return out;
}

} // namespace

TEST(ReportFile, PerformanceRecordsByteForByte) {
    TestHome home;
    insertDoctor(home.db(), "12345", "Dr Valós");
    insertDoctor(home.db(), "99999", "Helyettes", /*fiktiv=*/true);

    JelentesRow real;
    insertJelentes(home.db(), real);
    JelentesRow twice; // TEVDB 2 of a placeholder doctor: two records, ORVKOD blank
    twice.orvkod = "99999";
    twice.tevdb = "2";
    insertJelentes(home.db(), twice);
    JelentesRow unknown; // a doctor missing from Orvosok is left blank too
    unknown.orvkod = "55555";
    insertJelentes(home.db(), unknown);
    JelentesRow none; // quantity 0 gives no record
    none.tevdb = "0";
    insertJelentes(home.db(), none);
    JelentesRow storno; // the storno row as the correction part leaves it
    storno.orvkod = "12345";
    storno.kukod = storno.borvAzon = storno.badat = storno.taj = storno.azTip = storno.allamp = storno.szul =
        storno.nem = storno.kfj = storno.kffj = storno.bno = storno.tevkod = storno.terkat = storno.rterdij =
            storno.elsznyil = storno.tpbekod = storno.kebvdat = "";
    storno.tevdb = "-1";
    insertJelentes(home.db(), storno);

    // An empty CopyTarget writes only the local file, so sendable is the local path itself.
    const WriteOutcome out = Floppy(home.db(), kId, {});
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(QFileInfo(out.localPath).fileName(), "FM09211.txt");
    EXPECT_EQ(QFileInfo(out.localPath).dir().dirName(), "202611");
    EXPECT_EQ(out.sendable, out.localPath);

    // Placeholder and unknown doctors differ from the default record only by five blanks at offset
    // 15.
    QByteArray blankDoctor = defaultRecord();
    blankDoctor.replace(15, 5, "     ");
    // A storno record keeps its first 40 bytes, period through time, and blanks the rest: 122 - 40
    // = 82 spaces before CR LF.
    const QByteArray stornoRec = QByteArray("202611") + "123456789" + "12345" + "1234    " + "20261110" +
                                 "0930" + QByteArray(122 - 40, ' ') + "\r\n";
    // Records follow insertion order: 1 + 2 + 1 + 0 + 1 gives five records from five rows.
    const QByteArray expected = defaultRecord() + blankDoctor + blankDoctor + blankDoctor + stornoRec;
    const QByteArray got = readAll(out.localPath);
    EXPECT_EQ(got.size(), 5 * kPerformanceRecordLength);
    EXPECT_EQ(got, expected);
}

TEST(ReportFile, FieldRulesOfThePerformanceRecord) {
    // Each case changes one field of an otherwise default row and names the byte window that must
    // show the result.
    struct Case {
        const char* what;
        void (*set)(JelentesRow&);
        int offset, width;
        QByteArray expected;
    } cases[] = {
        {"RTERDIJ 0", [](JelentesRow& r) { r.rterdij = "0"; }, 105, 6, "      "},
        {"RTERDIJ abc", [](JelentesRow& r) { r.rterdij = "abc"; }, 105, 6, "      "},
        {"RTERDIJ empty", [](JelentesRow& r) { r.rterdij = ""; }, 105, 6, "      "},
        {"RTERDIJ 1500", [](JelentesRow& r) { r.rterdij = "1500"; }, 105, 6, "1500  "},
        {"ELSZNYIL 30", [](JelentesRow& r) { r.elsznyil = "30"; }, 111, 2, "  "},
        {"ELSZNYIL 60", [](JelentesRow& r) { r.elsznyil = "60"; }, 111, 2, "60"},
        {"BADAT 0", [](JelentesRow& r) { r.badat = "0"; }, 54, 9, "         "},
        {"over-long KFFJ cut", [](JelentesRow& r) { r.kffj = "MODBLPX"; }, 87, 7, "MODBLPK"},
    };
    TestHome home;
    insertDoctor(home.db(), "12345", "Dr Valós");
    // The cases show that a zero, non-numeric or empty RTERDIJ and a zero BADAT become blanks. Of
    // the two ELSZNYIL values tried, only 60 is written. The 7-byte KFFJ window also spans the
    // next field's first byte, so MODBLPK shows the value cut to six with K0210 intact.
    for (const Case& c : cases) {
        // The table is emptied per case, so each file holds exactly one record.
        home.db().exec("DELETE FROM Jelentes");
        JelentesRow r;
        c.set(r);
        insertJelentes(home.db(), r);
        const WriteOutcome out = Floppy(home.db(), kId, {});
        ASSERT_TRUE(out.ok) << c.what;
        const QByteArray got = readAll(out.localPath);
        ASSERT_EQ(got.size(), kPerformanceRecordLength) << c.what;
        EXPECT_EQ(got.mid(c.offset, c.width), c.expected) << c.what;
        // Everything else stays as in the default record.
        QByteArray rest = got, def = defaultRecord();
        // Masking the tested window with # in both records lets one comparison prove that no other
        // byte changed.
        rest.replace(c.offset, c.width, QByteArray(c.width, '#'));
        def.replace(c.offset, c.width, QByteArray(c.width, '#'));
        EXPECT_EQ(rest, def) << c.what;
    }
}

TEST(ReportFile, StatisticsRecordCarriesTheDigestOfTaj) {
    TestHome home;
    insertDoctor(home.db(), "12345", "Dr Valós");
    JelentesRow r;
    // Quantity 2 gives two identical statistics records.
    r.tevdb = "2";
    insertJelentes(home.db(), r);
    JelentesRow storno;
    storno.taj = storno.kukod = storno.tevkod = "";
    storno.tevdb = "-1";
    insertJelentes(home.db(), storno);

    // The statistics file takes the performance name plus an _AEEK suffix.
    const WriteOutcome out = FloppyAEEK(home.db(), kId, {});
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(QFileInfo(out.localPath).fileName(), "FM09211_AEEK.txt");
    const QByteArray got = readAll(out.localPath);
    // Each statistics record is 124 + 23 = 147 bytes, because the 9-byte taj is replaced by a
    // 32-character digest.
    ASSERT_EQ(got.size(), 3 * kStatisticsRecordLength);
    // MD5 of "123456788", upper-case hex; the fields after it moved on by 23 bytes.
    const QByteArray expected =
        defaultRecord().left(63) + "F5F091A697CD91C4170CDA38E81F4B1A" + defaultRecord().mid(72);
    EXPECT_EQ(got.left(147), expected);
    EXPECT_EQ(got.mid(147, 147), expected);
    // The storno row is written like any other, with the digest of the empty text.
    const QByteArray s = got.mid(294);
    EXPECT_EQ(s.mid(40, 9), QByteArray(9, ' '));
    EXPECT_EQ(s.mid(63, 32), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(s.mid(95, 1), "1");
    EXPECT_EQ(s.mid(121, 5), "     ");
    EXPECT_EQ(s.right(2), "\r\n");
}

TEST(ReportFile, InternationalRecordIsOneBytePerLetter) {
    TestHome home;
    // Values are stored as Unicode; the writer must emit each accented letter as one byte and pad
    // every field to its width.
    home.db().exec(
        "INSERT INTO JelentesEU (EsetID, Idoszak, nyomt_azon, mhely_azon, ellform_azon, ellat_azon, felvdat, "
        "tavdat, bizt_azon, nem, szuldat, veznev, utonev, kbizt_orsz, kbizt_azon, kartya_azon, kartya_dat, "
        "nyomt_toldat, nyomt_igdat, kbizt_nev, kbizt_cim) VALUES (7, '202611', 'E112', '123456789', '67', "
        "'15', '20261110', '20261110', 'AT-991', '2', '19750203', 'Őrsi-Würth', 'Árvíztűrő', 'AUT', "
        "'K77', 'C123', '20271231', '20260101', '20261231', 'Wiener Kasse', 'Wien, Hauptstraße 1')");
    const WriteOutcome out = FloppyEU(home.db(), kId, {});
    ASSERT_TRUE(out.ok);
    // The international file name carries no period digits, only the institution code between ZEL
    // and .INT.
    EXPECT_EQ(QFileInfo(out.localPath).fileName(), "ZELM092.INT");
    EXPECT_EQ(out.sendable, out.localPath);
    auto pad = [](const QByteArray& s, int w) { return s + QByteArray(w - s.size(), ' '); };
    // Widths add up to 277 bytes, and CR LF makes the 279-byte record checked below.
    const QByteArray expected = pad("202611", 6) + pad("E112", 6) + pad("123456789", 9) + pad("67", 2) +
                                pad("15", 9) + pad("20261110", 8) + pad("20261110", 8) + pad("AT-991", 20) +
                                pad("2", 1) + pad("19750203", 8) + pad("\xD5rsi-W\xFCrth", 31) +
                                pad("\xC1rv\xEDzt\xFBr\xF5", 26) + pad("AUT", 3) + pad("K77", 26) +
                                pad("C123", 20) + pad("20271231", 8) + pad("20260101", 8) +
                                pad("20261231", 8) + pad("Wiener Kasse", 30) +
                                pad("Wien, Hauptstra\xDF"
                                    "e 1",
                                    40) +
                                "\r\n";
    const QByteArray got = readAll(out.localPath);
    EXPECT_EQ(got.size(), kInternationalRecordLength);
    EXPECT_EQ(got, expected);
}

TEST(ReportFile, ACharacterOutsideTheCodePageIsRefusedAndNoFileIsLeft) {
    TestHome home;
    home.db().exec("INSERT INTO JelentesEU (EsetID, Idoszak, veznev) VALUES (3, '202611', 'Kovács')");
    // The second row holds characters that have no single-byte form in the code page.
    home.db().exec("INSERT INTO JelentesEU (EsetID, Idoszak, veznev) VALUES (4, '202611', 'Łukasz→')");
    // An earlier complete file of the same name must not stay behind as if it were this report.
    QDir().mkpath(monthFolder("202611"));
    QFile old(monthFolder("202611") + "/ZELM092.INT");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("regi");
    old.close();

    // A refused character stops the write: no file of that name remains, discarded reports its
    // path, and sendable stays empty.
    const WriteOutcome out = FloppyEU(home.db(), kId, {});
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(QFileInfo::exists(old.fileName()));
    EXPECT_TRUE(out.sendable.isEmpty());
    EXPECT_EQ(out.discarded, old.fileName());
    ASSERT_EQ(ui::script().shown.size(), 1);
    const ShownMessage& m = ui::script().shown[0];
    EXPECT_EQ(m.kind, mkError);
    EXPECT_EQ(m.caption, "Hiba a file lemezre írásakor!");
    // The message locates the fault by 1-based record number in row order, by case id, by column
    // and by the refused character.
    EXPECT_TRUE(m.text.contains("2. jelentés rekord")) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains("EsetID: 4")) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains("veznev")) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains("→")) << m.text.toStdString();
}

TEST(ReportFile, ARefusedCharacterIsNamedByItsCodePoint) {
    const struct {
        QString value;
        const char* named;
    } cases[] = {{QString::fromUtf8("Kiss \xF0\x9F\x98\x80"), "U+1F600"}, // outside the BMP
                 {QString::fromUtf8("Nagy\xE2\x86\x92"), "\"→\", U+2192"},
                 {"Tab\tos", "U+0009"}};
    for (const auto& c : cases) {
        // A fresh home and a cleared shown list per case, so each case sees exactly one message.
        TestHome home;
        ui::script().shown.clear();
        home.db().exec("INSERT INTO JelentesEU (EsetID, Idoszak, veznev) VALUES (4, '202611', :v)",
                       {{"v", c.value}});
        EXPECT_FALSE(FloppyEU(home.db(), kId, {}).ok);
        ASSERT_EQ(ui::script().shown.size(), 1);
        EXPECT_TRUE(ui::script().shown[0].text.contains(QString::fromUtf8(c.named)))
            << ui::script().shown[0].text.toStdString();
    }
}

TEST(ReportFile, QuantityThatIsNoNumberOrBeyondTheEntryListsIsRefused) {
    const struct {
        const char* tevdb;
        const char* says;
    } cases[] = {{"", "nem egész szám"}, {"10", "túl nagy: \"10\""}, {"99", "legfeljebb 9"}};
    // TEVDB must parse as an integer no greater than 9: empty is no number, while 10 and 99 exceed
    // the limit. Any refusal leaves no performance file behind.
    for (const auto& c : cases) {
        TestHome home;
        ui::script().shown.clear();
        JelentesRow r;
        r.tevdb = c.tevdb;
        insertJelentes(home.db(), r);
        EXPECT_FALSE(Floppy(home.db(), kId, {}).ok) << c.tevdb;
        ASSERT_EQ(ui::script().shown.size(), 1) << c.tevdb;
        const QString text = ui::script().shown[0].text;
        EXPECT_TRUE(text.contains("TEVDB") && text.contains(QString::fromUtf8(c.says))) << text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(monthFolder("202611") + "/FM09211.txt")) << c.tevdb;
    }
}

TEST(ReportFile, FileNameWithASpaceIsRefused) {
    TestHome home;
    insertJelentes(home.db(), {});
    // The institution code is part of the file name, so a space in it makes the name invalid.
    const WriteOutcome out = Floppy(home.db(), {"M 92", "202611"}, {});
    EXPECT_FALSE(out.ok);
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_EQ(ui::script().shown[0].text, "Érvénytelen file-név!");
    EXPECT_EQ(ui::script().shown[0].caption, "File hiba!");
    EXPECT_TRUE(out.sendable.isEmpty());
}

TEST(ReportFile, CopyToAChosenFolderWithTheAccompanyingListAndCorrectionStamp) {
    TestHome home;
    insertDoctor(home.db(), "12345", "Dr Valós");
    const qlonglong b = insertPatient(home.db());
    CaseRow korr;
    korr.betegId = b;
    korr.korr = true;
    const qlonglong e1 = insertCase(home.db(), korr);
    CaseRow plain;
    plain.betegId = b;
    const qlonglong e2 = insertCase(home.db(), plain);
    korr.felvDatum = "2026.10.03."; // a correction case that is not in this report
    const qlonglong e3 = insertCase(home.db(), korr);
    JelentesRow r1;
    r1.esetId = e1;
    insertJelentes(home.db(), r1);
    JelentesRow r2;
    r2.esetId = e2;
    insertJelentes(home.db(), r2);

    // The accompanying list as the print left it: text and PDF, no HTML or RTF.
    QDir().mkpath(listFolder("202611"));
    for (const char* ext : {".txt", ".pdf"}) {
        QFile f(listFolder("202611") + "/FKJM09211" + ext);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ext);
    }
    QTemporaryDir target;
    // A file already in the target must be overwritten, whatever its length.
    QFile stale(target.filePath("FM09211.txt"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("régi tartalom, hosszabb mint az új? nem számít");
    stale.close();
    // Answers queue in the order asked: Ok for the done message, Yes for the folder question; the
    // folder dialog draws from fileAnswers.
    ui::script().messageAnswers = {mrOk, mrYes};
    ui::script().fileAnswers = {target.path()};
    CopyTarget chosen;
    ASSERT_TRUE(chooseCopyTarget(&chosen));
    EXPECT_EQ(copyButtonCaption(chosen), "Másolás lemez-re");

    // With a copy target, Floppy copies the file and the list files that exist (txt and pdf here)
    // into a Kisero subfolder, sets listPresent and stamps this report's correction cases.
    const WriteOutcome out = Floppy(home.db(), kId, chosen);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(readAll(target.filePath("FM09211.txt")), readAll(out.localPath));
    EXPECT_EQ(readAll(target.filePath("Kisero/FKJM09211.txt")), ".txt");
    EXPECT_EQ(readAll(target.filePath("Kisero/FKJM09211.pdf")), ".pdf");
    EXPECT_FALSE(QFileInfo::exists(target.filePath("Kisero/FKJM09211.html")));
    EXPECT_TRUE(out.listPresent);
    EXPECT_EQ(shownTexts(), QStringList({"A jelentés file-ok másolása elkészült!",
                                         "Jelentés file-t tartalmazó mappa megynitása?"}));
    EXPECT_EQ(ui::script().shown[1].defaultButton, mbNo);
    EXPECT_EQ(out.textArea,
              "A jelentés file elérési útja: " + QDir::toNativeSeparators(target.filePath("FM09211.txt")));
    // Yes to the folder question records the folder as opened.
    EXPECT_EQ(out.openedFolder, QFileInfo(target.filePath("FM09211.txt")).absolutePath());

    // Rows come in EsetID order, e1, e2, e3, which fixes the row indexes below.
    const Query q = home.db().select("SELECT EsetID, korr_j_datum FROM Eset ORDER BY EsetID");
    EXPECT_EQ(q.text(0, "korr_j_datum"), "2026.12.13."); // reported correction case
    EXPECT_TRUE(q.value(1, "korr_j_datum").isNull());    // not a correction case
    EXPECT_TRUE(q.value(2, "korr_j_datum").isNull());    // not in this report
    EXPECT_EQ(q.value(2, "EsetID").toLongLong(), e3);
}

TEST(ReportFile, LocalReportFolderOnlyAndFloppyMessages) {
    struct Case {
        bool localList;
        bool floppy;
        const char* message;
        int kind;
    } cases[] = {
        {true, false, "A jelentés file-ok másolása elkészült!", mkInfo},
        {false, false, "A jelentés file-ok másolása kész de a kísérőjegyzék nem került a lemez-re!",
         mkWarning},
        {true, true, "A floppy elkészült!", mkInfo},
        {false, true, "A floppy elkészült de a kísérőjegyzék nem került a floppy-ra!", mkWarning},
    };
    // Text and kind depend on the floppy flag and on the list: a missing list turns the info into
    // a warning, and a floppy target changes the wording and skips the folder question.
    for (const Case& c : cases) {
        TestHome home;
        insertJelentes(home.db(), {});
        if (c.localList) {
            QDir().mkpath(listFolder("202611"));
            QFile f(listFolder("202611") + "/FKJM09211.txt");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        QTemporaryDir floppy;
        // The second member marks a floppy target; the empty target copies nothing yet still
        // reports the copy as done.
        const CopyTarget target = c.floppy ? CopyTarget{floppy.path(), true} : CopyTarget{};
        const WriteOutcome out = Floppy(home.db(), kId, target);
        ASSERT_TRUE(out.ok);
        ASSERT_GE(ui::script().shown.size(), 1);
        EXPECT_EQ(ui::script().shown[0].text, c.message);
        EXPECT_EQ(ui::script().shown[0].kind, c.kind);
        EXPECT_EQ(ui::script().shown[0].caption, "A jelentés kész!");
        if (c.floppy) {
            EXPECT_EQ(ui::script().shown.size(), 1); // no folder question after a floppy
            EXPECT_TRUE(QFileInfo::exists(floppy.filePath("FM09211.txt")));
        } else {
            // Without a floppy, the text area shows the native local path and copyPath stays
            // empty.
            EXPECT_EQ(out.textArea,
                      "A jelentés file elérési útja: " + QDir::toNativeSeparators(out.localPath));
            EXPECT_TRUE(out.copyPath.isEmpty());
        }
    }
}

TEST(ReportFile, UnreachableTargetStopsAfterTheLocalFile) {
    TestHome home;
    const qlonglong b = insertPatient(home.db());
    CaseRow korr;
    korr.betegId = b;
    korr.korr = true;
    JelentesRow r;
    r.esetId = insertCase(home.db(), korr);
    insertJelentes(home.db(), r);
    // All three report types share the copy step, so each is run against a folder that does not
    // exist.
    for (ReportType type : {ReportType::Performance, ReportType::Statistics, ReportType::International}) {
        ui::script().shown.clear();
        const WriteOutcome out = writeReport(type, home.db(), kId, {home.file("nincs/ilyen"), false});
        EXPECT_FALSE(out.ok);
        ASSERT_EQ(ui::script().shown.size(), 1);
        EXPECT_EQ(ui::script().shown[0].text, "File megnyitási hiba!");
        EXPECT_EQ(ui::script().shown[0].caption, "Hiba a másoláskor!");
        // The local file is kept even though the copy failed.
        EXPECT_TRUE(QFileInfo::exists(out.localPath));
    }
    // No stamp when the copy did not happen.
    EXPECT_TRUE(home.db().scalar("SELECT korr_j_datum FROM Eset").isNull());
}

TEST(ReportFile, StatisticsCopyClipboardAndUploadPage) {
    TestHome home;
    insertJelentes(home.db(), {});
    // The upload page address is this stored base with a fixed path appended.
    IniWrite("Egyeb", "AEEK_url", "https://aeek.example.hu/");
    QTemporaryDir target;
    // A plain folder target: the statistics copy carries no accompanying list.
    const WriteOutcome out = FloppyAEEK(home.db(), kId, {target.path(), false});
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(readAll(target.filePath("FM09211_AEEK.txt")), readAll(out.localPath));
    EXPECT_FALSE(QFileInfo::exists(target.filePath("Kisero")));
    // The local path in native separators is put on the clipboard for the upload.
    EXPECT_EQ(out.clipboard, QDir::toNativeSeparators(out.localPath));
    EXPECT_EQ(shownTexts(),
              QStringList({"A jelentés file-ok másolása elkészült!",
                           "Jelentés file-t tartalmazó mappa megynitása?", "AEEK weboldalának megnyitása?"}));
    EXPECT_EQ(ui::script().shown[2].caption, "Jelentés file feltöltése A file elérési útja a vágólapon!");
    // The upload question defaults to Yes, unlike the folder question.
    EXPECT_EQ(ui::script().shown[2].defaultButton, mbYes);
    EXPECT_EQ(out.openedUrl, "https://aeek.example.hu/zelkor/index.php");
    EXPECT_TRUE(home.db().scalar("SELECT count(*) FROM Eset WHERE korr_j_datum IS NOT NULL").toInt() == 0);
}
