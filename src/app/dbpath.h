#pragma once
#include <QDialog>

class QLineEdit;

namespace zk {

// "Adatbázis elérési útja": the path is written only when a file exists there.
class TfrmDBPath : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmDBPath(QWidget* parent = nullptr);
    QLineEdit* edit() const { return m_edit; }
    bool saved() const { return m_saved; }
    void browse();
    void ok();

  private:
    QLineEdit* m_edit;
    bool m_saved = false;
};

} // namespace zk
