#pragma once
// "Képek": the pictures of the patient shown on the patient card, one at a time with its note;
// adds a picture from a file, deletes one, opens one in the desktop's viewer and saves its note.

#include "data/db.h"

#include <QDialog>
#include <QPixmap>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zk {

class TfrmKepek : public QDialog {
    Q_OBJECT
  public:
    // patientId 0: a patient not yet stored, who has no pictures and can get none.
    explicit TfrmKepek(qlonglong patientId, QWidget* parent = nullptr);

    void FormShow();
    void first(); // navigator
    void prior();
    void next();
    void last();
    void btnHozzaadClick(); // "Kép hozzáadása"
    void btnTorolClick();   // "Kép törlése"
    void btnMegnyitClick(); // "Kép megnyitása"
    void btnSzovegClick();  // "Szöveg rögzítése"

    const Query& pictures() const { return m_rows; }
    int current() const { return m_pos; }
    // The file shown for the current picture: its own, the placeholder, or empty.
    QString shownFile() const { return m_shownFile; }

    QPushButton *btnElso, *btnElozo, *btnKovetkezo, *btnUtolso;
    QLabel* imgKep;
    QPlainTextEdit* memoMegj;
    QPushButton *btnHozzaad, *btnTorol, *btnMegnyit, *btnSzoveg, *btnKilepes;

  protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    void reload(qlonglong keepId);
    void showCurrent();
    void scalePicture();
    void navigatorState();

    qlonglong m_patientId;
    Query m_rows;
    int m_pos = -1;
    QString m_shownFile;
    QPixmap m_picture;
    bool m_shown = false;
};

} // namespace zk
