#include "app/guiactions.h"
#include "app/names.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "fixtures.h"
#include "guitest.h"
#include "print_driver.h"
#include "printing/beutalo.h"
#include "printing/recept.h"
#include "printing/receptdraw.h"
#include "referral_patient.h"
#include "testhome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace zk;

namespace {

// A word of a PDF page with its box in millimetres (pdftotext -bbox).
struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
    double cx() const { return (xMin + xMax) / 2; }
    double cy() const { return (yMin + yMax) / 2; }
};

struct PdfPage {
    double width = 0, height = 0; // mm
    QVector<Word> words;
    QVector<Word> all(const QString& text) const {
        QVector<Word> out;
        for (const Word& w : words)
            if (w.text == text) out << w;
        return out;
    }
    Word one(const QString& text) const {
        const auto found = all(text);
        EXPECT_EQ(found.size(), 1) << text.toStdString();
        return found.value(0, Word{});
    }
    QStringList texts() const {
        QStringList out;
        for (const Word& w : words)
            out << w.text;
        return out;
    }
};

PdfPage readPdf(const QString& path) {
    QProcess p;
    p.start("pdftotext", {"-bbox", "-enc", "UTF-8", path, "-"});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    constexpr double mm = 25.4 / 72;
    PdfPage page;
    const auto size = QRegularExpression(R"re(<page width="([\d.]+)" height="([\d.]+)")re").match(html);
    page.width = size.captured(1).toDouble() * mm;
    page.height = size.captured(2).toDouble() * mm;
    QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(5);
        text.replace("&apos;", "'").replace("&quot;", "\"").replace("&lt;", "<").replace("&gt;", ">");
        text.replace("&amp;", "&");
        page.words << Word{text, m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm,
                           m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm};
    }
    return page;
}

// The glyph boxes pdftotext reports follow the font's ascent and descent; a millimetre covers
// the difference between those and the painter's metrics, far less than a box of the form.
constexpr double kTol = 0.6;

recept::BodyChar ch(QChar c) {
    recept::BodyChar b;
    b.ch = c;
    return b;
}

recept::Form sampleForm(int indent) {
    recept::Form f;
    f.header = {
        "Kovács Anna", "1114 Budapest Bartók Béla út 1.", "123456788", "2026.12.13.", "19800517", "", ""};
    f.category = 2; // HM
    f.indent = indent;
    for (QChar c : QString("Q\tW\rZ"))
        f.body << ch(c);
    return f;
}

class PrescriptionPdf : public ::testing::TestWithParam<int> {};

