/*
 * Tests the printing layer through the GUI entry points. A PrintDriver object created before a
 * print decides the format, file, preview or cancel choice, and it counts the options steps and
 * previews. The helpers below turn PDF, HTML, RTF or text output back into visible text and
 * squeeze its whitespace, so tests can check plain substrings. Surgery fills a database with one
 * patient, two cases and the master rows the layouts name. The tests cover every layout in four
 * formats, address and shared-identifier edge cases, the options dialog, preview navigation, the
 * Kisero list files and their copy step, and the Hibalista notice and printout, also when reached
 * from the report window.
 */
#include "app/guiactions.h"
#include "app/names.h"
#include "data/codepage.h"
#include "data/ini.h"
#include "fixtures.h"
#include "guitest.h"
#include "print_driver.h"
#include "printing/printframe.h"
#include "printing/prints.h"
#include "report_fixtures.h"
#include "reporting/listdata.h"
#include "reporting/qebjel.h"
#include "reporting/reportfile.h"
#include "reporting/reportlists.h"
#include "testhome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace zk;
using namespace zk::print;
using zk::report::Hibalista;
using zk::report::Kisero;
using zk::test::pdfText;
using zk::test::PrintDriver;

namespace {

// The visible text of our RTF: \'xx as Windows-1250, \uN? as the character, control words dropped.
QString rtfText(const QByteArray& rtf) {
    QString out;
    for (int i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        // A backslash as the very last byte fails this test and is copied as plain text by the
        // final branch.
        if (c == '\\' && i + 1 < rtf.size()) {
            const char n = rtf[i + 1];
            if (n == '\'') {
                // The two hex digits after \' give one Windows-1250 byte. i += 3 plus the loop's
                // ++i steps over the backslash, the quote and both digits.
                out += fromCp1250(QByteArray(1, char(rtf.mid(i + 2, 2).toInt(nullptr, 16))));
                i += 3;
            } else if (n == '\\' || n == '{' || n == '}') {
                out += QLatin1Char(n);
                ++i;
            } else if (n == 'u' && i + 2 < rtf.size() &&
                       (std::isdigit(uchar(rtf[i + 2])) || rtf[i + 2] == '-')) {
                int j = i + 2;
                while (j < rtf.size() && (std::isdigit(uchar(rtf[j])) || rtf[j] == '-'))
                    ++j;
                out += QChar(char16_t(rtf.mid(i + 2, j - i - 2).toInt()));
                // i lands on the character after the digits, and the loop's ++i steps past it, so
                // exactly one fallback character is dropped.
                i = j; // the replacement '?'
            } else {
                // Any other control word, meaning its letters, an optional signed number and one
                // delimiting space, becomes a single space so neighbouring words stay apart. i = j
                // - 1 because the loop increments.
                int j = i + 1;
                while (j < rtf.size() && std::isalpha(uchar(rtf[j])))
                    ++j;
                while (j < rtf.size() && (std::isdigit(uchar(rtf[j])) || rtf[j] == '-'))
                    ++j;
                if (j < rtf.size() && rtf[j] == ' ') ++j;
                i = j - 1;
                out += QLatin1Char(' ');
            }
        } else if (c == '{' || c == '}' || c == '\n') {
            // Group braces and newlines become spaces; squeeze later collapses the runs.
            out += QLatin1Char(' ');
        } else {
            out += QLatin1Char(c);
        }
    }
    return out;
}

QString decodeTxt(const QByteArray& b) {
    // A UTF-8 byte order mark means UTF-8; anything else is decoded as Windows-1250, so text
    // output in either encoding reads back the same.
    return b.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(b.mid(3)) : fromCp1250(b);
}

QString readAs(const QString& path, FileFormat f) {
    QFile file(path);
    // PDF text comes from pdfText on the path, so the QFile is never opened for it.
    if (f == FileFormat::Pdf) return pdfText(path);
    // An unreadable file yields empty text, which the callers' ASSERT_FALSE(isEmpty) turns into a
    // failure.
    if (!file.open(QIODevice::ReadOnly)) return QString();
    const QByteArray b = file.readAll();
    if (f == FileFormat::Html) {
        // The visible text: the body without its tags.
        QString h = QString::fromUtf8(b);
        h = h.mid(h.indexOf(QStringLiteral("<body>")));
        h.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
        // &amp; is decoded last, so an escaped "&amp;lt;" becomes the text "&lt;" and not '<'.
        return h.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    }
    if (f == FileFormat::Rtf) return rtfText(b);
    return decodeTxt(b);
}

QString squeeze(QString s) {
    // Every whitespace run, including line breaks and the spaces rtfText inserts, becomes one
    // space, so an expected phrase matches whatever the layout's breaks were. The ends are not
    // trimmed.
    return s.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

// A small surgery: one patient with a case of two procedures, the master rows the prints name.
struct Surgery {
    // beteg is the patient's Azonosito. eset is the case with two procedures, and esetEU is a
    // second case in category 0E with an E112 record.
    qlonglong beteg = 0, eset = 0, esetEU = 0;
    explicit Surgery(Database& db) {
        // The institution name written here is the inst text the patient and case prints are
        // expected to show.
        IniWrite(QStringLiteral("intezet"), QStringLiteral("intnev"), QStringLiteral("Győri Fogászati Kft."));
        IniWrite(QStringLiteral("intezet"), QStringLiteral("qebkod"), QStringLiteral("K517"));
        test::PatientRow p;
        p.nev = QStringLiteral("Őri Ödönné");
        p.szuldatum = QStringLiteral("1961.02.28.");
        beteg = test::insertPatient(db, p);
        // Address, sex, two illness flags, a remark and the foreign insurance fields that the
        // patient sheet and E-form print are expected to show.
        test::setFields(db, "Betegtorzs", "Azonosito", beteg,
                        {{"irszam", "9021"},
                         {"varos", "Győr"},
                         {"utca", "Árpád út 12."},
                         {"nem", 2},
                         {"b_sziv", 1},
                         {"b_asztma", 1},
                         {"megj", "Penicillin-érzékeny"},
                         {"FirstName", "Júlia"},
                         {"LastName", "Szűcs"},
                         {"bizt_azon", "DE-778812"},
                         {"kartya_dat", "2027.03.31."},
                         {"kbizt_nev", "AOK Bayern"},
                         {"allampolg", "DEU"}});
        test::insertSurgery(db, "123456789", "Fő utcai fogászat");
        test::insertDoctor(db, "12345", "Dr. Kőműves Ágnes");
        // Our own rows replace the shipped ones of the same codes.
        db.exec("DELETE FROM Terites WHERE TerKat='01'");
        db.exec("DELETE FROM Allampolgar WHERE kod='HUN'");
        db.exec("DELETE FROM BNOtorzs WHERE Kod='K0210'");
        test::insertCategory(db, "01", "Társadalombiztosítás");
        db.exec("INSERT INTO Kuldo (kod, nev, cim) VALUES ('987654321', 'Szájsebészet Ügyelet', 'Pécs')");
        db.exec("INSERT INTO Allampolgar (ORSZAG, kod) VALUES ('Magyarország', 'HUN')");
        db.exec("DELETE FROM IRSZ2"); // the shipped post codes would make the list long
        db.exec("INSERT INTO IRSZ2 (Irszam, Telepules) VALUES ('9021', 'Győr')");
        db.exec("INSERT INTO BNOtorzs (Kod, Nev) VALUES ('K0210', 'Dentinszuvasodás')");
        // TA111 is worth 150 points and its procedure has quantity 2, giving the 300 in the
        // history; adding TA103's 40 gives the 340 on the case sheet.
        test::insertCode(db, {QStringLiteral("TA111"), 150, QStringLiteral("Tömés két felszínen")});
        test::insertCode(db, {QStringLiteral("TA103"), 40, QStringLiteral("Érzéstelenítés")});
        test::CaseRow c;
        c.betegId = beteg;
        c.naplo = 4711;
        eset = test::insertCase(db, c);
        test::setFields(db, "Eset", "EsetID", eset, {{"megj", "Kontroll két hét múlva"}});
        test::insertProc(db, {eset, QStringLiteral("TA111"), QStringLiteral("K0210"), "16", "MOD", 2});
        test::insertProc(db, {eset, QStringLiteral("TA103"), {}, "16", {}, 1});
        // The same CaseRow is reused, so the EU case keeps the patient and changes only terites,
        // felvDatum and naplo.
        c.terites = QStringLiteral("0E");
        c.felvDatum = QStringLiteral("2026.11.12.");
        c.naplo = 4712;
        esetEU = test::insertCase(db, c);
        test::insertCaseEU(db, esetEU, beteg, QStringLiteral("E112"), QStringLiteral("2026.01.01."),
                           QStringLiteral("2026.12.31."));
        test::insertProc(db, {esetEU, QStringLiteral("TA111"), {}, "26", "O", 1});
    }
};

struct PrintCase {
    const char* name;
    // print starts one print: window prints return true, master lists return printMasterList's
    // result. expected holds substrings of the squeezed output text.
    std::function<bool(const Surgery&)> print;
    QStringList expected;
};

} // namespace

class HibalistaPrint : public test::GuiTest {};
class KiseroPrint : public test::GuiTest {};
class Preview : public test::GuiTest {};
class PrintOptions : public test::GuiTest {};
class Prints : public test::GuiTest {};
class ReportWindow : public test::GuiTest {};

// Twelve layouts in four formats make 48 prints. Each print needs exactly one options step and
// output that contains every expected phrase, and no message box may appear during the whole run.
TEST_F(Prints, EveryLayoutCarriesItsDataAndHungarianLettersIntoEveryFormat) {
    test::TestHome home;
    Surgery s(home.db());
    const QString inst = QStringLiteral("Győri Fogászati Kft.");
    const PrintCase cases[] = {
        {"patient sheet",
         [](const Surgery& s) {
             gui::openWindow(names::kPrintPatientSheet, nullptr, int(s.beteg));
             return true;
         },
         {inst, "Betegadatlap", "Őri Ödönné", "123456788", "1961.02.28.", "9021 Győr, Árpád út 12.", "Nő",
          "Szívbetegségek, Asztma", "Penicillin-érzékeny"}},
        {"patient history",
         [](const Surgery& s) {
             gui::openWindow(names::kPrintPatientHistory, nullptr, int(s.beteg));
             return true;
         },
         {inst, "Kórtörténet", "Őri Ödönné", "9021 Győr, Árpád út 12.", "2026.11.12.", "2026.11.10.", "TA111",
          "Tömés két felszínen", "Dentinszuvasodás", "MOD", "300", "Érzéstelenítés",
          "Kontroll két hét múlva"}},
        {"case sheet",
         [](const Surgery& s) {
             gui::openWindow(names::kPrintCaseSheet, nullptr, int(s.eset));
             return true;
         },
         {inst, "Esetfelvételi lap", "Őri Ödönné", "9021 Győr, Árpád út 12.", "Fő utcai fogászat",
          "Dr. Kőműves Ágnes", "Tömés két felszínen", "K0210", "Dentinszuvasodás", "340",
          "Kontroll két hét múlva", "4711"}},
        {"E-form sheet",
         [](const Surgery& s) {
             // The E-form is opened on the EU case; its dates are expected day first, unlike the
             // dotted year-first dates of the other prints.
             gui::openWindow(names::kPrintEForm, nullptr, int(s.esetEU));
             return true;
         },
         {"Szűcs", "Júlia", "28.02.1961", "31.03.2027", "DE-778812", "AOK Bayern", "E112", "2026.11.12.",
          "4712"}},
        {"surgeries",
         [](const Surgery&) { return printMasterList(nullptr, 1); },
         {"Rendelők", "Fő utcai fogászat", "123456789"}},
        {"referrers",
         [](const Surgery&) { return printMasterList(nullptr, 2); },
         {"Szájsebészet Ügyelet", "Pécs"}},
        {"doctors",
         [](const Surgery&) { return printMasterList(nullptr, 3); },
         {"Orvosok", "Dr. Kőműves Ágnes"}},
        {"codes",
         [](const Surgery&) { return printMasterList(nullptr, 4); },
         {"Beavatkozás kódok", "Érzéstelenítés", "2099.12.31."}},
        {"categories",
         [](const Surgery&) { return printMasterList(nullptr, 5); },
         {"Térítési kategóriák", "Társadalombiztosítás"}},
        {"diagnoses",
         [](const Surgery&) { return printMasterList(nullptr, 6); },
         {"BNO kódok", "Dentinszuvasodás"}},
        {"countries",
         [](const Surgery&) { return printMasterList(nullptr, 7); },
         {"Állampolgárság", "Magyarország"}},
        {"post codes",
         [](const Surgery&) { return printMasterList(nullptr, 8); },
         {"Irányítószámok", "9021", "Győr"}},
    };
    const FileFormat formats[] = {FileFormat::Pdf, FileFormat::Html, FileFormat::Text, FileFormat::Rtf};
    for (const PrintCase& c : cases) {
        for (FileFormat f : formats) {
            SCOPED_TRACE(std::string(c.name) + " " + formatInfo(f).extension.toStdString());
            PrintDriver drv;
            drv.format = f;
            // Spaces become underscores in the case name, and each format writes its own file next
            // to the others, since the extension is added to this base name.
            drv.file = home.file(QStringLiteral("out/") + QString::fromUtf8(c.name).replace(u' ', u'_'));
            QDir().mkpath(home.file(QStringLiteral("out")));
            const QString path = drv.file + u'.' + formatInfo(f).extension; // added by the dialog
            // Removing stale output first ensures the text read back was written by this print.
            QFile::remove(path);
            c.print(s);
            // A fresh driver is made for every print, so 1 means exactly one options step for this
            // print.
            EXPECT_EQ(drv.options, 1);
            const QString text = squeeze(readAs(path, f));
            ASSERT_FALSE(text.isEmpty());
            for (const QString& e : c.expected)
                EXPECT_TRUE(text.contains(e)) << e.toStdString();
        }
    }
    EXPECT_TRUE(ui::script().shown.isEmpty()) << ui::script().shown.value(0).text.toStdString();
}

TEST_F(Prints, AnAddressWithoutATownHasNoStrayComma) {
    test::TestHome home;
    Surgery s(home.db());
    test::setFields(home.db(), "Betegtorzs", "Azonosito", s.beteg, {{"varos", ""}});
    const std::pair<QString, const char*> prints[] = {{names::kPrintPatientSheet, "sheet"},
                                                      {names::kPrintPatientHistory, "history"}};
    for (const auto& [name, file] : prints) {
        PrintDriver drv;
        drv.file = home.file(QStringLiteral("out/") + QLatin1String(file));
        QDir().mkpath(home.file(QStringLiteral("out")));
        gui::openWindow(name, nullptr, int(s.beteg));
        // No format is set, so the test reads the PDF at the base name plus .pdf.
        const QString text = squeeze(pdfText(drv.file + QStringLiteral(".pdf")));
        // With an empty town, the post code is followed directly by the comma and the street.
        EXPECT_TRUE(text.contains("9021, Árpád út 12.")) << text.toStdString();
        EXPECT_FALSE(text.contains("9021 ,")) << file;
    }
}

// Patients sharing an identifier (the shared pseudo number here) each print their own sheet.
TEST_F(Prints, ThePatientSheetIsThePatientsOwnWhenTheIdentifierIsShared) {
    test::TestHome home;
    Surgery s(home.db());
    // Both patients get the same TAJ. The sheet is opened by Azonosito, and none of the other
    // patient's name, TBC flag or remark may appear on it.
    test::setFields(home.db(), "Betegtorzs", "Azonosito", s.beteg, {{"TAJ", "900000007"}});
    const qlonglong other = test::insertPatient(home.db(), {.taj = "900000007", .nev = "Másik Márta"});
    test::setFields(home.db(), "Betegtorzs", "Azonosito", other,
                    {{"b_tbc", 1}, {"megj", "Idegen megjegyzés"}});
    PrintDriver drv;
    drv.file = home.file(QStringLiteral("sheet"));
    gui::openWindow(names::kPrintPatientSheet, nullptr, int(s.beteg));
    const QString text = squeeze(pdfText(drv.file + QStringLiteral(".pdf")));
    EXPECT_TRUE(text.contains("Őri Ödönné")) << text.toStdString();
    for (const char* foreign : {"Másik Márta", "TBC", "Idegen megjegyzés"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(foreign))) << foreign;
}

TEST_F(PrintOptions, FileNameRulesDestinationsAndCopies) {
    test::TestHome home;
    // The copies field starts from Pcopies in the ini.
    IniWrite(QStringLiteral("Egyeb"), QStringLiteral("Pcopies"), QStringLiteral("3"));
    PrintSettings s;
    TdtFormSetup dlg(s);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Nyomtatási opciók"));
    EXPECT_EQ(dlg.editCopies->text(), QStringLiteral("3"));
    // Which branch runs depends on the machine; the rest of the test holds either way.
    if (!hasPrinter()) {
        // Without a printer: the label says so, only preview and file can be chosen.
        EXPECT_EQ(dlg.lblPrinter->text(), QStringLiteral("Nincs nyomtató installálva"));
        EXPECT_FALSE(dlg.rbPrinter->isEnabled());
        EXPECT_TRUE(dlg.rbPreview->isChecked());
    }
    dlg.rbFile->setChecked(true);
    // File output without a name keeps OK off, and the copies field is disabled for file output.
    EXPECT_FALSE(dlg.btnOK->isEnabled()); // no name yet
    EXPECT_FALSE(dlg.editCopies->isEnabled());
    dlg.editFileName->setText(QStringLiteral("lista"));
    // setText is not a user edit and emits no textEdited, so the controls are refreshed
    // explicitly.
    dlg.updateControls();
    EXPECT_TRUE(dlg.btnOK->isEnabled());

    for (const char* bad : {"a*b", "a?b", "a\"b", "a<b", "a>b", "a|b"}) {
        ui::script().shown.clear();
        dlg.editFileName->clear();
        dlg.editFileName->setText(QString::fromUtf8(bad));
        // textEdited is emitted by hand for the same reason. Each forbidden character must raise
        // exactly one message box and keep OK disabled.
        Q_EMIT dlg.editFileName->textEdited(dlg.editFileName->text());
        ASSERT_EQ(ui::script().shown.size(), 1) << bad;
        EXPECT_EQ(ui::script().shown[0].text,
                  QStringLiteral("A file-név nem tartalmazhatja a következő karaktereket: /*?\"<>|"));
        EXPECT_EQ(ui::script().shown[0].caption, QStringLiteral("Hiba a file létrehozásakor!"));
        EXPECT_FALSE(dlg.btnOK->isEnabled()) << bad;
    }

    // A name without a point gets the format's extension; a relative name lands in the home.
    dlg.editFileName->setText(QStringLiteral("havi lista"));
    dlg.cmbFormat->setCurrentIndex(dlg.cmbFormat->findData(int(FileFormat::Rtf)));
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.settings().destination, Destination::File);
    EXPECT_EQ(dlg.settings().fileName, home.file(QStringLiteral("havi lista.rtf")));
    // A name that already has a dot keeps its extension even when it differs from the format's. A
    // dot only in the folder part does not count, so .ndr is added for Snapshot.
    EXPECT_EQ(withExtension(QStringLiteral("/x/lista.v1"), FileFormat::Pdf), QStringLiteral("/x/lista.v1"));
    EXPECT_EQ(withExtension(QStringLiteral("/x.d/lista"), FileFormat::Snapshot),
              QStringLiteral("/x.d/lista.ndr"));

