#pragma once
// "Esetek megjelölése korrekciós esetként": marks reported cases as corrections or storno cases,
// one at a time or every case of a period, for the next month's report.

#include "data/db.h"
#include "reporting/corrections.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace zk {

class TfrmRecvissza : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmRecvissza(QWidget* parent = nullptr);

    void FormActivate();      // lists and the case list
    void RefreshCases();      // reruns the case list, keeping the row position
    void selectCase(int row); // selects a row of the case list (-1: none)
    int currentCase() const;  // row of the selected case, -1 when none
    report::CorrectionFilter filter() const;
    const Query& cases() const { return m_cases; }

    void chkkorrClick();    // "Korrekciós eset" clicked
    void chktorloClick();   // "Törlendő tétel (storno)" clicked
    void btnKorrAllClick(); // "Teljes időszak korrekció"
    void btnNormAllClick(); // "Teljes időszak normál"

    QDateEdit *dtpKezdo, *dtpZaro;
    QCheckBox *chkMindOrvos, *chkMindRendelo;
    QListWidget *CheckListBox1, *CheckListBox2;
    QTableView* DBGrid1;
    QPlainTextEdit* Memo1;
    QLineEdit *edNaplo, *edNev, *edTaj;
    QCheckBox *chkkorr, *chktorlo;
    QPushButton *btnKorrAll, *btnNormAll;
    QProgressBar* ProgressBar1;
    QLabel* lblProgress;

  private:
    void caseChanged();
    void applyMark();
    void markPeriod(bool correction);
    void search(const QString& column, const QString& text);
    void fillModel();

    Query m_cases;
    QStandardItemModel* m_model = nullptr;
    bool m_filled = false;
};

void registerCorrectionWindow();

} // namespace zk