// The marks land at their millimetres on the page, shifted by the indentation.
TEST_P(PrescriptionPdf, MarksAtTheirMillimetres) {
    test::TestHome home;
    const int L = GetParam();
    const QString path = home.file("recept.pdf");
    ASSERT_TRUE(recept::writePdf(sampleForm(L), path));
    const PdfPage page = readPdf(path);
    EXPECT_NEAR(page.width, 210, 0.5);

    const Word name = page.one("Kovács");
    EXPECT_NEAR(name.xMin, L + 8, 0.3);
    EXPECT_NEAR(name.yMin, 42.5, kTol);
    EXPECT_NEAR(page.one("1114").yMin, 47.5, kTol);

    // TAJ digits: each centred in its own 4 mm box from (71, L + 6.5).
    const QString taj = "123456788";
    QVector<Word> digits;
    for (const Word& w : page.words)
        if (w.text.size() == 1 && w.text[0].isDigit() && qAbs(w.cy() - 73) < 1.5 && w.cx() < L + 6.5 + 36)
            digits << w;
    ASSERT_EQ(digits.size(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(digits[i].text, taj.mid(i, 1));
        EXPECT_NEAR(digits[i].cx(), L + 6.5 + 4 * i + 2, 0.3) << i;
        EXPECT_NEAR(digits[i].cy(), 71 + 2, kTol) << i;
    }

    // Body: the tab moves the next character 6 mm on from where the tab stood.
    const Word q = page.one("Q"), w = page.one("W"), z = page.one("Z");
    EXPECT_NEAR(q.xMin, L + 9, 0.3);
    EXPECT_NEAR(q.yMin, 100, kTol);
    EXPECT_NEAR(w.xMin - q.xMax, 6, 0.3);
    EXPECT_NEAR(z.xMin, L + 9, 0.3);
    EXPECT_NEAR(z.yMin - q.yMin, 6, 0.2);

    // The category cross of "HM" (off the paper at the largest indentation).
    const auto crosses = page.all("X");
    if (L + 43 + 4.9 <= 210) {
        ASSERT_EQ(crosses.size(), 1);
        EXPECT_NEAR(crosses[0].cx(), L + 43 + 2.45, 0.3);
        EXPECT_NEAR(crosses[0].cy(), 79.5 + 2.45, 1.2);
    }
}

INSTANTIATE_TEST_SUITE_P(Indentation, PrescriptionPdf, ::testing::Values(0, 150));

TEST(PrescriptionPdfNoHeader, OnlyTheMarksAndTheBody) {
    test::TestHome home;
    recept::Form f = sampleForm(0);
    f.noHeader = true;
    f.notSubstitutable = true;
    f.diagnosis = "K0210 Fogszuvasodás";
    const QString path = home.file("fejlec_nelkul.pdf");
    ASSERT_TRUE(recept::writePdf(f, path));
    const PdfPage page = readPdf(path);
    QStringList texts = page.texts();
    texts.sort();
    EXPECT_EQ(texts, QStringList({"Q", "W", "X", "X", "Z"}));
    // The second cross is the not-substitutable box at (70, 105).
    bool found = false;
    for (const Word& w : page.all("X"))
        found = found || qAbs(w.cx() - (105 + 2.45)) < 0.3;
    EXPECT_TRUE(found);
}

// A dosage prints exactly as typed, bold part and accented letters included: pdftotext reads the
// line back unchanged, and no word overlaps the next.
TEST(PrescriptionPdfBody, ADosageLinePrintsAsTyped) {
    test::TestHome home;
    recept::Form f;
    f.noHeader = true;
    const QString typed = "Ibuprofen 400 mg tabletta, naponta 3× 1 étkezés után; Őszi fűzfa-kivonat";
    for (int i = 0; i < typed.size(); ++i) {
        recept::BodyChar b = ch(typed[i]);
        b.bold = i >= 10 && i < 16; // "400 mg"
        f.body << b;
    }
    f.body << ch('\r');
    for (const QChar c : QString("Rp.\tÁrvíztűrő tükörfúrógép"))
        f.body << ch(c);
    const QString path = home.file("adagolas.pdf");
    ASSERT_TRUE(recept::writePdf(f, path));
    const QStringList lines = test::pdfText(path).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(typed)) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.contains("Rp. Árvíztűrő tükörfúrógép") ||
                (lines.contains("Rp.") && lines.contains("Árvíztűrő tükörfúrógép")))
        << lines.join(" | ").toStdString();
    QVector<Word> line;
    for (const Word& w : readPdf(path).words)
        if (qAbs(w.yMin - 100) < 2) line << w;
    std::sort(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.xMin < b.xMin; });
    ASSERT_EQ(line.size(), typed.split(' ').size());
    for (int i = 1; i < line.size(); ++i)
        EXPECT_GT(line[i].xMin, line[i - 1].xMax + 0.5) << line[i].text.toStdString();
}

