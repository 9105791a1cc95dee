#include "care/eset.h"

#include "app/dateedit.h"
#include "app/guiactions.h"
#include "app/names.h"
#include "app/verdictbox.h"
#include "app/zoom.h"
#include "care/careregistry.h"
#include "care/casedata.h"
#include "care/codestore.h"
#include "care/fogak.h"
#include "care/gridutil.h"
#include "care/javit.h"
#include "care/lognumber.h"
#include "care/modosit.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "insurance/statuscheck.h"
#include "patients/identifiers.h"
#include "patients/patientstore.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zk {

using care::findPrefix;
using care::setCurrentRow;
using care::showColumns;

namespace {
int rowOf(const QTableView* v) {
    return care::currentRow(v);
}

const QString kCaption = QStringLiteral("Eset felvétel/módosítás");
const QStringList kTabNames{QStringLiteral("Általános adatok"),
                            QStringLiteral("Beutaló/megjegyzés"),
                            QStringLiteral("Tevékenységek"),
                            QStringLiteral("BNO"),
                            QStringLiteral("Fogakon végzett műveletek"),
                            QStringLiteral("Recept"),
                            QStringLiteral("E-adatlap")};

// The patient selected last time the window was used.
qlonglong& lastPatient() {
    static qlonglong id = 0;
    return id;
}

QDateEdit* dateEdit(const QString& name) {
    auto* d = new DottedDateEdit;
    d->setObjectName(name);
    return d;
}

QLineEdit* lineEdit(const QString& name, bool readOnly = false, int maxLength = 0) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

using care::button;

QComboBox* combo(const QString& name, const QStringList& items = {}) {
    auto* c = new QComboBox;
    c->setObjectName(name);
    c->addItems(items);
    return c;
}

QCheckBox* check(const QString& name, const QString& caption) {
    auto* c = new QCheckBox(caption);
    c->setObjectName(name);
    return c;
}

// A button whose function another subsystem registers: usable only when it is there.
void setSeam(QWidget* w, const QString& seamName) {
    w->setProperty("seam", seamName);
}
void enable(QWidget* w, bool on) {
    const QString seamName = w->property("seam").toString();
    w->setEnabled(on && (seamName.isEmpty() || gui::hasWindow(seamName)));
}

// A saved prescription text (rich text, or plain text from older data) as plain text.
QString prescriptionPlainText(const QString& stored) {
    return Qt::mightBeRichText(stored) ? QTextDocumentFragment::fromHtml(stored).toPlainText() : stored;
}

// A saved prescription text as the list shows it: the first line that holds anything.
QString prescriptionListText(const QString& stored) {
    QString plain = prescriptionPlainText(stored);
    plain.replace(QChar::LineSeparator, u'\n')
        .replace(QChar::ParagraphSeparator, u'\n')
        .replace(u'\r', u'\n');
    for (const QString& line : plain.split(u'\n'))
        if (!line.trimmed().isEmpty()) return line.trimmed();
    return QString();
}

} // namespace

// ---- procedure grid ----

ProcGridModel::ProcGridModel(TfrmEset* owner) : QAbstractTableModel(owner), m_owner(owner) {}

int ProcGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_owner->m_entry.rows.size());
}

QVariant ProcGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_owner->m_entry.rows.size()) return {};
    const ProcRow& r = m_owner->m_entry.rows[index.row()];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0:
            return r.kod;
        case 1:
            return r.bno;
        case 2:
            return r.mennyiseg;
        case 3:
            return r.fogszam;
        case 4:
            return r.felszin;
        case 5:
            return r.pont;
        case 6:
            return r.megnevezes;
        }
    }
    if (role == Qt::TextAlignmentRole)
        return index.column() == 2 || index.column() == 5   ? int(Qt::AlignRight | Qt::AlignVCenter)
               : index.column() == 3 || index.column() == 4 ? int(Qt::AlignCenter)
                                                            : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant ProcGridModel::headerData(int section, Qt::Orientation o, int role) const {
    static const QStringList h{QStringLiteral("Kód"),       QStringLiteral("BNO"),
                               QStringLiteral("Mennyiség"), QStringLiteral("Fogszám"),
                               QStringLiteral("Felszín"),   QStringLiteral("Pontszám"),
                               QStringLiteral("Megnevezés")};
    if (role != Qt::DisplayRole) return {};
    return o == Qt::Horizontal ? QVariant(h.value(section)) : QVariant(section + 1);
}

void ProcGridModel::reload() {
    beginResetModel();
    m_results = QVector<RowCheckResult>(m_owner->m_entry.rows.size());
    endResetModel();
    for (int r = 0; r < m_results.size(); ++r)
        check(r);
}

const RowCheckResult& ProcGridModel::check(int row) {
    if (m_results.size() != m_owner->m_entry.rows.size()) m_results.resize(m_owner->m_entry.rows.size());
    const CaseCheckContext ctx = m_owner->checkContext();
    RowCheckResult res;
    if (ctx.caseOpen && row >= 0 && row < m_owner->m_entry.rows.size())
        res = checkRow(m_owner->m_entry.rows[row], ctx, m_owner->m_entry.units, m_owner->m_entry.history);
    m_results[row] = res;
    return m_results[row];
}

const RowCheckResult& ProcGridModel::result(int row) const {
    static const RowCheckResult none;
    return row >= 0 && row < m_results.size() ? m_results[row] : none;
}

ProcGridDelegate::ProcGridDelegate(TfrmEset* owner) : QStyledItemDelegate(owner), m_owner(owner) {}

void ProcGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    auto* model = static_cast<ProcGridModel*>(const_cast<QAbstractItemModel*>(index.model()));
    // The checks of a row run when its "Kód" cell is painted; the other cells take its outcome.
    const RowCheckResult& res = index.column() == 0 ? model->check(index.row()) : model->result(index.row());
    if (index.column() == 0 && index.row() == m_owner->currentProcRow()) {
        const QString text = res.messages.join(QLatin1Char('\n'));
        if (m_owner->memoHiba->toPlainText() != text) m_owner->memoHiba->setPlainText(text);
    }
    p->save();
    const bool flagged = res.flagged;
    p->fillRect(option.rect, flagged ? QColor(Qt::red) : QColor(Qt::white));
    if (option.state & QStyle::State_Selected) {
        QPen pen(flagged ? QColor(Qt::yellow) : QColor(Qt::darkBlue));
        pen.setWidth(1);
        p->setPen(pen);
        p->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    QFont f = option.font;
    f.setBold(true);
    p->setFont(f);
    p->setPen(flagged ? QColor(Qt::yellow) : QColor(Qt::black));
    const int align = index.data(Qt::TextAlignmentRole).toInt();
    p->drawText(option.rect.adjusted(2, 0, -2, 0), align, index.data(Qt::DisplayRole).toString());
    p->restore();
}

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
    m_recipes->roleHook = [](const Query& q, int row, int column, int role) -> QVariant {
        if (q.columns().value(column).compare(QLatin1String("Nev"), Qt::CaseInsensitive) != 0) return {};
        if (role == Qt::DisplayRole) return prescriptionListText(q.value(row, column).toString());
        if (role == Qt::ToolTipRole) return prescriptionPlainText(q.value(row, column).toString());
        return {};
    };
    m_grid = new ProcGridModel(this);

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
    connect(btnMegsem, &QPushButton::clicked, this, [this] { cancelCase(); });
    connect(btnRogzit, &QPushButton::clicked, this, [this] { saveCase(); });
    connect(btnJavitas, &QPushButton::clicked, this, &TfrmEset::quickCorrection);
    connect(btnBezar, &QPushButton::clicked, this, [this] {
        if (mayClose()) accept();
    });
    connect(btnSugo, &QPushButton::clicked, this, [this] {
        const int tab = PageControl1->currentIndex();
        if (tab >= 0 && tab <= 4) ShowHelp(30 + 5 * tab);
    });
    connect(btnKortortenet, &QPushButton::clicked, this, [this] {
        ui::BusyCursor busy;
        gui::openWindow(names::kPrintPatientHistory, this, int(patientId()));
    });
    connect(btnBetegkarton, &QPushButton::clicked, this, [this] {
        const qlonglong id = patientId();
        gui::openWindow(names::kKarbantart, this, gui::OpenArgs{0, caseContext()});
        // The card may have changed the patient: show it again, and the code list as it was.
        m_filling = true;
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
    for (int i = 0; i < bl.size(); ++i)
        buttons->addWidget(bl[i], i / 5, i % 5);

    auto* right = new QVBoxLayout;
    right->addWidget(PageControl1, 1);
    right->addWidget(grpTalve); // the check and its light stay in sight on every tab
    right->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addWidget(pnlLeft, 4);
    main->addLayout(right, 5);
    resize(1180, 700);
}

QWidget* TfrmEset::buildRegisterPane() {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    auto* search = new QGridLayout;
    edTajKeres = lineEdit(QStringLiteral("edTajKeres"), false, 9);
    edNevKeres = lineEdit(QStringLiteral("edNevKeres"));
    edNaploKeres = lineEdit(QStringLiteral("edNaploKeres"));
    chkTeljes = check(QStringLiteral("chkTeljes"), QStringLiteral("Teljes egyezés"));
    search->addWidget(new QLabel(QStringLiteral("TAJ:")), 0, 0);
    search->addWidget(edTajKeres, 0, 1);
    search->addWidget(chkTeljes, 0, 2);
    search->addWidget(new QLabel(QStringLiteral("Név:")), 1, 0);
    search->addWidget(edNevKeres, 1, 1, 1, 2);
    search->addWidget(new QLabel(QStringLiteral("Naplósorszám:")), 2, 0);
    search->addWidget(edNaploKeres, 2, 1);
    l->addLayout(search);
    gridBetegek = care::listGrid(QStringLiteral("gridBetegek"), m_register);
    gridBetegek->horizontalHeader()->setSectionsClickable(true);
    connect(gridBetegek->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmEset::sortRegister);
    connect(gridBetegek->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_filling) patientChanged();
    });
    l->addWidget(gridBetegek, 1);
    // Room for a whole TAJ number, a log number and the register's name column.
    const int digit = edTajKeres->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    edTajKeres->setMinimumWidth(digit * 12);
    edNaploKeres->setMinimumWidth(digit * 12);
    gridBetegek->setMinimumWidth(digit * 46);
    for (QLineEdit* e : {edTajKeres, edNevKeres, edNaploKeres})
        e->installEventFilter(this);
    connect(edTajKeres, &QLineEdit::textEdited, this, &TfrmEset::tajSearch);
    connect(edNevKeres, &QLineEdit::textEdited, this, &TfrmEset::nameSearch);
    connect(edNaploKeres, &QLineEdit::textEdited, this, &TfrmEset::logNumberSearch);
    connect(chkTeljes, &QCheckBox::clicked, this, [this] { tajSearch(edTajKeres->text()); });
    connect(chkTeljes, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling)
            IniWrite(QStringLiteral("Egyeb"), QStringLiteral("TAJTE"),
                     on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    return w;
}

