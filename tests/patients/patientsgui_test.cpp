// The patient register page and the dental status chart, driven headless.
#include "app/guiactions.h"
#include "app/mainwindow.h"
#include "app/names.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "data/ui.h"
#include "fixtures.h"
#include "guitest.h"
#include "patients/karbantart.h"
#include "patients/patientpage.h"
#include "patients/patientstore.h"
#include "patients/toothchartwidget.h"
#include "testhome.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zk;
using test::shownTexts;

namespace {

// A valid TAJ number from its first eight digits.
QString taj(const char* eight) {
    // Weights 3 and 7 alternate from the first digit, and the check digit is the sum mod 10. For
    // "10203040": 3·1 + 3·2 + 3·3 + 3·4 = 30, which gives "102030400".
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += (i % 2 == 0 ? 3 : 7) * (eight[i] - '0');
    return QString::fromLatin1(eight) + QString::number(sum % 10);
}

// Every test gets user "dr", sharing mode "3" and code tables with known rows. Combo contents,
// indexes and searches therefore rest only on what is inserted here.
class PatientWindow : public test::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        AppState::instance().currentUser = "dr";
        AppState::instance().sharingMode = "3";
        Database& db = home.db();
        // The tests own their code-table rows, whatever the shipped tables hold.
        db.execScript("DELETE FROM Terites; DELETE FROM Allampolgar; DELETE FROM IRSZ2; DELETE FROM Utcak;");
        for (const auto& [kod, leiras] :
             {std::pair{"01", "Magyar biztosítás alapján végzett térítésmentes ellátás"},
              {"0E", "EU kártyás"},
              {"7G", "Gyermek"},
              {"7I", "Idős"},
              {"7K", "Közgyógyellátott"}})
            db.exec("INSERT INTO Terites (TerKat, Leiras) VALUES (:k, :l)", {{"k", kod}, {"l", leiras}});
        for (const auto& [kod, orszag] : {std::pair{"HUN", "Magyarország"},
                                          {"DEU", "Németország"},
                                          {"AUT", "Ausztria"},
                                          {"NER", "Niger"},
                                          {"NGA", "Nigéria"}})
            db.exec("INSERT INTO Allampolgar (kod, ORSZAG) VALUES (:k, :o)", {{"k", kod}, {"o", orszag}});
        // Szeged has two post codes, and Kecskemét has a code with no streets. The address test
        // relies on both.
        for (const auto& [irsz, tel] : {std::pair{"6721", "Szeged"},
                                        {"6720", "Szeged"},
                                        {"1114", "Budapest"},
                                        {"1011", "Budapest"},
                                        {"6000", "Kecskemét"}})
            db.exec("INSERT INTO IRSZ2 (Irszam, Telepules) VALUES (:i, :t)", {{"i", irsz}, {"t", tel}});
        // The Budapest streets carry the "XI. " district prefix that districtPrefix gives for
        // "1114".
        for (const auto& [irsz, utca] : {std::pair{"6720", "Kárász utca"},
                                         {"6720", "Bartók tér"},
                                         {"6721", "Dugonics tér"},
                                         {"1114", "XI. Bocskai út"},
                                         {"1114", "XI. Bartók Béla út"},
                                         {"1114", "Bartha utca"}})
            db.exec("INSERT INTO Utcak (Irszam, Utca) VALUES (:i, :u)", {{"i", irsz}, {"u", utca}});
    }
    // A window opened on page 0 as the main menu does.
    std::unique_ptr<TfrmKarbantart> open(qlonglong preselected = 0) {
        // The arguments are the parent, the starting page 0 and the patient to preselect (0 for
        // none). FormActivate has to run before the page is used.
        auto w = std::make_unique<TfrmKarbantart>(nullptr, 0, preselected);
        w->FormActivate();
        return w;
    }

    // The fixture constructs `home` before SetUp runs, so SetUp can already use its database.
    test::TestHome home;
};

// Fills what the save requires on a new patient.
void fillValid(TPatientPage* p, const QString& number, const QString& name) {
    // Sets type position 1, a past birth date and sex position 2. With a valid number and a name,
    // that is all a new patient needs.
    p->cmbTajTip->setCurrentIndex(1);
    p->edTAJ->setText(number);
    p->edNev->setText(name);
    p->dtpSzuldatum->setDate(QDate(1980, 5, 17));
    p->cmbNem->setCurrentIndex(2);
}

} // namespace

