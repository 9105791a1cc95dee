/*
 * The QEB report dialog: the user picks a report type, period, institution, doctors, surgeries,
 * payment categories and correction months. btnProcessClick gathers data through collect; after
 * that the copy button writes the report file, Kisero prints the accompanying list and Hibalista
 * the error list. State is shared through m_reports, which is the given session or the dialog's
 * own. m_collected and m_lastCollected control which buttons are enabled. Each change of period or
 * category choice calls clearResults, so writing and printing need a new collect. FormActivate
 * fills the lists on every show but ticks the defaults only the first time.
 */
#include "reporting/qebjel.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "app/zoom.h"
#include "data/appstate.h"
#include "data/db.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "reporting/mergewindow.h"
#include "reporting/paramwidgets.h"
#include "reporting/recvissza.h"
#include "reporting/rep.h"
#include "reporting/reportlists.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace zk {

using namespace report;

namespace {

// Ticks or unticks every entry; it is connected to the "mindegyik" boxes through clicked, so only
// a user click ticks or unticks the whole list.
void setAll(QListWidget* list, bool on) {
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

TfrmQEBjel::TfrmQEBjel(QWidget* parent, gui::ReportSession* reports)
    : QDialog(parent), m_reports(reports ? reports : &m_ownReports) {
    setObjectName(QStringLiteral("frmQEBjel"));
    setWindowTitle(QStringLiteral("QEB jelentés"));
    auto* top = new QVBoxLayout(this);

    // Report type
    auto* typeBox = new QGroupBox(QStringLiteral("Jelentés típus"), this);
    typeBox->setObjectName(QStringLiteral("rgJelTipus"));
    auto* typeLay = new QHBoxLayout(typeBox);
    rdbJel = new QRadioButton(QStringLiteral("Teljesítmény"), typeBox);
    rdbJel->setObjectName(QStringLiteral("rdbJel"));
    rdbJel->setToolTip(
        QStringLiteral("Havi teljesítmény jelentése, összes térítési kategória, kivéve :\"0E\""));
    rdbJel0E = new QRadioButton(QStringLiteral("\"EU\" jelentés"), typeBox);
    rdbJel0E->setObjectName(QStringLiteral("rdbJel0E"));
    rdbJel0E->setToolTip(QStringLiteral("\"0E\" térítési kategória alpján történő ellátás jelentése"));
    rdbAEEK = new QRadioButton(QStringLiteral("AEEK statisztika"), typeBox);
    rdbAEEK->setObjectName(QStringLiteral("rdbAEEK"));
    rdbAEEK->setToolTip(
        QStringLiteral("Jelentés az Országos Szakfelügyeleti és Módszertani Központ részére"));
    // The statistics type is offered only when the session's institution code at construction is
    // the literal "M092".
    rdbAEEK->setVisible(m_reports->institutionCode == QLatin1String("M092"));
    typeLay->addWidget(rdbJel);
    typeLay->addWidget(rdbJel0E);
    typeLay->addWidget(rdbAEEK);
    typeLay->addStretch();
    top->addWidget(typeBox);

    auto* grid = new QGridLayout;
    top->addLayout(grid);
    addPeriodEdits(grid, this, &dtpKezdo, &dtpZaro);

    // Institution
    auto* instBox = new QGroupBox(QStringLiteral("Intézet"), this);
    auto* instLay = new QGridLayout(instBox);
    cmbIntezet = new QComboBox(instBox);
    cmbIntezet->setObjectName(QStringLiteral("cmbIntezet"));
    instLay->addWidget(cmbIntezet, 0, 0, 1, 2);
    instLay->addWidget(new QLabel(QStringLiteral("Intézet neve:"), instBox), 1, 0);
    edIntnev = new QLineEdit(m_reports->institutionName, instBox);
    edIntnev->setObjectName(QStringLiteral("edIntnev"));
    edIntnev->setReadOnly(true);
    instLay->addWidget(edIntnev, 1, 1);
    instLay->addWidget(new QLabel(QStringLiteral("QEB kódja:"), instBox), 2, 0);
    edQebKod = new QLineEdit(m_reports->institutionCode, instBox);
    edQebKod->setObjectName(QStringLiteral("edQebKod"));
    edQebKod->setReadOnly(true);
    instLay->addWidget(edQebKod, 2, 1);
    grid->addWidget(instBox, 0, 2, 3, 2);

    // Doctors, surgeries, categories
    grid->addWidget(new QLabel(QStringLiteral("Orvos-kód, név:"), this), 3, 0);
    chkMindOrvos = new QCheckBox(QStringLiteral("mindegyik orvos "), this);
    chkMindOrvos->setObjectName(QStringLiteral("chkMindOrvos"));
    grid->addWidget(chkMindOrvos, 3, 1);
    CheckListBox1 = codeCheckList(this, "CheckListBox1", 90);
    grid->addWidget(CheckListBox1, 4, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Rendelő-kód, név:"), this), 3, 2);
    chkMindRendelo = new QCheckBox(QStringLiteral("mindegyik rendelő "), this);
    chkMindRendelo->setObjectName(QStringLiteral("chkMindRendelo"));
    grid->addWidget(chkMindRendelo, 3, 3);
    CheckListBox2 = codeCheckList(this, "CheckListBox2", 90);
    grid->addWidget(CheckListBox2, 4, 2, 1, 2);
    auto* catBox = new QGroupBox(QStringLiteral("Térítési kategória "), this);
    auto* catLay = new QVBoxLayout(catBox);
    CheckBox3 = new QCheckBox(QStringLiteral("mindegyik térítési kategória "), catBox);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckListBox3 = codeCheckList(catBox, "CheckListBox3", 90);
    catLay->addWidget(CheckBox3);
    catLay->addWidget(CheckListBox3);
    grid->addWidget(catBox, 5, 0, 1, 4);

    // Corrections and options
    auto* opts = new QHBoxLayout;
    opts->addWidget(new QLabel(QStringLiteral("Korrekciós időszak :"), this));
    chkkorrhonapok = new QComboBox(this);
    chkkorrhonapok->setObjectName(QStringLiteral("chkkorrhonapok"));
    // The combo is editable only so its line can show the ticked months as text; the read-only
    // line stops typing, and the model items carry the check boxes.
    chkkorrhonapok->setEditable(true);
    chkkorrhonapok->lineEdit()->setReadOnly(true);
    chkkorrhonapok->setMinimumWidth(220);
    m_months = new QStandardItemModel(chkkorrhonapok);
    chkkorrhonapok->setModel(m_months);
    opts->addWidget(chkkorrhonapok);
    chkkorr = new QCheckBox(QStringLiteral("Csak korrekciós esetek"), this);
    chkkorr->setObjectName(QStringLiteral("chkkorr"));
    opts->addWidget(chkkorr);
    chkTALVE = new QCheckBox(QStringLiteral("Jogviszony ell. figyelése"), this);
    chkTALVE->setObjectName(QStringLiteral("chkTALVE"));
    chkTALVE->setToolTip(QStringLiteral(
        "Bekapcsolása esetén a hibalista tartalmazza a nem ellenőrzött TAJ számokat tartalmazó eseteket"));
    opts->addWidget(chkTALVE);
    opts->addStretch();
    top->addLayout(opts);

    // Actions
    auto* actions = new QHBoxLayout;
    btnProcess =
        makeButton(this, "btnProcess", QStringLiteral("Adatok összegyűjtése"),
                   QStringLiteral("Adatok előkészítése, leválogatása a megadott paraméterek alapján"));
    btnHibalista = makeButton(this, "btnHibalista", QStringLiteral("Hibalista"));
    btnKisero = makeButton(this, "btnKisero", QStringLiteral("Kísérőjegyzék"),
                           QStringLiteral("Kísérőjegyzék készítés, nyomtatás"));
    JvDriveCombo1 = new QComboBox(this);
    JvDriveCombo1->setObjectName(QStringLiteral("JvDriveCombo1"));
    JvDriveCombo1->addItems({QStringLiteral("C: (helyi jelentés mappa)"),
                             QStringLiteral("Másik mappa, hálózati meghajtó…"),
                             QStringLiteral("Cserélhető lemez (floppy)…")});
    btnFloppy = makeButton(this, "btnFloppy", QStringLiteral("Másolás lemez-re"));
    btnejel = makeButton(this, "btnejel", QStringLiteral("E-jelentés"));
    btnrep = makeButton(this, "btnrep", QStringLiteral("REP file kezelése"),
                        QStringLiteral("Hibalista (REP) file importálása"));
    auto* help = makeButton(this, "btnHelp", QStringLiteral("Súgó"));
    auto* close = makeButton(this, "btnClose", QStringLiteral("Bezár"));
    for (QWidget* w : std::initializer_list<QWidget*>{btnProcess, btnHibalista, btnKisero, JvDriveCombo1,
                                                      btnFloppy, btnejel, btnrep, help, close})
        actions->addWidget(w);
    top->addLayout(actions);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    top->addWidget(ProgressBar1);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The window fits a 1366×768 screen: the text area takes the height that is left.
    Memo1->setMinimumHeight(100);
    top->addWidget(Memo1, 1);

    // Defaults
    rdbJel->setChecked(true);
    // When defaultPeriod gives an invalid date, that field falls back to one month before today.
    const auto [start, end] = defaultPeriod(Clock::today());
    dtpKezdo->setDate(start.isValid() ? start : Clock::today().addMonths(-1));
    dtpZaro->setDate(end.isValid() ? end : Clock::today().addMonths(-1));
    // Index 0 sets the default CopyTarget and the copy button caption before any write.
    chooseTarget(0);
    // These stay disabled until a collect succeeds.
    for (QWidget* w : std::initializer_list<QWidget*>{btnFloppy, JvDriveCombo1, btnKisero, btnHibalista})
        w->setEnabled(false);
    for (const QString& item : categoryItems(Database::main()))
        addCheckItem(CheckListBox3, item, true);
    CheckBox3->setChecked(true);
    // The category list is disabled while "all categories" is ticked; the toggled handler below
    // enables it when the box is unticked.
    CheckListBox3->setEnabled(false);
    // "I" in the ini file means ticked; the toggled handler below writes "I" or "N" back on every
    // change.
    chkTALVE->setChecked(IniRead(QStringLiteral("Egyeb"), QStringLiteral("TALVE_hl")) == QLatin1String("I"));
    // Each of these buttons is enabled only when its target window is registered.
    btnejel->setEnabled(gui::hasWindow(names::kEjel));
    btnrep->setEnabled(gui::hasWindow(names::kREP));

    connect(rdbJel, &QRadioButton::toggled, this, &TfrmQEBjel::typeChanged);
    connect(rdbJel0E, &QRadioButton::toggled, this, &TfrmQEBjel::typeChanged);
    connect(rdbAEEK, &QRadioButton::toggled, this, &TfrmQEBjel::typeChanged);
    // The month choices depend on the start date, and results collected for the old period are
    // dropped.
    connect(dtpKezdo, &QDateEdit::dateChanged, this, [this] {
        buildCorrectionMonths();
        clearResults();
    });
    connect(dtpZaro, &QDateEdit::dateChanged, this, [this] {
        buildCorrectionMonths();
        clearResults();
    });
    connect(cmbIntezet, &QComboBox::activated, this, &TfrmQEBjel::institutionChanged);
    connect(chkMindOrvos, &QCheckBox::clicked, this, [this](bool on) { setAll(CheckListBox1, on); });
    connect(chkMindRendelo, &QCheckBox::clicked, this, [this](bool on) { setAll(CheckListBox2, on); });
    connect(CheckBox3, &QCheckBox::toggled, this, [this](bool on) {
        CheckListBox3->setEnabled(!on);
        clearResults();
    });
    // Only-correction mode disables month picking and unticks every month, which also empties the
    // shown text.
    connect(chkkorr, &QCheckBox::toggled, this, [this](bool on) {
        chkkorrhonapok->setEnabled(!on);
        if (on) {
            for (int i = 0; i < m_months->rowCount(); ++i)
                m_months->item(i)->setCheckState(Qt::Unchecked);
            chkkorrhonapok->setEditText(QString());
        }
    });
    // Runs on every tick change, including the unticking above; e.g. two ticked months "a" and "b"
    // show as "a, b", both in the line and as its tooltip.
    connect(m_months, &QStandardItemModel::itemChanged, this, [this] {
        const QString text = correctionMonthsTicked().join(QStringLiteral(", "));
        chkkorrhonapok->setEditText(text);
        chkkorrhonapok->setToolTip(text);
    });
    connect(chkTALVE, &QCheckBox::toggled, this, [](bool on) {
        IniWrite(QStringLiteral("Egyeb"), QStringLiteral("TALVE_hl"),
                 on ? QStringLiteral("I") : QStringLiteral("N"));
    });
    connect(JvDriveCombo1, &QComboBox::activated, this, &TfrmQEBjel::chooseTarget);
    connect(btnProcess, &QPushButton::clicked, this, &TfrmQEBjel::btnProcessClick);
    connect(btnFloppy, &QPushButton::clicked, this, &TfrmQEBjel::btnFloppyClick);
    connect(btnKisero, &QPushButton::clicked, this, &TfrmQEBjel::btnKiseroClick);
    connect(btnHibalista, &QPushButton::clicked, this, &TfrmQEBjel::btnHibalistaClick);
    connect(btnejel, &QPushButton::clicked, this, [this] {
        gui::OpenArgs args;
        // The e-report window gets 2 for international, 1 for performance and 0 for statistics.
        args.arg = rdbJel0E->isChecked() ? 2 : rdbJel->isChecked() ? 1 : 0;
        args.reports = m_reports;
        gui::openWindow(names::kEjel, this, args);
    });
    connect(btnrep, &QPushButton::clicked, this, [this] {
        gui::OpenArgs args;
        args.reports = m_reports;
        gui::openWindow(names::kREP, this, args);
    });
    connect(help, &QPushButton::clicked, this, [] { ShowHelp(19); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    installZoomMenu(this);
    resize(900, 700);
}

void TfrmQEBjel::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // FormActivate runs on every show, not only the first one.
    FormActivate();
}

void TfrmQEBjel::FormActivate() {
    Database& db = Database::main();
    // Institutions; the default one is chosen on the first activation.
    const QString defInst =
        IniRead(QStringLiteral("Database"), QStringLiteral("defaultIntezet")).left(4).trimmed();
    int preselect = -1;
    for (const QString& text : institutionItems(db)) {
        // Entries already in the combo are not added again, so repeated activations do not
        // duplicate them.
        if (cmbIntezet->findText(text) < 0) cmbIntezet->addItem(text);
        // A default is matched only once the combo holds more than one entry; together with the
        // preselect > 0 test below, index 0 is never taken as a chosen institution.
        if (preselect < 0 && cmbIntezet->count() > 1 && !defInst.isEmpty() &&
            institutionFromItem(text).first == defInst)
            preselect = cmbIntezet->findText(text);
    }
    if (m_firstActivation) {
        // Only on the first activation: the default institution or entry 0 is chosen.
        // institutionChanged fills the code and name for a default; with none, the copy-target
        // combo is disabled.
        cmbIntezet->setCurrentIndex(preselect > 0 ? preselect : 0);
        if (preselect > 0)
            institutionChanged();
        else
            JvDriveCombo1->setEnabled(false);
    }
    // Doctors and surgeries, the defaults ticked.
    const QString defDoctor = IniRead(QStringLiteral("Database"), QStringLiteral("defaultOrvos")).trimmed();
    const QString defSurgery =
        IniRead(QStringLiteral("Database"), QStringLiteral("defaultRendelo")).left(9).trimmed();
    for (const QString& text : doctorItems(db))
        addCheckItem(CheckListBox1, text, m_firstActivation && itemCode(text, 5) == defDoctor);
    for (const QString& text : surgeryItems(db))
        addCheckItem(CheckListBox2, text, m_firstActivation && itemCode(text, 9) == defSurgery);
    if (m_firstActivation) buildCorrectionMonths();
    m_firstActivation = false;
}

void TfrmQEBjel::buildCorrectionMonths() {
    // Clearing removes every month and its tick, so the shown text is emptied too.
    m_months->clear();
    for (const QString& m : correctionMonthChoices(dtpKezdo->date())) {
        auto* item = new QStandardItem(m);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
        m_months->appendRow(item);
    }
    chkkorrhonapok->setEditText(QString());
}

// Gives every offered month, ticked or not.
QStringList TfrmQEBjel::correctionMonths() const {
    QStringList out;
    for (int i = 0; i < m_months->rowCount(); ++i)
        out << m_months->item(i)->text();
    return out;
}

QStringList TfrmQEBjel::correctionMonthsTicked() const {
    QStringList out;
    for (int i = 0; i < m_months->rowCount(); ++i)
        if (m_months->item(i)->checkState() == Qt::Checked) out << m_months->item(i)->text();
    return out;
}

// Sets the tick of every entry whose text equals month; an unknown month changes nothing.
void TfrmQEBjel::setCorrectionMonthTicked(const QString& month, bool on) {
    for (int i = 0; i < m_months->rowCount(); ++i)
        if (m_months->item(i)->text() == month)
            m_months->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Invalidates the collected data and disables the buttons that need it; the copy-target combo is
// left as it is.
void TfrmQEBjel::clearResults() {
    Memo1->clear();
    m_collected = false;
    for (QWidget* w : std::initializer_list<QWidget*>{btnHibalista, btnKisero, btnFloppy})
        w->setEnabled(false);
}

ReportType TfrmQEBjel::reportType() const {
    if (rdbJel0E->isChecked()) return ReportType::International;
    if (rdbAEEK->isChecked()) return ReportType::Statistics;
    return ReportType::Performance;
}

void TfrmQEBjel::typeChanged() {
    const ReportType t = reportType();
    btnejel->setEnabled(t != ReportType::Statistics && gui::hasWindow(names::kEjel));
    // The error list is only for performance and the accompanying list for performance and
    // international, and each needs the last collect to be of the current type. Switching back to
    // that type enables them again without a new collect.
    btnHibalista->setEnabled(m_collected && t == ReportType::Performance && m_lastCollected == t);
    btnKisero->setEnabled(m_collected && t != ReportType::Statistics && m_lastCollected == t);
    // Statistics always go to the local target, so the combo is reset to index 0.
    if (t == ReportType::Statistics) {
        JvDriveCombo1->setCurrentIndex(0);
        chooseTarget(0);
    }
}

void TfrmQEBjel::setRed(QLineEdit* e, bool red) {
    e->setStyleSheet(red ? QStringLiteral("background: #ff8080") : QString());
}

void TfrmQEBjel::institutionChanged() {
    // Index 0, or no entry, counts as no institution: the fields are emptied and marked red, and
    // no copy target can be chosen.
    if (cmbIntezet->currentIndex() <= 0) {
        edQebKod->clear();
        edIntnev->clear();
        setRed(edQebKod, true);
        setRed(edIntnev, true);
        JvDriveCombo1->setEnabled(false);
        return;
    }
    const auto [code, name] = institutionFromItem(cmbIntezet->currentText());
    edQebKod->setText(code);
    edIntnev->setText(name);
    setRed(edQebKod, false);
    setRed(edIntnev, false);
    // The copy-target combo becomes usable only when data has been collected.
    JvDriveCombo1->setEnabled(m_collected);
}

void TfrmQEBjel::chooseTarget(int index) {
    CopyTarget t;
    // Indexes 1 and 2 ask for a folder through chooseCopyTarget; index 2 also marks the target as
    // floppy. A cancelled choice falls back to index 0 with a default CopyTarget.
    if (index > 0) {
        if (chooseCopyTarget(&t))
            t.floppy = index == 2;
        else
            index = 0;
    }
    JvDriveCombo1->setCurrentIndex(index);
    m_target = t;
    btnFloppy->setText(copyButtonCaption(m_target));
}

ReportParams TfrmQEBjel::params() const {
    ReportParams p;
    p.type = reportType();
    p.start = dtpKezdo->date();
    p.end = dtpZaro->date();
    p.institutionCode = edQebKod->text();
    p.institutionName = edIntnev->text();
    // The code widths passed to checkedCodes match those used when ticking the defaults: 5 for
    // doctors, 9 for surgeries, 2 for categories.
    p.doctors = checkedCodes(CheckListBox1, 5);
    p.surgeries = checkedCodes(CheckListBox2, 9);
    p.allCategories = CheckBox3->isChecked();
    p.categories = checkedCodes(CheckListBox3, 2);
    p.correctionMonths = correctionMonthsTicked();
    p.onlyCorrection = chkkorr->isChecked();
    return p;
}

void TfrmQEBjel::progress(qint64 done, qint64 total) {
    ProgressBar1->setVisible(true);
    // The range is capped at INT_MAX; a total of 0 gives a 0..0 range, which QProgressBar shows as
    // a busy indicator. The value is capped at the total.
    ProgressBar1->setRange(0, total > 0 ? int(qMin<qint64>(total, INT_MAX)) : 0);
    if (total > 0) ProgressBar1->setValue(int(qMin(done, total)));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmQEBjel::btnProcessClick() {
    Memo1->clear();
    // Statistics text stays read-only until the file is written, when btnFloppyClick makes it
    // editable.
    Memo1->setReadOnly(reportType() == ReportType::Statistics);
    const ReportParams p = params();
    CollectResult r;
    {
        ui::BusyCursor busy;
        r = collect(Database::main(), p, [this](qint64 d, qint64 t) { progress(d, t); });
    }
    ProgressBar1->setVisible(false);
    // The session takes the collected code, name and month whenever collect returned a code, even
    // when it then reports failure.
    if (!r.report.code.isEmpty()) {
        // The session's report from here on: the file, the lists and the sending go by it.
        m_reports->institutionCode = r.report.code;
        m_reports->institutionName = r.institutionName;
        m_reports->month = r.report.month;
    }
    // Each field is marked red only for its own failure kind and cleared otherwise.
    setRed(edIntnev, r.failure == CollectFailure::InstitutionName);
    setRed(edQebKod, r.failure == CollectFailure::QebCode);
    if (!r.ok) {
        clearResults();
        JvDriveCombo1->setEnabled(false);
        return;
    }
    m_collected = true;
    m_lastCollected = p.type;
    Memo1->setPlainText(r.list.text());
    btnFloppy->setEnabled(true);
    // The copy-target combo is enabled when an institution entry is chosen or the code field holds
    // text.
    JvDriveCombo1->setEnabled(cmbIntezet->currentIndex() > 0 || !edQebKod->text().isEmpty());
    btnKisero->setEnabled(p.type != ReportType::Statistics);
    btnHibalista->setEnabled(p.type == ReportType::Performance);
}

void TfrmQEBjel::btnFloppyClick() {
    const gui::ReportSession& s = *m_reports;
    // When the session has no code or month yet, the code field and the month of the end date are
    // used instead.
    const ReportId id{s.institutionCode.isEmpty() ? edQebKod->text().trimmed() : s.institutionCode,
                      s.month.isEmpty() ? reportMonthOf(dtpZaro->date()) : s.month};
    WriteOutcome out;
    {
        ui::BusyCursor busy;
        out = writeReport(reportType(), Database::main(), id, m_target,
                          [this](qint64 d, qint64 t) { progress(d, t); });
    }
    ProgressBar1->setVisible(false);
    // The sending windows offer the file just written, and no longer one this write removed.
    gui::ReportSession& app = *m_reports;
    // The removed file is forgotten first and the new one set after, so a write that replaces the
    // file leaves the new one as the last report file.
    if (!out.discarded.isEmpty() && app.lastReportFile == out.discarded) app.lastReportFile.clear();
    if (!out.sendable.isEmpty()) app.lastReportFile = out.sendable;
    if (!out.textArea.isEmpty()) Memo1->setPlainText(out.textArea);
    if (!out.clipboard.isEmpty()) QApplication::clipboard()->setText(out.clipboard);
    // After writing statistics the text area becomes editable.
    if (reportType() == ReportType::Statistics) Memo1->setReadOnly(false);
    if (!out.openedUrl.isEmpty()) OpenDocument(out.openedUrl);
}

void TfrmQEBjel::btnKiseroClick() {
    const bool eu = reportType() == ReportType::International;
    const ReportParams p = params();
    const QString kezdo = dottedDate(p.start), zaro = dottedDate(p.end);
    // The international type prints with the period "start - end"; any other type prints as
    // performance with periodText. The button is never enabled for statistics.
    Kisero(this, eu ? ReportType::International : ReportType::Performance,
           {m_reports->institutionCode, m_reports->month}, m_reports->institutionName,
           eu ? kezdo + QStringLiteral(" - ") + zaro : periodText(p), kezdo, zaro);
}

void TfrmQEBjel::btnHibalistaClick() {
    // The error list uses the session's name and month, the TALVE option and this window's
    // progress bar.
    Hibalista(this, m_reports->institutionName, m_reports->month, chkTALVE->isChecked(), ProgressBar1);
}

void TfrmQEBjel::done(int r) {
    try {
        // A DbError while closing is ignored so that the dialog still closes.
        reportWindowClosed(Database::main());
    } catch (const DbError&) {
    }
    QDialog::done(r);
}

// Registers this window under kQEBjel, then the correction, merge and REP windows.
void registerReportingWindows() {
    gui::registerWindow(names::kQEBjel, [](QWidget* parent, const gui::OpenArgs& args) {
        TfrmQEBjel w(parent, args.reports);
        RestoreFormSize(&w);
        gui::execDialog(&w);
    });
    registerCorrectionWindow();
    registerMergeWindow();
    registerRepWindow();
}

} // namespace zk
