// The case window's patient register: the chosen patient, the searches and the order.

#include "care/eset.h"
#include "care/eset_parts.h"

#include "app/guiactions.h"
#include "care/casedata.h"
#include "data/appstate.h"
#include "patients/identifiers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>

namespace zk {

using namespace esetparts;

// ---- patient register ----

qlonglong TfrmEset::patientId() const {
    // A negative current row means nothing is selected, so the id is 0; otherwise the grid row is
    // used directly as the query row to read the Azonosito column.
    const int r = rowOf(gridBetegek);
    return r < 0 ? 0 : m_register->query().value(r, QStringLiteral("Azonosito")).toLongLong();
}

// With no current row every field reads as an empty string, so each caller sees empty text rather
// than an error when the register is empty or nothing is selected.
QString TfrmEset::patientField(const QString& column) const {
    const int r = rowOf(gridBetegek);
    return r < 0 ? QString() : m_register->query().text(r, column);
}

QString TfrmEset::patientName() const {
    return patientField(QStringLiteral("Nev"));
}

// Combines the selected patient's register fields with the form's current entries, so a window
// built from it sees both the register row and the unsaved case details.
gui::CaseContext TfrmEset::caseContext() const {
    gui::CaseContext c;
    c.patientId = patientId();
    c.patientName = patientName();
    c.taj = patientField(QStringLiteral("TAJ"));
    c.tajType = patientField(QStringLiteral("TajTip"));
    c.birthDate = patientField(QStringLiteral("szuldatum"));
    c.tajSearchText = edTajKeres->text();
    c.caseId = edEsetID->text().toLongLong();
    // The dotted yyyy.MM.dd. form matches the register's date strings, which this file compares as
    // plain text.
    c.admissionDate = dtpFelvDatum->date().toString(QStringLiteral("yyyy.MM.dd."));
    c.paymentCategory = care::categoryCode(cmbTerites->currentText());
    c.surgeryCode = care::surgeryCode(cmbRendelo->currentText());
    c.doctorCode = care::doctorCode(cmbOrvos->currentText());
    c.logNumber = edNaplo->text().trimmed();
    // Index 0 counts as no form type chosen, so formTypeEntry keeps its default.
    if (cmbNyomt->currentIndex() > 0) c.formTypeEntry = cmbNyomt->currentText();
    c.diagnosisText = memoMegj->toPlainText().trimmed();
    c.prescriptionHtml = memoRecept->toHtml();
    return c;
}

// Scans the register row by row and selects the first row whose Azonosito matches; when no row
// matches, it returns false and the selection stays where it was.
bool TfrmEset::selectPatient(qlonglong id) {
    const Query& q = m_register->query();
    const int c = q.columnIndex(QStringLiteral("Azonosito"));
    for (int r = 0; r < q.size(); ++r) {
        if (q.value(r, c).toLongLong() == id) {
            setCurrentRow(gridBetegek, r);
            return true;
        }
    }
    return false;
}

void TfrmEset::patientChanged() {
    // A filled register with no current row is a passing state, so the form is left as it is until
    // a row is current.
    if (m_register->rowCount() > 0 && rowOf(gridBetegek) < 0) return;
    if (m_register->rowCount() == 0) {
        // Every push button except btnBezar is disabled, so the window can still be closed while
        // the register is empty.
        for (QPushButton* b : findChildren<QPushButton*>())
            if (b != btnBezar) b->setEnabled(false);
        for (int t = 0; t < PageControl1->count(); ++t)
            PageControl1->setTabEnabled(t, false);
        grpTalve->setEnabled(false);
        cmbNem->setEnabled(false);
        return;
    }
    const qlonglong id = patientId();
    // Stored in the shared lastPatient value from eset_parts.
    lastPatient() = id;
    const QString name = patientName();
    setWindowTitle(QStringLiteral("Eset felvétel/módosítás: ") + name);
    edTalveDatum->clear();
    edTalveJv->clear();
    edTalveTrankod->clear();
    // Insurance status icons and text are cleared only when neither a new case nor a modification
    // is in progress, so an open edit keeps its status.
    if (!m_newCase && !m_modify) {
        for (QLabel* img : {imgok, imgfalse, imgkulfold, imgnok, imgyellow})
            img->setVisible(false);
        edJogviszony->clear();
        edJogviszony->setToolTip(QString());
    }
    const int nem = patientField(QStringLiteral("nem")).toInt();
    // Any nem value outside 0..2 falls back to index 0, which the next line marks red as unset.
    cmbNem->setCurrentIndex(nem >= 0 && nem <= 2 ? nem : 0);
    cmbNem->setEnabled(false);
    markRed(cmbNem, cmbNem->currentIndex() == 0);
    if (!m_newCase && !m_modify) AppState::instance().lastInsurance = InsuranceResult();

    const QString allampolg = patientField(QStringLiteral("allampolg")).trimmed();
    const QString szuldatum = patientField(QStringLiteral("szuldatum"));
    const QString tajTip = patientField(QStringLiteral("TajTip")).trimmed();
    // Dates are dotted yyyy.MM.dd. strings, so text comparison orders them by date; a birth date
    // of 1900.01.01. or earlier, or an empty one, counts as missing and blocks new and modify.
    const bool blocked = allampolg.isEmpty() || !(szuldatum > QLatin1String("1900.01.01.")) ||
                         tajTip.isEmpty() || tajTip == QLatin1String("4");
    markRed(edAllampolg, allampolg.isEmpty());
    markRed(edTajTip, tajTip.isEmpty() || tajTip == QLatin1String("4"));
    // enable also requires a registered seam window when the button has one, and both buttons stay
    // off while m_edit is set.
    enable(btnUj, !blocked && !m_edit);
    enable(btnModosit, !blocked && !m_edit);

    edAzon->setText(QString::number(id));
    edNev->setText(name);
    edNev->setCursorPosition(0); // a name longer than the box shows its beginning
    edNev->setToolTip(name);
    edTajTip->setText(tajTip);
    edTaj->setText(patientField(QStringLiteral("TAJ")));
    const QDate birth = parseDottedDate(szuldatum);
    // An unreadable birth date is shown as the 1900.01.01. placeholder.
    edSzuldatum->setText(birth.isValid() ? szuldatum : QStringLiteral("1900.01.01."));
    edAllampolg->setText(allampolg);
    // Empty address parts still leave their separator, e.g. an empty city gives two spaces between
    // postcode and street.
    edCim->setText(QStringList{patientField(QStringLiteral("irszam")), patientField(QStringLiteral("varos")),
                               patientField(QStringLiteral("utca"))}
                       .join(QLatin1Char(' ')));
    edBetegMegj->setText(patientField(QStringLiteral("megj")));
    edBetegMegj->setToolTip(edBetegMegj->text());
    const QString kgy = patientField(QStringLiteral("kgyigdat")).trimmed();
    // 1900.01.01. is treated as no date; the date is marked red when the admission date is later,
    // compared as dotted text.
    const bool hasKgy = !kgy.isEmpty() && kgy != QLatin1String("1900.01.01.");
    lblKgy->setVisible(hasKgy);
    edKgyDatum->setVisible(hasKgy);
    edKgyDatum->setText(hasKgy ? kgy : QString());
    markRed(edKgyDatum, hasKgy && dottedDate(dtpFelvDatum->date()) > kgy);

    // Saving and restoring m_filling, instead of resetting it to false, keeps an outer caller's
    // flag intact while the referrer box is set in code.
    const bool was = m_filling;
    m_filling = true;
    cmbKuldo->setCurrentIndex(care::entryContaining(m_referrers, care::lastReferrer(id)));
    m_filling = was;
    applyDefaultSurgeryAndDoctor();

    edFirstName->setText(patientField(QStringLiteral("FirstName")));
    edLastName->setText(patientField(QStringLiteral("LastName")));
    cmbEuNem->setCurrentIndex(cmbNem->currentIndex());
    edBiztAzon->setText(patientField(QStringLiteral("bizt_azon")));
    edKbiztAzon->setText(patientField(QStringLiteral("kbizt_azon")));
    edKartyaAzon->setText(patientField(QStringLiteral("kartya_azon")));
    const QString kartya = patientField(QStringLiteral("kartya_dat"));
    edKartyaDat->setText(parseDottedDate(kartya).isValid() ? kartya : QStringLiteral("1900.01.01."));
    edKbiztNev->setText(patientField(QStringLiteral("kbizt_nev")));
    edKbiztCim->setText(patientField(QStringLiteral("kbizt_cim")));
    // The same flag covers the date resets and the default category choice.
    m_filling = true;
    dtpToldat->setDate(Clock::today());
    dtpIgdat->setDate(Clock::today());
    if (!m_newCase && !m_modify) selectDefaultCategory(dtpFelvDatum->date());
    m_filling = was;

    const bool eu = category().isEu();
    // The first name is required only when allampolg has exactly two characters.
    markRed(edFirstName, eu && edFirstName->text().isEmpty() && allampolg.size() == 2);
    markRed(edLastName, eu && edLastName->text().isEmpty());
    markRed(cmbEuNem, eu && cmbEuNem->currentIndex() == 0);
    markRed(edKbiztAzon, eu && edKbiztAzon->text().isEmpty());
    markRed(edKartyaAzon, eu && edKartyaAzon->text().isEmpty());
    markRed(edBiztAzon, eu && edBiztAzon->text().isEmpty());
    markRed(edKartyaDat, eu && !(edKartyaDat->text() > QLatin1String("1900.01.01.")));
}

// With chkTeljes checked only an exact match on 9-character text moves the selection; otherwise
// the first prefix match does. No match leaves the previous patient selected.
void TfrmEset::tajSearch(const QString& text) {
    QString feedback;
    int found = -1;
    const Query& q = m_register->query();
    const int c = q.columnIndex(QStringLiteral("TAJ"));
    if (chkTeljes->isChecked()) {
        if (text.size() == 9)
            for (int r = 0; r < q.size() && found < 0; ++r)
                if (q.value(r, c).toString() == text) found = r;
    } else {
        found = findPrefix(q, QStringLiteral("TAJ"), text);
    }
    if (found >= 0) setCurrentRow(gridBetegek, found);
    const QString current = patientField(QStringLiteral("TAJ"));
    // Green or yellow when the text equals the selected patient's TAJ, depending on TajValid;
    // yellow also for any 9-character text that fails TajValid, even with no match; otherwise no
    // colour.
    if (!text.isEmpty() && text == current)
        feedback = TajValid(text, QStringLiteral("1")) ? QStringLiteral("green") : QStringLiteral("yellow");
    else if (text.size() == 9 && !TajValid(text, QStringLiteral("1")))
        feedback = QStringLiteral("yellow");
    // Property, tooltip and style sheet are set from the same value, so all three agree; an empty
    // value clears them.
    edTajKeres->setProperty("feedback", feedback);
    edTajKeres->setToolTip(feedback == QLatin1String("green")    ? QStringLiteral("Keresés TAJ alapján")
                           : feedback == QLatin1String("yellow") ? QStringLiteral("Hibás CDV!")
                                                                 : QString());
    edTajKeres->setStyleSheet(feedback.isEmpty()
                                  ? QString()
                                  : QStringLiteral("QLineEdit { background: %1; }")
                                        .arg(feedback == QLatin1String("green") ? "#7fdf7f" : "#ffff60"));
}

void TfrmEset::nameSearch(const QString& text) {
    const int r = findPrefix(m_register->query(), QStringLiteral("Nev"), text);
    if (r >= 0) setCurrentRow(gridBetegek, r);
}

void TfrmEset::logNumberSearch(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    // Non-numeric text gives 0 and no lookup; otherwise the patient is looked up by log number,
    // surgery code and admission date.
    const qlonglong found = ok ? CaseStore().patientOfLogNumber(
                                     n, care::surgeryCode(cmbRendelo->currentText()), dtpFelvDatum->date())
                               : 0;
    // Green only when that patient is found and is also in the loaded register.
    const bool moved = found > 0 && selectPatient(found);
    edNaploKeres->setProperty("feedback", moved ? QStringLiteral("green") : QString());
    edNaploKeres->setStyleSheet(moved ? QStringLiteral("QLineEdit { background: #7fdf7f; }") : QString());
}

void TfrmEset::stepPatient(int delta) {
    const int r = rowOf(gridBetegek) + delta;
    // Steps beyond either end are ignored, e.g. row 0 with delta -1; with no row selected (-1),
    // delta 1 selects row 0.
    if (r < 0 || r >= m_register->rowCount()) return;
    setCurrentRow(gridBetegek, r);
    // The search boxes are refilled with the new patient's name and TAJ.
    edNevKeres->setText(patientField(QStringLiteral("Nev")));
    edTajKeres->setText(patientField(QStringLiteral("TAJ")));
}

void TfrmEset::sortRegister(int column) {
    // QStringList::value gives an empty name for an out-of-range column, so such clicks, and any
    // click while m_edit is set, do nothing.
    const QString name = m_register->query().columns().value(column);
    if (name.isEmpty() || m_edit) return;
    // The current patient is remembered before reopening, so it can be reselected in the new
    // order; if it is no longer present, selectPatient leaves the selection as openRegister set
    // it.
    const qlonglong id = patientId();
    m_filling = true;
    openRegister(name); // the column name comes from the result itself, never from typed text
    m_filling = false;
    selectPatient(id);
}

} // namespace zk
