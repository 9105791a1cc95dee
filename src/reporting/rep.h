#pragma once
// "Visszakapott hibalista file importálása": reads the fund's returned error list (.rep) and
// prints it for the surgery.

#include "app/guiactions.h"
#include "reporting/replist.h"

#include <QDialog>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace zk {

class TfrmREP : public QDialog {
    Q_OBJECT
  public:
    // The file offered and the institution printed come from the report windows of this login.
    explicit TfrmREP(QWidget* parent = nullptr, const gui::ReportSession& reports = {});

    void btnBrowseClick(); // "Tallóz"
    void btnImportClick(); // "Importálás indítása"
    void btnOpenClick();   // "Hibalista megnyitása"
    void btnCodesClick();  // "Hibakódok"
    const report::RepTable& table() const { return m_table; }

    QLineEdit* edFile;
    QPushButton *btnBrowse, *btnImport, *btnOpen, *btnCodes;
    QProgressBar* ProgressBar1;

  private:
    void print();
    report::RepTable m_table;
    gui::ReportSession m_reports;
};

void registerRepWindow();

} // namespace zk
