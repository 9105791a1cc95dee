#pragma once
// The statistics window "Statisztikák": the choice of statistic, the period, doctors, surgeries,
// payment categories and institution; the statement is rebuilt on every change and
// "Lekérdezés indítása" runs it and prints the result.

#include "data/db.h"
#include "stat/statparams.h"
#include "stat/statsql.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace zk {

class TfrmStat : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmStat(QWidget* parent = nullptr);

    int statistic() const; // stat::Statistic, kNone when nothing is chosen
    void chooseStatistic(int statistic);
    stat::StatParams params() const;
    const stat::StatStatement& statement() const { return m_statement; }

    void BuildSqlString();
    void btnStartClick();    // "Lekérdezés indítása"
    void btnGrafikonClick(); // "Grafikonok": the charts of the chosen doctors, surgeries and categories
    void chkMainapClick();
    void institutionChanged();

    QButtonGroup* rgStat;
    QRadioButton *rbHaviossz, *rbOsszlista, *rbEvesossz, *rbAnaplo, *rbMinido, *rbTALVE, *rbEletut, *rbSzures,
        *rdbQEBell;
    QDateEdit *dtpKezdo, *dtpZaro;
    QCheckBox* chkMainap;
    QListWidget *CheckListBox1, *CheckListBox2, *CheckListBox3;
    QCheckBox *chkMindOrvos, *chkMindRendelo, *CheckBox3, *chkbkorr;
    QComboBox *cmbIntezet, *cmbTALVEuser;
    QLineEdit *edQebKod, *edIntnev, *edTaj;
    QLabel *lblTALVEuser, *lblTaj;
    QPushButton *btnStart, *btnBeallitas, *btnGrafikon;
    QProgressBar* ProgressBar1;

  private:
    void fillLists();
    void tajChanged();
    QStringList listCodes(const QListWidget* list, const QCheckBox* all, int width) const;
    bool openStatement(const stat::StatStatement& st, Query* out);

    // The annual summary (statistic 3) and the minimum times (statistic 6) run in their own units;
    // these are the places where the window hands them its choices.
    bool annualSummaryAvailable() const;
    void runAnnualSummary(const stat::StatParams& p);
    bool minimumTimeAvailable() const;
    bool computeMinimumTime(const stat::StatParams& p); // while the statement is built; false on failure
    void runMinimumTime();

    stat::StatStatement m_statement;
    bool m_building = false;
};

void registerStatWindows();

} // namespace zk