TEST_F(PatientWindow, NewPatientIsRefusedCheckByCheckThenSavedAndExported) {
    test::insertPatient(home.db(), {.taj = "123456788", .nev = "Meglévő Beteg"});
    IniWrite("Egyeb", "DUNO_export", "1");
    IniWrite("Egyeb", "porvalix_export", "1");
    IniWrite("Database", "defaultintezet", "X123user");
    // These are static because the step overrides are capture-less lambdas. They are cleared for
    // each run.
    static QVector<qlonglong> exported;
    static int porvalix;
    exported.clear();
    porvalix = 0;
    // The export step finds the new patient through the parent widget's "patientId" property.
    overrideStep(names::kStepDunoExport, [](QWidget* parent) {
        exported << parent->property("patientId").toLongLong();
        return true;
    });
    // Counts the calls and reports success.
    overrideStep(names::kStepPorvalixExport, [](QWidget*) { return ++porvalix > 0; });

    auto w = open();
    TPatientPage* p = w->patientPage();
    EXPECT_TRUE(w->BitBtnUj->isEnabled());
    EXPECT_FALSE(w->BitBtnRogzit->isEnabled());
    // In New mode every browse action is off, Rögzít and Képek are on, and the list is locked.
    w->BitBtnUjClick();
    EXPECT_EQ(w->mode(), EditMode::New);
    for (QPushButton* b :
         {w->BitBtnUj, w->BitBtnModosit, w->BitBtnTorol, w->BitBtnKortortenet, w->BitBtnNyomtat})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(w->BitBtnRogzit->isEnabled());
    EXPECT_TRUE(w->BitBtnKepek->isEnabled());
    EXPECT_FALSE(p->DBGrid1->isEnabled());
    // Defaults of a new patient.
    EXPECT_EQ(p->dtpSzuldatum->date(), QDate(1900, 1, 1));
    EXPECT_EQ(p->edAllampolg->text(), "HUN");
    EXPECT_EQ(p->cmbAllampolg->currentText(), "Magyarország");

    // Each step mends the previous failure and leaves the next one.
    struct Step {
        std::function<void()> edit;
        QString message;
        QWidget* marked;
    };
    const QString good = taj("10203040");
    // The first step changes nothing: the default type is already refused.
    const Step steps[] = {
        {[] {}, "Nem megfelelő TAJ-típus!", p->cmbTajTip},
        {[&] {
             p->cmbTajTip->setCurrentIndex(1);
             p->edTAJ->setText("123456788");
         },
         "Már létező TAJ szám! 123456788: Meglévő Beteg", p->edTAJ},
        {[&] { p->edTAJ->setText("123456781"); }, "Hibásan kitöltött TAJ-szám mező!  123456781", p->edTAJ},
        {[&] {
             p->edTAJ->setText(good);
             p->edAllampolg->clear();
         },
         "Kitöltendő beviteli mező: állampolgárság", p->edAllampolg},
        {[&] { p->edAllampolg->setText("HUN"); }, "Kitöltendő beviteli mező: beteg neve", p->edNev},
        {[&] { p->edNev->setText("Új Páciens"); }, "Kitöltendő beviteli mező: születési dátum",
         p->dtpSzuldatum},
        {[&] { p->dtpSzuldatum->setDate(Clock::today().addYears(1)); },
         "Hibásan kitöltött születési dátum mező: a dátum a jövőbe esik!", p->dtpSzuldatum},
        {[&] { p->dtpSzuldatum->setDate(QDate(1990, 2, 3)); }, "Kitöltendő beviteli mező: nem", p->cmbNem},
    };
    // Each failure must leave the window in New mode and mark the offending widget with a style
    // sheet. It must also show the patient's first inner tab.
    for (const Step& s : steps) {
        ui::script().shown.clear();
        s.edit();
        w->BitBtnRogzitClick();
        ASSERT_EQ(shownTexts(), QStringList{s.message});
        EXPECT_EQ(ui::script().shown[0].caption, "Hiba a rögzítéskor");
        EXPECT_EQ(ui::script().shown[0].kind, mkError);
        EXPECT_EQ(w->mode(), EditMode::New) << s.message.toStdString();
        EXPECT_FALSE(s.marked->styleSheet().isEmpty()) << s.message.toStdString();
        EXPECT_EQ(p->PageControl2->currentIndex(), 0);
    }
    // Only the patient inserted at the start is stored after all the refusals.
    EXPECT_EQ(home.db().scalar("SELECT count(*) FROM Betegtorzs").toInt(), 1);

    ui::script().shown.clear();
    // Choosing a sex clears the last failure. The save then succeeds silently, returns to Browse,
    // and removes the red mark.
    p->cmbNem->setCurrentIndex(1);
    w->BitBtnRogzitClick();
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(w->mode(), EditMode::Browse);
    EXPECT_TRUE(p->DBGrid1->isEnabled());
    EXPECT_TRUE(p->cmbNem->styleSheet().isEmpty());
    const Query q = home.db().select("SELECT * FROM Betegtorzs WHERE TAJ=:t", {{"t", good}});
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.text(0, "Nev"), "Új Páciens");
    EXPECT_EQ(q.text(0, "user"), "dr");
    EXPECT_EQ(q.text(0, "szuldatum"), "1990.02.03.");
    EXPECT_EQ(q.text(0, "terkat2"), "01"); // from the birth date
    EXPECT_EQ(q.text(0, "allampolg"), "HUN");
    // Sex position 1 is stored as nem 1.
    EXPECT_EQ(q.value(0, "nem").toInt(), 1);
    const qlonglong id = q.value(0, "Azonosito").toLongLong();
    EXPECT_EQ(p->currentId(), id);
    // The list gains the new row, and the current row moves to it.
    EXPECT_EQ(p->list().size(), 2);
    EXPECT_EQ(p->list().row(p->currentRow()).nev, "Új Páciens");
    // The DUNO export runs for the new patient; the other program's only for its institutions.
    EXPECT_EQ(exported, QVector<qlonglong>{id});
    // With defaultintezet "X123user" the porvalix step isn't run. After switching to "K517user" it
    // runs once for the next new patient, while the other export runs for that patient too.
    EXPECT_EQ(porvalix, 0);
    IniWrite("Database", "defaultintezet", "K517user");
    w->BitBtnUjClick();
    fillValid(p, taj("20304050"), "Második Páciens");
    w->BitBtnRogzitClick();
    EXPECT_EQ(porvalix, 1);
    EXPECT_EQ(exported.size(), 2);
    // A modification exports nothing.
    w->BitBtnModositClick();
    p->edTelefon->setText("06-1-555-1234");
    w->BitBtnRogzitClick();
    EXPECT_EQ(exported.size(), 2);
    EXPECT_EQ(porvalix, 1);
}

