#pragma once
// "Jelentés file-ok összemásolása": joins the performance report files of several surgeries into
// one file in a chosen folder and prints the accompanying list of the joined file.

#include "reporting/reportmerge.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace zk {

class TfrmMerge : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmMerge(QWidget* parent = nullptr);

    void btnFileClick();   // "File kiválasztása"
    void btnDirClick();    // "Könyvtár választás"
    void btnStartClick();  // "Indít"
    void btnKiseroClick(); // "Kísérőjegyzék"
    void addFile(const QString& path);
    QVector<report::MergeFile> files() const;
    const report::MergeOutcome& lastJoin() const { return m_last; }

    QListWidget* chklfiles;
    QLineEdit* edCel;
    QPushButton *btnFile, *btnDir, *btnStart, *btnKisero;
    QProgressBar* ProgressBar1;
    QPlainTextEdit* Memo1;

  private:
    QStringList listed() const;
    QString m_folder;
    report::MergeOutcome m_last;
};

// The accompanying list of a join through the print frame ("Qebjel" layout); the rendered list
// is also written as text beside the joined file (fkj...). False when nothing was printed.
bool printMergeList(QWidget* parent, const report::MergeOutcome& join);

void registerMergeWindow();

} // namespace zk
