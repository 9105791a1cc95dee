// The case window "Eset felvétel/módosítás": its frame and buttons, shortcuts, activation and modes.

#include "care/eset.h"
#include "care/eset_parts.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "app/verdictbox.h"
#include "app/zoom.h"
#include "care/careregistry.h"
#include "care/casedata.h"
#include "care/codestore.h"
#include "care/lognumber.h"
#include "data/appstate.h"
#include "data/audit.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "insurance/statuscheck.h"
#include "patients/patientstore.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace zk {

using namespace esetparts;

namespace {

const QString kCaption = QStringLiteral("Eset felvétel/módosítás");
// The order must match the CaseTab values, since tabs are added in this order and indexes are
// compared with those values elsewhere.
const QStringList kTabNames{QStringLiteral("Általános adatok"),
                            QStringLiteral("Beutaló/megjegyzés"),
                            QStringLiteral("Tevékenységek"),
                            QStringLiteral("BNO"),
                            QStringLiteral("Fogakon végzett műveletek"),
                            QStringLiteral("Recept"),
                            QStringLiteral("E-adatlap")};

// A saved prescription text (rich text, or plain text from older data) as plain text.
QString prescriptionPlainText(const QString& stored) {
    // Text that does not look like rich text is returned unchanged.
    return Qt::mightBeRichText(stored) ? QTextDocumentFragment::fromHtml(stored).toPlainText() : stored;
}

// A saved prescription text as the list shows it: the first line that holds anything.
QString prescriptionListText(const QString& stored) {
    QString plain = prescriptionPlainText(stored);
    // Unicode line and paragraph separators and carriage returns all become '\n' so the split sees
    // every line; "\r\n" turns into an empty line, which the loop skips.
    plain.replace(QChar::LineSeparator, u'\n')
        .replace(QChar::ParagraphSeparator, u'\n')
        .replace(u'\r', u'\n');
    // An all-blank text gives an empty string.
    for (const QString& line : plain.split(u'\n'))
        if (!line.trimmed().isEmpty()) return line.trimmed();
    return QString();
}

} // namespace

// ---- window ----

TfrmEset::TfrmEset(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmEset"));
    setWindowTitle(kCaption);
    buildUi();
    installShortcuts();
    installZoomMenu(this);
    RestoreFormSize(this);
}

TfrmEset::~TfrmEset() = default;