// In New mode the category follows each birth date as it is set, and the EU birth date copies it.
TEST_F(PatientWindow, CategoryFollowsTheBirthDateAndCertificateAsksFor7K) {
    auto w = open();
    TPatientPage* p = w->patientPage();
    w->BitBtnUjClick();
    const QDate today = Clock::today();
    const struct {
        QDate birth;
        const char* category;
    } cases[] = {
        {today.addYears(-10), "7G"},
        {today.addYears(-40), "01"},
        {today.addYears(-70), "7I"},
        {today.addYears(-18).addDays(1), "7G"},
        {today.addYears(-18), "01"},
        {today.addYears(-62), "01"},
        {today.addYears(-62).addDays(-1), "7I"},
    };
    for (const auto& c : cases) {
        p->dtpSzuldatum->setDate(c.birth);
        EXPECT_EQ(p->chosenCategory(), c.category) << c.birth.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(p->dtpEUSzuldatum->date(), c.birth);
    }

    // The certificate number: Yes chooses 7K; after a No the question is not repeated while typing.
    p->dtpSzuldatum->setDate(today.addYears(-40));
    ui::script().messageAnswers = {mrYes};
    QTest::keyClicks(p->edKgyigszam, "1");
    ASSERT_EQ(shownTexts(), QStringList{"Térítési kategória legyen 7K ?"});
    EXPECT_EQ(ui::script().shown[0].caption, "Térítési kategória módosítása");
    EXPECT_EQ(ui::script().shown[0].defaultButton, mbNo);
    EXPECT_EQ(p->chosenCategory(), "7K");
    // The category is already "7K", so the second key asks nothing.
    QTest::keyClicks(p->edKgyigszam, "2");
    EXPECT_EQ(ui::script().shown.size(), 1); // already 7K
    // Cancelling drops the unsaved new patient, so the list reopened below holds only the inserted
    // one.
    w->BitBtnMegsemClick();

    // The stored "7K" differs from the "01" that the 1986 birth date would give.
    test::insertPatient(
        home.db(),
        {.taj = taj("11111111"), .nev = "Aladár Kész", .szuldatum = "1986.12.13.", .terkat2 = "7K"});
    w->chkTorolt->setChecked(false); // reopens the list
    ASSERT_EQ(p->list().size(), 1);
    EXPECT_EQ(p->chosenCategory(), "7K"); // showing a patient keeps the stored category
    w->BitBtnModositClick();
    // The category is set back to "01" by hand in Modify mode, so typing asks about 7K again.
    p->selectCategory("01");
    // The chosen category shows with its text; the hint holds the whole of it.
    w->show();
    QApplication::processEvents();
    p->PageControl2->setCurrentIndex(0);
    QApplication::processEvents();
    test::expectShownInFull(p->cmbTerkat);
    EXPECT_EQ(p->cmbTerkat->toolTip(), p->cmbTerkat->currentText());
    ui::script().shown.clear();
    // Two keys bring one question. With no answer queued, the category stays "01".
    QTest::keyClicks(p->edKgyigszam, "AB");
    EXPECT_EQ(shownTexts(), QStringList{"Térítési kategória legyen 7K ?"});
    EXPECT_EQ(p->chosenCategory(), "01");
}

// Type position 7 with an empty number and category "0E" saves without a name. The generated
// number is announced and written back into edTAJ.
TEST_F(PatientWindow, Category0EMayHaveNoNameAndAnEmptyNumberIsGenerated) {
    auto w = open();
    TPatientPage* p = w->patientPage();
    w->BitBtnUjClick();
    p->cmbTajTip->setCurrentIndex(7); // "7-Ismeretlen beteg"
    p->dtpSzuldatum->setDate(QDate(1975, 1, 2));
    p->selectCategory("0E");
    p->cmbNem->setCurrentIndex(2);
    w->BitBtnRogzitClick();
    EXPECT_EQ(shownTexts(), QStringList{"A TAJ-szám mezőbe a következő generált érték került: 000000001"});
    EXPECT_EQ(w->mode(), EditMode::Browse);
    const Query q = home.db().select("SELECT TAJ, TajTip, Nev, terkat2 FROM Betegtorzs");
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.text(0, "TAJ"), "000000001");
    EXPECT_EQ(q.text(0, "TajTip"), "7");
    EXPECT_EQ(q.text(0, "Nev"), "");
    EXPECT_EQ(q.text(0, "terkat2"), "0E");
    EXPECT_EQ(p->edTAJ->text(), "000000001");
}

// Mode "1" lists only the current user's rows, while modes "2" and "3" list both. In every mode,
// deleting another user's patient is refused.
TEST_F(PatientWindow, SharingModesDecideWhatTheListShowsAndWhoMayChangeOrDelete) {
    const qlonglong own =
        test::insertPatient(home.db(), {.taj = taj("30000000"), .nev = "Saját Beteg", .user = "dr"});
    const qlonglong theirs =
        test::insertPatient(home.db(), {.taj = taj("40000000"), .nev = "Más Betege", .user = "asszisztens"});
    for (const char* mode : {"1", "2", "3"}) {
        SCOPED_TRACE(mode);
        AppState::instance().sharingMode = mode;
        AppState::instance().currentUser = "dr";
        auto w = open();
        TPatientPage* p = w->patientPage();
        const bool separated = QString(mode) == "1";
        EXPECT_EQ(p->list().size(), separated ? 1 : 2);
        EXPECT_EQ(p->list().indexOfId(theirs) >= 0, !separated);
        EXPECT_GE(p->list().indexOfId(own), 0);

        // The list was loaded for "dr", so switching the current user to "asszisztens" turns the
        // selected own row into another user's row.
        if (separated) {
            // Another user's patient cannot be reached from the list; should it be current (a
            // different login meanwhile), the save and the delete still refuse it.
            AppState::instance().currentUser = "asszisztens";
            p->goToRow(p->list().indexOfId(own));
        } else {
            p->goToRow(p->list().indexOfId(theirs));
        }
        // `other` is the patient whose recording user isn't the current user, in every mode.
        const qlonglong other = p->currentId();
        ui::script().shown.clear();
        w->BitBtnModositClick();
        p->edTelefon->setText("555");
        w->BitBtnRogzitClick();
        const QString phone =
            home.db()
                .scalar("SELECT telefonszam FROM Betegtorzs WHERE Azonosito=:i", {{"i", other}})
                .toString();
        // Mode "1" refuses the save, stays in Modify, and leaves the phone empty. Mégsem ends the
        // edit before the delete attempt.
        if (separated) {
            EXPECT_EQ(shownTexts(), QStringList{"Másik felhasználó adatai nem módosíthatók!"});
            EXPECT_EQ(w->mode(), EditMode::Modify);
            EXPECT_EQ(phone, "");
            w->BitBtnMegsemClick();
        } else {
            EXPECT_TRUE(shownTexts().isEmpty());
            EXPECT_EQ(phone, "555");
            EXPECT_EQ(
                home.db().scalar("SELECT user FROM Betegtorzs WHERE Azonosito=:i", {{"i", other}}).toString(),
                "asszisztens");
        }

        ui::script().shown.clear();
        // Yes is queued, yet the refusal comes before any question, so the only message is the
        // rights error.
        ui::script().messageAnswers = {mrYes};
        w->BitBtnTorolClick();
        ASSERT_EQ(shownTexts(), QStringList{"Másik felhasználó adatai nem módosíthatók!"});
        EXPECT_EQ(ui::script().shown[0].caption, "Jogosultsági hiba");
        EXPECT_EQ(
            home.db().scalar("SELECT torolve FROM Betegtorzs WHERE Azonosito=:i", {{"i", other}}).toInt(), 0);
        ui::script().messageAnswers.clear();
        // The unused answer and the phone are reset so the next mode starts from the same state.
        home.db().exec("UPDATE Betegtorzs SET telefonszam=NULL");
    }
}