QWidget* TfrmEset::buildGridPane() {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    gridBeav = care::listGrid(QStringLiteral("gridBeav"), m_grid);
    gridBeav->setItemDelegate(new ProcGridDelegate(this));
    const int widths[] = {60, 60, 70, 65, 60, 70};
    for (int c = 0; c < 6; ++c) // never narrower than the caption
        gridBeav->setColumnWidth(c, qMax(widths[c], gridBeav->horizontalHeader()->sectionSizeHint(c)));
    connect(gridBeav->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        memoHiba->clear();
        updateErrorBox();
    });
    connect(gridBeav, &QTableView::doubleClicked, this, [this] {
        if (btnJavitas->isEnabled()) quickCorrection();
    });
    l->addWidget(gridBeav, 3);
    l->addWidget(new QLabel(QStringLiteral("Hiba leírása:")));
    memoHiba = new QPlainTextEdit;
    memoHiba->setObjectName(QStringLiteral("memoHiba"));
    memoHiba->setReadOnly(true);
    l->addWidget(memoHiba, 1);
    return w;
}

QWidget* TfrmEset::buildGeneralTab() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    int r = 0;
    edAzon = lineEdit(QStringLiteral("edAzon"), true);
    edNev = lineEdit(QStringLiteral("edNev"), true);
    edNev->setMinimumWidth(edNev->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 36); // a long full name
    edTajTip = lineEdit(QStringLiteral("edTajTip"), true);
    edTaj = lineEdit(QStringLiteral("edTaj"), true);
    edSzuldatum = lineEdit(QStringLiteral("edSzuldatum"), true);
    edAllampolg = lineEdit(QStringLiteral("edAllampolg"), true);
    edCim = lineEdit(QStringLiteral("edCim"), true);
    edBetegMegj = lineEdit(QStringLiteral("edBetegMegj"), true);
    lblKgy = new QLabel(QStringLiteral("Közgyógy ig. lej. dátum:"));
    lblKgy->setObjectName(QStringLiteral("lblKgy"));
    edKgyDatum = lineEdit(QStringLiteral("edKgyDatum"), true);
    const QList<QPair<QString, QWidget*>> patient{{QStringLiteral("Azonosító:"), edAzon},
                                                  {QStringLiteral("Név:"), edNev},
                                                  {QStringLiteral("TAJ-típus:"), edTajTip},
                                                  {QStringLiteral("TAJ:"), edTaj},
                                                  {QStringLiteral("Születési dátum:"), edSzuldatum},
                                                  {QStringLiteral("Állampolgárság:"), edAllampolg},
                                                  {QStringLiteral("Lakcím:"), edCim},
                                                  {QStringLiteral("Megjegyzés:"), edBetegMegj}};
    for (int i = 0; i < patient.size(); ++i) {
        g->addWidget(new QLabel(patient[i].first), r + i / 2, (i % 2) * 2);
        g->addWidget(patient[i].second, r + i / 2, (i % 2) * 2 + 1);
    }
    r += 4;
    g->addWidget(lblKgy, r, 0);
    g->addWidget(edKgyDatum, r++, 1);

    cmbRendelo = combo(QStringLiteral("cmbRendelo"));
    edKotet = lineEdit(QStringLiteral("edKotet"), true);
    edKotet->setVisible(false);
    cmbOrvos = combo(QStringLiteral("cmbOrvos"));
    cmbTerites = combo(QStringLiteral("cmbTerites"));
    cmbNem = combo(QStringLiteral("cmbNem"), care::kSexItems);
    dtpFelvDatum = dateEdit(QStringLiteral("dtpFelvDatum"));
    dtpFelvIdo = new QTimeEdit;
    dtpFelvIdo->setObjectName(QStringLiteral("dtpFelvIdo"));
    dtpFelvIdo->setDisplayFormat(QStringLiteral("hh:mm"));
    edNaplo = lineEdit(QStringLiteral("edNaplo"), false, 9);
    edEsetID = lineEdit(QStringLiteral("edEsetID"), true);
    edEsetID->setVisible(false);
    chkUtolso = check(QStringLiteral("chkUtolso"), QStringLiteral("Utolsó eset"));
    chk7G = check(QStringLiteral("chk7G"), QStringLiteral("Figyelmeztetés 18 év fölött"));
    cmbTappenz = combo(QStringLiteral("cmbTappenz"), care::kSickLeaveItems);
    dtpTappenz = dateEdit(QStringLiteral("dtpTappenz"));
    cmbElszNyil = combo(QStringLiteral("cmbElszNyil"), care::kSettlementItems);
    chkAlapert = check(QStringLiteral("chkAlapert"), QStringLiteral("Alapértelmezett"));

    g->addWidget(new QLabel(QStringLiteral("Fogorvosi szolgálat *:")), r, 0);
    g->addWidget(cmbRendelo, r, 1, 1, 2);
    g->addWidget(edKotet, r++, 3);
    g->addWidget(new QLabel(QStringLiteral("Orvos *:")), r, 0);
    g->addWidget(cmbOrvos, r++, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Térítési kategória *:")), r, 0);
    g->addWidget(cmbTerites, r++, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Felvétel dátuma:")), r, 0);
    g->addWidget(dtpFelvDatum, r, 1);
    g->addWidget(dtpFelvIdo, r, 2);
    g->addWidget(chkUtolso, r++, 3);
    g->addWidget(new QLabel(QStringLiteral("Naplósorszám:")), r, 0);
    g->addWidget(edNaplo, r, 1);
    g->addWidget(new QLabel(QStringLiteral("Beteg neme:")), r, 2);
    g->addWidget(cmbNem, r++, 3);
    g->addWidget(new QLabel(QStringLiteral("Táppénz adatok:")), r, 0);
    g->addWidget(cmbTappenz, r, 1, 1, 2);
    g->addWidget(dtpTappenz, r++, 3);
    g->addWidget(cmbElszNyil, r, 0, 1, 3);
    g->addWidget(chkAlapert, r++, 3);
    g->addWidget(chk7G, r++, 0, 1, 2);

    grpJavito = new QGroupBox(QStringLiteral("Javító rekord"));
    grpJavito->setObjectName(QStringLiteral("grpJavito"));
    auto* jl = new QGridLayout(grpJavito);
    chkKorr = check(QStringLiteral("chkKorr"), QStringLiteral("Korrekció"));
    chkTorlo = check(QStringLiteral("chkTorlo"), QStringLiteral("Törlendő tétel "));
    lblKorrDatum = new QLabel;
    lblKorrDatum->setObjectName(QStringLiteral("lblKorrDatum"));
    lblKorrJDatum = new QLabel;
    lblKorrJDatum->setObjectName(QStringLiteral("lblKorrJDatum"));
    jl->addWidget(chkKorr, 0, 0);
    jl->addWidget(chkTorlo, 0, 1);
    jl->addWidget(new QLabel(QStringLiteral("Javítás dátuma:")), 1, 0);
    jl->addWidget(lblKorrDatum, 1, 1);
    jl->addWidget(new QLabel(QStringLiteral("Korrekciós jelentés dátuma:")), 2, 0);
    jl->addWidget(lblKorrJDatum, 2, 1);
    grpJavito->setVisible(false);
    g->addWidget(grpJavito, r++, 0, 1, 4);
    g->setRowStretch(r, 1);
    // The boxes of the right-hand column (the patient's name first) get as much room as the left.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    connect(cmbRendelo, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling) return;
        m_grid->reload();
        recomputeLogNumber();
    });
    connect(dtpFelvDatum, &QDateEdit::dateChanged, this, [this] {
        if (m_filling) return;
        recomputeLogNumber();
    });
    connect(cmbTerites, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) categoryChanged();
    });
    connect(cmbElszNyil, &QComboBox::currentIndexChanged, this, [this] { settlementChanged(); });
    connect(chkAlapert, &QCheckBox::clicked, this, [this](bool on) {
        IniWrite(QStringLiteral("Elsznyil"), QStringLiteral("ertek"),
                 on ? QString::number(cmbElszNyil->currentIndex()) : QStringLiteral("0"));
    });
    connect(chk7G, &QCheckBox::clicked, this, [this](bool on) {
        IniWrite(QStringLiteral("Egyeb"), QStringLiteral("7G"),
                 on ? QStringLiteral("1") : QStringLiteral("0"));
        procListChanged();
    });
    connect(chkTorlo, &QCheckBox::toggled, this, [this](bool on) {
        if (on) chkKorr->setChecked(true);
    });
    connect(chkKorr, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) chkTorlo->setChecked(false);
    });
    return w;
}

