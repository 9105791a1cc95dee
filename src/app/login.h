#pragma once
#include "app/login_core.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace zk {

// "Bejelentkezés": user list, default-user box, masked password, Caps Lock warning.
class TfrmLogin : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmLogin(QWidget* parent = nullptr);
    void FormActivate(); // fills the list; called when shown
    void BitBtnOKClick();

    QComboBox* ComboBox1;
    QCheckBox* CheckBox1;
    QLineEdit* Edit1;
    QLabel* Label3;
    LoginResult result;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    bool m_activated = false;
    bool m_unreachable = false; // the database did not answer: the dialog closes after saying so
};

} // namespace zk