TEST_F(PatientWindow, DeleteAndRestoreFollowTheHideDeletedBox) {
    const qlonglong a = test::insertPatient(home.db(), {.taj = taj("50000000"), .nev = "Ábel Anna"});
    const qlonglong b = test::insertPatient(home.db(), {.taj = taj("60000000"), .nev = "Béla Bence"});
    auto w = open();
    TPatientPage* p = w->patientPage();
    // "Ábel Anna" sorts first, so she is current on opening.
    ASSERT_EQ(p->currentId(), a);
    EXPECT_TRUE(w->BitBtnTorol->isEnabled());
    EXPECT_FALSE(w->BitBtnVisszaallit->isEnabled());

    // No keeps the patient, and the list stays at two.
    ui::script().messageAnswers = {mrNo};
    w->BitBtnTorolClick();
    EXPECT_EQ(shownTexts(), QStringList{"Biztosan törli ezt a beteget : Ábel Anna ?"});
    EXPECT_EQ(ui::script().shown[0].defaultButton, mbNo);
    EXPECT_EQ(p->list().size(), 2);

    ui::script().messageAnswers = {mrYes};
    // Yes deletes her. With deleted rows hidden, the list shrinks and the current row moves to
    // "Béla Bence".
    w->BitBtnTorolClick();
    EXPECT_EQ(home.db().scalar("SELECT torolve FROM Betegtorzs WHERE Azonosito=:i", {{"i", a}}).toInt(), 1);
    EXPECT_EQ(p->list().size(), 1);
    EXPECT_EQ(p->currentId(), b);

    // Shown again, drawn yellow on grey, and offered for restoring.
    w->chkTorolt->setChecked(false);
    ASSERT_EQ(p->list().size(), 2);
    const int row = p->list().indexOfId(a);
    // Column 1 of a deleted row is drawn yellow on grey. Other rows have no background role set.
    const QModelIndex idx = p->DBGrid1->model()->index(row, 1);
    EXPECT_EQ(idx.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::yellow));
    EXPECT_EQ(idx.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::gray));
    EXPECT_FALSE(p->DBGrid1->model()->index(p->list().indexOfId(b), 1).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(p->currentId(), b); // the current patient stays
    // On a deleted row Töröl is off and Visszaállít is on. The same delete handler, called
    // directly, asks about restoring and clears torolve.
    p->goToRow(row);
    EXPECT_FALSE(w->BitBtnTorol->isEnabled());
    EXPECT_TRUE(w->BitBtnVisszaallit->isEnabled());
    ui::script().shown.clear();
    ui::script().messageAnswers = {mrYes};
    w->BitBtnTorolClick();
    EXPECT_EQ(shownTexts(), QStringList{"Biztosan visszaállítja ezt a beteget : Ábel Anna ?"});
    EXPECT_EQ(home.db().scalar("SELECT torolve FROM Betegtorzs WHERE Azonosito=:i", {{"i", a}}).toInt(), 0);
    EXPECT_TRUE(w->BitBtnTorol->isEnabled());
    EXPECT_FALSE(p->DBGrid1->model()->index(p->list().indexOfId(a), 1).data(Qt::BackgroundRole).isValid());
}

TEST_F(PatientWindow, SearchesPositionTheList) {
    for (const auto& [t, n] : {std::pair{"70000000", "Kovács Ödön"},
                               {"70000001", "kovácsné Éva"},
                               {"70000002", "Kozma Ágnes"},
                               {"70000003", "Ádám Péter"},
                               {"70000004", "Zala Zoé"},
                               {"70000005", "Kovács Béla"}})
        test::insertPatient(home.db(), {.taj = taj(t), .nev = n});
    // A passport number of eight characters is not found by an eight-character search either.
    test::insertPatient(home.db(), {.taj = "AB123456", .tajTip = "3", .nev = "Útleveles Ulla"});
    auto w = open();
    TPatientPage* p = w->patientPage();
    auto current = [&] { return p->list().row(p->currentRow()).nev; };
    // Hungarian order: Á after A, case ignored.
    QStringList names;
    for (int i = 0; i < p->list().size(); ++i)
        names << p->list().row(i).nev;
    EXPECT_EQ(names, (QStringList{"Ádám Péter", "Kovács Béla", "Kovács Ödön", "kovácsné Éva", "Kozma Ágnes",
                                  "Útleveles Ulla", "Zala Zoé"}));

    // TAJ: only a nine-character text moves the list.
    p->goToRow(0);
    // Eight digits of a valid number don't move the list.
    p->edKerTaj->setText(taj("70000004").left(8));
    EXPECT_EQ(current(), "Ádám Péter");
    p->edKerTaj->setText("AB123456");
    EXPECT_EQ(current(), "Ádám Péter");
    p->edKerTaj->setText(taj("70000004"));
    EXPECT_EQ(current(), "Zala Zoé");
    EXPECT_EQ(p->DBGrid1->currentIndex().row(), p->currentRow());
    // Surrounding spaces are trimmed before the nine-character rule applies.
    p->edKerTaj->setText(" " + taj("70000002") + " ");
    EXPECT_EQ(current(), "Kozma Ágnes");
    // Ten characters don't move the list either: it stays on "Kozma Ágnes".
    p->edKerTaj->setText("1234567890");
    EXPECT_EQ(current(), "Kozma Ágnes");

    // Name: the first name beginning with the text, as typed letter by letter and back.
    const struct {
        const char* text;
        const char* expected;
    } typing[] = {{"k", "Kovács Béla"},   {"ko", "Kovács Béla"}, {"KOVÁCSN", "kovácsné Éva"},
                  {"koz", "Kozma Ágnes"}, {"ko", "Kovács Béla"}, {"kovács ö", "Kovács Ödön"},
                  {"x", "Kovács Ödön"},   {"á", "Ádám Péter"}};
    // Each text replaces the previous one. "ko" picks "Kovács Béla" before "Kovács Ödön". "x"
    // matches nothing and leaves the list where it was. "á" finds "Ádám Péter".
    for (const auto& t : typing) {
        p->edKerNev->setText(QString::fromUtf8(t.text));
        EXPECT_EQ(current(), QString::fromUtf8(t.expected)) << t.text;
    }
}

