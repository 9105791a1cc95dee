#pragma once
// The report window "QEB jelentés": what is to be reported, the collection into the work table,
// the accompanying list on screen, writing and copying the report file, and the steps that follow.

#include "app/guiactions.h"
#include "reporting/collect.h"
#include "reporting/reportfile.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStandardItemModel;

namespace zk {

class TfrmQEBjel : public QDialog {
    Q_OBJECT
  public:
    // reports: what the windows of this login hand each other (none: the window keeps its own).
    explicit TfrmQEBjel(QWidget* parent = nullptr, gui::ReportSession* reports = nullptr);
    const gui::ReportSession& reports() const { return *m_reports; }

    void FormActivate();    // fills the lists; the first time also the correction months
    void btnProcessClick(); // "Adatok összegyűjtése"
    void btnFloppyClick();  // "Másolás floppy-ra" / "Másolás lemez-re"
    void btnKiseroClick();  // "Kísérőjegyzék"
    void btnHibalistaClick();
    report::ReportParams params() const;
    report::ReportType reportType() const;
    QStringList correctionMonths() const; // in the list's order
    QStringList correctionMonthsTicked() const;
    void setCorrectionMonthTicked(const QString& month, bool on);
    // The target of the copy: index 0 is the local report folder ("C").
    void chooseTarget(int index);
    report::CopyTarget target() const { return m_target; }

    QRadioButton *rdbJel, *rdbJel0E, *rdbAEEK;
    QDateEdit *dtpKezdo, *dtpZaro;
    QComboBox* cmbIntezet;
    QLineEdit *edIntnev, *edQebKod;
    QListWidget *CheckListBox1, *CheckListBox2, *CheckListBox3;
    QCheckBox *chkMindOrvos, *chkMindRendelo, *CheckBox3, *chkkorr, *chkTALVE;
    QComboBox* chkkorrhonapok;
    QComboBox* JvDriveCombo1;
    QPushButton *btnProcess, *btnFloppy, *btnKisero, *btnHibalista, *btnejel, *btnrep;
    QPlainTextEdit* Memo1;
    QProgressBar* ProgressBar1;

  protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

  private:
    void buildCorrectionMonths();
    void clearResults();
    void typeChanged();
    void institutionChanged();
    void setRed(QLineEdit* e, bool red);
    void progress(qint64 done, qint64 total);

    gui::ReportSession m_ownReports;
    gui::ReportSession* m_reports;
    QStandardItemModel* m_months = nullptr;
    bool m_firstActivation = true;
    bool m_collected = false;
    report::CopyTarget m_target;
    report::ReportType m_lastCollected = report::ReportType::Performance;
};

void registerReportingWindows();

} // namespace zk
