#pragma once
// Names under which windows, prints and start-up steps are registered and called. Every window
// reaches another one through these constants; a name is never typed twice.

#include <QString>
#include <QStringList>

namespace zk::names {

// Windows (gui::registerWindow / gui::openWindow). The comment says what the int argument means.
inline const QString kKarbantart = QStringLiteral("TfrmKarbantart"); // master data page (0 = patients)
inline const QString kEset = QStringLiteral("TfrmEset");             // case window
inline const QString kQEBjel = QStringLiteral("TfrmQEBjel");         // report window
inline const QString kRecvissza = QStringLiteral("TfrmRecvissza");   // correction cases
inline const QString kMerge = QStringLiteral("TfrmMerge");           // report file merge
inline const QString kREP = QStringLiteral("TfrmREP");               // returned error list import
inline const QString kEjel =
    QStringLiteral("TfrmEjel"); // e-report window: 1 "Teljesítmény", 2 "EU" report, 0 menu
inline const QString kStat = QStringLiteral("TfrmStat");         // statistics
inline const QString kEvesstat = QStringLiteral("TfrmEvesstat"); // annual summary settings
inline const QString kMinido = QStringLiteral("TfrmMinido");     // monthly minimum time
// Charts of the current month for the settings' doctor and surgery: the chart shown first (0 cases,
// 1 points, 2 payment categories, 3 minimum time).
inline const QString kStatChart = QStringLiteral("TfrmStatChart");
inline const QString kSzures = QStringLiteral("TfrmSzures");   // screening sheets of a case (case context)
inline const QString kKepek = QStringLiteral("TfrmKepek");     // pictures: patient id (0 = none yet)
inline const QString kRecept = QStringLiteral("TfrmRecept");   // prescription (case context)
inline const QString kBeutalo = QStringLiteral("TfrmBeutalo"); // referral (case context)
// Insurance check and care history, each with the case context.
inline const QString kTALVE = QStringLiteral("talveCheck");     // "Ellenőrzés"
inline const QString kTALVEQuery = QStringLiteral("TfrmTALVE"); // "Részletek": query window
inline const QString kEletut = QStringLiteral("TfrmEletut");    // "Betegéletút": ticket request
inline const QString kEletutEredmeny = QStringLiteral("Tfrm_eletuteredmeny"); // "Eredmény"
inline const QString kArchive = QStringLiteral("archive");                    // "Adatok archiválása"
inline const QString kRestore = QStringLiteral("restore");                    // "Archív visszaállítása"
inline const QString kCompact = QStringLiteral("compact");                    // "Adatbázis tömörítése"
inline const QString kMentesJelszo = QStringLiteral("TfrmMentesJelszo");      // "Mentési jelszó"
inline const QString kUpdateCheck = QStringLiteral("updateCheck"); // "Programfrissítés keresése"
inline const QString kConversion = QStringLiteral("conversion");   // conversion for another dental program
inline const QString kServices = QStringLiteral("TfrmSzolgaltatasok"); // "Beállítások" → "Szolgáltatások"
inline const QString kValtozasnaplo = QStringLiteral("TfrmValtozasnaplo"); // change log: patient id (0 = all)
inline const QString kValtozasnaploEset = QStringLiteral("TfrmValtozasnaplo:eset"); // change log: case id

// Prints (print frame).
inline const QString kPrintPatientSheet = QStringLiteral("print:patientSheet");     // patient id
inline const QString kPrintPatientHistory = QStringLiteral("print:patientHistory"); // patient id
inline const QString kPrintCaseSheet = QStringLiteral("print:caseSheet");           // case id
inline const QString kPrintEForm = QStringLiteral("print:eForm");                   // case id
inline const QString kPrintMasterList = QStringLiteral("print:masterList");         // master data page

// Steps (gui::registerStep / gui::runStep).
inline const QString kStepStructureUpgrade = QStringLiteral("StructureUpgrade");
inline const QString kStepRulebookRefresh = QStringLiteral("RulebookRefresh");
inline const QString kStepMasterImport = QStringLiteral("MasterImport");
inline const QString kStepLibrariesPresent = QStringLiteral("LibrariesPresent");
inline const QString kStepStartUpdater = QStringLiteral("StartUpdater");
inline const QString kStepCompactInPlace = QStringLiteral("CompactInPlace");
inline const QString kStepUpdateCheck = QStringLiteral("updateCheck");         // Timer2
inline const QString kStepMinido = QStringLiteral("minido");                   // timer_minido
inline const QString kStepMinidoRefresh = QStringLiteral("minidoRefresh");     // after a case window
inline const QString kStepMailWatch = QStringLiteral("mailWatch");             // timer_mail
inline const QString kStepEletutCountdown = QStringLiteral("eletutCountdown"); // timer_eletut
inline const QString kStepDunoExport = QStringLiteral("dunoExport");           // after a new patient
inline const QString kStepPorvalixExport = QStringLiteral("porvalixExport");   // after a new patient
inline const QString kStepQebCheckExport = QStringLiteral("qebCheckExport");   // statistic 10
inline const QString kStepTalveAutoCheck = QStringLiteral("talveAutoCheck");   // new case, in the background

// Steps the start-up cannot go on without: running one that nobody registered is an error, never
// a silent success.
inline QStringList criticalSteps() {
    return {kStepStructureUpgrade, kStepRulebookRefresh, kStepMasterImport, kStepLibrariesPresent};
}

} // namespace zk::names