QWidget* TfrmEset::buildReferralTab() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    cmbKuldo = combo(QStringLiteral("cmbKuldo"));
    edKuldoKod = lineEdit(QStringLiteral("edKuldoKod"), false, 9);
    edBorv = lineEdit(QStringLiteral("edBorv"), false, 5);
    edBadat = lineEdit(QStringLiteral("edBadat"), false, 9);
    edRterdij = lineEdit(QStringLiteral("edRterdij"), false, 6);
    edRterdij->setValidator(new QIntValidator(0, 999999, edRterdij));
    memoMegj = new QPlainTextEdit;
    memoMegj->setObjectName(QStringLiteral("memoMegj"));
    int r = 0;
    g->addWidget(new QLabel(QStringLiteral("Beutaló intézet:")), r, 0);
    g->addWidget(cmbKuldo, r++, 1);
    g->addWidget(new QLabel(QStringLiteral("Beutaló intézet kódja:")), r, 0);
    g->addWidget(edKuldoKod, r++, 1);
    g->addWidget(new QLabel(QStringLiteral("Beutaló orvos pecsétszáma:")), r, 0);
    g->addWidget(edBorv, r++, 1);
    g->addWidget(new QLabel(QStringLiteral("Beutalást megalapozó ellátást igazoló adat :")), r, 0);
    g->addWidget(edBadat, r++, 1);
    g->addWidget(new QLabel(QStringLiteral("Részleges térítési díj (Ft): ")), r, 0);
    g->addWidget(edRterdij, r++, 1);
    g->addWidget(new QLabel(QStringLiteral("Esetre vonatkozó megjegyzések:")), r++, 0, 1, 2);
    g->addWidget(memoMegj, r++, 0, 1, 2);

    grpTalveDetail = new QGroupBox(QStringLiteral("Jogviszony ellenőrzés adatai"));
    grpTalveDetail->setObjectName(QStringLiteral("grpTalveDetail"));
    auto* dl = new QGridLayout(grpTalveDetail);
    edTalveDatum = lineEdit(QStringLiteral("edTalveDatum"), true);
    edTalveJv = lineEdit(QStringLiteral("edTalveJv"), true);
    edTalveTrankod = lineEdit(QStringLiteral("edTalveTrankod"), true);
    dl->addWidget(new QLabel(QStringLiteral("Ellenőrzés ideje:")), 0, 0);
    dl->addWidget(edTalveDatum, 0, 1);
    dl->addWidget(new QLabel(QStringLiteral("Jogviszony:")), 1, 0);
    dl->addWidget(edTalveJv, 1, 1);
    dl->addWidget(new QLabel(QStringLiteral("Tranzakciós kód:")), 2, 0);
    dl->addWidget(edTalveTrankod, 2, 1);
    g->addWidget(grpTalveDetail, r++, 0, 1, 2);

    // The online check belongs to the insurance subsystem; shown only when it is registered. It
    // sits under the tabs (buildUi).
    grpTalve = new QGroupBox(QStringLiteral("Online jogviszony és TAJ ellenőrzés"));
    grpTalve->setObjectName(QStringLiteral("grpTalve"));
    auto* tl = new QHBoxLayout(grpTalve);
    btnTalve = button(QStringLiteral("btnTalve"), QStringLiteral("Ellenőrzés"));
    btnEletut = button(QStringLiteral("btnEletut"), QStringLiteral("Betegéletút"));
    chkAuto = check(QStringLiteral("chkAuto"), QStringLiteral("Automatikus ellenőrzés"));
    btnReszletek = button(QStringLiteral("btnReszletek"), QStringLiteral("Részletek"));
    btnEredmeny = button(QStringLiteral("btnEredmeny"), QStringLiteral("Eredmény"));
    cmbTalveUser = combo(QStringLiteral("cmbTalveUser"));
    cmbTalveUser->setToolTip(QStringLiteral("TALVE felhasználó"));
    cmbTalveUser->setMinimumContentsLength(14);
    edJogviszony = lineEdit(QStringLiteral("edJogviszony"), true);
    setSeam(btnTalve, names::kTALVE);
    setSeam(btnReszletek, names::kTALVEQuery);
    setSeam(btnEletut, names::kEletut);
    setSeam(btnEredmeny, names::kEletutEredmeny);
    auto* light = new QHBoxLayout;
    for (QLabel** img : {&imgok, &imgfalse, &imgkulfold, &imgnok, &imgyellow}) {
        *img = new QLabel;
        (*img)->setFixedSize(24, 24);
        (*img)->setVisible(false);
        light->addWidget(*img);
    }
    imgok->setObjectName(QStringLiteral("imgok"));
    imgfalse->setObjectName(QStringLiteral("imgfalse"));
    imgkulfold->setObjectName(QStringLiteral("imgkulfold"));
    imgnok->setObjectName(QStringLiteral("imgnok"));
    imgyellow->setObjectName(QStringLiteral("imgyellow"));
    light->addWidget(edJogviszony, 1);
    panel_eletut = new QWidget;
    panel_eletut->setObjectName(QStringLiteral("panel_eletut"));
    auto* pl = new QHBoxLayout(panel_eletut);
    pl->setContentsMargins(0, 0, 0, 0);
    lblEletut = new QLabel;
    lblEletut->setObjectName(QStringLiteral("lblEletut"));
    pl->addWidget(new QLabel(QStringLiteral("Betegéletút eredmény:")));
    pl->addWidget(lblEletut);
    panel_eletut->setVisible(false);
    btnEredmeny->setVisible(false);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(btnTalve);
    row1->addWidget(btnReszletek);
    row1->addWidget(chkAuto);
    row1->addStretch(1);
    row1->addWidget(new QLabel(QStringLiteral("TALVE felhasználó:")));
    row1->addWidget(cmbTalveUser);
    auto* row3 = new QHBoxLayout;
    row3->addWidget(btnEletut);
    row3->addWidget(btnEredmeny);
    row3->addWidget(panel_eletut);
    row3->addStretch(1);
    tl->setDirection(QBoxLayout::TopToBottom);
    tl->addLayout(row1);
    tl->addLayout(light);
    tl->addLayout(row3);
    auto openWithCase = [this](const QString& name) {
        gui::openWindow(name, this, gui::OpenArgs{int(patientId()), caseContext()});
    };
    connect(btnTalve, &QPushButton::clicked, this, [openWithCase] { openWithCase(names::kTALVE); });
    connect(btnReszletek, &QPushButton::clicked, this, [openWithCase] { openWithCase(names::kTALVEQuery); });
    connect(btnEletut, &QPushButton::clicked, this, [openWithCase] { openWithCase(names::kEletut); });
    connect(btnEredmeny, &QPushButton::clicked, this,
            [openWithCase] { openWithCase(names::kEletutEredmeny); });
    connect(cmbTalveUser, &QComboBox::activated, this, [this](int i) { talveUserChanged(i); });
    connect(chkAuto, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling)
            IniWrite(QStringLiteral("Egyeb"), QStringLiteral("TALVEac"),
                     on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    g->setRowStretch(r, 1);

    connect(cmbKuldo, &QComboBox::activated, this, [this](int i) {
        if (i <= 0)
            edKuldoKod->clear();
        else
            edKuldoKod->setText(cmbKuldo->itemText(i).left(9));
    });
    connect(edKuldoKod, &QLineEdit::textChanged, this, [this] { referrerCodeEdited(); });
    connect(edBorv, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t.size() == 5 && PageControl1->currentIndex() == 1) edBadat->setFocus();
    });
    return w;
}

