#pragma once
// What the case window hands to the windows it opens through the window registry (patient card,
// history and case prints, screening, prescription, referral, insurance check): the registry
// passes one number, the rest is read here while the case window is open.

#include <QString>

namespace zk::care {

struct OpenCaseContext {
    qlonglong patientId = 0;
    QString patientName;
    QString taj;
    QString tajSearchText;    // the case window's TAJ search box ("Betegkarton")
    qlonglong caseId = 0;     // the case highlighted in the case selection window, or the open case
    QString caption;          // caption asked for by the opener (screening, prescription)
    QString diagnosisText;    // referral: the trimmed case remark
    QString prescriptionHtml; // prescription: the rich text of the prescription box
};

OpenCaseContext& openCase();

// Names under which other subsystems register the windows and prints the case windows open.
namespace seam {
inline const QString kPatientCard = QStringLiteral("TfrmKarbantart");     // arg: page (0 = patients)
inline const QString kHistoryPrint = QStringLiteral("print:patientHistory"); // arg: patient id
inline const QString kCaseSheet = QStringLiteral("print:caseSheet");       // arg: case id
inline const QString kEForm = QStringLiteral("print:eForm");               // arg: case id
inline const QString kScreening = QStringLiteral("TfrmSzures");            // arg: case id
inline const QString kPrescription = QStringLiteral("TfrmRecept");         // arg: case id (-1 new case)
inline const QString kReferral = QStringLiteral("TfrmBeutalo");            // arg: patient id
inline const QString kInsuranceCheck = QStringLiteral("TfrmTalve");        // arg: patient id
inline const QString kCareHistory = QStringLiteral("TfrmEletut");          // arg: patient id
inline const QString kAutoInsuranceStep = QStringLiteral("talveAutoCheck"); // step: background check of a new case
} // namespace seam

} // namespace zk::care
