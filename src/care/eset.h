#pragma once
// The case window "Eset felvétel/módosítás": the patient register with its searches on the left,
// one case at a time on seven tabs, the procedure grid with its row checks, procedure entry by
// code, macro, diagnosis and tooth, and the save of the case. The window's code is in eset.cpp
// (frame, activation, modes) and its parts eset_layout.cpp, eset_register.cpp, eset_case.cpp and
// eset_rows.cpp; the statements it needs are in CaseStore, CodeStore and PatientStore.

#include "app/guiactions.h"
#include "care/caseentry.h"
#include "care/casestore.h"
#include "care/codestore.h"
#include "data/paymentcategory.h"
#include "data/sqlmodel.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QStyledItemDelegate>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTextEdit;
class QTimeEdit;
class QTreeWidget;

namespace zk {

class TfrmEset;

// The procedure grid's rows: the case procedure list with the checks of the last painting.
class ProcGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit ProcGridModel(TfrmEset* owner);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 7; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    void reload();
    // Runs the checks of one row (when its "Kód" cell is painted) and keeps the outcome.
    const RowCheckResult& check(int row);
    const RowCheckResult& result(int row) const;

  private:
    TfrmEset* m_owner;
    QVector<RowCheckResult> m_results;
};

// Paints flagged rows red with yellow bold text, the others white with black bold text.
class ProcGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit ProcGridDelegate(TfrmEset* owner);
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    TfrmEset* m_owner;
};