TEST_F(PatientWindow, AddressAndCitizenshipFields) {
    auto w = open();
    TPatientPage* p = w->patientPage();
    w->BitBtnUjClick();
    auto items = [](QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    };
    // Post code typed: its town is chosen and its streets offered, the first one selected.
    QTest::keyClicks(p->edIrszam, "6720");
    EXPECT_EQ(p->cmbVaros->currentText(), "Szeged");
    EXPECT_EQ(items(p->cmbUtca), (QStringList{"Nincs kiválasztva", "Kárász utca", "Bartók tér"}));
    EXPECT_EQ(p->cmbUtca->currentIndex(), 1);
    EXPECT_EQ(p->edUtca->text(), ""); // shown, not chosen
    p->cmbUtcaChoose(2);
    EXPECT_EQ(p->edUtca->text(), "Bartók tér");
    // Choosing the placeholder keeps the street already written.
    p->cmbUtcaChoose(0);
    EXPECT_EQ(p->edUtca->text(), "Bartók tér");
    // The street search in Budapest puts the district first.
    p->edKerHelysegChange("buda");
    EXPECT_EQ(p->edIrszam->text(), "1011");
    // setText alone doesn't load the streets of "1114", so the change handler is called as well.
    p->edIrszam->setText("1114");
    p->edIrszamChange("1114");
    // "bart" searches behind "XI. ", so it finds "XI. Bartók Béla út" and not "Bartha utca".
    p->edKerUtcaChange("bart");
    EXPECT_EQ(p->edUtca->text(), "XI. Bartók Béla út");
    EXPECT_EQ(p->cmbUtca->currentText(), "XI. Bartók Béla út");
    // Town search and town choice.
    p->edKerHelysegChange("sze");
    EXPECT_EQ(p->edIrszam->text(), "6720");
    EXPECT_EQ(p->cmbVaros->currentText(), "Szeged");
    EXPECT_EQ(p->cmbUtca->count(), 3);
    // Choosing Kecskemét sets its post code "6000" and empties the street list, leaving no
    // placeholder either.
    p->cmbVarosChoose("Kecskemét");
    EXPECT_EQ(p->edIrszam->text(), "6000");
    EXPECT_EQ(p->cmbUtca->count(), 0);

    // Citizenship both ways.
    p->edAllampolg->clear();
    // The code is looked up regardless of case. The EU state field copies it exactly as typed.
    QTest::keyClicks(p->edAllampolg, "deu");
    EXPECT_EQ(p->cmbAllampolg->currentText(), "Németország");
    EXPECT_EQ(p->edEUAllam->text(), "deu");
    p->edAllampolg->clear();
    // An unknown code leaves no country chosen.
    QTest::keyClicks(p->edAllampolg, "XYZ");
    EXPECT_EQ(p->cmbAllampolg->currentIndex(), -1);
    // Choosing a country writes its code into the field.
    p->cmbAllampolgChoose(p->cmbAllampolg->findText("Nigéria"));
    EXPECT_EQ(p->edAllampolg->text(), "NGA");
    p->cmbAllampolgChoose(p->cmbAllampolg->findText("Ausztria"));
    EXPECT_EQ(p->edAllampolg->text(), "AUT");
}