class PrescriptionWindow : public test::GuiTest {
  protected:
    test::TestHome home;
    qlonglong patient = 0;
    gui::CaseContext context(const QString& category) {
        test::PatientRow p;
        p.nev = "Kovács Anna";
        p.allampolg = "AUT";
        patient = test::insertPatient(home.db(), p);
        ExecSql("UPDATE Betegtorzs SET irszam='1114', varos='Budapest', utca='Bartók Béla út 1.', "
                "bizt_azon='AT998877' WHERE Azonosito=:id",
                {{"id", patient}});
        ExecSql("INSERT INTO Bnotorzs (Kod, Nev, torolve) VALUES ('K0210', 'Fogszuvasodás', 0)");
        gui::CaseContext c;
        c.patientId = patient;
        c.patientName = "Kovács Anna";
        c.paymentCategory = category;
        c.formTypeEntry = "EUCARD-Európai Egészségbiztosítási Kártya";
        c.caption = "Recept-Kovács Anna";
        // As the case window hands it over (toHtml keeps tabs in pre-wrap paragraphs).
        c.prescriptionHtml =
            "<p style=\"white-space:pre-wrap\">Rp.</p><p style=\"white-space:pre-wrap\"><b>Dolor</b>\tx</p>";
        return c;
    }
    // Opens the window, lets f work on it, and prints it to a PDF through the print dialog.
    PdfPage printThroughWindow(const gui::CaseContext& c, const std::function<void(TfrmRecept*)>& f) {
        const QString pdf = home.file("nyomtato.pdf");
        int printDialogs = 0;
        gui::setDialogDriver([&](QDialog* d) -> int {
            if (auto* w = qobject_cast<TfrmRecept*>(d)) {
                f(w);
                w->btnNyomtatasClick();
                return QDialog::Accepted;
            }
            if (auto* p = qobject_cast<QPrintDialog*>(d)) {
                ++printDialogs;
                p->printer()->setOutputFormat(QPrinter::PdfFormat);
                p->printer()->setOutputFileName(pdf);
                // A printer that cannot print to the paper's edges: its offset must be taken off.
                p->printer()->setPageMargins(QMarginsF(6.35, 4.2, 6.35, 4.2), QPageLayout::Millimeter);
                return QDialog::Accepted;
            }
            return QDialog::Rejected;
        });
        gui::openWindow(names::kRecept, nullptr, gui::OpenArgs{0, c});
        EXPECT_EQ(printDialogs, 1);
        return readPdf(pdf);
    }
};