QWidget* TfrmEset::buildActivitiesTab() {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    edKodKeres = lineEdit(QStringLiteral("edKodKeres"), false, 5);
    edKodNevKeres = lineEdit(QStringLiteral("edKodNevKeres"));
    cmbMenny = combo(QStringLiteral("cmbMenny"),
                     {QStringLiteral("Mennyiség"), QStringLiteral("1"), QStringLiteral("2"),
                      QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                      QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")});
    QHBoxLayout* s =
        care::searchBar(QStringLiteral("Keresés: kód"), edKodKeres, QStringLiteral("név"), edKodNevKeres);
    s->addWidget(cmbMenny);
    l->addLayout(s);
    gridKodok = care::listGrid(QStringLiteral("gridKodok"), m_codes);
    l->addWidget(gridKodok, 2);
    auto* b = new QHBoxLayout;
    btnHozzaad = button(QStringLiteral("btnHozzaad"), QStringLiteral("Hozzáad"));
    btnElvesz = button(QStringLiteral("btnElvesz"), QStringLiteral("Elvesz"));
    b->addWidget(btnHozzaad);
    b->addWidget(btnElvesz);
    b->addStretch();
    cmbMacro = combo(QStringLiteral("cmbMacro"));
    btnMacroOK = button(QStringLiteral("btnMacroOK"), QStringLiteral("OK"));
    btnMacroDel = button(QStringLiteral("btnMacroDel"), QStringLiteral("Töröl"),
                         QStringLiteral("Az előre definiált tevékenység tételeinek törlése az esetből"));
    b->addWidget(cmbMacro);
    b->addWidget(btnMacroOK);
    b->addWidget(btnMacroDel);
    l->addLayout(b);
    l->addWidget(new QLabel(QStringLiteral("Kiválasztott beavatkozások")));
    lstKivalasztott =
        care::entryList(QStringLiteral("lstKivalasztott"),
                        {QStringLiteral("sor"), QStringLiteral("Kód"), QStringLiteral("Mennyiség"),
                         QStringLiteral("Pontszám"), QStringLiteral("Név")});
    lstKivalasztott->setColumnHidden(0, true);
    l->addWidget(lstKivalasztott, 1);

    care::connectSearch(edKodKeres, gridKodok, m_codes, QStringLiteral("KOD"), true);
    care::connectSearch(edKodNevKeres, gridKodok, m_codes, QStringLiteral("NEV"), false);
    connect(gridKodok->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        const int r = rowOf(gridKodok);
        gridKodok->setToolTip(r >= 0 ? m_codes->query().text(r, QStringLiteral("LEIRAS")) : QString());
        refreshCodeButtons();
    });
    connect(btnHozzaad, &QPushButton::clicked, this, &TfrmEset::addCode);
    connect(gridKodok, &QTableView::doubleClicked, this, &TfrmEset::addCode);
    connect(btnElvesz, &QPushButton::clicked, this, &TfrmEset::removeCode);
    connect(lstKivalasztott, &QTreeWidget::itemDoubleClicked, this, &TfrmEset::removeCode);
    connect(btnMacroOK, &QPushButton::clicked, this, &TfrmEset::applyMacro);
    connect(btnMacroDel, &QPushButton::clicked, this, &TfrmEset::removeMacro);
    return w;
}

QWidget* TfrmEset::buildBnoTab() {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    edBNOKod = lineEdit(QStringLiteral("edBNOKod"), false, 5);
    edBNONev = lineEdit(QStringLiteral("edBNONev"));
    l->addLayout(
        care::searchBar(QStringLiteral("Keresés: kód"), edBNOKod, QStringLiteral("Keresés: név"), edBNONev));
    gridBNO = care::listGrid(QStringLiteral("gridBNO"), m_bno);
    l->addWidget(gridBNO, 1);
    auto* b = new QGridLayout;
    btnBNOAdd = button(QStringLiteral("btnBNOAdd"), QStringLiteral("BNO hozzáadása"));
    btnBNODel = button(QStringLiteral("btnBNODel"), QStringLiteral("BNO elvétele"));
    btnBNOAll = button(QStringLiteral("btnBNOAll"), QStringLiteral("Minden kódhoz hozzáad"));
    btnBNOClear = button(QStringLiteral("btnBNOClear"), QStringLiteral("Összes BNO törlése az esetből"));
    chkFogaszati = check(QStringLiteral("chkFogaszati"), QStringLiteral("Csak a fogászati kódok"));
    chkFogaszati->setChecked(true);
    chkBNOAjanlas = check(QStringLiteral("chkBNOAjanlas"), QStringLiteral("BNO ajánlás bekapcsolva"));
    b->addWidget(btnBNOAdd, 0, 0);
    b->addWidget(btnBNODel, 0, 1);
    b->addWidget(btnBNOAll, 1, 0);
    b->addWidget(btnBNOClear, 1, 1);
    b->addWidget(chkFogaszati, 2, 0);
    b->addWidget(chkBNOAjanlas, 2, 1);
    l->addLayout(b);

    care::connectSearch(edBNOKod, gridBNO, m_bno, QStringLiteral("Kod"), true);
    care::connectSearch(edBNONev, gridBNO, m_bno, QStringLiteral("Nev"), false);
    connect(btnBNOAdd, &QPushButton::clicked, this, &TfrmEset::addBno);
    connect(gridBNO, &QTableView::doubleClicked, this, &TfrmEset::addBno);
    connect(btnBNODel, &QPushButton::clicked, this, &TfrmEset::removeBno);
    connect(btnBNOAll, &QPushButton::clicked, this, &TfrmEset::bnoForAll);
    connect(btnBNOClear, &QPushButton::clicked, this, &TfrmEset::clearAllBno);
    connect(chkFogaszati, &QCheckBox::toggled, this, [this] { reopenBnoList(); });
    connect(chkBNOAjanlas, &QCheckBox::clicked, this, [](bool on) {
        IniWrite(QStringLiteral("Egyeb"), QStringLiteral("BNOFind"),
                 on ? QStringLiteral("I") : QStringLiteral("N"));
    });
    return w;
}

QWidget* TfrmEset::buildTeethTab() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    g->setHorizontalSpacing(2);
    auto add = [&](const QString& label, const QString& caption, int row, int col, int span) {
        auto* b = button(QStringLiteral("btnFog") + label, caption);
        b->setMinimumWidth(24);
        toothButtons.insert(label, b);
        g->addWidget(b, row, col, 1, span);
        connect(b, &QPushButton::clicked, this, [this, label] { Fogak(label); });
    };
    add(QStringLiteral("F"), QStringLiteral("Felső állcsont"), 0, 0, 16);
    add(QStringLiteral("Q1"), QStringLiteral("1. (5)  quadráns"), 1, 0, 8);
    add(QStringLiteral("Q2"), QStringLiteral("2. (6)  quadráns"), 1, 8, 8);
    // Upper arch 18 … 11 | 21 … 28, lower arch 48 … 41 | 31 … 38, each captioned with its second digit.
    for (int i = 0; i < 8; ++i) {
        add(QString::number(18 - i), QString::number(8 - i), 2, i, 1);
        add(QString::number(21 + i), QString::number(1 + i), 2, 8 + i, 1);
        add(QString::number(48 - i), QString::number(8 - i), 3, i, 1);
        add(QString::number(31 + i), QString::number(1 + i), 3, 8 + i, 1);
    }
    add(QStringLiteral("Q4"), QStringLiteral("4. (8) quadráns"), 4, 0, 8);
    add(QStringLiteral("Q3"), QStringLiteral("3. (7) quadráns"), 4, 8, 8);
    add(QStringLiteral("A"), QStringLiteral("Alsó állcsont"), 5, 0, 16);
    g->setRowStretch(6, 1);
    return w;
}

QWidget* TfrmEset::buildPrescriptionTab() {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    gridRecept = care::listGrid(QStringLiteral("gridRecept"), m_recipes);
    l->addWidget(gridRecept, 1);
    auto* b = new QHBoxLayout;
    btnRecepthez = button(QStringLiteral("btnRecepthez"), QStringLiteral("Recepthez"));
    btnReceptNyomt = button(QStringLiteral("btnReceptNyomt"), QStringLiteral("Nyomtatás"));
    setSeam(btnReceptNyomt, names::kRecept);
    b->addWidget(btnRecepthez);
    b->addWidget(btnReceptNyomt);
    b->addStretch();
    l->addLayout(b);
    memoRecept = new QTextEdit;
    memoRecept->setObjectName(QStringLiteral("memoRecept"));
    l->addWidget(memoRecept, 1);
    connect(btnRecepthez, &QPushButton::clicked, this, [this] {
        const int r = rowOf(gridRecept);
        if (r >= 0) memoRecept->setText(m_recipes->query().text(r, QStringLiteral("Nev")));
    });
    connect(btnReceptNyomt, &QPushButton::clicked, this, [this] {
        gui::CaseContext c = caseContext();
        c.caption = QStringLiteral("Recept-") + patientName();
        gui::openWindow(names::kRecept, this, gui::OpenArgs{edEsetID->text().toInt(), c});
    });
    return w;
}

QWidget* TfrmEset::buildEFormTab() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    cmbNyomt = combo(QStringLiteral("cmbNyomt"));
    dtpToldat = dateEdit(QStringLiteral("dtpToldat"));
    dtpIgdat = dateEdit(QStringLiteral("dtpIgdat"));
    edFirstName = lineEdit(QStringLiteral("edFirstName"), true);
    edLastName = lineEdit(QStringLiteral("edLastName"), true);
    cmbEuNem = combo(QStringLiteral("cmbEuNem"), care::kSexItems);
    cmbEuNem->setEnabled(false);
    edBiztAzon = lineEdit(QStringLiteral("edBiztAzon"), true);
    edKbiztAzon = lineEdit(QStringLiteral("edKbiztAzon"), true);
    edKartyaAzon = lineEdit(QStringLiteral("edKartyaAzon"), true);
    edKartyaDat = lineEdit(QStringLiteral("edKartyaDat"), true);
    edKbiztNev = lineEdit(QStringLiteral("edKbiztNev"), true);
    edKbiztCim = lineEdit(QStringLiteral("edKbiztCim"), true);
    const QList<QPair<QString, QWidget*>> rows{
        {QStringLiteral("Nyomtatvány típusa:"), cmbNyomt},
        {QStringLiteral("Érvényesség kezdete:"), dtpToldat},
        {QStringLiteral("Érvényesség vége:"), dtpIgdat},
        {QStringLiteral("Keresztnév:"), edFirstName},
        {QStringLiteral("Utónév:"), edLastName},
        {QStringLiteral("Nem:"), cmbEuNem},
        {QStringLiteral("Biztosítási szám:"), edBiztAzon},
        {QStringLiteral("Külföldi biztosító azonosító száma:"), edKbiztAzon},
        {QStringLiteral("Biztosítási kártya száma:"), edKartyaAzon},
        {QStringLiteral("Biztosítási kártya lejárati ideje:"), edKartyaDat},
        {QStringLiteral("Biztosító neve:"), edKbiztNev},
        {QStringLiteral("Biztosító címe:"), edKbiztCim}};
    for (int i = 0; i < rows.size(); ++i) {
        g->addWidget(new QLabel(rows[i].first), i, 0);
        g->addWidget(rows[i].second, i, 1);
    }
    g->setRowStretch(int(rows.size()), 1);
    connect(dtpIgdat, &QDateEdit::dateChanged, this, [this] {
        if (!m_filling) recomputeLogNumber();
    });
    return w;
}

