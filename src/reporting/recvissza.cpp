/*
 * Builds and runs the window that marks cases as corrections or storno items: a period, doctor and
 * surgery filter, a case grid, three search fields, per-case marks and whole-period marks. Every
 * filter change goes through RefreshCases, which reruns correctionCases into m_cases, refills the
 * grid model and reselects a row clamped to the new list. Selecting a row runs caseChanged, which
 * copies the case's stored marks into the two check boxes and loads its procedures into Memo1.
 * Each mark write through markCase or report::markPeriod is followed by RefreshCases, so the grid
 * and check boxes show what was stored. m_cases is what the grid, the searches and the marks all
 * read.
 */
#include "reporting/recvissza.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "app/zoom.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "reporting/collect.h"
#include "reporting/paramwidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace zk {

using namespace report;

namespace {

// Tooltips for chkkorr: the one shown is the opposite of the selected case's stored mark, so it
// describes what a click would do.
const QString kMarkCorrectionHint = QStringLiteral("Kiválasztott eset megjelölés korrekciós esetként");
const QString kMarkNormalHint = QStringLiteral("Kiválasztott eset megjelölés normál esetként");

// Returns a named line edit with no connections; the constructor hooks each one to search with its
// own column name.
QLineEdit* searchField(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

TfrmRecvissza::TfrmRecvissza(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRecvissza"));
    setWindowTitle(QStringLiteral("Esetek megjelölése korrekciós esetként"));
    auto* top = new QVBoxLayout(this);

    auto* params = new QGridLayout;
    top->addLayout(params);
    addPeriodEdits(params, this, &dtpKezdo, &dtpZaro);
    params->addWidget(new QLabel(QStringLiteral("Orvos-kód, név:"), this), 0, 2);
    chkMindOrvos = new QCheckBox(QStringLiteral("mindegyik orvos "), this);
    chkMindOrvos->setObjectName(QStringLiteral("chkMindOrvos"));
    params->addWidget(chkMindOrvos, 0, 3);
    CheckListBox1 = codeCheckList(this, "CheckListBox1", 80);
    params->addWidget(CheckListBox1, 1, 2, 2, 2);
    params->addWidget(new QLabel(QStringLiteral("Rendelő-kód, név:"), this), 0, 4);
    chkMindRendelo = new QCheckBox(QStringLiteral("mindegyik rendelő "), this);
    chkMindRendelo->setObjectName(QStringLiteral("chkMindRendelo"));
    params->addWidget(chkMindRendelo, 0, 5);
    CheckListBox2 = codeCheckList(this, "CheckListBox2", 80);
    params->addWidget(CheckListBox2, 1, 4, 2, 2);
    // Only the two list columns stretch, so spare width goes to the doctor and surgery lists.
    params->setColumnStretch(2, 1);
    params->setColumnStretch(4, 1);

    // Searches
    auto* searches = new QHBoxLayout;
    searches->addWidget(new QLabel(QStringLiteral("Keresés: Napló"), this));
    edNaplo = searchField(this, "edNaplo");
    searches->addWidget(edNaplo);
    searches->addWidget(new QLabel(QStringLiteral("Név:"), this));
    edNev = searchField(this, "edNev");
    // Only the name field has a stretch factor, so it takes the row's spare width.
    searches->addWidget(edNev, 2);
    searches->addWidget(new QLabel(QStringLiteral("TAJ:"), this));
    edTaj = searchField(this, "edTaj");
    searches->addWidget(edTaj);
    top->addLayout(searches);

    // Case list
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    // Column 0 holds the checkable correction mark; columns 1 to 9 are filled by fillModel from
    // its column list, in the same order as these captions.
    m_model = new QStandardItemModel(0, 10, this);
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("Korrekciós eset"), QStringLiteral("Orvos kód"), QStringLiteral("Naplósorszám"),
         QStringLiteral("Felvétel dátum"), QStringLiteral("Felvétel idő"), QStringLiteral("TAJ"),
         QStringLiteral("Születés dátum"), QStringLiteral("Beteg neve"), QStringLiteral("Módosítás dátuma"),
         QStringLiteral("Korrekciós jelentés dátuma")});
    DBGrid1->setModel(m_model);
    // Every column as wide as its caption and texts; the grid scrolls rather than cut the last one.
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DBGrid1->horizontalHeader()->setStretchLastSection(false);
    // The grid gets three parts of the spare height and Memo1 one.
    top->addWidget(DBGrid1, 3);

