/*
 * Builds and drives the statistics dialog. A radio group chooses the statistic; the right column
 * holds the period, institution, TALVE user and TAJ; three check lists hold doctors, surgeries and
 * payment categories. Every input change calls BuildSqlString, which rebuilds m_statement from
 * params() and enables the start, settings and chart buttons, while m_building suppresses these
 * rebuilds when several widgets are set at once. btnStartClick rebuilds once more, hands the QEB
 * check, annual summary and minimum times to their own units, and runs and prints the other
 * statistics through report files.
 */
#include "stat/stat.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "app/zoom.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "patients/identifiers.h"
#include "printing/printframe.h"
#include "reporting/collect.h"
#include "reporting/paramwidgets.h"
#include "stat/daytable.h"
#include "stat/evesstat.h"
#include "stat/minimumtime.h"
#include "stat/statchartwindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zk {

using namespace stat;

namespace {

const QString kTajHint = QStringLiteral("Eredmény szűkítése a megadott TAJ számra");

// Creates a radio button, registers it in the group under id so that checkedId() and button() map
// it to a statistic, and adds it to the given layout; parent is the box that owns that layout.
QRadioButton* addChoice(QButtonGroup* group, QLayout* lay, QWidget* parent, const char* name,
                        const QString& caption, int id) {
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(QString::fromLatin1(name));
    group->addButton(r, id);
    lay->addWidget(r);
    return r;
}

} // namespace

