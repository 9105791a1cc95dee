#pragma once
// The tooth window: the procedures of one tooth (with its deciduous counterpart), quadrant or jaw,
// collected on a copy of the case's rows and written into the case on "Rögzít".

#include "care/caseentry.h"
#include "data/sqlmodel.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTreeWidget;

namespace zk {

class TfrmEset;

class TfrmFogak : public QDialog {
    Q_OBJECT
  public:
    TfrmFogak(TfrmEset* owner, const QString& label);

    void FormActivate();
    void setDeciduous(bool on); // "Tejfog" / "Maradó fog"
    void addEntry();            // add button, double-click on the code list
    void removeEntry();         // remove button, double-click on the list
    void entrySelected(int index);
    void confirm();                     // "Rögzít"
    bool findCode(const QString& code); // code search; true when the list moved

    QString label() const { return m_label; } // as switched by "Tejfog"
    QString tooth() const { return m_tooth; } // the tooth the window edits
    const QVector<ToothEntry>& entries() const { return m_entries; }
    const Query& codes() const { return m_codes->query(); }
    static int& rememberedCodePosition();

    QTableView* gridKodok;
    QLineEdit *edKodKeres, *edNevKeres;
    QComboBox* cmbMenny;
    QCheckBox* chkFelszin[6];
    QRadioButton *rbMarado, *rbTej;
    QPushButton *btnAdd, *btnDel, *btnRogzit, *btnMegsem;
    QTreeWidget* lstFog;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void refreshList();
    bool isTooth() const;

    TfrmEset* m_owner;
    SqlTableModel* m_codes;
    QString m_tooth;
    QString m_label;
    QVector<ToothEntry> m_entries;
    bool m_activated = false;
};

} // namespace zk