void TfrmEset::installShortcuts() {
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
    for (int t = 1; t <= 6; ++t) {
        auto* s = new QShortcut(QKeySequence(QStringLiteral("Alt+%1").arg(t)), this);
        connect(s, &QShortcut::activated, this, [this, t] { shortcut(QStringLiteral("tab%1").arg(t - 1)); });
    }
    for (int f = 2; f <= 12; ++f) {
        auto* s = new QShortcut(QKeySequence(Qt::Key_F1 + f - 1), this);
        connect(s, &QShortcut::activated, this, [this, f] { functionKey(f); });
    }
}

void TfrmEset::shortcut(const QString& name) {
    if (name.startsWith(QLatin1String("tab"))) {
        const int t = name.mid(3).toInt();
        if (PageControl1->isTabEnabled(t))
            PageControl1->setCurrentIndex(t);
        else
            PlayAlertSound();
        return;
    }
    QWidget* w = findChild<QWidget*>(name);
    if (!w || !w->isEnabled()) {
        PlayAlertSound();
        return;
    }
    if (auto* b = qobject_cast<QPushButton*>(w))
        b->click();
    else
        w->setFocus();
}

void TfrmEset::keyPressEvent(QKeyEvent* e) {
    // Esc is "Mégsem" of the case, never a silent close of the window.
    if (e->key() == Qt::Key_Escape) {
        shortcut(QStringLiteral("btnMegsem"));
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfrmEset::mayClose() {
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
                const int n = qMax(0, edNaploKeres->text().toInt() + delta);
                edNaploKeres->setText(QString::number(n));
                logNumberSearch(edNaploKeres->text());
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
    m_activated = true;
    m_filling = true;
    setWindowTitle(kCaption);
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
        talveUserChanged(0);
    }

    openRegister();
    reopenCodeList(CodeList::noTooth());
    reopenBnoList();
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
    cmbElszNyil->setCurrentIndex(isNum && elszValue == 60 ? 1 : 0);
    m_filling = false;
    settlementChanged();

    // Back on the patient selected last time.
    m_filling = true;
    if (!selectPatient(lastPatient())) setCurrentRow(gridBetegek, 0);
    m_filling = false;
    setBrowseMode();
    tabChanged(PageControl1->currentIndex());
}

void TfrmEset::talveUserChanged(int index) {
    const insurance::Credentials c = index <= 0 ? insurance::talveCredentials()
                                                : insurance::credentialsOfUser(cmbTalveUser->itemText(index));
    insurance::rememberCredentials(c);
    m_talveReady = !c.user.isEmpty() && !c.password.isEmpty();
    grpTalve->setEnabled(m_talveReady && m_register->rowCount() > 0);
}

void TfrmEset::openRegister(const QString& orderField) {
    const AppState& app = AppState::instance();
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
    chkAlapert->setChecked(IniRead(QStringLiteral("Elsznyil"), QStringLiteral("ertek")) ==
                           QString::number(cmbElszNyil->currentIndex()));
}

// ---- patient register ----

qlonglong TfrmEset::patientId() const {
    const int r = rowOf(gridBetegek);
    return r < 0 ? 0 : m_register->query().value(r, QStringLiteral("Azonosito")).toLongLong();
}

QString TfrmEset::patientField(const QString& column) const {
    const int r = rowOf(gridBetegek);
    return r < 0 ? QString() : m_register->query().text(r, column);
}

QString TfrmEset::patientName() const {
    return patientField(QStringLiteral("Nev"));
}

gui::CaseContext TfrmEset::caseContext() const {
    gui::CaseContext c;
    c.patientId = patientId();
    c.patientName = patientName();
    c.taj = patientField(QStringLiteral("TAJ"));
    c.tajType = patientField(QStringLiteral("TajTip"));
    c.birthDate = patientField(QStringLiteral("szuldatum"));
    c.tajSearchText = edTajKeres->text();
    c.caseId = edEsetID->text().toLongLong();
    c.admissionDate = dtpFelvDatum->date().toString(QStringLiteral("yyyy.MM.dd."));
    c.paymentCategory = care::categoryCode(cmbTerites->currentText());
    c.surgeryCode = care::surgeryCode(cmbRendelo->currentText());
    c.doctorCode = care::doctorCode(cmbOrvos->currentText());
    c.logNumber = edNaplo->text().trimmed();
    if (cmbNyomt->currentIndex() > 0) c.formTypeEntry = cmbNyomt->currentText();
    c.diagnosisText = memoMegj->toPlainText().trimmed();
    c.prescriptionHtml = memoRecept->toHtml();
    return c;
}

bool TfrmEset::selectPatient(qlonglong id) {
    const Query& q = m_register->query();
    const int c = q.columnIndex(QStringLiteral("Azonosito"));
    for (int r = 0; r < q.size(); ++r) {
        if (q.value(r, c).toLongLong() == id) {
            setCurrentRow(gridBetegek, r);
            return true;
        }
    }
    return false;
}

void TfrmEset::patientChanged() {
    if (m_register->rowCount() > 0 && rowOf(gridBetegek) < 0) return;
    if (m_register->rowCount() == 0) {
        for (QPushButton* b : findChildren<QPushButton*>())
            if (b != btnBezar) b->setEnabled(false);
        for (int t = 0; t < PageControl1->count(); ++t)
            PageControl1->setTabEnabled(t, false);
        grpTalve->setEnabled(false);
        cmbNem->setEnabled(false);
        return;
    }
    const qlonglong id = patientId();
    lastPatient() = id;
    const QString name = patientName();
    setWindowTitle(QStringLiteral("Eset felvétel/módosítás: ") + name);
    edTalveDatum->clear();
    edTalveJv->clear();
    edTalveTrankod->clear();
    if (!m_newCase && !m_modify) {
        for (QLabel* img : {imgok, imgfalse, imgkulfold, imgnok, imgyellow})
            img->setVisible(false);
        edJogviszony->clear();
        edJogviszony->setToolTip(QString());
    }
    const int nem = patientField(QStringLiteral("nem")).toInt();
    cmbNem->setCurrentIndex(nem >= 0 && nem <= 2 ? nem : 0);
    cmbNem->setEnabled(false);
    markRed(cmbNem, cmbNem->currentIndex() == 0);
    if (!m_newCase && !m_modify) AppState::instance().lastInsurance = InsuranceResult();

    const QString allampolg = patientField(QStringLiteral("allampolg")).trimmed();
    const QString szuldatum = patientField(QStringLiteral("szuldatum"));
    const QString tajTip = patientField(QStringLiteral("TajTip")).trimmed();
    const bool blocked = allampolg.isEmpty() || !(szuldatum > QLatin1String("1900.01.01.")) ||
                         tajTip.isEmpty() || tajTip == QLatin1String("4");
    markRed(edAllampolg, allampolg.isEmpty());
    markRed(edTajTip, tajTip.isEmpty() || tajTip == QLatin1String("4"));
    enable(btnUj, !blocked && !m_edit);
    enable(btnModosit, !blocked && !m_edit);

    edAzon->setText(QString::number(id));
    edNev->setText(name);
    edNev->setCursorPosition(0); // a name longer than the box shows its beginning
    edNev->setToolTip(name);
    edTajTip->setText(tajTip);
    edTaj->setText(patientField(QStringLiteral("TAJ")));
    const QDate birth = parseDottedDate(szuldatum);
    edSzuldatum->setText(birth.isValid() ? szuldatum : QStringLiteral("1900.01.01."));
    edAllampolg->setText(allampolg);
    edCim->setText(QStringList{patientField(QStringLiteral("irszam")), patientField(QStringLiteral("varos")),
                               patientField(QStringLiteral("utca"))}
                       .join(QLatin1Char(' ')));
    edBetegMegj->setText(patientField(QStringLiteral("megj")));
    edBetegMegj->setToolTip(edBetegMegj->text());
    const QString kgy = patientField(QStringLiteral("kgyigdat")).trimmed();
    const bool hasKgy = !kgy.isEmpty() && kgy != QLatin1String("1900.01.01.");
    lblKgy->setVisible(hasKgy);
    edKgyDatum->setVisible(hasKgy);
    edKgyDatum->setText(hasKgy ? kgy : QString());
    markRed(edKgyDatum, hasKgy && dottedDate(dtpFelvDatum->date()) > kgy);

    const bool was = m_filling;
    m_filling = true;
    cmbKuldo->setCurrentIndex(care::entryContaining(m_referrers, care::lastReferrer(id)));
    m_filling = was;
    applyDefaultSurgeryAndDoctor();

    edFirstName->setText(patientField(QStringLiteral("FirstName")));
    edLastName->setText(patientField(QStringLiteral("LastName")));
    cmbEuNem->setCurrentIndex(cmbNem->currentIndex());
    edBiztAzon->setText(patientField(QStringLiteral("bizt_azon")));
    edKbiztAzon->setText(patientField(QStringLiteral("kbizt_azon")));
    edKartyaAzon->setText(patientField(QStringLiteral("kartya_azon")));
    const QString kartya = patientField(QStringLiteral("kartya_dat"));
    edKartyaDat->setText(parseDottedDate(kartya).isValid() ? kartya : QStringLiteral("1900.01.01."));
    edKbiztNev->setText(patientField(QStringLiteral("kbizt_nev")));
    edKbiztCim->setText(patientField(QStringLiteral("kbizt_cim")));
    m_filling = true;
    dtpToldat->setDate(Clock::today());
    dtpIgdat->setDate(Clock::today());
    if (!m_newCase && !m_modify) selectDefaultCategory(dtpFelvDatum->date());
    m_filling = was;

    const bool eu = care::categoryCode(cmbTerites->currentText()) == QLatin1String("0E");
    markRed(edFirstName, eu && edFirstName->text().isEmpty() && allampolg.size() == 2);
    markRed(edLastName, eu && edLastName->text().isEmpty());
    markRed(cmbEuNem, eu && cmbEuNem->currentIndex() == 0);
    markRed(edKbiztAzon, eu && edKbiztAzon->text().isEmpty());
    markRed(edKartyaAzon, eu && edKartyaAzon->text().isEmpty());
    markRed(edBiztAzon, eu && edBiztAzon->text().isEmpty());
    markRed(edKartyaDat, eu && !(edKartyaDat->text() > QLatin1String("1900.01.01.")));
}

void TfrmEset::tajSearch(const QString& text) {
    QString feedback;
    int found = -1;
    const Query& q = m_register->query();
    const int c = q.columnIndex(QStringLiteral("TAJ"));
    if (chkTeljes->isChecked()) {
        if (text.size() == 9)
            for (int r = 0; r < q.size() && found < 0; ++r)
                if (q.value(r, c).toString() == text) found = r;
    } else {
        found = findPrefix(q, QStringLiteral("TAJ"), text);
    }
    if (found >= 0) setCurrentRow(gridBetegek, found);
    const QString current = patientField(QStringLiteral("TAJ"));
    if (!text.isEmpty() && text == current)
        feedback = TajValid(text, QStringLiteral("1")) ? QStringLiteral("green") : QStringLiteral("yellow");
    else if (text.size() == 9 && !TajValid(text, QStringLiteral("1")))
        feedback = QStringLiteral("yellow");
    edTajKeres->setProperty("feedback", feedback);
    edTajKeres->setToolTip(feedback == QLatin1String("green")    ? QStringLiteral("Keresés TAJ alapján")
                           : feedback == QLatin1String("yellow") ? QStringLiteral("Hibás CDV!")
                                                                 : QString());
    edTajKeres->setStyleSheet(feedback.isEmpty()
                                  ? QString()
                                  : QStringLiteral("QLineEdit { background: %1; }")
                                        .arg(feedback == QLatin1String("green") ? "#7fdf7f" : "#ffff60"));
}

void TfrmEset::nameSearch(const QString& text) {
    const int r = findPrefix(m_register->query(), QStringLiteral("Nev"), text);
    if (r >= 0) setCurrentRow(gridBetegek, r);
}

void TfrmEset::logNumberSearch(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    const qlonglong found = ok ? CaseStore().patientOfLogNumber(
                                     n, care::surgeryCode(cmbRendelo->currentText()), dtpFelvDatum->date())
                               : 0;
    const bool moved = found > 0 && selectPatient(found);
    edNaploKeres->setProperty("feedback", moved ? QStringLiteral("green") : QString());
    edNaploKeres->setStyleSheet(moved ? QStringLiteral("QLineEdit { background: #7fdf7f; }") : QString());
}

void TfrmEset::stepPatient(int delta) {
    const int r = rowOf(gridBetegek) + delta;
    if (r < 0 || r >= m_register->rowCount()) return;
    setCurrentRow(gridBetegek, r);
    edNevKeres->setText(patientField(QStringLiteral("Nev")));
    edTajKeres->setText(patientField(QStringLiteral("TAJ")));
}

void TfrmEset::sortRegister(int column) {
    const QString name = m_register->query().columns().value(column);
    if (name.isEmpty() || m_edit) return;
    const qlonglong id = patientId();
    m_filling = true;
    openRegister(name); // the column name comes from the result itself, never from typed text
    m_filling = false;
    selectPatient(id);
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
    grpTalve->setEnabled(m_talveReady);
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
    PageControl1->setTabEnabled(6, care::categoryCode(cmbTerites->currentText()) == QLatin1String("0E"));
    enable(btnBetegkarton, true);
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
        const bool free = !m_newCase && !m_modify;
        edTajKeres->setEnabled(free);
        if (free) edTajKeres->setFocus();
        btnJavitas->setEnabled(false);
        if (tab == 0) reopenCodeList(CodeList::noTooth());
    } else if (tab >= 2 && tab <= 4) {
        pnlLeft->setCurrentIndex(1);
        btnJavitas->setEnabled(m_edit);
    }
    grpTalveDetail->setVisible(!m_newCase);
    chkBNOAjanlas->setChecked(IniRead(QStringLiteral("Egyeb"), QStringLiteral("BNOFind")) ==
                              QLatin1String("I"));
    if (tab == 3 && chkBNOAjanlas->isChecked()) {
        const int r = currentProcRow();
        if (r >= 0) moveBnoToHint(m_entry.rows[r]);
    }
    if (tab == 2) refreshCodeButtons();
}