TfrmStat::TfrmStat(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmStat"));
    setWindowTitle(QStringLiteral("Statisztikák"));
    auto* top = new QVBoxLayout(this);
    auto* upper = new QHBoxLayout;
    top->addLayout(upper);

    // The statistics
    auto* statBox = new QGroupBox(QStringLiteral("Statisztika"), this);
    statBox->setObjectName(QStringLiteral("gbStat"));
    auto* statLay = new QVBoxLayout(statBox);
    rgStat = new QButtonGroup(this);
    rgStat->setObjectName(QStringLiteral("rgStat"));
    rbHaviossz =
        addChoice(rgStat, statLay, statBox, "rbHaviossz", QStringLiteral("Havi összesítő"), kMonthly);
    rbOsszlista = addChoice(rgStat, statLay, statBox, "rbOsszlista", QStringLiteral("Összesített lista "),
                            kSummaryList);
    auto* annualRow = new QHBoxLayout;
    rbEvesossz = addChoice(rgStat, annualRow, statBox, "rbEvesossz",
                           QStringLiteral("Éves/havi összesítő (OSAP 2093)"), kAnnual);
    btnBeallitas = report::makeButton(statBox, "btnBeallitas", QStringLiteral("Beállítások"),
                                      QStringLiteral("Éves/havi összesítő beállításai"));
    annualRow->addWidget(btnBeallitas);
    annualRow->addStretch();
    statLay->addLayout(annualRow);
    rbAnaplo = addChoice(rgStat, statLay, statBox, "rbAnaplo", QStringLiteral("Fogorvosi ambuláns napló"),
                         kOutpatientLog);
    rbMinido = addChoice(rgStat, statLay, statBox, "rbMinido", QStringLiteral("Minimum-idők"), kMinimumTime);
    auto* talveBox =
        new QGroupBox(QStringLiteral("Jogviszony ellenőrzés és betegéletút lekérdezés"), statBox);
    talveBox->setObjectName(QStringLiteral("gbTALVE"));
    auto* talveLay = new QVBoxLayout(talveBox);
    rbTALVE = addChoice(rgStat, talveLay, talveBox, "rbTALVE",
                        QStringLiteral("Online jogviszony és TAJ ellenőrzés"), kInsuranceLog);
    rbEletut = addChoice(rgStat, talveLay, talveBox, "rbEletut", QStringLiteral("Betegéletút lekérdezés"),
                         kCareHistoryLog);
    statLay->addWidget(talveBox);
    rbSzures = addChoice(rgStat, statLay, statBox, "rbSzures", QStringLiteral("Szűrővizsgálati dokumentáció"),
                         kScreening);
    rdbQEBell = addChoice(rgStat, statLay, statBox, "rdbQEBell", QStringLiteral("QEB ellenőrzés"), kQebCheck);
    // The QEB check choice is shown only for a service login.
    rdbQEBell->setVisible(AppState::instance().serviceLogin);
    statLay->addStretch();
    upper->addWidget(statBox);

    // Period, institution, TALVE user and TAJ
    auto* right = new QVBoxLayout;
    upper->addLayout(right, 1);
    auto* periodGrid = new QGridLayout;
    // Creates the start and end date edits and stores them through the pointers; they must exist
    // before the defaults and connections further down use them.
    report::addPeriodEdits(periodGrid, this, &dtpKezdo, &dtpZaro);
    chkMainap = new QCheckBox(QStringLiteral("Mai nap"), this);
    chkMainap->setObjectName(QStringLiteral("chkMainap"));
    periodGrid->addWidget(chkMainap, 0, 2);
    periodGrid->setColumnStretch(3, 1);
    right->addLayout(periodGrid);

    auto* instBox = new QGroupBox(QStringLiteral("Intézet"), this);
    instBox->setObjectName(QStringLiteral("gbIntezet"));
    auto* instLay = new QGridLayout(instBox);
    cmbIntezet = new QComboBox(instBox);
    cmbIntezet->setObjectName(QStringLiteral("cmbIntezet"));
    instLay->addWidget(cmbIntezet, 0, 0, 1, 2);
    instLay->addWidget(new QLabel(QStringLiteral("QEB kódja:"), instBox), 1, 0);
    edQebKod = new QLineEdit(instBox);
    edQebKod->setObjectName(QStringLiteral("edQebKod"));
    edQebKod->setReadOnly(true);
    instLay->addWidget(edQebKod, 1, 1);
    instLay->addWidget(new QLabel(QStringLiteral("Intézet neve:"), instBox), 2, 0);
    edIntnev = new QLineEdit(instBox);
    edIntnev->setObjectName(QStringLiteral("edIntnev"));
    edIntnev->setReadOnly(true);
    instLay->addWidget(edIntnev, 2, 1);
    lblTALVEuser = new QLabel(QStringLiteral("TALVE user"), instBox);
    lblTALVEuser->setObjectName(QStringLiteral("lblTALVEuser"));
    instLay->addWidget(lblTALVEuser, 3, 0);
    cmbTALVEuser = new QComboBox(instBox);
    cmbTALVEuser->setObjectName(QStringLiteral("cmbTALVEuser"));
    instLay->addWidget(cmbTALVEuser, 3, 1);
    lblTaj = new QLabel(QStringLiteral("TAJ : "), instBox);
    lblTaj->setObjectName(QStringLiteral("lblTaj"));
    instLay->addWidget(lblTaj, 4, 0);
    edTaj = new QLineEdit(instBox);
    edTaj->setObjectName(QStringLiteral("edTaj"));
    // A TAJ number has nine characters; tajChanged checks its CDV only once nine non-blank
    // characters are entered.
    edTaj->setMaxLength(9);
    edTaj->setToolTip(kTajHint);
    instLay->addWidget(edTaj, 4, 1);
    right->addWidget(instBox);

    chkbkorr = new QCheckBox(QStringLiteral("Csak a korrekciós esetek"), this);
    chkbkorr->setObjectName(QStringLiteral("chkbkorr"));
    chkbkorr->setToolTip(
        QStringLiteral("A havi összesítő, Összesített lista és Fogorvosi ambuláns napló lekérdezésekben"));
    right->addWidget(chkbkorr);
    right->addStretch();

    // Doctors, surgeries, categories
    auto* lists = new QGridLayout;
    top->addLayout(lists, 1);
    lists->addWidget(new QLabel(QStringLiteral("Orvos-kód, név:"), this), 0, 0);
    chkMindOrvos = new QCheckBox(QStringLiteral("mindegyik orvos "), this);
    chkMindOrvos->setObjectName(QStringLiteral("chkMindOrvos"));
    lists->addWidget(chkMindOrvos, 0, 1);
    CheckListBox1 = report::codeCheckList(this, "CheckListBox1", 110);
    lists->addWidget(CheckListBox1, 1, 0, 1, 2);
    lists->addWidget(new QLabel(QStringLiteral("Rendelő-kód, név:"), this), 0, 2);
    chkMindRendelo = new QCheckBox(QStringLiteral("mindegyik rendelő "), this);
    chkMindRendelo->setObjectName(QStringLiteral("chkMindRendelo"));
    lists->addWidget(chkMindRendelo, 0, 3);
    CheckListBox2 = report::codeCheckList(this, "CheckListBox2", 110);
    lists->addWidget(CheckListBox2, 1, 2, 1, 2);
    lists->addWidget(new QLabel(QStringLiteral("Térítési kategória "), this), 2, 0);
    CheckBox3 = new QCheckBox(QStringLiteral("mindegyik térítési kategória "), this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    lists->addWidget(CheckBox3, 2, 1);
    CheckListBox3 = report::codeCheckList(this, "CheckListBox3", 110);
    lists->addWidget(CheckListBox3, 3, 0, 1, 4);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    top->addWidget(ProgressBar1);

    auto* actions = new QHBoxLayout;
    btnStart = report::makeButton(this, "btnStart", QStringLiteral("Lekérdezés indítása"));
    btnGrafikon =
        report::makeButton(this, "btnGrafikon", QStringLiteral("&Grafikonok"),
                           QStringLiteral("Az utolsó tizenkét hónap grafikonjai a záró dátum hónapjáig"));
    auto* help = report::makeButton(this, "btnHelp", QStringLiteral("Súgó"));
    auto* close = report::makeButton(this, "btnClose", QStringLiteral("Bezár"));
    actions->addWidget(btnStart);
    actions->addWidget(btnGrafikon);
    actions->addStretch();
    actions->addWidget(help);
    actions->addWidget(close);
    top->addLayout(actions);

    // Defaults: the previous month, the default doctor and surgery, every category.
    const auto [start, end] = report::defaultPeriod(Clock::today());
    dtpKezdo->setDate(start);
    dtpZaro->setDate(end);
    // Runs only after every widget exists, because institutionChanged inside it already calls
    // BuildSqlString, which reads all of them.
    fillLists();
    CheckBox3->setChecked(true);
    // Starts consistent with the toggled handler below: while "every category" is checked, the
    // category list is disabled.
    CheckListBox3->setEnabled(false);

    auto rebuild = [this] { BuildSqlString(); };
    // idToggled fires for the button being unchecked as well as the one being checked; only the
    // checked side rebuilds, so switching statistics rebuilds once.
    connect(rgStat, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) BuildSqlString();
    });
    connect(dtpKezdo, &QDateEdit::dateChanged, this, rebuild);
    connect(dtpZaro, &QDateEdit::dateChanged, this, rebuild);
    // clicked, not toggled, so setChecked calls do not reset the period.
    connect(chkMainap, &QCheckBox::clicked, this, &TfrmStat::chkMainapClick);
    for (QListWidget* l : {CheckListBox1, CheckListBox2, CheckListBox3})
        connect(l, &QListWidget::itemChanged, this, rebuild);
    const std::pair<QCheckBox*, QListWidget*> allBoxes[] = {
        {chkMindOrvos, CheckListBox1}, {chkMindRendelo, CheckListBox2}, {CheckBox3, CheckListBox3}};
    for (const auto& [box, list] : allBoxes)
        connect(box, &QCheckBox::toggled, this, [this, list = list](bool on) {
            list->setEnabled(!on);
            BuildSqlString();
        });
    connect(chkbkorr, &QCheckBox::toggled, this, rebuild);
    connect(cmbIntezet, &QComboBox::currentIndexChanged, this, &TfrmStat::institutionChanged);
    connect(cmbTALVEuser, &QComboBox::currentIndexChanged, this, rebuild);
    connect(edTaj, &QLineEdit::textChanged, this, &TfrmStat::tajChanged);
    connect(btnStart, &QPushButton::clicked, this, &TfrmStat::btnStartClick);
    connect(btnGrafikon, &QPushButton::clicked, this, &TfrmStat::btnGrafikonClick);
    connect(btnBeallitas, &QPushButton::clicked, this,
            [this] { gui::openWindow(names::kEvesstat, this, 0); });
    connect(help, &QPushButton::clicked, this, [] { ShowHelp(20); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    installZoomMenu(this);
    resize(900, 680);
    // One final rebuild sets the TALVE and TAJ field visibility and the button states for the
    // defaults.
    BuildSqlString();
}

// Fills the three check lists and the institution combo from the database and preselects the ini
// defaults. A doctor item is checked when its 5-character code equals Database/defaultOrvos, and a
// surgery when its 9-character code equals the first nine characters of defaultRendelo, both
// trimmed. No category is checked here, since the constructor selects "every category".
void TfrmStat::fillLists() {
    Database& db = Database::main();
    const QString defDoctor = IniRead(QStringLiteral("Database"), QStringLiteral("defaultOrvos")).trimmed();
    const QString defSurgery =
        IniRead(QStringLiteral("Database"), QStringLiteral("defaultRendelo")).left(9).trimmed();
    for (const QString& text : report::doctorItems(db))
        report::addCheckItem(CheckListBox1, text, report::itemCode(text, 5) == defDoctor);
    for (const QString& text : report::surgeryItems(db))
        report::addCheckItem(CheckListBox2, text, report::itemCode(text, 9) == defSurgery);
    for (const QString& text : report::categoryItems(db))
        report::addCheckItem(CheckListBox3, text, false);

    cmbIntezet->addItems(report::institutionItems(db));
    const DefaultInstitution def =
        defaultInstitution(db, IniRead(QStringLiteral("Database"), QStringLiteral("defaultIntezet")));
    // Entry 0 of the combo stands for no institution. findText gives -1 for an absent item and 0
    // for the first entry, and both fall back to 0; only a match above 0 lets the default TALVE
    // user be preselected.
    const int at = def.item.isEmpty() ? 0 : cmbIntezet->findText(def.item);
    cmbIntezet->setCurrentIndex(at > 0 ? at : 0);
    // Called directly because the currentIndexChanged connection is made only later in the
    // constructor, so setCurrentIndex triggers nothing here.
    institutionChanged();
    // The search starts at 1 because entry 0 of cmbTALVEuser means no user (params() ignores it);
    // the first item that begins with the default user's text is chosen.
    if (at > 0 && !def.talveUser.isEmpty())
        for (int i = 1; i < cmbTALVEuser->count(); ++i)
            if (cmbTALVEuser->itemText(i).startsWith(def.talveUser)) {
                cmbTALVEuser->setCurrentIndex(i);
                break;
            }
}

// Shows the code and name of the chosen institution, both empty for entry 0, reloads the TALVE
// users for it, and then rebuilds once.
void TfrmStat::institutionChanged() {
    QString code, name;
    if (cmbIntezet->currentIndex() > 0)
        std::tie(code, name) = report::institutionFromItem(cmbIntezet->currentText());
    edQebKod->setText(code);
    edIntnev->setText(name);
    // m_building is saved and restored rather than cleared, so a caller that has already set it
    // keeps its suppression. clear() and addItems emit currentIndexChanged, which would otherwise
    // rebuild against a half-filled combo.
    const bool was = m_building;
    m_building = true;
    cmbTALVEuser->clear();
    // Without an institution code, the combo holds only kNoTalveUser.
    cmbTALVEuser->addItems(code.isEmpty() ? QStringList{kNoTalveUser}
                                          : talveUserItems(Database::main(), code, name));
    cmbTALVEuser->setCurrentIndex(0);
    m_building = was;
    BuildSqlString();
}

// When checked, both dates become today; when unchecked, they return to the default period.
// m_building stops the two dateChanged signals from rebuilding with a mixed period, for example
// today's start after last month's end.
void TfrmStat::chkMainapClick() {
    QDate start = Clock::today(), end = Clock::today();
    if (!chkMainap->isChecked()) std::tie(start, end) = report::defaultPeriod(Clock::today());
    m_building = true;
    dtpKezdo->setDate(start);
    dtpZaro->setDate(end);
    m_building = false;
    BuildSqlString();
}

// Only a complete nine-character entry is checked, so a number still being typed is not marked. A
// failed check turns the field yellow and replaces the hint tooltip; every edit rebuilds.
void TfrmStat::tajChanged() {
    const QString t = edTaj->text();
    const bool bad = t.trimmed().size() == 9 && !TajValid(t, QStringLiteral("1"));
    edTaj->setStyleSheet(bad ? QStringLiteral("background: yellow") : QString());
    edTaj->setToolTip(bad ? QStringLiteral("Hibás CDV!") : kTajHint);
    BuildSqlString();
}

// An exclusive button group returns -1 when no button is checked, which maps to kNone.
int TfrmStat::statistic() const {
    const int id = rgStat->checkedId();
    return id < 0 ? kNone : id;
}

// An id that has no button is ignored.
void TfrmStat::chooseStatistic(int statistic) {
    if (QAbstractButton* b = rgStat->button(statistic)) b->setChecked(true);
}

// While the "all" box is checked, the code of every item counts whatever its check state;
// otherwise only checked items count. The width is the number of leading characters taken as the
// code: 5 for doctors, 9 for surgeries and 2 for categories.
QStringList TfrmStat::listCodes(const QListWidget* list, const QCheckBox* all, int width) const {
    if (!all->isChecked()) return report::checkedCodes(list, width);
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << report::itemCode(list->item(i)->text(), width);
    return out;
}

stat::StatParams TfrmStat::params() const {
    StatParams p;
    p.start = dtpKezdo->date();
    p.end = dtpZaro->date();
    p.doctors = listCodes(CheckListBox1, chkMindOrvos, 5);
    p.surgeries = listCodes(CheckListBox2, chkMindRendelo, 9);
    p.categories = listCodes(CheckListBox3, CheckBox3, 2);
    p.correctionsOnly = chkbkorr->isChecked();
    p.institutionCode = edQebKod->text();
    p.institutionName = edIntnev->text();
    // Entry 0 of the TALVE combo means no user, so talveUser keeps its default.
    if (cmbTALVEuser->currentIndex() > 0) p.talveUser = cmbTALVEuser->currentText();
    p.taj = edTaj->text();
    return p;
}

// The TALVE user and TAJ fields are shown only for the insurance log. buildStatement decides
// whether the statement can run and whether the settings button applies. A one-surgery warning
// shows a message and keeps the statement's own runnable flag. The annual summary and minimum
// times add their own checks, and for minimum times every rebuild runs Minido, so each input
// change queries the database while that statistic is chosen.
void TfrmStat::BuildSqlString() {
    if (m_building) return;
    const int s = statistic();
    const bool logFields = s == kInsuranceLog;
    lblTALVEuser->setVisible(logFields);
    cmbTALVEuser->setVisible(logFields);
    lblTaj->setVisible(logFields);
    edTaj->setVisible(logFields);

    const StatParams p = params();
    m_statement = buildStatement(s, p);
    btnBeallitas->setEnabled(m_statement.settings);
    btnGrafikon->setEnabled(chartsRunnable(p));
    bool runnable = m_statement.runnable;
    if (m_statement.oneSurgeryWarning) {
        MyMessage(kOneSurgeryText, mkWarning, mbOk, kOneSurgeryCaption);
    } else if (runnable && s == kAnnual) {
        runnable = annualSummaryAvailable();
    } else if (runnable && s == kMinimumTime) {
        // Because of short-circuiting, Minido runs only when minimumTimeRuns allows it.
        runnable = minimumTimeAvailable() && computeMinimumTime(p);
    }
    btnStart->setEnabled(runnable);
}

bool TfrmStat::annualSummaryAvailable() const {
    return true;
}

void TfrmStat::runAnnualSummary(const stat::StatParams& p) {
    // Hands Evesossz the dotted period, the surgery and doctor codes, and ProgressBar1 for its
    // progress.
    Evesossz(this, {dottedDate(p.start), dottedDate(p.end), p.surgeries, p.doctors}, ProgressBar1);
}

// Neither for the administrator nor while the database is held exclusively.
bool TfrmStat::minimumTimeAvailable() const {
    return stat::minimumTimeRuns(Database::main());
}

// Runs Minido for the dotted period, the doctors as one code list and only the first surgery (an
// empty string when none is chosen); the result is true when Minido returns a value. A DbError is
// shown in a message and gives false, which disables the start button.
bool TfrmStat::computeMinimumTime(const stat::StatParams& p) {
    try {
        return stat::Minido(
                   {dottedDate(p.start), dottedDate(p.end), listOfCodes(p.doctors), p.surgeries.value(0)})
            .has_value();
    } catch (const DbError&) {
        MyMessage(kQueryFailedText, mkError, mbOk, kQueryCaption);
        return false;
    }
}

void TfrmStat::runMinimumTime() {
    gui::openWindow(names::kMinido, this);
}

// Runs the statement and writes the result into *out. It shows a message and returns false when
// the run fails or returns no rows, so callers print only non-empty results.
bool TfrmStat::openStatement(const stat::StatStatement& st, Query* out) {
    try {
        // The busy cursor is scoped to the try block, so it is gone before any message box
        // appears.
        ui::BusyCursor busy;
        *out = stat::runStatement(Database::main(), st);
    } catch (const DbError&) {
        MyMessage(kQueryFailedText, mkError, mbOk, kQueryCaption);
        return false;
    }
    if (out->isEmpty()) {
        MyMessage(kNoResultText, mkWarning, mbOk, kQueryCaption);
        return false;
    }
    return true;
}

void TfrmStat::btnStartClick() {
    // Rebuilds first so that the statement and the start button match the current inputs; a
    // disabled button ends the click here.
    BuildSqlString();
    if (!btnStart->isEnabled()) return;
    const int s = statistic();
    if (s == kQebCheck) {
        gui::runStep(names::kStepQebCheckExport, this);
        return;
    }
    if (s == kAnnual) {
        runAnnualSummary(params());
        return;
    }
    if (s == kMinimumTime) {
        runMinimumTime();
        return;
    }
    const StatStatement st = m_statement;
    Query q;
    if (!openStatement(st, &q)) return;
    const StatParams p = params();
    const QString idoszak = periodText(p.start, p.end);
    const QString intezet = p.institutionCode;
    const QString idoszakName = QStringLiteral("idoszak"), intezetName = QStringLiteral("intezet");
    switch (s) {
    case kMonthly: {
        // The monthly summary first converts the result with MemdatAtir, with progress counted in
        // result rows. processEvents excludes user input, so the dialog cannot be changed during
        // the conversion.
        ProgressBar1->setRange(0, q.size());
        ProgressBar1->setValue(0);
        ProgressBar1->setVisible(true);
        Query table;
        {
            ui::BusyCursor busy;
            table = MemdatAtir(q, [this](qint64 done, qint64) {
                ProgressBar1->setValue(int(done));
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        }
        ProgressBar1->setVisible(false);
        // An empty converted table is reported like an empty result, and nothing is printed.
        if (table.isEmpty()) {
            MyMessage(kNoResultText, mkWarning, mbOk, kQueryCaption);
            return;
        }
        print::RunReport(QStringLiteral("haviossz.rav"), idoszakName, idoszak, QStringLiteral("RvHaviossz"),
                         table, this);
        break;
    }
    case kSummaryList:
        print::RunReport(QStringLiteral("Forgnaplo.rav"), idoszakName, idoszak, QStringLiteral("RvForgnaplo"),
                         q, this);
        break;
    case kOutpatientLog:
        // The outpatient log passes the institution code as QEBkod and its name as Nev.
        print::RunReport(QStringLiteral("Anaplo.rav"), QStringLiteral("QEBkod"), p.institutionCode,
                         QStringLiteral("RvAnaplo"), q, p.institutionName, QStringLiteral("Nev"), this);
        break;
    case kInsuranceLog:
        print::RunReport(QStringLiteral("TALVE.rav"), intezetName, intezet, QStringLiteral("RvTALVE"), q,
                         this);
        break;
    case kCareHistoryLog:
        print::RunReport(QStringLiteral("Eletut.rav"), intezetName, intezet, QStringLiteral("RvEletut"), q,
                         this);
        break;
    case kScreening:
        print::RunReport(QStringLiteral("szures_stat.rav"), intezetName, intezet,
                         QStringLiteral("RvSzures_stat"), q, this);
        break;
    // Any other id prints nothing; the QEB check, annual summary and minimum times have already
    // returned above.
    default:
        break;
    }
}

// Opens a modal chart window for the current parameters, ending at the end date, with its saved
// size restored; nothing opens when chartsRunnable rejects the parameters.
void TfrmStat::btnGrafikonClick() {
    const StatParams p = params();
    if (!chartsRunnable(p)) return;
    TfrmStatChart w(p, p.end, kChartCases, this);
    RestoreFormSize(&w);
    gui::execDialog(&w);
}

// Registers the chart window and the statistics window. Each opening of kStat builds a new dialog
// on the stack, restores its size and runs it modally, ignoring the int argument.
void registerStatWindows() {
    registerStatChartWindow();
    gui::registerWindow(names::kStat, [](QWidget* parent, int) {
        TfrmStat w(parent);
        RestoreFormSize(&w);
        gui::execDialog(&w);
    });
}

} // namespace zk
