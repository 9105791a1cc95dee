#pragma once
// The case tables (Eset, VegzettBeav, Eset_EU) as the case window saves them ("Rögzít"): checks in
// a fixed order, then the writes. The window hands over its header fields and the procedure list
// and gets a verdict back: the messages in the order they are to be shown, and at most one open
// question, where the save stopped. It asks it and calls again with the answers; a call repeats
// the findings before the questions already answered, so the window shows only what is new. A
// stop names the tab to show and the box to mark red (and whether to focus it). Every write of
// one save (the patient's sex, Eset, VegzettBeav, Eset_EU) runs in one transaction: a failure
// leaves the case exactly as it was.

#include "care/rowchecks.h"
#include "data/db.h"
#include "data/paymentcategory.h"
#include "data/verdict.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QVector>

namespace zk {

// Tabs of the case window.
enum CaseTab {
    tabNone = -1,
    tabGeneral = 0,
    tabReferral = 1,
    tabActivities = 2,
    tabBno = 3,
    tabTeeth = 4,
    tabPrescription = 5,
    tabEForm = 6
};

enum class CaseField {
    None,
    Taj,
    TajType,
    LogNumber,
    Surgery,
    FormType,
    ReferringUnit,
    ReferringDoctor,
    ReferringLogNumber,
    Doctor,
    Category,
    BirthDate,
    Sex,
    EuFirstName,
    EuLastName,
    EuSex,
    EuInsuranceNumber,
    EuCardNumber,
    EuCardExpiry,
    EuInsurerId
};

// The field a finding names for a box of the case window: the table's spelling where the value is
// stored, the record's member for the E-form boxes that are only checked, "" for None.
QString caseFieldName(CaseField f);

// The keys of the save's questions (Finding::question); a Yes lets the save go on, a No ends it.
namespace casequestion {
inline const QString kReferral = QStringLiteral("referral");     // referral data at a specialist surgery
inline const QString kUnchecked = QStringLiteral("unchecked");   // insurance not checked on the visit day
inline const QString kStatus = QStringLiteral("status");         // legal status other than "Z"
inline const QString kStatusDate = QStringLiteral("statusDate"); // status checked on another day
} // namespace casequestion

struct CaseEdit {
    bool newCase = false;    // new-case flag ("Új felvitel")
    bool modifyCase = false; // modify flag (a case loaded for change)
    QString caseIdBox;       // hidden case id box: "-1" for a new case, else the EsetID

    // Patient (as shown in the header)
    qlonglong patientId = 0;
    int patientSex = 0; // Betegtorzs.nem as stored
    QString taj;
    QString tajType;
    QDate birthDate;

    // Header
    QDate visitDate;
    QTime visitTime;
    int surgeryPos = 0;
    QString surgeryEntry; // code (1-9), [":" volume], "-" name
    int doctorPos = 0;
    QString doctorEntry; // code (1-5) "-" name
    int categoryPos = 0;
    QString categoryEntry; // category (1-2) "-" description
    QString naplo;         // log number box
    QString kotetszam;     // log volume box
    int sexPos = 0;        // 0 not chosen, 1 man, 2 woman
    QString megj;
    bool korr = false;  // "Korrekció"
    bool torlo = false; // "Törlendő tétel "
    int tappenzPos = 0; // sick-leave list position
    QDate tappenzDate;
    int elszNyilPos = 0; // settlement declaration: 1 = "60"

    // Tab "Beutaló/megjegyzés"
    QString kuldoKod; // referring-unit code box
    QString borvAzon; // referring doctor's seal number
    QString badat;    // referring log number
    QString rterdij;  // partial fee

    // Tab "E-adatlap" (category "0E")
    int formTypePos = 0;
    QString formTypeEntry; // Kod "-" Nev
    QDate formValidFrom, formValidTo;
    QString euFirstName, euLastName;
    int euSexPos = 0;
    QString euInsuranceNumber, euCardNumber, euInsurerId;
    QDate euCardExpiry;

    QVector<ProcedureRow> rows; // the case procedure list, in list order
};

// A saved case (an Eset row) as the case window loads it for change; texts as stored.
struct Case {
    qlonglong esetId = 0;
    QString naplo, kotetszam;
    QString rendeloKod, orvosKod;
    QString borvAzon, kuldoKod, badat, rterdij;
    PaymentCategory category; // Terites
    QString talveDatum, talveJv, talveTrankod;
    QString felvdatum; // dotted date
    QString felvido;   // "hh:mm"
    QString tappenzkod, tappenzDatum, elsznyil, megj;
    bool korr = false, torlo = false;
    QString korrDatum, korrJDatum;

    // The case on a row of a case list holding every Eset column.
    static Case fromRow(const Query& cases, int row);
};

struct CaseSaveResult {
    bool saved = false;
    qlonglong esetId = 0; // the saved case

    // What to show, in order: a failed TAJ check digit (an error that does not stop the save),
    // the screening reminder, then the stop's error or the confirmation; or the open question
    // last, where the save waits for its answer with nothing written.
    Verdict verdict;

    // A stop: its message (empty when a question was answered No), the tab to show, the box to
    // mark red and whether to focus it.
    QString message;
    QString caption;
    int tab = tabNone;
    CaseField field = CaseField::None;
    bool focus = false;

    // Marks and box values the save sets on its way, stopped or not.
    bool tajMarked = false; // the TAJ failed its check digit (box red)
    bool korr = false;      // "Törlendő tétel " ticks "Korrekció"
    QString naplo;          // an empty log number box becomes "1"
};

class CaseStore {
  public:
    explicit CaseStore(Database& db = Database::main()) : m_db(db) {}

    // Runs the save sequence with the answers given so far (casequestion keys). A question without
    // its answer ends the call with the question as the verdict's open one; a No ends the save
    // (switching to the question's tab where it has one). The recording user and the last
    // insurance check come from the session; the screening reminder is shown once per session.
    CaseSaveResult save(const CaseEdit& e, const Answers& answers = {});

    // The patient of the first case (by case number) with this log number at the surgery in the
    // visit date's year; 0 when there is none.
    qlonglong patientOfLogNumber(int naplo, const QString& surgery, const QDate& visit);

  private:
    Database& m_db;
};

} // namespace zk
