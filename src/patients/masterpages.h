#pragma once
// Pages 1-13 of the master data window: the tables kept row by row (surgeries, referring
// institutions, doctors, the institution, users, prescription texts), the code lists with their
// searches (procedure codes, payment categories, diagnoses, countries), post codes and streets,
// the predefined activities and the DUNO export; each page's code is in its own file under
// masterpages/. The rules and the statements live in masterdata.h and duno.h.

#include "data/db.h"
#include "patients/karbantart.h"
#include "patients/masterdata.h"

#include <QAbstractTableModel>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class QTextEdit;
class QToolButton;

namespace zk {

// A grid's view of a result set: chosen columns under their captions; deleted rows yellow on grey
// where the page asks for it.
class ColumnsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    ColumnsModel(QStringList fields, QStringList captions, bool markDeleted, QObject* parent);
    void setQuery(Query q);
    const Query& query() const { return m_query; }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_query.size();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_fields.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

  private:
    Query m_query;
    QStringList m_fields, m_captions;
    bool m_markDeleted;
};

// A page with one list: the grid, the current row and the searches that position it.
class TListPage : public KrbPage {
    Q_OBJECT
  public:
    TListPage(TfrmKarbantart* frame, int index, const QStringList& fields, const QStringList& captions,
              bool markDeleted);
    QTableView* grid() const { return m_grid; }
    const Query& list() const { return m_model->query(); }
    int currentRow() const { return m_row; }
    QVariant current(const QString& field) const;
    // Positions the list on the first row whose field begins with the text, ignoring case.
    bool locate(const QString& field, const QString& text);
    void goToRow(int row);
    void setEditing(bool on) override;

  protected:
    virtual Query query() = 0;
    virtual void showCurrent() {} // the current row into the controls (m_row may be -1)
    void reload(qlonglong keepRid = 0);
    qlonglong currentRid() const;
    void addSearch(QHBoxLayout* row, const char* name, const char* caption, QLineEdit** edit, int maxLength,
                   const QString& field);
    QList<QWidget*> m_editors;       // enabled only while editing
    QList<QWidget*> m_browseWidgets; // enabled only while browsing

  private:
    void rowChanged();
    ColumnsModel* m_model;
    QTableView* m_grid;
    int m_row = -1;
    bool m_loading = false;
};

// Pages kept row by row: new, modify, delete/restore, hide deleted.
class TTablePage : public TListPage {
    Q_OBJECT
  public:
    TTablePage(TfrmKarbantart* frame, int index, const QStringList& fields, const QStringList& captions);
    void setup() override;
    void startNew() override;
    void startModify() override;
    void backToBrowse() override;
    bool save() override;
    void toggleDeleted() override;
    void hideDeletedChanged() override;
    void print() override;

  protected:
    Query query() override;
    void showCurrent() override;
    virtual void fill() = 0;            // current row into the controls
    virtual void clear() = 0;           // empty controls for a new row
    virtual QList<QWidget*> keys() = 0; // locked in modify mode
    // The controls checked and written through the store (rid 0: a new row).
    virtual md::Saved write(qlonglong rid) = 0;
    // The control of a field a finding names.
    virtual QWidget* fieldOf(const QString& field) = 0;
    virtual QString rowName() const;
    virtual bool rowDeletable() const { return true; }
    void mark(QWidget* w);
    void clearMarks();
    QList<QWidget*> m_marked;
};

class TRendeloPage : public TTablePage {
    Q_OBJECT
  public:
    explicit TRendeloPage(TfrmKarbantart* frame);
    QLineEdit *edKod, *edNev, *edKotet, *edOraszam;
    QCheckBox *chkAlap, *chkSzak, *chkEgyAlap, *chkEgySzak, *chkDefault;

  protected:
    void fill() override;
    void clear() override;
    QList<QWidget*> keys() override;
    md::Saved write(qlonglong rid) override;
    QWidget* fieldOf(const QString& field) override;

  private:
    QChar level() const;
};

class TKuldoPage : public TTablePage {
    Q_OBJECT
  public:
    explicit TKuldoPage(TfrmKarbantart* frame);
    QLineEdit *edKod, *edNev, *edCim;

  protected:
    void fill() override;
    void clear() override;
    QList<QWidget*> keys() override;
    md::Saved write(qlonglong rid) override;
    QWidget* fieldOf(const QString& field) override;
};

class TOrvosPage : public TTablePage {
    Q_OBJECT
  public:
    explicit TOrvosPage(TfrmKarbantart* frame);
    QLineEdit *edKod, *edNev;
    QCheckBox *chkFiktiv, *chkDefault;

  protected:
    void fill() override;
    void clear() override;
    QList<QWidget*> keys() override;
    md::Saved write(qlonglong rid) override;
    QWidget* fieldOf(const QString& field) override;
};