    // Marks
    auto* marks = new QHBoxLayout;
    // The starting text and tooltip are rewritten by caseChanged and applyMark to match the
    // selected case.
    chkkorr = new QCheckBox(QStringLiteral("Normál eset"), this);
    chkkorr->setObjectName(QStringLiteral("chkkorr"));
    chkkorr->setToolTip(kMarkCorrectionHint);
    chktorlo = new QCheckBox(QStringLiteral("Törlendő tétel (storno)"), this);
    chktorlo->setObjectName(QStringLiteral("chktorlo"));
    chktorlo->setToolTip(QStringLiteral("Kiválasztott eset megjelölés visszavonandó esetként"));
    btnKorrAll = makeButton(this, "btnKorrAll", QStringLiteral("Teljes időszak korrekció"),
                            QStringLiteral("A megadott időszak összes esete korrekciós eset"));
    btnNormAll = makeButton(this, "btnNormAll", QStringLiteral("Teljes időszak normál"),
                            QStringLiteral("A megadott időszak összes esete normál eset"));
    auto* help = makeButton(this, "btnHelp", QStringLiteral("&Súgó"));
    auto* close = makeButton(this, "btnClose", QStringLiteral("Bezár"));
    marks->addWidget(chkkorr);
    marks->addWidget(chktorlo);
    marks->addStretch();
    marks->addWidget(btnKorrAll);
    marks->addWidget(btnNormAll);
    marks->addWidget(help);
    marks->addWidget(close);
    top->addLayout(marks);

