#pragma once
// Referral window ("Beutaló nyomtatás paraméterek"): paper size, diagnosis and free text, then the
// referral printed through the print frame.

#include "app/guiactions.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace zk {

class TfrmBeutalo : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmBeutalo(const gui::CaseContext& context, QWidget* parent = nullptr);

    QRadioButton *rbA4, *rbA5;
    QPlainTextEdit* memKorisme;
    QPlainTextEdit* memSzoveg;
    QPushButton *btnNyomtatas, *btnMegsem;

    void btnNyomtatasClick();

  private:
    gui::CaseContext m_context;
};

void registerCasePrintWindows(); // referral and prescription

} // namespace zk