void TfrmEset::buildUi() {
    m_register = new SqlTableModel(this);
    m_codes = new SqlTableModel(this);
    m_bno = new SqlTableModel(this);
    m_recipes = new SqlTableModel(this);
    // Only a column named "Nev" (any case) is rewritten: the list shows its first non-blank line
    // and the tooltip the whole plain text; every other column or role gets an empty QVariant.
    m_recipes->roleHook = [](const Query& q, int row, int column, int role) -> QVariant {
        if (q.columns().value(column).compare(QLatin1String("Nev"), Qt::CaseInsensitive) != 0) return {};
        if (role == Qt::DisplayRole) return prescriptionListText(q.value(row, column).toString());
        if (role == Qt::ToolTipRole) return prescriptionPlainText(q.value(row, column).toString());
        return {};
    };
    m_grid = new ProcGridModel(this);

    // Page 0 holds the patient register, page 1 the procedure grid; tabChanged switches between
    // them.
    pnlLeft = new QStackedWidget;
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    pnlLeft->addWidget(buildRegisterPane());
    pnlLeft->addWidget(buildGridPane());

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildGeneralTab(), kTabNames[0]);
    PageControl1->addTab(buildReferralTab(), kTabNames[1]);
    PageControl1->addTab(buildActivitiesTab(), kTabNames[2]);
    PageControl1->addTab(buildBnoTab(), kTabNames[3]);
    PageControl1->addTab(buildTeethTab(), kTabNames[4]);
    PageControl1->addTab(buildPrescriptionTab(), kTabNames[5]);
    PageControl1->addTab(buildEFormTab(), kTabNames[6]);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmEset::tabChanged);

    btnUj = button(QStringLiteral("btnUj"), QStringLiteral("&Új felvitel"));
    btnModosit = button(QStringLiteral("btnModosit"), QStringLiteral("&Módosít"));
    btnMegsem = button(QStringLiteral("btnMegsem"), QStringLiteral("Mégsem"));
    btnRogzit = button(QStringLiteral("btnRogzit"), QStringLiteral("&Rögzít"));
    btnKortortenet = button(QStringLiteral("btnKortortenet"), QStringLiteral("&Kórtörténet"));
    btnBetegkarton = button(QStringLiteral("btnBetegkarton"), QStringLiteral("&Betegkarton"));
    btnBeutalo = button(QStringLiteral("btnBeutalo"), QStringLiteral("Beutaló"));
    btnSugo = button(QStringLiteral("btnSugo"), QStringLiteral("&Súgó"));
    btnBezar = button(QStringLiteral("btnBezar"), QStringLiteral("Bezárás"));
    btnJavitas = button(QStringLiteral("btnJavitas"), QStringLiteral("&Javítás"));
    setSeam(btnKortortenet, names::kPrintPatientHistory);
    setSeam(btnBetegkarton, names::kKarbantart);
    setSeam(btnBeutalo, names::kBeutalo);
    connect(btnUj, &QPushButton::clicked, this, &TfrmEset::newCase);
    connect(btnModosit, &QPushButton::clicked, this, &TfrmEset::modifyCase);
    // The lambdas call cancelCase and saveCase and drop their result.
    connect(btnMegsem, &QPushButton::clicked, this, [this] { cancelCase(); });
    connect(btnRogzit, &QPushButton::clicked, this, [this] { saveCase(); });
    connect(btnJavitas, &QPushButton::clicked, this, &TfrmEset::quickCorrection);
    connect(btnBezar, &QPushButton::clicked, this, [this] {
        // The window closes only when mayClose agrees, so an edit in progress goes through the
        // cancel path first.
        if (mayClose()) accept();
    });
    connect(btnSugo, &QPushButton::clicked, this, [this] {
        const int tab = PageControl1->currentIndex();
        // Help exists for tabs 0 to 4 only, at topic 30 + 5 × tab: tab 0 asks for 30, tab 4 for
        // 50.
        if (tab >= 0 && tab <= 4) ShowHelp(30 + 5 * tab);
    });
    connect(btnKortortenet, &QPushButton::clicked, this, [this] {
        ui::BusyCursor busy;
        gui::openWindow(names::kPrintPatientHistory, this, int(patientId()));
    });
    connect(btnBetegkarton, &QPushButton::clicked, this, [this] {
        // The patient id is taken before the card opens so the same patient can be selected again
        // after the register is re-queried.
        const qlonglong id = patientId();
        gui::openWindow(names::kKarbantart, this, gui::OpenArgs{0, caseContext()});
        // The card may have changed the patient: show it again, and the code list as it was.
        m_filling = true;
        // m_filling is held only while the register is re-queried and cleared before
        // selectPatient, so the selection runs with the flag off.
        openRegister();
        m_filling = false;
        selectPatient(id);
        reopenCodeList(m_codeList);
    });
    connect(btnBeutalo, &QPushButton::clicked, this, [this] {
        gui::openWindow(names::kBeutalo, this, gui::OpenArgs{int(patientId()), caseContext()});
    });

    auto* buttons = new QGridLayout;
    const QList<QPushButton*> bl{btnUj,          btnModosit,     btnRogzit,  btnMegsem, btnJavitas,
                                 btnKortortenet, btnBetegkarton, btnBeutalo, btnSugo,   btnBezar};
    // Five buttons per row: index i goes to row i / 5, column i % 5, so btnKortortenet (i = 5)
    // starts row 1 and the ten buttons fill rows 0 and 1.
    for (int i = 0; i < bl.size(); ++i)
        buttons->addWidget(bl[i], i / 5, i % 5);
    // The case's rows of the change log, for those who may read it.
    btnElozmenyek = button(QStringLiteral("btnElozmenyek"), QStringLiteral("Előzmények"));
    // Visibility is decided once, for the user logged in when the window is built.
    btnElozmenyek->setVisible(audit::mayView(Database::main(), AppState::instance().currentUser));
    connect(btnElozmenyek, &QPushButton::clicked, this, [this] {
        // An empty box or "-1" converts to a number no greater than 0, and nothing opens.
        if (const int id = edEsetID->text().toInt(); id > 0)
            gui::openWindow(names::kValtozasnaploEset, this, id);
    });
    buttons->addWidget(btnElozmenyek, 2, 0);

    auto* right = new QVBoxLayout;
    right->addWidget(PageControl1, 1);
    right->addWidget(grpTalve); // the check and its light stay in sight on every tab
    right->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addWidget(pnlLeft, 4);
    main->addLayout(right, 5);
    resize(1180, 700);
}