void TfrmEset::categoryChanged() {
    cmbTerites->setToolTip(cmbTerites->currentText());
    PageControl1->setTabEnabled(6, m_edit &&
                                       care::categoryCode(cmbTerites->currentText()) == QLatin1String("0E"));
    if (!m_entry.rows.isEmpty()) procListChanged();
}

void TfrmEset::recomputeLogNumber() {
    const QString code = care::surgeryCode(cmbRendelo->currentText());
    m_grid->reload();
    if (!m_newCase) return;
    const QString vol = care::surgeryVolumeOf(code, care::surgeryVolume(cmbRendelo->currentText()));
    edKotet->setText(vol);
    edKotet->setVisible(vol != QLatin1String("0"));
    edNaplo->setText(QString::number(nextLogNumber(code, dottedDate(dtpFelvDatum->date()), edTaj->text())));
}

void TfrmEset::referrerCodeEdited() {
    const QString code = edKuldoKod->text().trimmed();
    if (code.size() != 9) return;
    const care::Referral ref = care::lastReferral(patientId(), code);
    edBadat->setText(ref.found ? ref.badat : QString());
    edBorv->setText(ref.found ? ref.borvAzon : QString());
    if (PageControl1->currentIndex() == 1) edBorv->setFocus();
}

// The patient's own category, else the one of his age on the visit date.
void TfrmEset::selectDefaultCategory(const QDate& visit) {
    cmbTerites->setCurrentIndex(
        care::defaultCategoryIndex(m_categories, patientField(QStringLiteral("terkat2")),
                                   parseDottedDate(patientField(QStringLiteral("szuldatum"))), visit));
    cmbTerites->setToolTip(cmbTerites->currentText());
}

// ---- new case ----

void TfrmEset::newCase() {
    const qlonglong id = patientId();
    if (id == 0) {
        MyMessage(QStringLiteral("Válasszon ki egy beteget a törzsből!"), mkError, mbOk,
                  QStringLiteral("Hibás beteg választás!"));
        return;
    }
    m_newCase = true;
    m_modify = false;
    m_loadedCaseId = 0;
    m_filling = true;
    PageControl1->setCurrentIndex(0);
    edEsetID->setText(QStringLiteral("-1"));
    cmbTappenz->setCurrentIndex(0);
    dtpTappenz->setDate(Clock::today());
    m_entry.clear();
    cmbNem->setEnabled(true);
    memoHiba->clear();
    memoMegj->clear();
    chkKorr->setChecked(false);
    chkTorlo->setChecked(false);
    setWindowTitle(QStringLiteral("Eset felvétel - ") + patientName());
    if (chkAuto->isChecked() && gui::hasStep(names::kStepTalveAutoCheck)) {
        AppState::instance().lastInsurance = InsuranceResult();
        gui::runStep(names::kStepTalveAutoCheck, this);
    }
    m_entry.history = PatientHistory::load(id);
    refreshSelectedList();
    cmbNyomt->setCurrentIndex(0);
    edRterdij->clear();
    edBadat->clear();
    edBorv->clear();
    edNaploKeres->clear();
    memoRecept->clear();
    grpJavito->setVisible(false);
    const QString elsz = IniRead(QStringLiteral("Elsznyil"), QStringLiteral("ertek")).trimmed();
    bool isNum = false;
    const int v = elsz.toInt(&isNum);
    cmbElszNyil->setCurrentIndex(isNum && v > 0 ? 1 : 0);
    QDateTime visit = Clock::now();
    if (chkUtolso->isChecked()) {
        const QDateTime last = care::latestVisit();
        if (last.isValid()) visit = last;
    }
    dtpFelvDatum->setDate(visit.date());
    dtpFelvIdo->setTime(visit.time());
    selectDefaultCategory(visit.date());
    m_filling = false;
    settlementChanged();
    setEditMode();
    recomputeLogNumber();
    tabChanged(0);
    procListChanged();
}

// ---- case selection and quick correction ----

void TfrmEset::modifyCase() {
    AppState::instance().lastInsurance = InsuranceResult();
    m_newCase = false;
    TfrmModosit dlg(this);
    gui::execDialog(&dlg);
}

