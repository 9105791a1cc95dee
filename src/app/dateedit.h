#pragma once
// The program's date box ("yyyy.mm.dd."): a date can be typed straight in, digits and points as
// printed. A click selects the part under the mouse (the year from either end of the text), so
// that typing replaces it instead of being refused.

#include <QDateEdit>

namespace zk {

class DottedDateEdit : public QDateEdit {
    Q_OBJECT
  public:
    explicit DottedDateEdit(QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void selectSectionAtCursor();
    bool m_typing = false; // digits are being typed into the box
    // Set when the last digit filled its part and the box moved on to the next one by itself:
    // the point typed after it then only confirms that move.
    bool m_movedOn = false;
};

} // namespace zk