void TfrmEset::installShortcuts() {
    // Targets are object names, looked up by shortcut() each time the key is pressed.
    const QList<QPair<QString, QString>> keys{{QStringLiteral("Alt+F"), QStringLiteral("btnUj")},
                                              {QStringLiteral("Alt+M"), QStringLiteral("btnModosit")},
                                              {QStringLiteral("Alt+R"), QStringLiteral("btnRogzit")},
                                              {QStringLiteral("Alt+J"), QStringLiteral("btnJavitas")},
                                              {QStringLiteral("Alt+N"), QStringLiteral("edNevKeres")}};
    for (const auto& k : keys) {
        auto* s = new QShortcut(QKeySequence(k.first), this);
        const QString target = k.second;
        connect(s, &QShortcut::activated, this, [this, target] { shortcut(target); });
    }
    // Alt+1 to Alt+6 reach tabs 0 to 5; the E-form tab has no shortcut.
    for (int t = 1; t <= 6; ++t) {
        auto* s = new QShortcut(QKeySequence(QStringLiteral("Alt+%1").arg(t)), this);
        connect(s, &QShortcut::activated, this, [this, t] { shortcut(QStringLiteral("tab%1").arg(t - 1)); });
    }
    for (int f = 2; f <= 12; ++f) {
        // f = 2 gives Qt::Key_F2, and so on up to F12; F1 is not bound here.
        auto* s = new QShortcut(QKeySequence(Qt::Key_F1 + f - 1), this);
        connect(s, &QShortcut::activated, this, [this, f] { functionKey(f); });
    }
}

void TfrmEset::shortcut(const QString& name) {
    if (name.startsWith(QLatin1String("tab"))) {
        const int t = name.mid(3).toInt();
        // A disabled tab, as every tab but the first in browse mode, gives an alert sound instead
        // of switching.
        if (PageControl1->isTabEnabled(t))
            PageControl1->setCurrentIndex(t);
        else
            PlayAlertSound();
        return;
    }
    QWidget* w = findChild<QWidget*>(name);
    // A missing or disabled target also only beeps.
    if (!w || !w->isEnabled()) {
        PlayAlertSound();
        return;
    }
    // Buttons are clicked; any other widget, such as the name search box, only gets focus.
    if (auto* b = qobject_cast<QPushButton*>(w))
        b->click();
    else
        w->setFocus();
}

