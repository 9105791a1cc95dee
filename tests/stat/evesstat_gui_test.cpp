// The annual summary's settings window driven headless, and the printed summary read back from PDF.
#include "annualsummary_fixtures.h"
#include "app/guiactions.h"
#include "app/names.h"
#include "data/ini.h"
#include "data/ui.h"
#include "fixtures.h"
#include "guitest.h"
#include "print_driver.h"
#include "report_fixtures.h"
#include "stat/evesstat.h"
#include "stat/stat.h"
#include "stat/statsql.h"
#include "testhome.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

using namespace zk;
using namespace zk::test;
using stat::CodeColour;

namespace {

// Fixture for the settings-window tests; the GuiTest base provides what a headless window needs.
class EvesstatWindow : public GuiTest {};

// A drag that enters the target and, when the target takes it, is dropped there.
bool dragTo(QWidget* target, QMimeData* mime) {
    // Neither event takes ownership of the mime data, so it is deleted here when the function
    // returns.
    std::unique_ptr<QMimeData> keep(mime);
    QDragEnterEvent enter(QPoint(4, 4), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // As in a real drag, a target that rejects the enter event never receives the drop.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(4, 4), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Reads the captions of all kSlotsPerField slot buttons of one field, in the same shape slotsOf
// builds.
QStringList slotTexts(const TfrmEvesstat& w, int field) {
    QStringList t;
    for (int s = 0; s < stat::kSlotsPerField; ++s)
        t << w.slotButton(field, s)->text();
    return t;
}

// Replaces the code table with seven current TA codes and one code that expired on 2008.05.31. The
// expired code still carries assignments (7 and 26), and TA106 starts in field 4.
void smallCodeTable(Database& db) {
    db.exec("DELETE FROM Fogbeav");
    for (const char* c : {"TA100", "TA101", "TA102", "TA103", "TA104", "TA105", "TA106"})
        insertCode(db, {c, 100, QStringLiteral("Beavatkozás ") + c});
    insertCode(db, {"XX001", 10, "Régi kód", "2008.05.31."});
    db.exec("UPDATE Fogbeav SET Evesstat=7, Evesstat_7G=26 WHERE kod='XX001'");
    db.exec("UPDATE Fogbeav SET Evesstat=4 WHERE kod='TA106'");
}

} // namespace

TEST_F(EvesstatWindow, CodesAreDraggedIntoFieldsAndSaved) {
    TestHome home;
    Database& db = home.db();
    smallCodeTable(db);
    TfrmEvesstat w;
    EXPECT_EQ(w.windowTitle(), "Éves/havi statisztika paraméterek");
    EXPECT_EQ(w.size(), QSize(750, 549));
    ASSERT_TRUE(w.codeButton("TA100"));
    EXPECT_EQ(w.codeButton("TA100")->objectName(), "btnTA100");
    EXPECT_EQ(w.codeButton("TA100")->toolTip(), "Beavatkozás TA100");
    // Neighbouring code buttons sit 40 pixels apart horizontally.
    EXPECT_EQ(w.codeButton("TA101")->pos().x() - w.codeButton("TA100")->pos().x(), 40);
    EXPECT_FALSE(w.codeButton("XX001")) << "expired codes have no button";
    // TA106's stored field 4 is shown when the window opens.
    EXPECT_EQ(slotTexts(w, 4), slotsOf({"TA106"}));
    EXPECT_EQ(w.buttonColour("TA106"), CodeColour::Adult);
    auto* panel = w.findChild<QFrame*>("Panel_03");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->findChild<QLabel*>()->toolTip(), "fogászati rtg. felvételek");
    EXPECT_TRUE(w.findChild<QFrame*>("Panel_27"));
    EXPECT_FALSE(w.GroupBoxLegend->isEnabled());

    // Into a lower slot: tidied to the top and coloured blue; a second drop keeps it once.
    EXPECT_TRUE(dragTo(w.slotButton(3, 2), TfrmEvesstat::codeMime("TA100")));
    EXPECT_EQ(slotTexts(w, 3), slotsOf({"TA100"}));
    EXPECT_EQ(w.buttonColour("TA100"), CodeColour::Adult);
    // An adult-only code's button text turns blue, (0, 0, 255).
    EXPECT_EQ(w.codeButton("TA100")->palette().color(QPalette::ButtonText), QColor(0, 0, 255));
    EXPECT_TRUE(dragTo(w.slotButton(3, 4), TfrmEvesstat::codeMime("TA100")));
    EXPECT_EQ(slotTexts(w, 3), slotsOf({"TA100"}));
    // Into the child group as well: red; a child-only code: green.
    EXPECT_TRUE(dragTo(w.slotButton(26, 0), TfrmEvesstat::codeMime("TA100")));
    // Once TA100 is also in child field 26 it counts as both groups, and its text turns red.
    EXPECT_EQ(w.codeButton("TA100")->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    EXPECT_TRUE(dragTo(w.slotButton(23, 0), TfrmEvesstat::codeMime("TA105")));
    // TA105, placed only in child field 23, turns green, (0, 128, 0).
    EXPECT_EQ(w.codeButton("TA105")->palette().color(QPalette::ButtonText), QColor(0, 128, 0));

    // Two fields of one group: the later one in the window's order is stored.
    EXPECT_TRUE(dragTo(w.slotButton(20, 0), TfrmEvesstat::codeMime("TA101")));
    EXPECT_TRUE(dragTo(w.slotButton(19, 0), TfrmEvesstat::codeMime("TA101")));
    EXPECT_TRUE(dragTo(w.slotButton(24, 0), TfrmEvesstat::codeMime("TA102")));
    EXPECT_TRUE(dragTo(w.slotButton(25, 0), TfrmEvesstat::codeMime("TA102")));

    // A full field refuses the drag; a slot goes nowhere but onto the picture, a code button not there.
    for (const char* c : {"TA100", "TA101", "TA102", "TA103", "TA104"})
        ASSERT_TRUE(dragTo(w.slotButton(5, 4), TfrmEvesstat::codeMime(c)));
    // Field 5 is full, so even a drop onto its filled slot 0 is refused and the field keeps its
    // five codes.
    EXPECT_FALSE(dragTo(w.slotButton(5, 0), TfrmEvesstat::codeMime("TA105")));
    EXPECT_EQ(slotTexts(w, 5), slotsOf({"TA100", "TA101", "TA102", "TA103", "TA104"}));
    // A slot dragged onto another slot is refused; only the picture accepts a slot.
    EXPECT_FALSE(dragTo(w.slotButton(6, 0), TfrmEvesstat::slotMime(5, 0)));
    EXPECT_FALSE(dragTo(w.Image1, TfrmEvesstat::codeMime("TA103")));
    // Dragging slot 3 of field 5 onto the picture removes TA103, and TA104 moves up into that
    // slot.
    EXPECT_TRUE(dragTo(w.Image1, TfrmEvesstat::slotMime(5, 3)));
    EXPECT_EQ(slotTexts(w, 5), slotsOf({"TA100", "TA101", "TA102", "TA104"}));
    EXPECT_EQ(w.buttonColour("TA103"), CodeColour::None);
    // After that move, slot 4 of field 5 is empty, so dragging it has no effect.
    EXPECT_FALSE(dragTo(w.Image1, TfrmEvesstat::slotMime(5, 4))) << "an empty slot has nothing to give";

    // "Kilépés" leaves the table as it was.
    w.BitBtnClose->click();
    // Closing does not write to the table, so TA100 is still (0, 0).
    EXPECT_EQ(storedFields(db, "TA100"), std::make_pair(0, 0));

    w.BitBtnApply->click();
    // Applying shows exactly one information message and writes every code.
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_EQ(ui::script().shown[0].text, "Adatok rögzítve!");
    EXPECT_EQ(ui::script().shown[0].caption, "Éves statisztika");
    EXPECT_EQ(ui::script().shown[0].kind, mkInfo);
    // TA100 ends as (5, 26): field 5 is its later adult field and 26 its child field.
    EXPECT_EQ(storedFields(db, "TA100"), std::make_pair(5, 26));
    EXPECT_EQ(storedFields(db, "TA101"), std::make_pair(20, 0));
    EXPECT_EQ(storedFields(db, "TA102"), std::make_pair(5, 24));
    EXPECT_EQ(storedFields(db, "TA103"), std::make_pair(0, 0));
    EXPECT_EQ(storedFields(db, "TA105"), std::make_pair(0, 23));
    // Applying also clears the expired code's stored assignment, although that code has no button.
    EXPECT_EQ(storedFields(db, "XX001"), std::make_pair(0, 0)) << "the expired code's assignment is cleared";
    EXPECT_EQ(w.buttonColour("TA102"), CodeColour::Both);
}

// Every TA code is set to field 9, but a field has only five slots. The window shows the first
// five and warns about the other two.
TEST_F(EvesstatWindow, OpensByNameAndWarnsOfAssignmentsItCannotShow) {
    TestHome home;
    Database& db = home.db();
    smallCodeTable(db);
    db.exec("UPDATE Fogbeav SET Evesstat=9 WHERE kod LIKE 'TA%'");
    int opened = 0;
    // The driver stands in for the modal dialog. It checks field 9 and closes the dialog as
    // Rejected, so the test never blocks.
    gui::setDialogDriver([&](QDialog* d) {
        if (auto* w = qobject_cast<TfrmEvesstat*>(d)) {
            ++opened;
            EXPECT_EQ(slotTexts(*w, 9), slotsOf({"TA100", "TA101", "TA102", "TA103", "TA104"}));
        }
        return int(QDialog::Rejected);
    });
    gui::openWindow(names::kEvesstat, nullptr);
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(ui::script().shown.size(), 1);
    // The warning ends with each code that could not be shown, followed by its field in
    // parentheses.
    EXPECT_TRUE(ui::script().shown[0].text.endsWith("TA105 (9), TA106 (9)"))
        << ui::script().shown[0].text.toStdString();
}

// Statistic 3 of the statistics window, run with its period, its one surgery and its doctor.
TEST_F(EvesstatWindow, StatisticsWindowPrintsTheSummaryForm) {
    TestHome home;
    Database& db = home.db();
    db.exec("UPDATE Fogbeav SET Evesstat=0, Evesstat_7G=0");
    insertSurgery(db, "123456789", "Fogászat Kispest");
    insertSurgery(db, "987654321", "Fogászat Újpest");
    insertDoctor(db, "12345", "Dr Fog Elek");
    insertCode(db, {"TA001"});
    insertCode(db, {"TA002"});
    db.exec("UPDATE Fogbeav SET Evesstat=3 WHERE kod='TA001'");
    db.exec("UPDATE Fogbeav SET Evesstat_7G=27 WHERE kod='TA002'");
    const qlonglong patient = insertPatient(db);
    for (const char* cat : {"01", "7G"}) {
        CaseRow c;
        c.betegId = patient;
        c.terites = cat;
        const qlonglong id = insertCase(db, c);
        insertProc(db, {id, "TA001", {}, {}, {}, 3});
        insertProc(db, {id, "TA002"});
    }
    // The window takes its doctor and surgery from these ini defaults.
    IniWrite("Database", "defaultOrvos", "12345");
    IniWrite("Database", "defaultRendelo", "123456789");

    TfrmStat w;
    w.chooseStatistic(stat::kAnnual);
    ASSERT_TRUE(w.btnStart->isEnabled());
    // The print driver sends the printed form to a PDF file instead of a printer.
    PrintDriver driver;
    driver.file = home.file("eves.pdf");
    w.btnStart->click();
    EXPECT_EQ(driver.options, 1);
    // Once printing ends, the progress bar stands at kSummarySteps and is hidden.
    EXPECT_EQ(w.ProgressBar1->value(), stat::kSummarySteps);
    EXPECT_TRUE(w.ProgressBar1->isHidden());

    QProcess p;
    // pdftotext in layout mode writes the page text as UTF-8 to standard output.
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", driver.file, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // The title wraps on the page.
    EXPECT_TRUE(
        QString(text)
            .replace(QRegularExpression("\\s+"), " ")
            .contains("FOGÁSZATI SZAKRENDELÉSEK ÖSSZESÍTŐ HAVI (ÉVES) JELENTÉSE 2026.11.01. - 2026.11.30."))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Adatszolgáltató: +Fogászat Kispest")));
    EXPECT_TRUE(text.contains(QRegularExpression("Rendelő-kód: +123456789")));
    // Finds the line that starts with the field number and a dot, and returns the number at its
    // end. A matched line without a number gives an empty string; a missing line gives "(nincs
    // sor)".
    auto row = [&](int field) {
        const auto m =
            QRegularExpression(QStringLiteral("(?m)^ *%1\\. +[^\\n]*?( +(\\d+))? *$").arg(field)).match(text);
        return m.hasMatch() ? m.captured(2) : QStringLiteral("(nincs sor)");
    };
    // Field 1 counts only the non-7G case.
    EXPECT_EQ(row(1), "1");
    EXPECT_EQ(row(3), "1") << "quantity 3 counts once";
    EXPECT_EQ(row(27), "1");
    EXPECT_EQ(row(22), "1");
    // Field 28 counts the one patient once, although that patient has two cases.
    EXPECT_EQ(row(28), "1");
    EXPECT_EQ(row(5), "") << "a field without procedures prints empty";
    EXPECT_EQ(row(23), "");
}
