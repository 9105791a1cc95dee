#pragma once
// The program's message box: five buttons in a fixed order, the kind's icon and caption, the
// width rule, a beep when shown and every 20 seconds while open, and the default-button focus rule.

#include "data/ui.h"

#include <QDialog>
#include <QVector>

class QLabel;
class QPushButton;
class QTimer;

namespace zk {

class TMyMessageForm : public QDialog {
    Q_OBJECT
  public:
    explicit TMyMessageForm(const ShownMessage& m, QWidget* parent = nullptr);
    // Buttons in the fixed order "&Igen", "&Nem", "&Rendben", "&Mégsem", "&Újból" (hidden ones too).
    const QVector<QPushButton*>& buttons() const { return m_buttons; }
    QPushButton* focusedButton() const { return m_focus; }
    QLabel* textLabel() const { return m_text; }
    int result() const { return m_result; }
    int beeps() const { return m_beeps; }

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void beep();
    QVector<QPushButton*> m_buttons;
    QPushButton* m_focus = nullptr;
    QLabel* m_text = nullptr;
    QTimer* m_repeat = nullptr;
    int m_result = 0;
    int m_beeps = 0;
};

// Shows the box modally and returns the pressed button's result; installed as MyMessage's handler.
int showMessageBox(const ShownMessage& m);

} // namespace zk