TEST_F(PatientWindow, EveryFieldIsSavedAndShownAgain) {
    const qlonglong id = test::insertPatient(home.db(), {.taj = taj("80000000"), .nev = "Teljes Tamás"});
    // EU, ENY and ZELKOR_azon are set directly in the database so the save can be seen to leave
    // them alone.
    home.db().exec("UPDATE Betegtorzs SET EU='E1', ENY='123', ZELKOR_azon='Z9' WHERE Azonosito=:i",
                   {{"i", id}});
    {
        auto w = open();
        TPatientPage* p = w->patientPage();
        w->BitBtnModositClick();
        p->edTAJ->setText(taj("80000001"));
        p->edIrszam->setText("6720");
        p->cmbVaros->setEditText("Szeged");
        p->edUtca->setText("Kárász utca 1.");
        p->edTelefon->setText("06-62-123456");
        p->edJob->setText("tanár");
        p->edEmail->setText("t@example.hu");
        p->selectCategory("7I");
        p->edKgyigszam->setText("KGY-1");
        p->dtpKgyigdat->setDate(QDate(2027, 6, 30));
        p->cmbCsaladiall->setCurrentIndex(2);
        p->edLkNev->setText("Leány Név");
        p->edANev->setText("Anya Név");
        p->memMegj->setPlainText("allergiás\nkét sor");
        // Boxes 0 and 15 are read back below as b_sziv and b_pszich. Box 1, left unchecked, stays
        // off.
        p->chkBetegseg[0]->setChecked(true);
        p->chkBetegseg[15]->setChecked(true);
        p->cmbHepatitis->setCurrentIndex(3);
        p->dtpUtolsokezeles->setDate(QDate(2026, 11, 2));
        p->edNapiciga->setText("5");
        p->cmbFogerzekeny->setCurrentIndex(2);
        p->cmbFogszin->setCurrentIndex(p->cmbFogszin->findText("B3"));
        p->chkVerzofoginy->setChecked(true);
        // The recall date and time only reach edVisszarendelve through the add button. They are
        // stored as "2027.01.15.09:30:00".
        p->dtpVissza->setDate(QDate(2027, 1, 15));
        p->dtpVisszaIdo->setTime(QTime(9, 30, 0));
        p->btnVisszaHozzaadClick();
        p->edLastName->setText("Teljes");
        p->edFirstName->setText("Tamás");
        p->edBiztAzon->setText("B-1");
        p->edKbiztAzon->setText("KB-2");
        p->edKartyaAzon->setText("K-3");
        p->dtpKartyaDat->setDate(QDate(2028, 2, 29));
        p->edKbiztNev->setText("Biztosító");
        p->edKbiztCim->setText("Bécs");
        w->BitBtnRogzitClick();
        ASSERT_TRUE(shownTexts().isEmpty()) << shownTexts().join('|').toStdString();
    }
    // The window is closed first, so what is read here is only what was saved.
    const Query q = home.db().select("SELECT * FROM Betegtorzs WHERE Azonosito=:i", {{"i", id}});
    EXPECT_EQ(q.text(0, "visszarendelve"), "2027.01.15.09:30:00");
    EXPECT_EQ(q.text(0, "kgyigdat"), "2027.06.30.");
    EXPECT_EQ(q.text(0, "felulvizsgalva"), "");
    // felulvizsgalva was never set. It stays NULL rather than an empty string, and reopens as a
    // null date box.
    EXPECT_TRUE(q.value(0, "felulvizsgalva").isNull());
    EXPECT_EQ(q.value(0, "b_sziv").toInt(), 1);
    EXPECT_EQ(q.value(0, "b_pszich").toInt(), 1);
    EXPECT_EQ(q.value(0, "b_gyomor").toInt(), 0);
    // "B3" is stored as 8.
    EXPECT_EQ(q.value(0, "fogszin").toInt(), 8);
    EXPECT_EQ(q.text(0, "EU"), "E1"); // fields the page does not show stay as they were
    EXPECT_EQ(q.text(0, "ZELKOR_azon"), "Z9");

    // A new window rereads every field from the database.
    auto w = open();
    TPatientPage* p = w->patientPage();
    EXPECT_EQ(p->edTAJ->text(), taj("80000001"));
    EXPECT_EQ(p->cmbVaros->currentText(), "Szeged");
    EXPECT_EQ(p->edUtca->text(), "Kárász utca 1.");
    EXPECT_EQ(p->chosenCategory(), "7I");
    EXPECT_EQ(p->dtpKgyigdat->dotted(), "2027.06.30.");
    EXPECT_EQ(p->cmbCsaladiall->currentIndex(), 2);
    EXPECT_EQ(p->memMegj->toPlainText(), "allergiás\nkét sor");
    EXPECT_TRUE(p->chkBetegseg[15]->isChecked());
    EXPECT_FALSE(p->chkBetegseg[1]->isChecked());
    EXPECT_EQ(p->cmbHepatitis->currentText(), "C");
    EXPECT_EQ(p->dtpUtolsokezeles->dotted(), "2026.11.02.");
    EXPECT_TRUE(p->dtpFelulvizsgalva->isNull());
    EXPECT_EQ(p->edNapiciga->text(), "5");
    EXPECT_EQ(p->cmbFogszin->currentText(), "B3");
    EXPECT_TRUE(p->chkVerzofoginy->isChecked());
    EXPECT_EQ(p->edVisszarendelve->text(), "2027.01.15.09:30:00");
    EXPECT_EQ(p->edKbiztCim->text(), "Bécs");
    EXPECT_EQ(p->dtpKartyaDat->dotted(), "2028.02.29.");
    EXPECT_EQ(p->edEUAllam->text(), "HUN");
    EXPECT_EQ(p->cmbEUNem->currentIndex(), 1);
    EXPECT_EQ(p->edUser->text(), "dr");
    // The recording user is shown but can't be edited.
    EXPECT_FALSE(p->edUser->isEnabled());
    // The recall "Törlés" empties the field.
    w->BitBtnModositClick();
    // Clearing the recall and saving stores NULL.
    p->btnVisszaTorolClick();
    w->BitBtnRogzitClick();
    EXPECT_TRUE(
        home.db().scalar("SELECT visszarendelve FROM Betegtorzs WHERE Azonosito=:i", {{"i", id}}).isNull());
}

TEST_F(PatientWindow, MaritalStatusIsStoredAndShownByItsCode) {
    const qlonglong id = test::insertPatient(home.db(), {.taj = taj("70000000"), .nev = "Család Csilla"});
    // Codes 1–4 select their items. NULL and the unknown 9 both show the placeholder.
    const std::pair<QVariant, QString> shown[] = {
        {QVariant(), "Nincs kiválasztva"}, {1, "1-hajadon/nőtlen"}, {2, "2-házas/élettársi kapcsolatban élő"},
        {3, "3-elvált/különélő"},          {4, "4-özvegy"},         {9, "Nincs kiválasztva"}};
    for (const auto& [code, text] : shown) {
        home.db().exec("UPDATE Betegtorzs SET csaladiall=:c WHERE Azonosito=:i", {{"c", code}, {"i", id}});
        auto w = open(id);
        EXPECT_EQ(w->patientPage()->cmbCsaladiall->currentText(), text) << code.toString().toStdString();
    }
    auto w = open(id);
    TPatientPage* p = w->patientPage();
    // The combo holds five items: the placeholder and four states.
    EXPECT_EQ(p->cmbCsaladiall->count(), 5);
    w->BitBtnModositClick();
    p->cmbCsaladiall->setCurrentIndex(p->cmbCsaladiall->findText("3-elvált/különélő"));
    w->BitBtnRogzitClick();
    ASSERT_TRUE(shownTexts().isEmpty()) << shownTexts().join('|').toStdString();
    // The chosen item is stored as its code, 3, not as its index or text.
    EXPECT_EQ(home.db().scalar("SELECT csaladiall FROM Betegtorzs WHERE Azonosito=:i", {{"i", id}}).toInt(),
              3);
}

TEST_F(PatientWindow, DatesAreTypedStraightIntoTheDateBoxes) {
    auto w = open();
    TPatientPage* p = w->patientPage();
    w->BitBtnUjClick();
    // A click after the text, then the date as printed (or its digits only); the empty box of
    // an optional date takes typing as well.
    const struct {
        QDateEdit* box;
        const char* typed;
        QDate expected;
    } cases[] = {{p->dtpSzuldatum, "1970.05.12.", QDate(1970, 5, 12)},
                 {p->dtpSzuldatum, "19611103", QDate(1961, 11, 3)},
                 {p->dtpSzuldatum, "1985.3.4.", QDate(1985, 3, 4)},
                 {p->dtpKgyigdat, "2027.06.30.", QDate(2027, 6, 30)}};
    for (const auto& c : cases) {
        // Typing goes into the line edit inside the date box.
        auto* edit = c.box->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // The click lands two pixels from the right edge, putting the cursor after the text before
        // typing.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 2, edit->height() / 2));
        QTest::keyClicks(c.box, QString::fromLatin1(c.typed));
        // A digits-only date and one without leading zeros are read as well as the printed form.
        EXPECT_EQ(c.box->date(), c.expected) << c.typed << " shows " << edit->text().toStdString();
    }
}