    auto* progressRow = new QHBoxLayout;
    lblProgress = new QLabel(QStringLiteral("Rekordok beállítása"), this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    progressRow->addWidget(lblProgress);
    progressRow->addWidget(ProgressBar1, 1);
    // The progress row stays hidden until markPeriod's callback shows it.
    lblProgress->setVisible(false);
    ProgressBar1->setVisible(false);
    top->addLayout(progressRow);

    top->addWidget(new QLabel(QStringLiteral("Esethez tartozó beavatkozások"), this));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    top->addWidget(Memo1, 1);

    // These dates are set before the dateChanged connections below exist, so they start no query;
    // FormActivate at the end runs the first one.
    const auto [start, end] = defaultPeriod(Clock::today());
    dtpKezdo->setDate(start);
    dtpZaro->setDate(end);

    // Each filter change reruns the case list; RefreshCases returns at once while m_filled is
    // false.
    connect(dtpKezdo, &QDateEdit::dateChanged, this, &TfrmRecvissza::RefreshCases);
    connect(dtpZaro, &QDateEdit::dateChanged, this, &TfrmRecvissza::RefreshCases);
    // Ticking "all" only disables the list; filter still passes the ticked codes together with the
    // allDoctors flag.
    connect(chkMindOrvos, &QCheckBox::toggled, this, [this](bool on) {
        CheckListBox1->setEnabled(!on);
        RefreshCases();
    });
    connect(chkMindRendelo, &QCheckBox::toggled, this, [this](bool on) {
        CheckListBox2->setEnabled(!on);
        RefreshCases();
    });
    connect(CheckListBox1, &QListWidget::itemChanged, this, &TfrmRecvissza::RefreshCases);
    connect(CheckListBox2, &QListWidget::itemChanged, this, &TfrmRecvissza::RefreshCases);
    // Row changes made with the mouse or keyboard refresh the marks and Memo1; selectCase also
    // calls caseChanged itself.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmRecvissza::caseChanged);
    // textEdited fires only on typing, not on setText. The strings are the case-list column names
    // passed to findCaseRow; a row of -1 leaves the selection as it is.
    connect(edNaplo, &QLineEdit::textEdited, this,
            [this](const QString& t) { search(QStringLiteral("naplo"), t); });
    connect(edNev, &QLineEdit::textEdited, this,
            [this](const QString& t) { search(QStringLiteral("nev"), t); });
    connect(edTaj, &QLineEdit::textEdited, this,
            [this](const QString& t) { search(QStringLiteral("Taj"), t); });
    // clicked, not toggled: caseChanged's setChecked calls emit no clicked signal, so showing a
    // case never writes a mark.
    connect(chkkorr, &QCheckBox::clicked, this, &TfrmRecvissza::chkkorrClick);
    connect(chktorlo, &QCheckBox::clicked, this, &TfrmRecvissza::chktorloClick);
    connect(btnKorrAll, &QPushButton::clicked, this, &TfrmRecvissza::btnKorrAllClick);
    connect(btnNormAll, &QPushButton::clicked, this, &TfrmRecvissza::btnNormAllClick);
    connect(help, &QPushButton::clicked, this, [] { ShowHelp(23); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    installZoomMenu(this);
    resize(1120, 700);
    // Fills both lists and runs the first case query.
    FormActivate();
}

// An item starts ticked when its code, the first 5 (doctor) or 9 (surgery) characters as cut by
// itemCode, equals the ini default. The default surgery is cut to 9 characters to match that
// width.
void TfrmRecvissza::FormActivate() {
    Database& db = Database::main();
    const QString defDoctor = IniRead(QStringLiteral("Database"), QStringLiteral("defaultOrvos")).trimmed();
    const QString defSurgery =
        IniRead(QStringLiteral("Database"), QStringLiteral("defaultRendelo")).left(9).trimmed();
    m_filled = false; // the lists fill without rerunning the case list for every item
    auto fill = [](QListWidget* list, const QStringList& items, int width, const QString& def) {
        list->clear();
        for (const QString& text : items)
            addCheckItem(list, text, itemCode(text, width) == def);
    };
    // A database error leaves the lists as far as they were filled; m_filled is still set and the
    // case list still runs.
    try {
        fill(CheckListBox1, doctorItems(db), 5, defDoctor);
        fill(CheckListBox2, surgeryItems(db), 9, defSurgery);
    } catch (const DbError& e) {
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
    }
    m_filled = true;
    RefreshCases();
}

// The widths 5 and 9 match the code widths used in FormActivate.
report::CorrectionFilter TfrmRecvissza::filter() const {
    CorrectionFilter f;
    f.start = dtpKezdo->date();
    f.end = dtpZaro->date();
    f.allDoctors = chkMindOrvos->isChecked();
    f.doctors = checkedCodes(CheckListBox1, 5);
    f.allSurgeries = chkMindRendelo->isChecked();
    f.surgeries = checkedCodes(CheckListBox2, 9);
    return f;
}

// Returns -1 when there is no current index or when its row lies outside m_cases.
int TfrmRecvissza::currentCase() const {
    const QModelIndex i = DBGrid1->currentIndex();
    return i.isValid() && i.row() < m_cases.size() ? i.row() : -1;
}

// Rebuilds every row from m_cases. The mark column is checkable for display only: its flags lack
// ItemIsUserCheckable, so marks change only through chkkorr and chktorlo. A row with korr 1 and
// torlo 1 shows a ticked box with the text "storno".
void TfrmRecvissza::fillModel() {
    static const char* const columns[] = {"Orvoskod",  "naplo", "felvdatum",  "felvido",     "Taj",
                                          "szuldatum", "nev",   "korr_datum", "korr_j_datum"};
    // The old items are removed before the row count is set for the new list.
    m_model->removeRows(0, m_model->rowCount());
    m_model->setRowCount(m_cases.size());
    for (int r = 0; r < m_cases.size(); ++r) {
        auto* korr = new QStandardItem;
        korr->setCheckable(true);
        korr->setCheckState(m_cases.value(r, QStringLiteral("korr")).toInt() != 0 ? Qt::Checked
                                                                                  : Qt::Unchecked);
        korr->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (m_cases.value(r, QStringLiteral("torlo")).toInt() != 0) korr->setText(QStringLiteral("storno"));
        m_model->setItem(r, 0, korr);
        int c = 1;
        for (const char* col : columns)
            m_model->setItem(r, c++, new QStandardItem(m_cases.text(r, QLatin1String(col))));
    }
}

// Keeps the position by row number, not by case. If row 7 was selected and the rerun returns 5
// cases, qBound(0, 7, 4) selects row 4; with no row selected before (-1), row 0 is selected. A
// database error empties m_cases, so the grid empties and the selection clears.
void TfrmRecvissza::RefreshCases() {
    if (!m_filled) return;
    const int row = currentCase();
    try {
        m_cases = correctionCases(Database::main(), filter());
    } catch (const DbError& e) {
        m_cases = Query();
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
    }
    fillModel();
    selectCase(m_cases.isEmpty() ? -1 : qBound(0, row, m_cases.size() - 1));
}

// An out-of-range row clears both the current index and the selection; a valid row selects the
// whole row with column 0 current. caseChanged runs in both cases.
void TfrmRecvissza::selectCase(int row) {
    if (row < 0 || row >= m_cases.size()) {
        DBGrid1->selectionModel()->clearCurrentIndex();
        DBGrid1->clearSelection();
    } else {
        DBGrid1->selectRow(row);
        DBGrid1->setCurrentIndex(m_model->index(row, 0));
    }
    caseChanged();
}

// The four mark controls, the whole-period buttons included, are enabled only while a case is
// selected. The check boxes take the case's stored korr and torlo values, and Memo1 gets
// caseProcedureLines joined by line ends.
void TfrmRecvissza::caseChanged() {
    const int row = currentCase();
    const bool any = row >= 0;
    for (QWidget* w : std::initializer_list<QWidget*>{btnKorrAll, btnNormAll, chkkorr, chktorlo})
        w->setEnabled(any);
    Memo1->clear();
    if (!any) return;
    const bool korr = m_cases.value(row, QStringLiteral("korr")).toInt() != 0;
    chkkorr->setChecked(korr);
    chktorlo->setChecked(m_cases.value(row, QStringLiteral("torlo")).toInt() != 0);
    chkkorr->setText(korr ? QStringLiteral("Korrekciós eset") : QStringLiteral("Normál eset"));
    chkkorr->setToolTip(korr ? kMarkNormalHint : kMarkCorrectionHint);
    try {
        Memo1->setPlainText(
            caseProcedureLines(Database::main(), m_cases.value(row, QStringLiteral("EsetID")).toLongLong())
                .join(u'\n'));
    } catch (const DbError& e) {
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
    }
}

// Unticking the correction mark also clears storno, so a storno case is always written as a
// correction too.
void TfrmRecvissza::chkkorrClick() {
    if (!chkkorr->isChecked()) chktorlo->setChecked(false);
    applyMark();
}

// Ticking storno forces the correction mark on before the write.
void TfrmRecvissza::chktorloClick() {
    if (chktorlo->isChecked()) chkkorr->setChecked(true);
    applyMark();
}

// Writes nothing when no case is selected or the row's korr value is null. After a write, or a
// failed one, RefreshCases reloads the list and caseChanged sets the check boxes back to the
// stored marks. The text and tooltip are then set from the check box state, and chktorlo is
// enabled again.
void TfrmRecvissza::applyMark() {
    const int row = currentCase();
    if (row < 0 || m_cases.value(row, QStringLiteral("korr")).isNull()) return;
    try {
        markCase(Database::main(), m_cases.value(row, QStringLiteral("EsetID")).toLongLong(),
                 chkkorr->isChecked(), chktorlo->isChecked());
    } catch (const DbError& e) {
        MyMessage(QStringLiteral("Hiba történt az adatok lemezre írásakor!\n") + e.text(), mkError, mbOk,
                  QStringLiteral("Adatbázis hiba!"));
    }
    RefreshCases();
    chkkorr->setText(chkkorr->isChecked() ? QStringLiteral("Korrekciós eset")
                                          : QStringLiteral("Normál eset"));
    chkkorr->setToolTip(chkkorr->isChecked() ? kMarkNormalHint : kMarkCorrectionHint);
    chktorlo->setEnabled(true);
}

void TfrmRecvissza::search(const QString& column, const QString& text) {
    const int row = findCaseRow(m_cases, column, text);
    if (row >= 0) selectCase(row);
}

// On its first call the progress callback shows the bar, with the range capped at INT_MAX. Events
// are processed when done is a multiple of 64 and at the end; for 1000 records that is 0, 64, …
// 960 and 1000. User input is excluded, so clicks cannot start another mark meanwhile.
void TfrmRecvissza::markPeriod(bool correction) {
    report::markPeriod(Database::main(), filter(), correction, [this](qint64 done, qint64 total) {
        lblProgress->setVisible(true);
        ProgressBar1->setVisible(true);
        ProgressBar1->setRange(0, int(qMin<qint64>(total, INT_MAX)));
        ProgressBar1->setValue(int(done));
        if (done % 64 == 0 || done == total) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    lblProgress->setVisible(false);
    ProgressBar1->setVisible(false);
    RefreshCases();
}

void TfrmRecvissza::btnKorrAllClick() {
    markPeriod(true);
}
void TfrmRecvissza::btnNormAllClick() {
    markPeriod(false);
}

// Opens the window modally under names::kRecvissza, ignoring the int argument, after restoring its
// saved size.
void registerCorrectionWindow() {
    gui::registerWindow(names::kRecvissza, [](QWidget* parent, int) {
        TfrmRecvissza w(parent);
        RestoreFormSize(&w);
        gui::execDialog(&w);
    });
}

} // namespace zk