    // A report that asks for the file and forbids the preview.
    PrintSettings onlyFile;
    onlyFile.allowPreview = false;
    onlyFile.allowPrinter = false;
    onlyFile.preferred = Destination::File;
    // With preview and printer both disallowed and File preferred, the file option is preselected
    // and the other two are disabled.
    TdtFormSetup fileDlg(onlyFile);
    EXPECT_TRUE(fileDlg.rbFile->isChecked());
    EXPECT_FALSE(fileDlg.rbPreview->isEnabled());
    EXPECT_FALSE(fileDlg.rbPrinter->isEnabled());
    QStringList names;
    for (int i = 0; i < fileDlg.cmbFormat->count(); ++i)
        names << fileDlg.cmbFormat->itemText(i);
    // The first combo item is skipped; the other five format names must appear in this order.
    EXPECT_EQ(names.mid(1), (QStringList{"Native Printer Output (PRN)", "Adobe Acrobat (PDF)",
                                         "Web Page (HTML)", "Plain Text (TXT)", "Rich Text Format (RTF)"}));
}

TEST_F(Preview, KeysAndButtonsTurnThePages) {
    test::TestHome home;
    Document doc;
    doc.title = QStringLiteral("Próba");
    for (int i = 0; i < 4; ++i) {
        Page p;
        // Four one-line pages labelled by their number, so page() can be checked against each
        // navigation step.
        p.texts.append({20, 20, 100, 5, QStringLiteral("%1. oldal").arg(i + 1), 12, false, false, alLeft});
        doc.pages.append(p);
    }
    TMyPreview w(doc, {});
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Nyomtatási kép - Próba"));
    // The print button is available exactly when a printer is installed.
    EXPECT_EQ(w.btnPrint->isEnabled(), hasPrinter());
    auto key = [&w](int k, const QString& text = QString()) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&w, &e);
    };
    EXPECT_EQ(w.page(), 0);
    EXPECT_FALSE(w.btnPrior->isEnabled());
    // n and N go to the next page, p to the previous, End to the last, and E to the first page.
    key(Qt::Key_N, QStringLiteral("n"));
    EXPECT_EQ(w.page(), 1);
    key(Qt::Key_End);
    EXPECT_EQ(w.page(), 3);
    EXPECT_FALSE(w.btnNext->isEnabled());
    key(Qt::Key_N, QStringLiteral("N"));
    // Next on the last page keeps page 3, and the next button is already disabled there.
    EXPECT_EQ(w.page(), 3); // stays on the last page
    key(Qt::Key_P, QStringLiteral("p"));
    EXPECT_EQ(w.page(), 2);
    key(Qt::Key_E, QStringLiteral("E"));
    EXPECT_EQ(w.page(), 0);
    w.btnLast->click();
    EXPECT_EQ(w.page(), 3);
    w.btnFirst->click();
    w.btnNext->click();
    EXPECT_EQ(w.page(), 1);
    // Typing a page number and Enter; other characters are not taken.
    w.editPage->clear();
    // Keys sent to the dialog reach editPage. The letter is refused and the digit kept, so Return
    // jumps to page 3, which is index 2.
    key(Qt::Key_Z, QStringLiteral("z"));
    key(Qt::Key_3, QStringLiteral("3"));
    EXPECT_EQ(w.editPage->text(), QStringLiteral("3"));
    key(Qt::Key_Return);
    EXPECT_EQ(w.page(), 2);
    const double z = w.zoom();
    key(Qt::Key_Plus, QStringLiteral("+"));
    EXPECT_GT(w.zoom(), z);
    // The dialog is shown first, so that x closing it can be seen as visibility turning false.
    w.show();
    key(Qt::Key_X, QStringLiteral("x"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_F(KiseroPrint, ThePrintedListLeavesItsFourFilesForTheCopyStep) {
    test::TestHome home;
    Database& db = home.db();
    test::insertSurgery(db, "123456789", "Fő utcai fogászat");
    test::insertCode(db, {QStringLiteral("TA111"), 150, QStringLiteral("Tömés")});
    for (int i = 0; i < 3; ++i) {
        test::JelentesRow r;
        // i / 2 gives esetId 10, 10, 11: three rows in two cases.
        r.esetId = 10 + i / 2; // two cases
        r.tevdb = "2";
        test::insertJelentes(db, r);
    }
    const report::ReportId id{QStringLiteral("K517"), QStringLiteral("202611")};
    // The list files go into the folder for the report's month; the cancel and preview checks look
    // there.
    const QString folder = report::listFolder(id.month);
    {
        // Cancelling the print leaves nothing behind.
        PrintDriver drv;
        drv.cancel = true;
        EXPECT_FALSE(Kisero(nullptr, report::ReportType::Performance, id,
                            QStringLiteral("Győri Fogászati Kft."),
                            QStringLiteral("2026.11.01. - 2026.11.30.")));
        // A cancelled print returns false and leaves no file in the folder.
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    }
    PrintDriver drv;
    drv.preview = true;
    EXPECT_TRUE(Kisero(nullptr, report::ReportType::Performance, id, QStringLiteral("Győri Fogászati Kft."),
                       QStringLiteral("2026.11.01. - 2026.11.30.")));
    EXPECT_EQ(drv.previews, 1);
    QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    // One base name is written in four formats, listed here in name order.
    EXPECT_EQ(files, (QStringList{"FKJK51711.html", "FKJK51711.pdf", "FKJK51711.rtf", "FKJK51711.txt"}));
    for (const auto& [ext, f] : {std::pair{".pdf", FileFormat::Pdf},
                                 {".html", FileFormat::Html},
                                 {".txt", FileFormat::Text},
                                 {".rtf", FileFormat::Rtf}}) {
        SCOPED_TRACE(ext);
        const QString text = squeeze(readAs(folder + QStringLiteral("/FKJK51711") + QLatin1String(ext), f));
        for (const char* e : {"Kísérőjegyzék", "Győri Fogászati Kft.", "K517", "2026.11.01. - 2026.11.30.",
                              "Fő utcai fogászat", "123456789", "Összesen:"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(e))) << e;
        // 2 cases, 3 rows of quantity 2 = 6 services, 6 x 150 = 900 points.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b2 6 900\\b")))) << text.toStdString();
    }

    // The copy step of the report files finds the list.
    QTemporaryDir target;
    AppState::instance().currentUser = QStringLiteral("admin");
    // Three queued No answers cover the questions the copy step may ask; listPresent and the
    // copied PDF under Kisero show that the list was still found.
    ui::script().messageAnswers = {mrNo, mrNo, mrNo};
    const report::WriteOutcome out =
        report::writeReport(report::ReportType::Performance, db, id, {target.path(), false});
    EXPECT_TRUE(out.listPresent);
    EXPECT_TRUE(QFile::exists(target.filePath(QStringLiteral("Kisero/FKJK51711.pdf"))));
}

TEST_F(KiseroPrint, InternationalListCountsTheZeroECasesOfThePeriod) {
    test::TestHome home;
    Database& db = home.db();
    Surgery s(db);
    PrintDriver drv;
    drv.preview = true;
    const report::ReportId id{QStringLiteral("K517"), QStringLiteral("202611")};
    EXPECT_TRUE(Kisero(nullptr, report::ReportType::International, id, QStringLiteral("Győri Fogászati Kft."),
                       QStringLiteral("2026.11.01. - 2026.11.30."), QStringLiteral("2026.11.01."),
                       QStringLiteral("2026.11.30.")));
    const QString text =
        squeeze(readAs(report::listFolder(id.month) + QStringLiteral("/FKJK51711.txt"), FileFormat::Text));
    EXPECT_TRUE(text.contains(QStringLiteral("Kísérőjegyzék - 0E térítési kategória jelentése")));
    // Only the 0E case counts: one case for the surgery.
    EXPECT_TRUE(text.contains(QStringLiteral("123456789 Fő utcai fogászat 1"))) << text.toStdString();
    // The international list leaves no snapshot file.
    EXPECT_FALSE(QFile::exists(report::listSnapshotPath(id)));
    // Statistics has no Kisero list, so the call returns false.
    EXPECT_FALSE(Kisero(nullptr, report::ReportType::Statistics, id, QString(), QString()));

    // The list's folder cannot be made: the message, and nothing is printed.
    ASSERT_TRUE(QDir(home.file(QStringLiteral("Jelentesek"))).removeRecursively());
    // A plain file at the Jelentesek path makes the list folder impossible to create.
    QFile blocker(home.file(QStringLiteral("Jelentesek")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ui::script().shown.clear();
    const int before = drv.options;
    EXPECT_FALSE(Kisero(nullptr, report::ReportType::International, id,
                        QStringLiteral("Győri Fogászati Kft."), QStringLiteral("2026.11.01. - 2026.11.30."),
                        QStringLiteral("2026.11.01."), QStringLiteral("2026.11.30.")));
    // options is unchanged, so the failure is reported before any print step.
    EXPECT_EQ(drv.options, before);
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_EQ(ui::script().shown[0].text, QStringLiteral("File megnyitási hiba!"));
    EXPECT_EQ(ui::script().shown[0].caption, QStringLiteral("Hiba a másoláskor!"));
}

TEST_F(HibalistaPrint, NoticeCheckAndPrintedFindings) {
    test::TestHome home;
    Database& db = home.db();
    test::insertPatient(db);
    test::insertSurgery(db, "123456789", "Fő utcai fogászat");
    test::insertCode(db, {QStringLiteral("TA111"), 150, QStringLiteral("Tömés")});
    // Every FOGBEAV row gets category 01 in t1, so the default row is clean.
    db.exec("UPDATE FOGBEAV SET t1='01'");
    test::insertJelentes(db, {});
    QProgressBar bar;
    {
        PrintDriver drv;
        // A clean run prints nothing: the notice and then the no-error message are shown. The
        // progress bar ends hidden at value 1, one step for the single row.
        EXPECT_TRUE(Hibalista(nullptr, QString(), QStringLiteral("202611"), false, &bar));
        EXPECT_EQ(drv.options, 0);
        ASSERT_EQ(ui::script().shown.size(), 2);
        EXPECT_EQ(ui::script().shown[0].caption, QStringLiteral("Hibalista"));
        EXPECT_TRUE(ui::script().shown[0].text.startsWith(
            QStringLiteral("Figyelem! Ez a hibalita csak tájékoztató")));
        EXPECT_EQ(ui::script().shown[1].text, QStringLiteral("Az ellenőrzés nem talált hibát!"));
        EXPECT_EQ(ui::script().shown[1].caption, QStringLiteral("Hibaellenőrzés"));
        EXPECT_FALSE(bar.isVisible());
        EXPECT_EQ(bar.value(), 1);
    }
    ui::script().shown.clear();
    test::JelentesRow bad;
    // TA999 has no FOGBEAV row, so this row is invalid; its TAJ is then looked for in the PDF.
    bad.tevkod = "TA999";
    bad.taj = "111111110";
    test::insertJelentes(db, bad);
    PrintDriver drv;
    // This file name already ends in .pdf, and the read uses it unchanged.
    drv.file = home.file(QStringLiteral("hibalista.pdf"));
    EXPECT_TRUE(Hibalista(nullptr, QString(), QStringLiteral("202611"), false, nullptr));
    EXPECT_EQ(drv.options, 1);
    const QString text = squeeze(pdfText(drv.file));
    EXPECT_TRUE(text.contains(QStringLiteral("Előzetes hibalista")));
    EXPECT_TRUE(text.contains(QStringLiteral("Érvénytelen beavatkozás kód!")));
    EXPECT_TRUE(text.contains(QStringLiteral("111111110")));
    EXPECT_TRUE(text.contains(QStringLiteral("202611")));
}

TEST_F(ReportWindow, ItsListAndErrorListButtonsReachThePrints) {
    test::TestHome home(true, Database::Mode::Exclusive);
    Database& db = home.db();
    db.exec("INSERT INTO Intezet (kod, nev, talve_u) VALUES ('K517', 'Mosoly Fogászat Kft.', 'tu')");
    test::insertDoctor(db, "12345", "Dr. Fog Elek");
    test::insertSurgery(db, "123456789", "Fogászat Kispest");
    // A category 01 row is added only if the shipped data lacks one.
    if (db.scalar("SELECT count(*) FROM Terites WHERE TerKat='01'").toInt() == 0)
        test::insertCategory(db, "01", "Normál");
    test::insertCode(db, {QStringLiteral("TA111"), 100});
    test::CaseRow c;
    c.betegId = test::insertPatient(db);
    const qlonglong eset = test::insertCase(db, c);
    test::insertProc(db, {eset, QStringLiteral("TA111"), QStringLiteral("K0210"), "16", "MO", 2});
    // defaultIntezet joins the Intezet kod and talve_u values inserted above.
    IniWrite("Database", "defaultIntezet", "K517tu");
    IniWrite("Database", "defaultOrvos", "12345");
    IniWrite("Database", "defaultRendelo", "123456789");
    IniWrite("Egyeb", "TALVE_hl", "N");

    TfrmQEBjel w;
    w.FormActivate();
    // Activation and processing build the report, after which the list button must be enabled.
    w.btnProcessClick();
    ASSERT_TRUE(w.btnKisero->isEnabled());
    {
        PrintDriver drv;
        drv.preview = true;
        w.btnKisero->click();
        EXPECT_EQ(drv.previews, 1);
    }
    const QString base = home.file(QStringLiteral("Jelentesek/202611/Kisero/FKJK51711"));
    for (const char* ext : {".pdf", ".html", ".txt", ".rtf"})
        EXPECT_TRUE(QFile::exists(base + ext)) << ext;
    const QString txt = squeeze(readAs(base + QStringLiteral(".txt"), FileFormat::Text));
    EXPECT_TRUE(txt.contains(QStringLiteral("Mosoly Fogászat Kft."))) << txt.toStdString();
    EXPECT_TRUE(txt.contains(QStringLiteral("2026.11.01"))) << txt.toStdString();
    // One row: the surgery, category 01, 1 case, quantity 2 services, and 2 x 100 = 200 points.
    EXPECT_TRUE(txt.contains(QStringLiteral("Fogászat Kispest 01 1 2 200"))) << txt.toStdString();

    ui::script().shown.clear();
    PrintDriver drv;
    drv.preview = true;
    w.btnHibalista->click();
    ASSERT_FALSE(ui::script().shown.isEmpty());
    EXPECT_EQ(ui::script().shown[0].caption, QStringLiteral("Hibalista"));
    // The progress bar is hidden again once the check ends.
    EXPECT_FALSE(w.ProgressBar1->isVisible());
    // Either the clean message or the printed list follows the notice.
    EXPECT_TRUE(drv.options == 1 ||
                ui::script().shown.last().text == QStringLiteral("Az ellenőrzés nem talált hibát!"));
}
