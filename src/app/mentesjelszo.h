#pragma once
// "Mentési jelszó": the administrator sets the backup passphrase that opens the archives on another
// machine (typed twice, hidden).

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zk {

class TfrmMentesJelszo : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmMentesJelszo(QWidget* parent = nullptr);

    QLineEdit* edJelszo;
    QLineEdit* edJelszo2;
    QPushButton* btnOK;
    QPushButton* btnMegse;

  private:
    void btnOKClick();
};

} // namespace zk