class TfrmEset : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmEset(QWidget* parent = nullptr);
    ~TfrmEset() override;

    // Algorithm steps of the window, public so that tests drive them as the user would.
    void FormActivate();
    void patientChanged(); // the register's current row moved
    void newCase();        // "Új felvitel"
    void modifyCase();     // "Módosít"
    bool cancelCase();     // "Mégsem"; true when the user confirmed
    // Closing ("Bezárás" or the window's X): an open case is given up only through the "Mégsem"
    // question; false keeps the window and the case.
    bool mayClose();
    bool saveCase(); // "Rögzít"; true when saved
    void tabChanged(int tab);
    void Fogak(const QString& label);   // tooth panel buttons
    void quickCorrection();             // "Javítás"
    void functionKey(int n);            // F2 … F12
    void shortcut(const QString& name); // Alt shortcuts by button/tab: plays the alert when disabled

    // Procedure entry
    void addCode();    // "Hozzáad"
    void removeCode(); // "Elvesz"
    void applyMacro(); // "OK"
    void removeMacro();
    void addBno();
    void removeBno();
    void bnoForAll();
    void clearAllBno();
    void refreshCodeButtons();

    // Patient register
    bool selectPatient(qlonglong id);
    qlonglong patientId() const;
    QString patientField(const QString& column) const;
    // The patient and the case as they stand now, for the windows this one opens.
    gui::CaseContext caseContext() const;
    void tajSearch(const QString& text);
    void nameSearch(const QString& text);
    void logNumberSearch(const QString& text);
    void stepPatient(int delta);
    void sortRegister(int column);

    // The open case
    CaseEntry& entry() { return m_entry; }
    bool newCaseFlag() const { return m_newCase; }
    bool modifyFlag() const { return m_modify; }
    bool editMode() const { return m_edit; }
    void setBrowseMode();
    void setEditMode();
    void procListChanged(); // repaint the grid and recompute the checks
    int currentProcRow() const;
    void setCurrentProcRow(int row);
    CaseCheckContext checkContext() const;
    CaseEdit caseEdit() const;
    void reopenCodeList(const CodeList& list);
    const Query& codeList() const { return m_codes->query(); }
    void loadCase(const Case& c); // case selection, "Eset módosítása"
    void markRed(QWidget* w, bool red);
    static bool isMarked(const QWidget* w);

    // Controls by their component names.
    QTableView *gridBetegek, *gridBeav, *gridKodok, *gridBNO, *gridRecept;
    QLineEdit *edTajKeres, *edNevKeres, *edNaploKeres;
    QCheckBox *chkTeljes, *chk7G, *chkUtolso, *chkAlapert, *chkKorr, *chkTorlo, *chkFogaszati, *chkBNOAjanlas,
        *chkAuto;
    QTabWidget* PageControl1;
    QStackedWidget* pnlLeft;
    QPushButton* btnElozmenyek = nullptr; // the case's change log
    QPushButton *btnUj, *btnModosit, *btnMegsem, *btnRogzit, *btnKortortenet, *btnBetegkarton, *btnBeutalo,
        *btnSugo, *btnBezar, *btnJavitas;
    QComboBox *cmbRendelo, *cmbOrvos, *cmbTerites, *cmbNem, *cmbTappenz, *cmbElszNyil, *cmbKuldo, *cmbNyomt,
        *cmbMenny, *cmbMacro, *cmbEuNem;
    QDateEdit *dtpFelvDatum, *dtpTappenz, *dtpToldat, *dtpIgdat;
    QTimeEdit* dtpFelvIdo;
    QLineEdit *edNaplo, *edKotet, *edEsetID, *edKuldoKod, *edBorv, *edBadat, *edRterdij, *edKodKeres,
        *edKodNevKeres, *edBNOKod, *edBNONev, *edTalveDatum, *edTalveJv, *edTalveTrankod;
    QLineEdit *edAzon, *edNev, *edTajTip, *edTaj, *edSzuldatum, *edAllampolg, *edCim, *edBetegMegj,
        *edKgyDatum;
    QLineEdit *edFirstName, *edLastName, *edBiztAzon, *edKbiztAzon, *edKartyaAzon, *edKartyaDat, *edKbiztNev,
        *edKbiztCim;
    QLabel *lblKgy, *lblKorrDatum, *lblKorrJDatum;
    QPlainTextEdit *memoMegj, *memoHiba;
    QTextEdit* memoRecept;
    QTreeWidget* lstKivalasztott;
    QGroupBox *grpJavito, *grpTalve, *grpTalveDetail;
    QPushButton *btnHozzaad, *btnElvesz, *btnMacroOK, *btnMacroDel, *btnBNOAdd, *btnBNODel, *btnBNOAll,
        *btnBNOClear, *btnRecepthez, *btnReceptNyomt, *btnTalve, *btnEletut;
    // Insurance check: the traffic light (at most one picture visible), its text, the TALVE user
    // list, the query window, and the care-history countdown with its result button.
    QLabel *imgok, *imgfalse, *imgkulfold, *imgnok, *imgyellow;
    QLineEdit* edJogviszony;
    QComboBox* cmbTalveUser;
    QPushButton *btnReszletek, *btnEredmeny;
    QWidget* panel_eletut;
    QLabel* lblEletut;
    void talveUserChanged(int index);          // the TALVE user list's choice sets the credentials
    QHash<QString, QPushButton*> toothButtons; // by label: "18" … "48", "Q1" … "Q4", "F", "A"

  protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    friend class ProcGridModel;
    void buildUi();
    QWidget* buildRegisterPane();
    QWidget* buildGridPane();
    QWidget* buildGeneralTab();
    QWidget* buildReferralTab();
    QWidget* buildActivitiesTab();
    QWidget* buildBnoTab();
    QWidget* buildTeethTab();
    QWidget* buildPrescriptionTab();
    QWidget* buildEFormTab();
    void installShortcuts();
    void openRegister(const QString& orderField = {});
    void fillLists();
    void applyDefaultSurgeryAndDoctor();
    void selectDefaultCategory(const QDate& visit);
    void settlementChanged();
    PaymentCategory category() const; // the chosen payment category
    void categoryChanged();
    void recomputeLogNumber();
    void referrerCodeEdited();
    void refreshSelectedList();
    void moveBnoToHint(const ProcedureRow& row);
    void updateErrorBox();
    void reopenBnoList();
    QString patientName() const;

    CaseEntry m_entry;
    SqlTableModel *m_register, *m_codes, *m_bno, *m_recipes;
    ProcGridModel* m_grid;
    CodeList m_codeList;
    QStringList m_surgeries, m_doctors, m_referrers, m_categories, m_formTypes;
    Query m_bnoHints;
    bool m_newCase = false;
    bool m_modify = false;
    bool m_edit = false;
    bool m_activated = false;
    bool m_filling = false;
    bool m_talveReady = false; // a TALVE user name and password are known
    qlonglong m_loadedCaseId = 0;
};

} // namespace zk