TEST_F(PatientWindow, LeavingTheNumberFieldChecksIt) {
    auto w = open();
    TPatientPage* p = w->patientPage();
    // In Browse mode leaving the field checks nothing.
    p->edTAJExit(); // browsing: nothing
    w->BitBtnUjClick();
    p->cmbTajTip->setCurrentIndex(1);
    p->edTAJ->setText("123456781");
    p->edTAJExit();
    // This check shows its own message, and the typed number is left in the field.
    EXPECT_EQ(shownTexts(), QStringList{"Hibásan kitöltött  TAJ-szám mező! 123456781"});
    EXPECT_EQ(p->edTAJ->text(), "123456781");
    ui::script().shown.clear();
    // Type position 3 takes any number, so the same text passes.
    p->cmbTajTip->setCurrentIndex(3); // another type: any number
    p->edTAJExit();
    EXPECT_TRUE(shownTexts().isEmpty());
}

TEST_F(PatientWindow, RightsSplitPagesAndTheWindowIsRegistered) {
    {
        // "admin" gets only the users and DUNO pages and opens on the users page.
        AppState::instance().currentUser = "admin";
        TfrmKarbantart w(nullptr, 0);
        w.FormActivate();
        for (int i = 0; i < pgCount; ++i)
            EXPECT_EQ(w.PageControl1->isTabEnabled(i), i == pgFelhasznalok || i == pgDUNO) << i;
        EXPECT_EQ(w.currentPage(), int(pgFelhasznalok));
        EXPECT_TRUE(w.BitBtnUj->isEnabled()); // the users page browses
    }
    AppState::instance().currentUser = "dr";
    test::insertPatient(home.db(), {.taj = taj("90000000"), .nev = "Első"});
    const qlonglong second = test::insertPatient(home.db(), {.taj = taj("90000001"), .nev = "Második"});
    TfrmKarbantart w(nullptr, pgOrvosok);
    w.FormActivate();
    // "dr" gets all 14 pages except the users page, and opens on the page asked for.
    EXPECT_EQ(w.PageControl1->count(), 14);
    EXPECT_EQ(w.PageControl1->tabText(0), "Betegtörzs");
    EXPECT_EQ(w.PageControl1->tabText(13), "DUNO-Zelkor ");
    for (int i = 0; i < pgCount; ++i)
        EXPECT_EQ(w.PageControl1->isTabEnabled(i), i != pgFelhasznalok) << i;
    EXPECT_EQ(w.currentPage(), int(pgOrvosok));
    // The page cannot change while a patient is being edited.
    w.selectPage(0);
    EXPECT_TRUE(w.BitBtnUj->isEnabled());
    w.BitBtnUjClick();
    w.selectPage(pgOrvosok);
    EXPECT_EQ(w.currentPage(), 0);
    w.BitBtnMegsemClick();
    EXPECT_EQ(w.mode(), EditMode::Browse);

    // From the main menu, and from the case window with a patient chosen there.
    int opened = 0;
    qlonglong shownPatient = 0;
    bool deleteOff = false;
    // The driver stands in for running the dialog. It ignores other dialogs, records the
    // preselected patient and whether Töröl is off, and then moves to row 0.
    gui::setDialogDriver([&](QDialog* d) {
        auto* k = qobject_cast<TfrmKarbantart*>(d);
        if (!k) return 0;
        ++opened;
        k->FormActivate();
        shownPatient = k->currentPatientId();
        deleteOff = !k->BitBtnTorol->isEnabled();
        k->patientPage()->goToRow(0); // the user moves to another patient before closing
        return 0;
    });
    ASSERT_TRUE(gui::hasWindow(names::kKarbantart));
    TfrmFo main;
    // From the main menu nothing is preselected, and delete stays available.
    main.Krb(0);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(deleteOff);
    // KrbPatient returns the patient current when the window closes, which is "Első" after the
    // driver's move. The preselected patient was shown with delete turned off.
    EXPECT_EQ(KrbPatient(nullptr, second),
              home.db().scalar("SELECT Azonosito FROM Betegtorzs WHERE Nev='Első'").toLongLong());
    EXPECT_EQ(shownPatient, second);
    EXPECT_TRUE(deleteOff);

    // "Nyomtatás" hands the patient to the print frame.
    static int printed;
    printed = 0;
    overrideWindow(names::kPrintPatientSheet, [](QWidget*, int id) { printed = id; });
    w.selectPage(0);
    // Nyomtatás passes the current patient's id to the print sheet.
    w.patientPage()->goToRow(w.patientPage()->list().indexOfId(second));
    w.BitBtnNyomtatClick();
    EXPECT_EQ(printed, second);
}

// ---------------------------------------------------------------- dental status chart

