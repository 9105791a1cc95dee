// The case window's case: starting one, loading one for change, quick correction, save and cancel.

#include "care/eset.h"
#include "care/eset_parts.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "app/verdictbox.h"
#include "care/casedata.h"
#include "care/codestore.h"
#include "care/fogak.h"
#include "care/javit.h"
#include "care/modosit.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "data/ui.h"
#include "patients/identifiers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimeEdit>

namespace zk {

using namespace esetparts;

// ---- new case ----

void TfrmEset::newCase() {
    // A zero id counts as no patient chosen. The case is not started, and the flags and boxes stay
    // as they were.
    const qlonglong id = patientId();
    if (id == 0) {
        MyMessage(QStringLiteral("Válasszon ki egy beteget a törzsből!"), mkError, mbOk,
                  QStringLiteral("Hibás beteg választás!"));
        return;
    }
    // m_filling is set from here to the reset below. While it is set, the handlers that test it
    // (surgery, visit date, category, form end date) skip their work. settlementChanged and
    // recomputeLogNumber then run once, after the boxes hold their final values.
    m_newCase = true;
    m_modify = false;
    m_loadedCaseId = 0;
    m_filling = true;
    PageControl1->setCurrentIndex(0);
    // "-1" in the hidden case id box marks a case that has not been stored. caseEdit hands this
    // text to the store as caseIdBox.
    edEsetID->setText(QStringLiteral("-1"));
    cmbTappenz->setCurrentIndex(0);
    dtpTappenz->setDate(Clock::today());
    m_entry.clear();
    cmbNem->setEnabled(true);
    memoHiba->clear();
    memoMegj->clear();
    chkKorr->setChecked(false);
    chkTorlo->setChecked(false);
    setWindowTitle(QStringLiteral("Eset felvétel - ") + patientName());
    // The automatic insurance check runs only when its box is ticked and the step is registered.
    // The last stored insurance result is reset before the step runs.
    if (chkAuto->isChecked() && gui::hasStep(names::kStepTalveAutoCheck)) {
        AppState::instance().lastInsurance = InsuranceResult();
        gui::runStep(names::kStepTalveAutoCheck, this);
    }
    // The patient's history is loaded before refreshSelectedList, which runs right after it.
    m_entry.history = PatientHistory::load(id);
    refreshSelectedList();
    cmbNyomt->setCurrentIndex(0);
    edRterdij->clear();
    edBadat->clear();
    edBorv->clear();
    edNaploKeres->clear();
    memoRecept->clear();
    grpJavito->setVisible(false);
    // The stored default settlement choice picks the second entry only when it is a positive whole
    // number. "1" selects index 1, while "0", "abc" or an empty value select index 0.
    const QString elsz = IniRead(QStringLiteral("Elsznyil"), QStringLiteral("ertek")).trimmed();
    bool isNum = false;
    const int v = elsz.toInt(&isNum);
    cmbElszNyil->setCurrentIndex(isNum && v > 0 ? 1 : 0);
    // The visit defaults to now. With "Utolsó eset" ticked, the latest visit replaces it, but only
    // when that one is valid.
    QDateTime visit = Clock::now();
    if (chkUtolso->isChecked()) {
        const QDateTime last = care::latestVisit();
        if (last.isValid()) visit = last;
    }
    dtpFelvDatum->setDate(visit.date());
    dtpFelvIdo->setTime(visit.time());
    selectDefaultCategory(visit.date());
    // The fill flag is cleared before the settlement and log number are recomputed, so those
    // handlers see the finished box values.
    m_filling = false;
    settlementChanged();
    setEditMode();
    recomputeLogNumber();
    tabChanged(0);
    procListChanged();
}

// ---- case selection and quick correction ----

void TfrmEset::modifyCase() {
    // The stored insurance result and the new-case flag are reset before the selection dialog
    // runs. The header names loadCase as the case selection's step.
    AppState::instance().lastInsurance = InsuranceResult();
    m_newCase = false;
    TfrmModosit dlg(this);
    gui::execDialog(&dlg);
}

void TfrmEset::loadCase(const Case& c) {
    cmbNem->setEnabled(true);
    grpJavito->setVisible(true);
    // The busy cursor lasts for this whole method and goes when the guard leaves scope.
    ui::BusyCursor busy;
    // While the case is read, the code list holds the valid codes. Only a case with rows switches
    // it to the unmarked codes further down.
    reopenCodeList(CodeList::valid());
    const qlonglong caseId = c.esetId;
    m_filling = true;
    edEsetID->setText(QString::number(caseId));
    edNaplo->setText(c.naplo);
    // Returns the last item from index 1 on whose first count characters equal the code, or 0 when
    // none does. For example, with count 5, code "12345" matches "12345 …".
    auto select = [](QComboBox* box, int count, const QString& code) {
        int pos = 0;
        for (int i = 1; i < box->count(); ++i)
            if (box->itemText(i).left(count) == code) pos = i;
        box->setCurrentIndex(pos);
    };
    // The surgery entry of the case's volume when there is one.
    const QString kotet = c.kotetszam;
    // Among the entries whose first 9 characters are the surgery code, the first one is taken.
    // Later matches replace it only when their volume equals the case's volume. With matches at 2
    // and 5 where only 5 has the volume, 5 is chosen; with no volume match, 2 is chosen.
    int surgeryPos = 0;
    for (int i = 1; i < cmbRendelo->count(); ++i) {
        const QString e = cmbRendelo->itemText(i);
        if (e.left(9) != c.rendeloKod) continue;
        if (!surgeryPos || care::surgeryVolume(e) == kotet) surgeryPos = i;
    }
    cmbRendelo->setCurrentIndex(surgeryPos);
    select(cmbOrvos, 5, c.orvosKod);
    edBorv->setText(c.borvAzon);
    cmbKuldo->setCurrentIndex(care::entryContaining(m_referrers, c.kuldoKod));
    // Signals are blocked so that writing the stored code does not run the textChanged handler,
    // referrerCodeEdited.
    edKuldoKod->blockSignals(true);
    edKuldoKod->setText(c.kuldoKod);
    edKuldoKod->blockSignals(false);
    // The payment category entry is matched on its first two characters.
    select(cmbTerites, 2, c.category.code());
    edBadat->setText(c.badat);
    edRterdij->setText(c.rterdij);
    // The check time is shown only when a transaction code exists; a blank code blanks the time.
    edTalveDatum->setText(c.talveTrankod.trimmed().isEmpty() ? QString() : c.talveDatum);
    edTalveJv->setText(c.talveJv);
    edTalveTrankod->setText(c.talveTrankod);
    // Text that is not a number converts to 0. So an empty, "0" or non-numeric volume is written
    // as "0" and hidden, while "3" is shown.
    if (kotet.toInt() < 1) {
        edKotet->setText(QStringLiteral("0"));
        edKotet->setVisible(false);
    } else {
        edKotet->setText(kotet);
        edKotet->setVisible(true);
    }
    // Dates and times that do not parse leave the boxes as they were.
    const QDate visit = parseDottedDate(c.felvdatum);
    const QTime time = QTime::fromString(c.felvido, QStringLiteral("hh:mm"));
    if (visit.isValid()) dtpFelvDatum->setDate(visit);
    if (time.isValid()) dtpFelvIdo->setTime(time);
    bool num = false;
    // The sick-leave code becomes the combo index only when it is numeric and inside the list.
    const int tp = c.tappenzkod.toInt(&num);
    if (num && tp >= 0 && tp < cmbTappenz->count()) cmbTappenz->setCurrentIndex(tp);
    const QDate tpDate = parseDottedDate(c.tappenzDatum);
    dtpTappenz->setDate(tpDate.isValid() ? tpDate : Clock::today());
    // Dotted dates are compared as text; the year comes first in fixed width, so text order is
    // date order. From 2008.01.01. on, a settlement code starting with '6' picks index 1 and any
    // other code picks index 0. Older cases keep the current choice.
    if (c.felvdatum >= QLatin1String("2008.01.01."))
        cmbElszNyil->setCurrentIndex(c.elsznyil.startsWith(QLatin1Char('6')) ? 1 : 0);
    memoMegj->setPlainText(c.megj);
    memoMegj->setToolTip(c.megj);
    chkKorr->setChecked(c.korr);
    chkTorlo->setChecked(c.torlo);
    lblKorrDatum->setText(c.korrDatum.trimmed().isEmpty() ? QStringLiteral("Nem lett módosítva")
                                                          : c.korrDatum);
    lblKorrJDatum->setText(!c.korrJDatum.trimmed().isEmpty() ? c.korrJDatum
                           : chkKorr->isChecked()            ? QStringLiteral("Még nem készült")
                                                             : QString());
    // The flag is cleared before settlementChanged, so it runs once on the loaded values.
    m_filling = false;
    settlementChanged();

    // hasRows is the result of m_entry.loadCase and decides below whether the case opens for
    // change.
    const bool hasRows = m_entry.loadCase(caseId, patientId());
    const Query eu = care::caseEuForm(caseId, patientId());
    // The EU form is read only for an EU category that has a stored form row. The form type
    // becomes the first entry starting with the stored id; an empty id leaves index 0. The
    // validity dates are set under m_filling, so the end-date handler does not recompute the log
    // number.
    if (c.category.isEu() && !eu.isEmpty()) {
        const QString azon = eu.text(0, QStringLiteral("Nyomt_azon"));
        int pos = 0;
        for (int i = 1; i < cmbNyomt->count() && !azon.isEmpty(); ++i)
            if (cmbNyomt->itemText(i).startsWith(azon)) {
                pos = i;
                break;
            }
        cmbNyomt->setCurrentIndex(pos);
        const QDate from = parseDottedDate(eu.text(0, QStringLiteral("Nyomt_toldat")));
        const QDate to = parseDottedDate(eu.text(0, QStringLiteral("Nyomt_igdat")));
        m_filling = true;
        if (from.isValid()) dtpToldat->setDate(from);
        if (to.isValid()) dtpIgdat->setDate(to);
        m_filling = false;
    } else {
        cmbNyomt->setCurrentIndex(0);
    }
    // A case without procedure rows is shown but cannot be changed.
    if (!hasRows) {
        procListChanged();
        return;
    }
    // Only a case with rows gets its id remembered and enters edit mode. The modify flag is set
    // last.
    m_loadedCaseId = caseId;
    setEditMode();
    reopenCodeList(CodeList::unmarked());
    refreshSelectedList();
    procListChanged();
    setCurrentProcRow(0);
    memoRecept->clear();
    m_modify = true;
    m_newCase = false;
}

void TfrmEset::quickCorrection() {
    // With no current procedure row, nothing happens.
    const int r = currentProcRow();
    if (r < 0) return;
    {
        // The dialog lives in its own block, so it is destroyed before the lists are refreshed.
        // The code list is reopened only when the dialog reports a correction.
        TfrmJavit dlg(this, r);
        gui::execDialog(&dlg);
        if (dlg.corrected()) reopenCodeList(m_codeList);
    }
    refreshSelectedList();
    procListChanged();
    // The old row index is clamped to the rows left. For example, row 4 with 3 rows left selects
    // row 2; with no rows left, -1 is passed.
    setCurrentProcRow(qMin(r, int(m_entry.rows.size()) - 1));
    gridBeav->setFocus();
    // Only from tab 0 does the view move on, to tab 2; any other tab stays.
    if (PageControl1->currentIndex() == 0) PageControl1->setCurrentIndex(2);
}

void TfrmEset::Fogak(const QString& label) {
    {
        TfrmFogak dlg(this, label);
        gui::execDialog(&dlg);
    }
    // After the tooth dialog, the code list is reopened with the codes that need no tooth.
    reopenCodeList(CodeList::noTooth());
    procListChanged();
}

// ---- save and cancel ----

CaseEdit TfrmEset::caseEdit() const {
    // Builds a snapshot of every box the store needs. Each combo goes over both as its index and
    // as its text. Dotted dates that do not parse arrive as invalid QDate values, and a
    // non-numeric sex field arrives as 0.
    CaseEdit e;
    e.newCase = m_newCase;
    e.modifyCase = m_modify;
    e.caseIdBox = edEsetID->text();
    e.patientId = patientId();
    e.patientSex = patientField(QStringLiteral("nem")).toInt();
    e.taj = edTaj->text();
    e.tajType = edTajTip->text();
    e.birthDate = parseDottedDate(edSzuldatum->text());
    e.visitDate = dtpFelvDatum->date();
    e.visitTime = dtpFelvIdo->time();
    e.surgeryPos = cmbRendelo->currentIndex();
    e.surgeryEntry = cmbRendelo->currentText();
    e.doctorPos = cmbOrvos->currentIndex();
    e.doctorEntry = cmbOrvos->currentText();
    e.categoryPos = cmbTerites->currentIndex();
    e.categoryEntry = cmbTerites->currentText();
    e.naplo = edNaplo->text();
    e.kotetszam = edKotet->text();
    e.sexPos = cmbNem->currentIndex();
    e.megj = memoMegj->toPlainText();
    e.korr = chkKorr->isChecked();
    e.torlo = chkTorlo->isChecked();
    e.tappenzPos = cmbTappenz->currentIndex();
    e.tappenzDate = dtpTappenz->date();
    e.elszNyilPos = cmbElszNyil->currentIndex();
    e.kuldoKod = edKuldoKod->text();
    e.borvAzon = edBorv->text();
    e.badat = edBadat->text();
    e.rterdij = edRterdij->text();
    e.formTypePos = cmbNyomt->currentIndex();
    e.formTypeEntry = cmbNyomt->currentText();
    e.formValidFrom = dtpToldat->date();
    e.formValidTo = dtpIgdat->date();
    e.euFirstName = edFirstName->text();
    e.euLastName = edLastName->text();
    e.euSexPos = cmbEuNem->currentIndex();
    e.euInsuranceNumber = edBiztAzon->text();
    e.euCardNumber = edKartyaAzon->text();
    e.euInsurerId = edKbiztAzon->text();
    e.euCardExpiry = parseDottedDate(edKartyaDat->text());
    e.rows = m_entry.rows;
    return e;
}

bool TfrmEset::saveCase() {
    // Saving is possible only in edit mode; otherwise false comes back without asking anything.
    if (!m_edit) return false;
    // The store stops at each question: asked here, then saved again with the answers.
    const CaseEdit edit = caseEdit();
    CaseStore store;
    CaseSaveResult res;
    // res keeps the result of the last store run, and every step below reads that result.
    askThrough([&](const Answers& answers) {
        res = store.save(edit, answers);
        return res.verdict;
    });
    // The correction flag, the TAJ mark and a returned log number are applied whether or not the
    // save went through.
    if (res.korr) chkKorr->setChecked(true);
    markRed(edTaj, res.tajMarked);
    if (!res.naplo.isEmpty()) edNaplo->setText(res.naplo);
    if (!res.saved) {
        // The tab the store names is enabled, then shown.
        if (res.tab >= 0) {
            PageControl1->setTabEnabled(res.tab, true);
            PageControl1->setCurrentIndex(res.tab);
        }
        // Maps the store's field onto its box. CaseField::None leaves w null, so no box is marked
        // or focused.
        QWidget* w = nullptr;
        switch (res.field) {
        case CaseField::Taj:
            w = edTaj;
            break;
        case CaseField::TajType:
            w = edTajTip;
            break;
        case CaseField::LogNumber:
            w = edNaplo;
            break;
        case CaseField::Surgery:
            w = cmbRendelo;
            break;
        case CaseField::FormType:
            w = cmbNyomt;
            break;
        case CaseField::ReferringUnit:
            w = edKuldoKod;
            break;
        case CaseField::ReferringDoctor:
            w = edBorv;
            break;
        case CaseField::ReferringLogNumber:
            w = edBadat;
            break;
        case CaseField::Doctor:
            w = cmbOrvos;
            break;
        case CaseField::Category:
            w = cmbTerites;
            break;
        case CaseField::BirthDate:
            w = edSzuldatum;
            break;
        case CaseField::Sex:
            w = cmbNem;
            break;
        case CaseField::EuFirstName:
            w = edFirstName;
            break;
        case CaseField::EuLastName:
            w = edLastName;
            break;
        case CaseField::EuSex:
            w = cmbEuNem;
            break;
        case CaseField::EuInsuranceNumber:
            w = edBiztAzon;
            break;
        case CaseField::EuCardNumber:
            w = edKartyaAzon;
            break;
        case CaseField::EuCardExpiry:
            w = edKartyaDat;
            break;
        case CaseField::EuInsurerId:
            w = edKbiztAzon;
            break;
        case CaseField::None:
            break;
        }
        if (w) {
            // A box named without a tab is shown on the tab that holds it.
            if (res.tab < 0)
                for (int t = 0; t < PageControl1->count(); ++t)
                    if (PageControl1->widget(t)->isAncestorOf(w)) PageControl1->setCurrentIndex(t);
            // The box is always marked. It takes the focus only when the store asks for it and the
            // box is enabled.
            markRed(w, true);
            if (res.focus && w->isEnabled()) w->setFocus();
        }
        return false;
    }
    // Back to browse mode on the same patient, the register showing what was written.
    const qlonglong id = patientId();
    // The register is reopened under m_filling, so the register's current-row handler does not
    // call patientChanged during the reload.
    m_filling = true;
    openRegister();
    m_filling = false;
    m_entry.clear();
    m_newCase = false;
    m_modify = false;
    m_loadedCaseId = 0;
    selectPatient(id);
    // The marks on these eleven boxes are cleared after a successful save.
    for (QWidget* w :
         std::initializer_list<QWidget*>{edTaj, edTajTip, edNaplo, cmbRendelo, edKuldoKod, cmbOrvos,
                                         cmbTerites, cmbNem, cmbNyomt, edBorv, edBadat})
        markRed(w, false);
    setWindowTitle(QStringLiteral("Eset felvétel/módosítás: ") + patientName());
    setBrowseMode();
    procListChanged();
    PageControl1->setCurrentIndex(0);
    // After saving, the TAJ search box is shown, enabled and given the focus, ready for the next
    // patient.
    edTajKeres->setVisible(true);
    edTajKeres->setEnabled(true);
    edTajKeres->setFocus();
    return true;
}

bool TfrmEset::cancelCase() {
    // Only a Yes answer goes on; any other answer returns false and keeps the case as it is.
    if (MyMessage(QStringLiteral("Ezzel elveszti a változtatásait! Biztosan ezt szeretné?"), mkQuestion,
                  mbYes | mbNo, QStringLiteral("Módosítás megszakítása")) != mrYes)
        return false;
    setWindowTitle(QStringLiteral("Eset felvétel/módosítás: ") + patientName());
    m_newCase = false;
    m_modify = false;
    m_loadedCaseId = 0;
    setBrowseMode();
    gridBetegek->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{edTaj, edTajTip, edNaplo, cmbRendelo, edKuldoKod,
                                                      cmbOrvos, cmbTerites})
        markRed(w, false);
    dtpTappenz->setDate(Clock::today());
    PageControl1->setCurrentIndex(0);
    edBorv->clear();
    memoHiba->clear();
    cmbNem->setEnabled(false);
    edKotet->setVisible(false);
    // The referrer list is set under m_filling to the entry that contains the last referrer.
    m_filling = true;
    cmbKuldo->setCurrentIndex(care::entryContaining(m_referrers, care::lastReferrer(0)));
    m_filling = false;
    grpJavito->setVisible(false);
    return true;
}

} // namespace zk