// The window fills the fields of a foreign-insured case; the picture chooses the category and
// the not-substitutable mark; the printer's offset is taken off; the indentation is kept.
TEST_F(PrescriptionWindow, ForeignCaseThroughThePrinter) {
    const PdfPage page = printThroughWindow(context("0E"), [](TfrmRecept* w) {
        EXPECT_EQ(w->windowTitle(), "Recept-Kovács Anna");
        EXPECT_EQ(w->edTAJ->text(), "123456788");
        EXPECT_EQ(w->edSzulDatum->text(), "19800517");
        EXPECT_EQ(w->edDatum->text(), "2026.12.13.");
        EXPECT_EQ(w->edENY->text(), "AUTEUCAR");
        EXPECT_EQ(w->edEU->text(), "AUT AT998877");
        EXPECT_EQ(w->cmbBNO->itemText(0), "Nincs kiválasztva");
        w->show();
        test::expectShownInFull(w->cmbBNO); // the closed box shows "Nincs kiválasztva" in full
        w->cmbBNO->setCurrentIndex(w->cmbBNO->findText("K0210 Fogszuvasodás"));
        EXPECT_TRUE(w->rbKategoria[0]->isChecked());
        w->pictureClick(150, 270); // HM
        EXPECT_TRUE(w->rbKategoria[2]->isChecked());
        w->pictureClick(370, 240);
        EXPECT_TRUE(w->chkNemHelyettesitheto->isChecked());
        w->pictureClick(10, 10); // nothing there: the choices stay
        EXPECT_TRUE(w->rbKategoria[2]->isChecked());
        EXPECT_TRUE(w->chkNemHelyettesitheto->isChecked());
        w->tbBalmargo->setValue(20);
    });
    EXPECT_EQ(IniRead("Egyeb", "balmargo"), "20");
    const double L = 20;
    EXPECT_NEAR(page.one("Kovács").xMin, L + 8, 0.3);
    EXPECT_NEAR(page.one("Kovács").yMin, 42.5, kTol);
    // EU box from (61.5, L + 37): "AUT AT998877", the blank an empty box.
    QVector<Word> eu;
    for (const Word& w : page.words)
        if (qAbs(w.cy() - 63.5) < 1.5) eu << w;
    std::sort(eu.begin(), eu.end(), [](const Word& a, const Word& b) { return a.xMin < b.xMin; });
    ASSERT_EQ(eu.size(), 11);
    EXPECT_EQ(eu[0].text, "A");
    EXPECT_NEAR(eu[0].cx(), L + 37 + 2, 0.3);
    EXPECT_NEAR(eu[3].cx(), L + 37 + 4 * 4 + 2, 0.3); // after the empty fourth box
    // Diagnosis code digits from (71, L + 44), today from (71, L + 65).
    EXPECT_NEAR(page.one("K").cx(), L + 44 + 2, 0.3);
    int today = 0;
    for (const Word& w : page.words)
        if (qAbs(w.cy() - 73) < 1 && w.cx() > L + 65 && w.cx() < L + 65 + 32) ++today;
    EXPECT_EQ(today, 8);
    // Crosses: "HM" and not substitutable.
    QVector<double> xs;
    for (const Word& w : page.all("X"))
        xs << w.cx();
    std::sort(xs.begin(), xs.end());
    ASSERT_EQ(xs.size(), 2);
    EXPECT_NEAR(xs[0], L + 43 + 2.45, 0.3);
    EXPECT_NEAR(xs[1], L + 105 + 2.45, 0.3);
    // The rich text: "Rp." on the first body line; on the second "Dolor", a tab, then "x" 6 mm on.
    const Word rp = page.one("Rp.");
    EXPECT_NEAR(rp.xMin, L + 9, 0.3);
    EXPECT_NEAR(rp.yMin, 100, kTol);
    EXPECT_NEAR(page.one("x").xMin - page.one("Dolor").xMax, 6, 0.3);
    EXPECT_NEAR(page.one("x").yMin, 106, kTol);
}

TEST_F(PrescriptionWindow, DomesticCaseLeavesTheForeignBoxesEmpty) {
    const PdfPage page = printThroughWindow(context("01"), [](TfrmRecept* w) {
        EXPECT_TRUE(w->edENY->text().isEmpty());
        EXPECT_TRUE(w->edEU->text().isEmpty());
        w->tbBalmargo->setValue(0);
    });
    for (const Word& w : page.words) {
        EXPECT_FALSE(qAbs(w.cy() - 55) < 1.5) << "ENY " << w.text.toStdString();
        EXPECT_FALSE(qAbs(w.cy() - 63.5) < 1.5) << "EU " << w.text.toStdString();
    }
    EXPECT_EQ(page.all("X").size(), 1); // "Általános" only
    EXPECT_NEAR(page.one("X").cx(), 17 + 2.45, 0.3);
}