void TfrmEset::loadCaseFromSelection(const Query& cases, int row) {
    if (row < 0 || row >= cases.size()) return;
    auto text = [&](const char* c) { return cases.text(row, QLatin1String(c)); };
    cmbNem->setEnabled(true);
    grpJavito->setVisible(true);
    ui::BusyCursor busy;
    reopenCodeList(CodeList::valid());
    const qlonglong caseId = cases.value(row, QStringLiteral("EsetID")).toLongLong();
    m_filling = true;
    edEsetID->setText(QString::number(caseId));
    edNaplo->setText(text("Naplo"));
    auto select = [](QComboBox* c, int count, const QString& code) {
        int pos = 0;
        for (int i = 1; i < c->count(); ++i)
            if (c->itemText(i).left(count) == code) pos = i;
        c->setCurrentIndex(pos);
    };
    // The surgery entry of the case's volume when there is one.
    const QString kotet = text("kotetszam");
    int surgeryPos = 0;
    for (int i = 1; i < cmbRendelo->count(); ++i) {
        const QString e = cmbRendelo->itemText(i);
        if (e.left(9) != text("Rendelokod")) continue;
        if (!surgeryPos || care::surgeryVolume(e) == kotet) surgeryPos = i;
    }
    cmbRendelo->setCurrentIndex(surgeryPos);
    select(cmbOrvos, 5, text("Orvoskod"));
    edBorv->setText(text("Borv_azon"));
    cmbKuldo->setCurrentIndex(care::entryContaining(m_referrers, text("Kuldokod")));
    edKuldoKod->blockSignals(true);
    edKuldoKod->setText(text("Kuldokod"));
    edKuldoKod->blockSignals(false);
    select(cmbTerites, 2, text("Terites"));
    edBadat->setText(text("Badat"));
    edRterdij->setText(text("Rterdij"));
    edTalveDatum->setText(text("TALVE_trankod").trimmed().isEmpty() ? QString() : text("TALVE_datum"));
    edTalveJv->setText(text("TALVE_Jv"));
    edTalveTrankod->setText(text("TALVE_trankod"));
    if (kotet.toInt() < 1) {
        edKotet->setText(QStringLiteral("0"));
        edKotet->setVisible(false);
    } else {
        edKotet->setText(kotet);
        edKotet->setVisible(true);
    }
    const QDate visit = parseDottedDate(text("Felvdatum"));
    const QTime time = QTime::fromString(text("Felvido"), QStringLiteral("hh:mm"));
    if (visit.isValid()) dtpFelvDatum->setDate(visit);
    if (time.isValid()) dtpFelvIdo->setTime(time);
    bool num = false;
    const int tp = text("Tappenzkod").toInt(&num);
    if (num && tp >= 0 && tp < cmbTappenz->count()) cmbTappenz->setCurrentIndex(tp);
    const QDate tpDate = parseDottedDate(text("TappenzDatum"));
    dtpTappenz->setDate(tpDate.isValid() ? tpDate : Clock::today());
    if (text("Felvdatum") >= QLatin1String("2008.01.01."))
        cmbElszNyil->setCurrentIndex(text("Elsznyil").startsWith(QLatin1Char('6')) ? 1 : 0);
    memoMegj->setPlainText(text("megj"));
    memoMegj->setToolTip(text("megj"));
    chkKorr->setChecked(cases.value(row, QStringLiteral("korr")).toInt() != 0);
    chkTorlo->setChecked(cases.value(row, QStringLiteral("torlo")).toInt() != 0);
    lblKorrDatum->setText(text("korr_datum").trimmed().isEmpty() ? QStringLiteral("Nem lett módosítva")
                                                                 : text("korr_datum"));
    lblKorrJDatum->setText(!text("korr_j_datum").trimmed().isEmpty() ? text("korr_j_datum")
                           : chkKorr->isChecked()                    ? QStringLiteral("Még nem készült")
                                                                     : QString());
    m_filling = false;
    settlementChanged();

    const bool hasRows = m_entry.loadCase(caseId, patientId());
    const Query eu = care::caseEuForm(caseId, patientId());
    if (text("Terites") == QLatin1String("0E") && !eu.isEmpty()) {
        const QString azon = eu.text(0, QStringLiteral("Nyomt_azon"));
        int pos = 0;
        for (int i = 1; i < cmbNyomt->count() && !azon.isEmpty(); ++i)
            if (cmbNyomt->itemText(i).startsWith(azon)) {
                pos = i;
                break;
            }
        cmbNyomt->setCurrentIndex(pos);
        const QDate from = parseDottedDate(eu.text(0, QStringLiteral("Nyomt_toldat")));
        const QDate to = parseDottedDate(eu.text(0, QStringLiteral("Nyomt_igdat")));
        m_filling = true;
        if (from.isValid()) dtpToldat->setDate(from);
        if (to.isValid()) dtpIgdat->setDate(to);
        m_filling = false;
    } else {
        cmbNyomt->setCurrentIndex(0);
    }
    // A case without procedure rows is shown but cannot be changed.
    if (!hasRows) {
        procListChanged();
        return;
    }
    m_loadedCaseId = caseId;
    setEditMode();
    reopenCodeList(CodeList::unmarked());
    refreshSelectedList();
    procListChanged();
    setCurrentProcRow(0);
    memoRecept->clear();
    m_modify = true;
    m_newCase = false;
}

void TfrmEset::quickCorrection() {
    const int r = currentProcRow();
    if (r < 0) return;
    {
        TfrmJavit dlg(this, r);
        gui::execDialog(&dlg);
        if (dlg.corrected()) reopenCodeList(m_codeList);
    }
    refreshSelectedList();
    procListChanged();
    setCurrentProcRow(qMin(r, int(m_entry.rows.size()) - 1));
    gridBeav->setFocus();
    if (PageControl1->currentIndex() == 0) PageControl1->setCurrentIndex(2);
}

void TfrmEset::Fogak(const QString& label) {
    {
        TfrmFogak dlg(this, label);
        gui::execDialog(&dlg);
    }
    reopenCodeList(CodeList::noTooth());
    procListChanged();
}

// ---- save and cancel ----

CaseEdit TfrmEset::caseEdit() const {
    CaseEdit e;
    e.newCase = m_newCase;
    e.modifyCase = m_modify;
    e.caseIdBox = edEsetID->text();
    e.patientId = patientId();
    e.patientSex = patientField(QStringLiteral("nem")).toInt();
    e.taj = edTaj->text();
    e.tajType = edTajTip->text();
    e.birthDate = parseDottedDate(edSzuldatum->text());
    e.visitDate = dtpFelvDatum->date();
    e.visitTime = dtpFelvIdo->time();
    e.surgeryPos = cmbRendelo->currentIndex();
    e.surgeryEntry = cmbRendelo->currentText();
    e.doctorPos = cmbOrvos->currentIndex();
    e.doctorEntry = cmbOrvos->currentText();
    e.categoryPos = cmbTerites->currentIndex();
    e.categoryEntry = cmbTerites->currentText();
    e.naplo = edNaplo->text();
    e.kotetszam = edKotet->text();
    e.sexPos = cmbNem->currentIndex();
    e.megj = memoMegj->toPlainText();
    e.korr = chkKorr->isChecked();
    e.torlo = chkTorlo->isChecked();
    e.tappenzPos = cmbTappenz->currentIndex();
    e.tappenzDate = dtpTappenz->date();
    e.elszNyilPos = cmbElszNyil->currentIndex();
    e.kuldoKod = edKuldoKod->text();
    e.borvAzon = edBorv->text();
    e.badat = edBadat->text();
    e.rterdij = edRterdij->text();
    e.formTypePos = cmbNyomt->currentIndex();
    e.formTypeEntry = cmbNyomt->currentText();
    e.formValidFrom = dtpToldat->date();
    e.formValidTo = dtpIgdat->date();
    e.euFirstName = edFirstName->text();
    e.euLastName = edLastName->text();
    e.euSexPos = cmbEuNem->currentIndex();
    e.euInsuranceNumber = edBiztAzon->text();
    e.euCardNumber = edKartyaAzon->text();
    e.euInsurerId = edKbiztAzon->text();
    e.euCardExpiry = parseDottedDate(edKartyaDat->text());
    e.rows = m_entry.rows;
    return e;
}

bool TfrmEset::saveCase() {
    if (!m_edit) return false;
    // The store stops at each question: asked here, then saved again with the answers.
    const CaseEdit edit = caseEdit();
    CaseStore store;
    CaseSaveResult res;
    askThrough([&](const Answers& answers) {
        res = store.save(edit, answers);
        return res.verdict;
    });
    if (res.korr) chkKorr->setChecked(true);
    markRed(edTaj, res.tajMarked);
    if (!res.naplo.isEmpty()) edNaplo->setText(res.naplo);
    if (!res.saved) {
        if (res.tab >= 0) {
            PageControl1->setTabEnabled(res.tab, true);
            PageControl1->setCurrentIndex(res.tab);
        }
        QWidget* w = nullptr;
        switch (res.field) {
        case CaseField::Taj:
            w = edTaj;
            break;
        case CaseField::TajType:
            w = edTajTip;
            break;
        case CaseField::LogNumber:
            w = edNaplo;
            break;
        case CaseField::Surgery:
            w = cmbRendelo;
            break;
        case CaseField::FormType:
            w = cmbNyomt;
            break;
        case CaseField::ReferringUnit:
            w = edKuldoKod;
            break;
        case CaseField::ReferringDoctor:
            w = edBorv;
            break;
        case CaseField::ReferringLogNumber:
            w = edBadat;
            break;
        case CaseField::Doctor:
            w = cmbOrvos;
            break;
        case CaseField::Category:
            w = cmbTerites;
            break;
        case CaseField::BirthDate:
            w = edSzuldatum;
            break;
        case CaseField::Sex:
            w = cmbNem;
            break;
        case CaseField::EuFirstName:
            w = edFirstName;
            break;
        case CaseField::EuLastName:
            w = edLastName;
            break;
        case CaseField::EuSex:
            w = cmbEuNem;
            break;
        case CaseField::EuInsuranceNumber:
            w = edBiztAzon;
            break;
        case CaseField::EuCardNumber:
            w = edKartyaAzon;
            break;
        case CaseField::EuCardExpiry:
            w = edKartyaDat;
            break;
        case CaseField::EuInsurerId:
            w = edKbiztAzon;
            break;
        case CaseField::None:
            break;
        }
        if (w) {
            // A box named without a tab is shown on the tab that holds it.
            if (res.tab < 0)
                for (int t = 0; t < PageControl1->count(); ++t)
                    if (PageControl1->widget(t)->isAncestorOf(w)) PageControl1->setCurrentIndex(t);
            markRed(w, true);
            if (res.focus && w->isEnabled()) w->setFocus();
        }
        return false;
    }
    // Back to browse mode on the same patient, the register showing what was written.
    const qlonglong id = patientId();
    m_filling = true;
    openRegister();
    m_filling = false;
    m_entry.clear();
    m_newCase = false;
    m_modify = false;
    m_loadedCaseId = 0;
    selectPatient(id);
    for (QWidget* w :
         std::initializer_list<QWidget*>{edTaj, edTajTip, edNaplo, cmbRendelo, edKuldoKod, cmbOrvos,
                                         cmbTerites, cmbNem, cmbNyomt, edBorv, edBadat})
        markRed(w, false);
    setWindowTitle(QStringLiteral("Eset felvétel/módosítás: ") + patientName());
    setBrowseMode();
    procListChanged();
    PageControl1->setCurrentIndex(0);
    edTajKeres->setVisible(true);
    edTajKeres->setEnabled(true);
    edTajKeres->setFocus();
    return true;
}