class TIntezetPage : public TTablePage {
    Q_OBJECT
  public:
    explicit TIntezetPage(TfrmKarbantart* frame);
    void btnKapcsolatTesztClick();
    void cmbMailProviderChoose(int index);
    void edTalveUDoubleClick();
    QLineEdit *edNev, *edCim, *edKod, *edAdoszam, *edTalveU, *edTalveP, *edPrxyHost, *edPrxyUser, *edPrxyPass,
        *edMailSrv, *edMailUsr, *edMailPw;
    QCheckBox *chkDefault, *chkMailEnable;
    QComboBox* cmbMailProvider;
    QPushButton* btnKapcsolatTeszt;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void fill() override;
    void clear() override;
    QList<QWidget*> keys() override { return {}; }
    md::Saved write(qlonglong rid) override;
    QWidget* fieldOf(const QString& field) override;
};

class TUserPage : public TTablePage {
    Q_OBJECT
  public:
    explicit TUserPage(TfrmKarbantart* frame);
    void setup() override;
    QLineEdit *edUser, *edPass, *edPass2;
    QCheckBox* chkDownloadPw;
    QCheckBox* chkNaplo; // may read the change log
    QRadioButton *rbSzetvalaszt, *rbKozosBeteg, *rbMegosztas;

  protected:
    void fill() override;
    void clear() override;
    QList<QWidget*> keys() override;
    md::Saved write(qlonglong rid) override;
    QWidget* fieldOf(const QString& field) override;
    QString rowName() const override;
    bool rowDeletable() const override;

  private:
    QButtonGroup* m_sharing;
};

class TReceptPage : public TTablePage {
    Q_OBJECT
  public:
    explicit TReceptPage(TfrmKarbantart* frame);
    void setEditing(bool on) override;
    QLabel* lblAzonosito;
    QTextEdit* memRecept;
    QToolButton *btnBold, *btnItalic, *btnUnderline;

  protected:
    void fill() override;
    void clear() override;
    QList<QWidget*> keys() override { return {}; }
    md::Saved write(qlonglong rid) override;
    QWidget* fieldOf(const QString&) override;
    QString rowName() const override { return {}; }

  private:
    void formatChanged();
};

// Procedure codes (diagnosis recommendation only), payment categories, diagnoses, countries.
class TCodeListPage : public TListPage {
    Q_OBJECT
  public:
    TCodeListPage(TfrmKarbantart* frame, int index);
    void setup() override;
    void startModify() override;
    void backToBrowse() override;
    bool save() override;
    void print() override;
    void btnHozzaadClick();
    void btnElveszClick();
    QLineEdit *edKerKod = nullptr, *edKerNev = nullptr;
    QPlainTextEdit* memLeiras = nullptr;
    QComboBox* cmbBNO = nullptr;
    QCheckBox* chkFogaszati = nullptr;
    QPushButton *btnHozzaad = nullptr, *btnElvesz = nullptr;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    Query query() override;
    void showCurrent() override;

  private:
    QString m_order = QStringLiteral("kod");
};

class TIrszamPage : public TListPage {
    Q_OBJECT
  public:
    explicit TIrszamPage(TfrmKarbantart* frame);
    void setup() override;
    void startNew() override;
    void startModify() override;
    void backToBrowse() override;
    bool save() override;
    void print() override;
    void setEditing(bool on) override;
    void edKerUtcaChange(const QString& text);
    QLineEdit *edIrszam, *edTelepules, *edUtca, *edKerIrszam, *edKerTelepules, *edKerUtca;
    QTableView* gridUtca;
    ColumnsModel* m_streets;

  protected:
    Query query() override;
    void showCurrent() override;

  private:
    void streetChosen();
};

class TMacroPage : public KrbPage {
    Q_OBJECT
  public:
    explicit TMacroPage(TfrmKarbantart* frame);
    void setup() override;
    void chooseName(int index);
    void btnUjMakroClick();
    void btnTetelHozzaadClick();
    void btnTetelTorolClick();
    void btnMakroTorolClick();
    void btnHozzarendelClick();
    QComboBox *cmbNev, *cmbKod, *cmbBNO, *cmbFog, *cmbMenny, *cmbFkey;
    QLineEdit* edNev;
    QCheckBox *chkM, *chkO, *chkD, *chkB, *chkL, *chkP;
    QPushButton *btnHozzarendel, *btnTetelHozzaad, *btnTetelTorol, *btnUjMakro, *btnMakroTorol;
    QTableView* gridSteps;

  private:
    void showSteps(const QString& name);
    void resetStepControls();
    ColumnsModel* m_steps;
};

class TDunoPage : public KrbPage {
    Q_OBJECT
  public:
    explicit TDunoPage(TfrmKarbantart* frame);
    void setup() override;
    void btnTallozClick();
    void btnCsatlakozasClick();
    void btnGyujtClick();
    void btnStartClick();
    QLineEdit* edPath;
    QPushButton *btnTalloz, *btnCsatlakozas, *btnStart, *btnGyujt, *btnSugo;
    QComboBox* cmbSzolgaltato;
    QProgressBar* ProgressBar1;
    QPlainTextEdit* memCount;
    QCheckBox* chkAuto;
    QGroupBox *grpSzolgaltato, *grpExport;

  private:
    void setGroups(bool on);
};

} // namespace zk