void TfrmEset::keyPressEvent(QKeyEvent* e) {
    // Esc is "Mégsem" of the case, never a silent close of the window.
    if (e->key() == Qt::Key_Escape) {
        // Going through shortcut() means that in browse mode, where Mégsem is disabled, Esc only
        // beeps.
        shortcut(QStringLiteral("btnMegsem"));
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfrmEset::mayClose() {
    // Outside edit mode closing is always allowed; in edit mode it depends on what cancelCase
    // returns.
    return !m_edit || cancelCase();
}

void TfrmEset::closeEvent(QCloseEvent* e) {
    if (mayClose())
        QDialog::closeEvent(e);
    else
        e->ignore();
}

bool TfrmEset::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            const int delta = key == Qt::Key_Up ? -1 : 1;
            if (o == edNaploKeres) {
                // The step never goes below 0: "0" with Up stays 0, and text that is not a number
                // reads as 0, so Down gives 1. The new number is searched at once.
                const int n = qMax(0, edNaploKeres->text().toInt() + delta);
                edNaploKeres->setText(QString::number(n));
                logNumberSearch(edNaploKeres->text());
                // Returning true keeps the arrow key from reaching the box itself.
                return true;
            }
            if (o == edTajKeres || o == edNevKeres) {
                stepPatient(delta);
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfrmEset::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Activation runs once per opening: returning from the tooth, selection and correction
    // windows must not throw away the case being entered.
    if (!m_activated) FormActivate();
}

// ---- activation ----

void TfrmEset::FormActivate() {
    // The flag is set before any work so a second show, even during activation, does not rerun it.
    m_activated = true;
    m_filling = true;
    setWindowTitle(kCaption);
    // The category and form-type lists are filled only when their combo is still empty.
    if (cmbTerites->count() == 0) {
        m_categories = care::categoryEntries();
        cmbTerites->addItems(m_categories);
    }
    if (cmbNyomt->count() == 0) {
        m_formTypes = care::formTypeEntries();
        cmbNyomt->addItems(m_formTypes);
    }
    chkTeljes->setChecked(IniRead(QStringLiteral("Egyeb"), QStringLiteral("TAJTE")) == QLatin1String("1"));
    chk7G->setChecked(IniRead(QStringLiteral("Egyeb"), QStringLiteral("7G")) == QLatin1String("1"));
    // The insurance check group and the life-history button show only when their windows are
    // registered.
    grpTalve->setVisible(gui::hasWindow(names::kTALVE));
    btnEletut->setVisible(gui::hasWindow(names::kEletut));
    enable(btnTalve, true);
    enable(btnReszletek, true);
    enable(btnEletut, true);
    enable(btnEredmeny, true);
    chkAuto->setChecked(IniRead(QStringLiteral("Egyeb"), QStringLiteral("TALVEac")) == QLatin1String("1"));
    if (gui::hasWindow(names::kTALVE)) {
        cmbTalveUser->clear();
        cmbTalveUser->addItems(insurance::talveUserEntries());
        // Index 0 stands for the session's own credentials.
        talveUserChanged(0);
    }

    openRegister();
    reopenCodeList(CodeList::noTooth());
    reopenBnoList();
    // The diagnosis hints are read once per activation and kept for the BNO tab.
    m_bnoHints = CodeStore().diagnosisHints();
    m_recipes->setQuery(CodeStore().prescriptions());
    showColumns(gridRecept, m_recipes, {QStringLiteral("Nev")}, {QStringLiteral("Recept szöveg")});
    fillLists();
    applyDefaultSurgeryAndDoctor();

    const QDateTime now = Clock::now();
    dtpFelvDatum->setDate(now.date());
    dtpFelvIdo->setTime(now.time());
    cmbTappenz->setCurrentIndex(0);
    dtpTappenz->setDate(now.date());
    const QString elsz = IniRead(QStringLiteral("Elsznyil"), QStringLiteral("ertek")).trimmed();
    bool isNum = false;
    const int elszValue = elsz.toInt(&isNum);
    // Only a stored value reading as 60 picks index 1: " 60 " trims to 60 and gives 1; a blank or
    // other value gives 0.
    cmbElszNyil->setCurrentIndex(isNum && elszValue == 60 ? 1 : 0);
    // m_filling is cleared before settlementChanged so the declaration tooltip and checkbox are
    // set with the flag off.
    m_filling = false;
    settlementChanged();

    // Back on the patient selected last time.
    m_filling = true;
    // When the last patient is not in the register, the first row is selected.
    if (!selectPatient(lastPatient())) setCurrentRow(gridBetegek, 0);
    m_filling = false;
    setBrowseMode();
    // Called by hand so the tab-dependent buttons and panes match the current tab from the start.
    tabChanged(PageControl1->currentIndex());
}

void TfrmEset::talveUserChanged(int index) {
    // Any index up to 0, including -1 for an empty combo, falls back to the session credentials.
    const insurance::Credentials c = index <= 0 ? insurance::talveCredentials()
                                                : insurance::credentialsOfUser(cmbTalveUser->itemText(index));
    insurance::rememberCredentials(c);
    // The check is ready only with both a user and a password; the group also needs at least one
    // patient in the register.
    m_talveReady = !c.user.isEmpty() && !c.password.isEmpty();
    grpTalve->setEnabled(m_talveReady && m_register->rowCount() > 0);
}

void TfrmEset::openRegister(const QString& orderField) {
    const AppState& app = AppState::instance();
    // The register depends on the sharing mode and the current user; orderField picks the sort.
    m_register->setQuery(PatientStore().caseRegister(app.sharingMode, app.currentUser, orderField));
    showColumns(
        gridBetegek, m_register,
        {QStringLiteral("Nev"), QStringLiteral("TAJ"), QStringLiteral("szuldatum"), QStringLiteral("varos")},
        {QStringLiteral("Név"), QStringLiteral("TAJ"), QStringLiteral("Születés dátum"),
         QStringLiteral("Város")});
}

void TfrmEset::fillLists() {
    m_surgeries = care::surgeryEntries();
    m_doctors = care::doctorEntries();
    m_referrers = care::referrerEntries();
    // The previous flag is restored rather than cleared, so a caller that set m_filling keeps it
    // set.
    const bool was = m_filling;
    m_filling = true;
    cmbRendelo->clear();
    cmbRendelo->addItems(m_surgeries);
    cmbOrvos->clear();
    cmbOrvos->addItems(m_doctors);
    cmbKuldo->clear();
    cmbKuldo->addItems(m_referrers);
    cmbMacro->clear();
    cmbMacro->addItems(care::macroNames());
    m_filling = was;
}

void TfrmEset::applyDefaultSurgeryAndDoctor() {
    const bool was = m_filling;
    m_filling = true;
    cmbRendelo->setCurrentIndex(care::defaultSurgeryIndex(
        m_surgeries, IniRead(QStringLiteral("Database"), QStringLiteral("defaultRendelo"))));
    cmbOrvos->setCurrentIndex(care::defaultDoctorIndex(
        m_doctors, IniRead(QStringLiteral("Database"), QStringLiteral("defaultOrvos"))));
    m_filling = was;
}

void TfrmEset::settlementChanged() {
    cmbElszNyil->setToolTip(cmbElszNyil->currentText());
    // The box is ticked only when the stored text equals the current index written as a number,
    // for example stored "1" with index 1.
    chkAlapert->setChecked(IniRead(QStringLiteral("Elsznyil"), QStringLiteral("ertek")) ==
                           QString::number(cmbElszNyil->currentIndex()));
}

// ---- modes ----

void TfrmEset::markRed(QWidget* w, bool red) {
    care::markRed(w, red);
}

bool TfrmEset::isMarked(const QWidget* w) {
    return care::isMarked(w);
}

void TfrmEset::setBrowseMode() {
    m_edit = false;
    // Browse mode leaves only the first tab reachable.
    for (int t = 1; t < PageControl1->count(); ++t)
        PageControl1->setTabEnabled(t, false);
    PageControl1->setTabEnabled(0, true);
    for (QWidget* w :
         std::initializer_list<QWidget*>{gridBetegek, edTajKeres, edNevKeres, edNaploKeres, chkTeljes})
        w->setEnabled(true);
    enable(btnKortortenet, true);
    enable(btnBetegkarton, true);
    enable(btnBeutalo, true);
    btnRogzit->setEnabled(false);
    btnMegsem->setEnabled(false);
    btnJavitas->setEnabled(false);
    m_entry.selected.clear();
    refreshSelectedList();
    edEsetID->clear();
    btnSugo->setEnabled(PageControl1->currentIndex() <= 4);
    btnBezar->setEnabled(true);
    // Here the check group follows readiness alone, while talveUserChanged also needs patients in
    // the register.
    grpTalve->setEnabled(m_talveReady);
    // patientChanged runs only when the register has rows.
    if (m_register->rowCount() > 0) patientChanged();
}

void TfrmEset::setEditMode() {
    m_edit = true;
    for (QWidget* w :
         std::initializer_list<QWidget*>{gridBetegek, edTajKeres, edNevKeres, edNaploKeres, chkTeljes})
        w->setEnabled(false);
    btnKortortenet->setEnabled(false);
    for (int t = 0; t < PageControl1->count(); ++t)
        PageControl1->setTabEnabled(t, true);
    // The E-form tab follows the payment category; categoryChanged keeps it in step while editing.
    PageControl1->setTabEnabled(6, category().isEu());
    enable(btnBetegkarton, true);
    // Javítás starts enabled on tab 2 and above; tabChanged later sets it for tabs 0 to 4 only.
    btnJavitas->setEnabled(PageControl1->currentIndex() >= 2);
    btnRogzit->setEnabled(true);
    btnMegsem->setEnabled(true);
    btnUj->setEnabled(false);
    btnModosit->setEnabled(false);
}

void TfrmEset::tabChanged(int tab) {
    btnSugo->setEnabled(tab >= 0 && tab <= 4);
    if (tab == 0 || tab == 1) {
        pnlLeft->setCurrentIndex(0);
        // The TAJ search is open only while no new or modified case is being edited.
        const bool free = !m_newCase && !m_modify;
        edTajKeres->setEnabled(free);
        if (free) edTajKeres->setFocus();
        btnJavitas->setEnabled(false);
        // Back on the first tab the code list returns to the codes without tooth marking.
        if (tab == 0) reopenCodeList(CodeList::noTooth());
    } else if (tab >= 2 && tab <= 4) {
        pnlLeft->setCurrentIndex(1);
        btnJavitas->setEnabled(m_edit);
    }
    // The insurance check details are hidden while a new case is entered.
    grpTalveDetail->setVisible(!m_newCase);
    chkBNOAjanlas->setChecked(IniRead(QStringLiteral("Egyeb"), QStringLiteral("BNOFind")) ==
                              QLatin1String("I"));
    // With diagnosis hints on (BNOFind "I"), opening the BNO tab moves to the hint of the current
    // procedure row, if there is one.
    if (tab == 3 && chkBNOAjanlas->isChecked()) {
        const int r = currentProcRow();
        if (r >= 0) moveBnoToHint(m_entry.rows[r]);
    }
    if (tab == 2) refreshCodeButtons();
}

PaymentCategory TfrmEset::category() const {
    return PaymentCategory(care::categoryCode(cmbTerites->currentText()));
}

void TfrmEset::categoryChanged() {
    cmbTerites->setToolTip(cmbTerites->currentText());
    PageControl1->setTabEnabled(6, m_edit && category().isEu());
    // The procedure list is re-evaluated only when it has rows.
    if (!m_entry.rows.isEmpty()) procListChanged();
}

void TfrmEset::recomputeLogNumber() {
    const QString code = care::surgeryCode(cmbRendelo->currentText());
    // The grid is reloaded for every surgery change; the volume and log number below are set only
    // for a new case.
    m_grid->reload();
    if (!m_newCase) return;
    const QString vol = care::surgeryVolumeOf(code, care::surgeryVolume(cmbRendelo->currentText()));
    edKotet->setText(vol);
    // A volume of "0" hides the volume box.
    edKotet->setVisible(vol != QLatin1String("0"));
    // A question (the patient's number of the day) is asked here and the number taken again.
    const QString day = dottedDate(dtpFelvDatum->date());
    NextLogNumber next = nextLogNumber(code, day, edTaj->text());
    // A question from the first call is shown, its answers collected, and the number asked for
    // again with them; without a question the first number is used.
    if (next.verdict.openQuestion()) {
        Answers answers;
        showVerdict(next.verdict, &answers);
        next = nextLogNumber(code, day, edTaj->text(), answers);
    }
    edNaplo->setText(QString::number(next.number));
}

void TfrmEset::referrerCodeEdited() {
    const QString code = edKuldoKod->text().trimmed();
    // Only a code of exactly nine characters triggers the lookup; when no earlier referral is
    // found both boxes are cleared.
    if (code.size() != 9) return;
    const care::Referral ref = care::lastReferral(patientId(), code);
    edBadat->setText(ref.found ? ref.badat : QString());
    edBorv->setText(ref.found ? ref.borvAzon : QString());
    // The seal number box gets focus only when the referral tab is the one shown.
    if (PageControl1->currentIndex() == 1) edBorv->setFocus();
}

// The patient's own category, else the one of his age on the visit date.
void TfrmEset::selectDefaultCategory(const QDate& visit) {
    cmbTerites->setCurrentIndex(
        care::defaultCategoryIndex(m_categories, patientField(QStringLiteral("terkat2")),
                                   parseDottedDate(patientField(QStringLiteral("szuldatum"))), visit));
    cmbTerites->setToolTip(cmbTerites->currentText());
}

// ---- registration ----

void registerCareWindows() {
    // The window's int argument is ignored; each opening builds a new dialog on the stack and runs
    // it through execDialog.
    gui::registerWindow(names::kEset, [](QWidget* parent, int) {
        TfrmEset w(parent);
        gui::execDialog(&w);
    });
}

} // namespace zk