bool TfrmEset::cancelCase() {
    if (MyMessage(QStringLiteral("Ezzel elveszti a változtatásait! Biztosan ezt szeretné?"), mkQuestion,
                  mbYes | mbNo, QStringLiteral("Módosítás megszakítása")) != mrYes)
        return false;
    setWindowTitle(QStringLiteral("Eset felvétel/módosítás: ") + patientName());
    m_newCase = false;
    m_modify = false;
    m_loadedCaseId = 0;
    setBrowseMode();
    gridBetegek->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{edTaj, edTajTip, edNaplo, cmbRendelo, edKuldoKod,
                                                      cmbOrvos, cmbTerites})
        markRed(w, false);
    dtpTappenz->setDate(Clock::today());
    PageControl1->setCurrentIndex(0);
    edBorv->clear();
    memoHiba->clear();
    cmbNem->setEnabled(false);
    edKotet->setVisible(false);
    m_filling = true;
    cmbKuldo->setCurrentIndex(care::entryContaining(m_referrers, care::lastReferrer(0)));
    m_filling = false;
    grpJavito->setVisible(false);
    return true;
}

// ---- procedure grid and entry ----

CaseCheckContext TfrmEset::checkContext() const {
    CaseCheckContext ctx;
    ctx.caseOpen = !edEsetID->text().isEmpty();
    bool ok = false;
    const qlonglong id = edEsetID->text().toLongLong(&ok);
    ctx.caseId = ok && id > 0 ? id : -1;
    ctx.ellszint = cmbRendelo->property("ellszint").toString();
    ctx.visitDate = dtpFelvDatum->date();
    ctx.birthDate = parseDottedDate(edSzuldatum->text());
    ctx.category = care::categoryCode(cmbTerites->currentText());
    ctx.warnOver18 = chk7G->isChecked();
    return ctx;
}

int TfrmEset::currentProcRow() const {
    return rowOf(gridBeav);
}

void TfrmEset::setCurrentProcRow(int row) {
    setCurrentRow(gridBeav, row);
}

void TfrmEset::procListChanged() {
    const int keep = currentProcRow();
    // The level of care is read once per change, not per painted cell.
    cmbRendelo->setProperty("ellszint", surgeryLevel(care::surgeryCode(cmbRendelo->currentText())));
    m_grid->reload();
    if (!m_entry.rows.isEmpty()) setCurrentProcRow(qBound(0, keep, int(m_entry.rows.size()) - 1));
    updateErrorBox();
    refreshCodeButtons();
}

void TfrmEset::updateErrorBox() {
    const int r = currentProcRow();
    memoHiba->setPlainText(r >= 0 ? m_grid->result(r).messages.join(QLatin1Char('\n')) : QString());
    if (r >= 0 && PageControl1->currentIndex() == 3 && chkBNOAjanlas->isChecked() &&
        m_grid->result(r).bnoMissing)
        moveBnoToHint(m_entry.rows[r]);
}

void TfrmEset::reopenCodeList(const CodeList& list) {
    m_codeList = list;
    const int keep = rowOf(gridKodok);
    m_codes->setQuery(CodeStore().codes(list));
    showColumns(
        gridKodok, m_codes,
        {QStringLiteral("KOD"), QStringLiteral("jeloles"), QStringLiteral("PONT"), QStringLiteral("NEV")},
        {QStringLiteral("Kód"), QStringLiteral("Jel"), QStringLiteral("Pontszám"), QStringLiteral("Név")});
    setCurrentRow(gridKodok, keep < 0 ? 0 : qMin(keep, m_codes->rowCount() - 1));
    refreshCodeButtons();
}

void TfrmEset::reopenBnoList() {
    m_bno->setQuery(CodeStore().diagnoses(chkFogaszati->isChecked()));
    showColumns(gridBNO, m_bno, {QStringLiteral("Kod"), QStringLiteral("Nev")},
                {QStringLiteral("Kód"), QStringLiteral("Név")});
    setCurrentRow(gridBNO, 0);
}

void TfrmEset::refreshSelectedList() {
    lstKivalasztott->clear();
    for (int i = 0; i < m_entry.selected.size(); ++i) {
        const SelectedEntry& e = m_entry.selected[i];
        lstKivalasztott->addTopLevelItem(new QTreeWidgetItem(
            {QString::number(i), e.kod, QString::number(e.mennyiseg), QString::number(e.pont), e.nev}));
    }
    if (lstKivalasztott->topLevelItemCount() > 0)
        lstKivalasztott->setCurrentItem(
            lstKivalasztott->topLevelItem(lstKivalasztott->topLevelItemCount() - 1));
}

void TfrmEset::refreshCodeButtons() {
    const int r = rowOf(gridKodok);
    const QString code = r >= 0 ? m_codes->query().text(r, QStringLiteral("KOD")) : QString();
    btnHozzaad->setEnabled(r >= 0 && m_entry.addEnabled(code));
    btnElvesz->setEnabled(!m_entry.selected.isEmpty());
}

void TfrmEset::addCode() {
    if (!btnHozzaad->isEnabled()) return;
    m_entry.addCode(m_codes->query(), rowOf(gridKodok), cmbMenny->currentIndex());
    refreshSelectedList();
    procListChanged();
    setCurrentProcRow(int(m_entry.rows.size()) - 1);
    cmbMenny->setCurrentIndex(1);
    edKodKeres->setFocus();
}

void TfrmEset::removeCode() {
    QTreeWidgetItem* it = lstKivalasztott->currentItem();
    if (!it) return;
    m_entry.removeSelected(lstKivalasztott->indexOfTopLevelItem(it));
    refreshSelectedList();
    procListChanged();
}

void TfrmEset::applyMacro() {
    if (cmbMacro->currentIndex() <= 0) return;
    m_entry.applyMacro(cmbMacro->currentText());
    reopenCodeList(CodeList::noTooth());
    refreshSelectedList();
    procListChanged();
}

void TfrmEset::removeMacro() {
    if (cmbMacro->currentIndex() <= 0) return;
    m_entry.removeMacro(cmbMacro->currentText());
    refreshSelectedList();
    procListChanged();
}

void TfrmEset::functionKey(int n) {
    const int tab = PageControl1->currentIndex();
    if (tab == 0 || tab == 1 || !btnRogzit->isEnabled() || btnUj->isEnabled()) {
        PlayAlertSound();
        return;
    }
    const std::optional<QString> macro = CodeStore().macroOnKey(n);
    if (!macro) {
        PlayAlertSound();
        return;
    }
    const int pos = cmbMacro->findText(*macro);
    if (pos <= 0) {
        PlayAlertSound();
        return;
    }
    cmbMacro->setCurrentIndex(pos);
    applyMacro();
}

void TfrmEset::addBno() {
    const int r = currentProcRow();
    const int b = rowOf(gridBNO);
    if (r < 0 || b < 0) return;
    m_entry.setBno(r, m_bno->query().text(b, QStringLiteral("Kod")));
    procListChanged();
    edBNOKod->setFocus();
}

void TfrmEset::removeBno() {
    const int r = currentProcRow();
    if (r < 0) return;
    m_entry.setBno(r, QString());
    procListChanged();
}

void TfrmEset::bnoForAll() {
    const int b = rowOf(gridBNO);
    if (b < 0) return;
    m_entry.bnoForAll(m_bno->query().text(b, QStringLiteral("Kod")));
    procListChanged();
}

void TfrmEset::clearAllBno() {
    m_entry.clearAllBno();
    procListChanged();
}

void TfrmEset::moveBnoToHint(const ProcRow& row) {
    if (!row.bno.trimmed().isEmpty()) return;
    QString hint;
    for (int i = 0; i < m_bnoHints.size() && hint.isEmpty(); ++i)
        if (m_bnoHints.text(i, QStringLiteral("beavkod")) == row.kod)
            hint = m_bnoHints.text(i, QStringLiteral("BNOkod")).trimmed();
    if (hint.isEmpty()) return;
    const int cur = rowOf(gridBNO);
    if (cur >= 0 && m_bno->query().text(cur, QStringLiteral("Kod")) == hint) return;
    const int r = findPrefix(m_bno->query(), QStringLiteral("Kod"), hint);
    if (r >= 0) setCurrentRow(gridBNO, r);
}

// ---- registration ----

void registerCareWindows() {
    gui::registerWindow(names::kEset, [](QWidget* parent, int) {
        TfrmEset w(parent);
        gui::execDialog(&w);
    });
}

} // namespace zk
