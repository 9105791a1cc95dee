#pragma once
// Windows that the main menu and other windows open, registered by the subsystem that builds them.
// A name without a window leads to one seam that tells the user the function is not available.
// The names are the constants of app/names.h.

#include <QString>
#include <functional>
#include <optional>

class QWidget;
class QDialog;

namespace zk::gui {

// What the case window (or the case selection window) hands to a window it opens: the patient and
// the case as they stand in the window at that moment.
struct CaseContext {
    qlonglong patientId = 0;
    QString patientName;
    QString taj;
    QString tajType;          // Betegtorzs.TajTip
    QString birthDate;        // dotted date
    QString tajSearchText;    // the case window's TAJ search box
    qlonglong caseId = 0;     // the open case, or the case highlighted in the case selection (0 = new case)
    QString admissionDate;    // dotted date of the case
    QString paymentCategory;  // Eset.Terites
    QString surgeryCode;      // Eset.RendeloKod
    QString doctorCode;       // Eset.Orvoskod
    QString logNumber;        // Eset.Naplo as the case window shows it
    QString formTypeEntry;    // the chosen entry of the E-adatlap form types ("" = none)
    QString caption;          // caption asked for by the opener (screening, prescription)
    QString diagnosisText;    // referral: the trimmed case remark
    QString prescriptionHtml; // prescription: the rich text of the prescription box
};

// What the report windows hand each other during one login: the report made last (its institution
// and month), the file written for it and the error list received for a submission. The main
// window keeps one and hands it to the report window; each window passes it on to those it opens.
struct ReportSession {
    QString institutionCode; // the report's institution (fund code, at most 4 characters)
    QString institutionName;
    QString month;             // YYYYMM
    QString lastReportFile;    // offered by the sending windows
    QString lastErrorListFile; // offered by the returned error list's import
};

struct OpenArgs {
    int arg = 0;                            // page, patient id or case id, as the name's comment says
    std::optional<CaseContext> caseContext; // set by the case windows
    ReportSession* reports = nullptr;       // set by the report windows (none: the window keeps its own)
};

using Opener = std::function<void(QWidget* parent, const OpenArgs& args)>;
using SimpleOpener = std::function<void(QWidget* parent, int arg)>;
void registerWindow(const QString& name, Opener opener);
void registerWindow(const QString& name, SimpleOpener opener);
bool hasWindow(const QString& name);
Opener takeWindow(const QString& name); // removes and returns it (tests)
void openWindow(const QString& name, QWidget* parent, int arg = 0);
void openWindow(const QString& name, QWidget* parent, const OpenArgs& args);
QStringList registeredWindows();

// Runs a dialog modally, or hands it to the test driver when one is set (headless window tests).
using DialogDriver = std::function<int(QDialog*)>;
void setDialogDriver(DialogDriver driver);
int execDialog(QDialog* dialog);

// Start-up and timer steps owned by other subsystems (structure upgrade, code tables, library
// check, compaction offer …), registered the same way. A missing step gives missingResult, except a
// critical one (names::criticalSteps()), which is reported and gives false.
using Step = std::function<bool(QWidget* parent)>;
void registerStep(const QString& name, Step step);
bool hasStep(const QString& name);
Step takeStep(const QString& name); // removes and returns it (tests)
bool runStep(const QString& name, QWidget* parent, bool missingResult = true);
QStringList registeredSteps();

} // namespace zk::gui