TEST_F(PatientWindow, ChartMarksByClickSavesAndShowsTheMarksAgain) {
    const qlonglong id = test::insertPatient(home.db(), {.taj = taj("12121212"), .nev = "Fogas Ferenc"});
    auto w = open();
    TPatientPage* p = w->patientPage();
    TToothChart* chart = p->Fogstatusz;
    ToothChartPanel* panel = chart->panel();
    // Points are given in picture coordinates and converted to panel coordinates before the click.
    auto click = [&](QPoint picturePoint) {
        QTest::mouseClick(panel, Qt::LeftButton, {}, ToothChartPanel::toPanel(picturePoint));
    };

    // Browsing: the chart cannot be marked.
    EXPECT_FALSE(chart->toolButton(tfCrown)->isEnabled());
    chart->chooseTool(tfCrown);
    click({37, 37});
    EXPECT_EQ(chart->status().at(1), 0);

    w->BitBtnModositClick();
    // Clicking the button selects the tool and gives the panel a bitmap cursor.
    QTest::mouseClick(chart->toolButton(tfCrown), Qt::LeftButton);
    EXPECT_EQ(chart->tool(), int(tfCrown));
    EXPECT_EQ(panel->cursor().shape(), Qt::BitmapCursor);
    const struct {
        QPoint pt;
        int position;
    } clicks[] = {{{37, 37}, 1},   {{88, 165}, 8},  {{110, 164}, 9},  {{164, 40}, 16},
                  {{34, 333}, 17}, {{93, 219}, 24}, {{108, 221}, 25}, {{160, 341}, 32}};
    for (const auto& c : clicks) {
        click(c.pt);
        EXPECT_EQ(chart->status().at(c.position), int(tfCrown)) << c.position;
    }
    click({100, 180}); // between the arches
    // Both clicks hit no position and change nothing.
    click({0, 0});
    QStringList expected(kChartPositions);
    for (const auto& c : clicks)
        expected[c.position - 1] = "6";
    EXPECT_EQ(chart->values(), expected);

    // fog3: a crown, then a missing tooth in its place; the clearing tool empties fog16.
    const QPoint fog3 = chartPositions()[2].click.center();
    // The first click puts a crown on position 3. A double-click with the missing tool then
    // replaces it, and it is stored as "1".
    click(fog3);
    QTest::mouseClick(chart->toolButton(tfMissing), Qt::LeftButton);
    EXPECT_EQ(chart->tool(), int(tfMissing));
    QTest::mouseDClick(panel, Qt::LeftButton, {}, ToothChartPanel::toPanel(fog3));
    chart->chooseTool(tfClear);
    click({164, 40});
    // With no tool chosen a click removes the mark too.
    chart->chooseTool(tfClear);
    EXPECT_EQ(chart->tool(), 0);
    EXPECT_EQ(panel->cursor().shape(), Qt::ArrowCursor);
    click({160, 341});
    w->BitBtnRogzitClick();
    ASSERT_TRUE(shownTexts().isEmpty());

    const Query q = home.db().select("SELECT * FROM Betegtorzs WHERE Azonosito=:i", {{"i", id}});
    EXPECT_EQ(q.text(0, "fog3"), "1");
    EXPECT_EQ(q.text(0, "fog1"), "6");
    EXPECT_TRUE(q.value(0, "fog16").isNull());
    EXPECT_TRUE(q.value(0, "fog32").isNull());
    // Position 2 was never marked and stays NULL.
    EXPECT_TRUE(q.value(0, "fog2").isNull());

    auto again = open();
    // This is a reference, so it shows the later changes to the chart's status.
    const ToothStatus& shown = again->patientPage()->Fogstatusz->status();
    for (int pos : {1, 8, 9, 17, 24, 25})
        EXPECT_EQ(shown.at(pos), int(tfCrown)) << pos;
    EXPECT_EQ(shown.at(3), int(tfMissing));
    for (int pos : {2, 16, 32})
        EXPECT_EQ(shown.at(pos), 0) << pos;

    // "Mégsem" drops marks made during an edit.
    again->BitBtnModositClick();
    again->patientPage()->Fogstatusz->chooseTool(tfFilled);
    // markAt takes picture coordinates: (37, 60) lands on position 2.
    again->patientPage()->Fogstatusz->markAt({37, 60});
    EXPECT_EQ(shown.at(2), int(tfFilled));
    // Mégsem puts back the status loaded from the database.
    again->BitBtnMegsemClick();
    EXPECT_EQ(shown.at(2), 0);
}

TEST_F(PatientWindow, ChartSurvivesValuesItCannotShowAndMissingSymbols) {
    const qlonglong id = test::insertPatient(home.db(), {.taj = taj("13131313"), .nev = "Hibás Hugó"});
    // "4" is shown. "kettő" isn't a number. "7" is a number that isn't shown.
    home.db().exec("UPDATE Betegtorzs SET fog2='4', fog5='kettő', fog6='7' WHERE Azonosito=:i", {{"i", id}});
    // Deleting this file removes the filled-tooth symbol from the test home for this window.
    ASSERT_TRUE(QFile::remove(home.file("Images/TOMOTT.BMP")));
    auto w = open();
    TToothChart* chart = w->patientPage()->Fogstatusz;
    EXPECT_EQ(chart->status().at(2), int(tfPulpitis));
    // Both unusable values leave their positions empty, and no message box appears. Only the
    // unparsable fog5 is named in the note.
    EXPECT_EQ(chart->status().at(5), 0);
    EXPECT_EQ(chart->status().at(6), 0);
    EXPECT_TRUE(shownTexts().isEmpty());
    auto* note = chart->findChild<QLabel*>("lblFogstatuszHiba");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isHidden());
    EXPECT_TRUE(note->text().contains("fog5"));
    EXPECT_FALSE(note->text().contains("fog6"));

    // The symbol of "Tömött fog" is missing: that mark cannot be drawn, the position stays empty.
    w->BitBtnModositClick();
    chart->chooseTool(tfFilled);
    // With its symbol missing, the filled-tooth mark isn't placed.
    chart->markAt(chartPositions()[1].click.center());
    EXPECT_EQ(chart->status().at(2), 0);
    EXPECT_FALSE(chart->toolButton(tfFilled)->text().isEmpty()); // no picture: the tool shows its name
    chart->chooseTool(tfCaries);
    chart->markAt(chartPositions()[3].click.center());
    // Other tools still work: caries is stored as "2".
    EXPECT_EQ(chart->status().at(4), int(tfCaries));
    w->BitBtnRogzitClick();
    const Query q =
        home.db().select("SELECT fog2, fog4, fog5, fog6 FROM Betegtorzs WHERE Azonosito=:i", {{"i", id}});
    // The save writes NULL for every position left empty, including the two unusable ones, and the
    // note is hidden again.
    EXPECT_TRUE(q.value(0, "fog2").isNull());
    EXPECT_EQ(q.text(0, "fog4"), "2");
    EXPECT_TRUE(q.value(0, "fog5").isNull());
    EXPECT_TRUE(q.value(0, "fog6").isNull());
    EXPECT_TRUE(note->isHidden());
}