// "Recept fejléc nélkül" hides the header fields; the preview PDF goes to the system viewer.
TEST_F(PrescriptionWindow, NoHeaderHidesTheFieldsAndThePreviewShowsOnlyMarksAndBody) {
    const gui::CaseContext c = context("01");
    test::Drive<TfrmRecept> drv([](TfrmRecept* w) {
        w->show();
        w->chkFejlecNelkul->setChecked(true);
        EXPECT_FALSE(w->grpFejlec->isVisible());
        w->btnElonezetClick();
    });
    gui::openWindow(names::kRecept, nullptr, gui::OpenArgs{0, c});
    ASSERT_EQ(ui::script().documents.size(), 1);
    // The patient's data stay readable to the home's owner only.
    EXPECT_EQ(
        QFile::permissions(ui::script().documents[0]) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // Characters only: how pdftotext groups the body's characters into words does not matter.
    QString chars = readPdf(ui::script().documents[0]).texts().join("");
    std::sort(chars.begin(), chars.end());
    QString expected = "X" + QString("Rp.") + "Dolor" + "x";
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(chars, expected);
}

// ---------------------------------------------------------------- referral

// Answers the print options dialog with a PDF file; -1 for any other dialog.
int answerPrintOptions(QDialog* d, const QString& pdf) {
    auto* o = qobject_cast<print::TdtFormSetup*>(d);
    if (!o) return -1;
    o->rbFile->setChecked(true);
    o->editFileName->setText(pdf);
    o->cmbFormat->setCurrentIndex(o->cmbFormat->findData(int(print::FileFormat::Pdf)));
    o->btnOKClick();
    return o->result();
}

class ReferralWindow : public test::GuiTest {
  protected:
    test::TestHome home;
    // Opens the window with the case, lets f fill it, prints into pdf.
    void print(const gui::CaseContext& c, const QString& pdf, const std::function<void(TfrmBeutalo*)>& f) {
        bool shown = false;
        gui::setDialogDriver([&](QDialog* d) -> int {
            if (auto* w = qobject_cast<TfrmBeutalo*>(d)) {
                shown = true;
                f(w);
                w->btnNyomtatasClick();
                return w->result();
            }
            const int r = answerPrintOptions(d, pdf);
            return r < 0 ? int(QDialog::Rejected) : r;
        });
        gui::openWindow(names::kBeutalo, nullptr, gui::OpenArgs{0, c});
        EXPECT_TRUE(shown);
    }
    gui::CaseContext context() {
        const qlonglong id = test::insertApostrophePatient(home.db());
        gui::CaseContext c;
        c.patientId = id;
        c.patientName = "O'Brien Kata";
        c.taj = "123456788";
        c.birthDate = "1980.05.17.";
        c.surgeryCode = "123456789";
        c.logNumber = "42";
        c.diagnosisText = "Pulpitis 'acuta'";
        return c;
    }
};

TEST_F(ReferralWindow, PrintsOnTheChosenPaperWithApostrophes) {
    struct Case {
        bool a5;
        double width, height;
    };
    for (const Case k : {Case{false, 210, 297}, Case{true, 148, 210}}) {
        const QString pdf = home.file(k.a5 ? "a5.pdf" : "a4.pdf");
        print(context(), pdf, [&](TfrmBeutalo* w) {
            EXPECT_EQ(w->windowTitle(), "Beutaló nyomtatás paraméterek");
            EXPECT_EQ(w->memKorisme->toPlainText(), "Pulpitis 'acuta'");
            (k.a5 ? w->rbA5 : w->rbA4)->setChecked(true);
            w->memSzoveg->setPlainText("  Kérem a beteg O'Neill-féle vizsgálatát.  ");
        });
        const PdfPage page = readPdf(pdf);
        EXPECT_NEAR(page.width, k.width, 1) << k.a5;
        EXPECT_NEAR(page.height, k.height, 1) << k.a5;
        const QString text = test::pdfText(pdf);
        for (const char* s : {"O'Brien Kata", "D'Arc Ilona", "Pécs Rákóczi út 2.", "123456789",
                              "Pulpitis 'acuta'", "Kérem a beteg O'Neill-féle vizsgálatát."})
            EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    }
}

TEST_F(ReferralWindow, EmptyDiagnosisAndTextPrintEmpty) {
    const QString pdf = home.file("ures.pdf");
    gui::CaseContext c = context();
    c.diagnosisText.clear();
    print(c, pdf, [](TfrmBeutalo* w) { EXPECT_TRUE(w->memKorisme->toPlainText().isEmpty()); });
    const QString text = test::pdfText(pdf);
    const int from = text.indexOf("Kórisme"), to = text.indexOf("Megjegyzés");
    ASSERT_GE(from, 0);
    ASSERT_GT(to, from);
    EXPECT_EQ(text.mid(from + 7, to - from - 7).trimmed(), "");
    EXPECT_TRUE(ui::script().shown.isEmpty());
}

} // namespace
