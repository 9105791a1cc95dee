/*
 * Dialog that lists a patient's screening sheets and lets the user enter a new sheet for the
 * current case, change a stored one, save and print. It switches between a list state and an entry
 * state (New or Change). In list state the entry area is disabled and shows the highlighted sheet;
 * in entry state the list is frozen and the fields hold the user's edit. showSheet copies a stored
 * row into the fields, and entry() reads the fields back into a sheet. btnRogzitClick checks that
 * sheet, saves it, reloads the list and reselects the saved row. The printout is also built from
 * entry(), so it prints what the fields show.
 */
#include "care/szures.h"

#include "app/dateedit.h"
#include "app/names.h"
#include "care/gridutil.h"
#include "care/kepek.h"
#include "data/appstate.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "printing/printframe.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace zk {

namespace {

// Columns shown in the list grid, in display order. kListCaptions holds their headings at the same
// index, so both lists must keep the same length (18 entries).
const QString kListColumns[] = {QStringLiteral("Felvdatum"),    QStringLiteral("naplo"),
                                QStringLiteral("orvoskod"),     QStringLiteral("BetegID"),
                                QStringLiteral("Regiszter"),    QStringLiteral("Stoonk_szures"),
                                QStringLiteral("Para_szures"),  QStringLiteral("Cario_szures"),
                                QStringLiteral("Foghiany"),     QStringLiteral("Fogazat_rendell"),
                                QStringLiteral("Fejl_rendell"), QStringLiteral("Egyeb"),
                                QStringLiteral("Datum"),        QStringLiteral("Kezeles"),
                                QStringLiteral("szajseb"),      QStringLiteral("para"),
                                QStringLiteral("fogpotl"),      QStringLiteral("fogszab")};

const QStringList kListCaptions{QStringLiteral("Eset felvételi dátum"),
                                QStringLiteral("Naplósorszám"),
                                QStringLiteral("Orvos kód"),
                                QStringLiteral("Beteg azonosító"),
                                QStringLiteral("Regiszter"),
                                QStringLiteral("Stomato-onkológiai"),
                                QStringLiteral("Paradontális"),
                                QStringLiteral("Cariológiai"),
                                QStringLiteral("Foghiány"),
                                QStringLiteral("Fogazati rendellenesség"),
                                QStringLiteral("Fejlődési rendellenesség"),
                                QStringLiteral("Egyéb"),
                                QStringLiteral("Dátum"),
                                QStringLiteral("További kezelés"),
                                QStringLiteral("Szájsebészet"),
                                QStringLiteral("Paradontológia"),
                                QStringLiteral("Fogpótlás"),
                                QStringLiteral("Fogszabályozás")};

// Object names of the item pairs and the speciality buttons, in the order of screening::items()
// and screening::specialities().
const char* const kItemNames[] = {"Stoonk", "Para", "Cario", "Foghiany", "Fogazat", "Fejl"};
// These names build the widgets' object names. For example, item 0 gives chkStoonkVan and
// chkStoonkNincs, and speciality 0 gives btnSzajsebIgen and btnSzajsebNem.
const char* const kSpecialityNames[] = {"Szajseb", "Para", "Fogpotl", "Fogszab"};

using care::button;

// The pictures of a yes/no column: a green tick for true, a red cross for false.
QPixmap truthPicture(bool value) {
    // A 14×14 transparent pixmap, so the cell painted beneath it shows around the mark. A
    // 2.2-pixel round-capped pen draws two strokes: a tick for true, a cross for false.
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(value ? QColor(0, 140, 0) : QColor(200, 0, 0), 2.2, Qt::SolidLine, Qt::RoundCap));
    if (value) {
        painter.drawLine(QPointF(2.5, 7.5), QPointF(5.5, 11));
        painter.drawLine(QPointF(5.5, 11), QPointF(11.5, 3));
    } else {
        painter.drawLine(QPointF(3, 3), QPointF(11, 11));
        painter.drawLine(QPointF(11, 3), QPointF(3, 11));
    }
    return p;
}

// Draws the picture of the cell's yes/no value at the cell's lower right corner.
class TruthDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The base paint draws the background, selection and any text first; the picture goes on
        // top.
        QStyledItemDelegate::paint(painter, option, index);
        // Both pictures are made once, on the first paint, and reused for every cell.
        static const QPixmap yes = truthPicture(true), no = truthPicture(false);
        // The model hook empties only the display text, so the stored value is read through
        // EditRole. Any nonzero number gives the tick; 0, or a value that is not a number, gives
        // the cross.
        const QPixmap& pic = index.data(Qt::EditRole).toInt() != 0 ? yes : no;
        const QRect r = option.rect;
        // Example: for a cell rect spanning x 0–99 and y 0–19, right() is 99 and bottom() is 19,
        // so the 14-pixel picture starts at (84, 4).
        painter->drawPixmap(r.right() - pic.width() - 1, r.bottom() - pic.height() - 1, pic);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The cell is at least 18×18, so the 14-pixel picture and its 1-pixel margin fit even in a
        // short or narrow cell.
        return s.expandedTo(QSize(18, 18));
    }
};

// The comparison ignores case, so "KEZELES" also matches. The speciality columns hold text, so
// they are not yes/no columns.
bool isTruthColumn(const QString& column) {
    if (column.compare(QLatin1String("Kezeles"), Qt::CaseInsensitive) == 0) return true;
    for (const auto& item : screening::items())
        if (column.compare(item.field, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

TfrmSzures::TfrmSzures(const gui::CaseContext& context, QWidget* parent)
    : QDialog(parent), m_context(context), m_model(new SqlTableModel(this)) {
    setObjectName(QStringLiteral("TfrmSzures"));
    // An empty caption in the context falls back to a title built from the patient's name.
    setWindowTitle(context.caption.isEmpty()
                       ? QStringLiteral("Szűrővizsgálati dukumentáció/igazoló lap - ") + context.patientName
                       : context.caption);
    auto* layout = new QVBoxLayout(this);

    // Header: who the sheets belong to, display-only; the register number box takes input while
    // a sheet is entered.
    auto* header = new QGridLayout;
    auto caption = [](const QString& text) { return new QLabel(text); };
    lblNev = new QLabel;
    lblNev->setObjectName(QStringLiteral("lblNev"));
    lblNev->setStyleSheet(QStringLiteral("font-weight: bold;"));
    lblTaj = new QLabel;
    lblTaj->setObjectName(QStringLiteral("lblTaj"));
    lblLakcim = new QLabel;
    lblLakcim->setObjectName(QStringLiteral("lblLakcim"));
    edRegiszter = new QLineEdit;
    edRegiszter->setObjectName(QStringLiteral("edRegiszter"));
    edRegiszter->setMaxLength(50);
    header->addWidget(caption(QStringLiteral("Név:")), 0, 0);
    header->addWidget(lblNev, 0, 1);
    header->addWidget(caption(QStringLiteral("TAJ szám:")), 0, 2);
    header->addWidget(lblTaj, 0, 3);
    header->addWidget(caption(QStringLiteral("Lakcím:")), 1, 0);
    header->addWidget(lblLakcim, 1, 1);
    header->addWidget(caption(QStringLiteral("Regiszter szám:")), 1, 2);
    header->addWidget(edRegiszter, 1, 3);
    header->setColumnStretch(1, 1);
    layout->addLayout(header);

    auto* listBox = new QGroupBox(QStringLiteral("Eddigi szűrések"));
    auto* listLayout = new QVBoxLayout(listBox);
    gridSzures = care::listGrid(QStringLiteral("gridSzures"), m_model);
    gridSzures->setMinimumHeight(120);
    listLayout->addWidget(gridSzures);
    layout->addWidget(listBox, 1);
    // Blanking the display text keeps the stored 0/1 from showing beside the picture that
    // TruthDelegate draws.
    m_model->roleHook = [](const Query& q, int, int column, int role) -> QVariant {
        // The yes/no columns show their picture only.
        if (role == Qt::DisplayRole && isTruthColumn(q.columns().value(column))) return QString();
        return {};
    };

    buildEntryArea();
    layout->addWidget(pnlAdatok);

    auto* buttons = new QHBoxLayout;
    btnUj = button(QStringLiteral("btnUj"), QStringLiteral("Új felvitel"));
    btnModosit = button(QStringLiteral("btnModosit"), QStringLiteral("Módosít"));
    btnMegsem = button(QStringLiteral("btnMegsem"), QStringLiteral("Mégsem"));
    btnRogzit = button(QStringLiteral("btnRogzit"), QStringLiteral("Rögzít"));
    btnNyomtatas = button(QStringLiteral("btnNyomtatas"), QStringLiteral("Nyomtatás"));
    btnSugo = button(QStringLiteral("btnSugo"), QStringLiteral("Súgó"));
    btnBezaras = button(QStringLiteral("btnBezaras"), QStringLiteral("Bezárás"));
    for (QPushButton* b : {btnUj, btnModosit, btnMegsem, btnRogzit, btnNyomtatas})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnSugo);
    buttons->addWidget(btnBezaras);
    layout->addLayout(buttons);

    // The fields are refreshed only in list state. During entry they hold the user's unsaved edit,
    // which a row change, such as the list reload during a save, must not overwrite.
    connect(gridSzures->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (m_state == State::List) showSheet();
    });
    connect(btnUj, &QPushButton::clicked, this, &TfrmSzures::btnUjClick);
    connect(btnModosit, &QPushButton::clicked, this, &TfrmSzures::btnModositClick);
    connect(btnMegsem, &QPushButton::clicked, this, &TfrmSzures::btnMegsemClick);
    connect(btnRogzit, &QPushButton::clicked, this, [this] { btnRogzitClick(); });
    connect(btnNyomtatas, &QPushButton::clicked, this, &TfrmSzures::btnNyomtatasClick);
    connect(btnSugo, &QPushButton::clicked, this, [] { ShowHelp(60); });
    // Closing rejects the dialog; an unsaved entry is dropped without a question.
    connect(btnBezaras, &QPushButton::clicked, this, &QDialog::reject);
    resize(1000, 680);
}

void TfrmSzures::buildEntryArea() {
    pnlAdatok = new QWidget;
    pnlAdatok->setObjectName(QStringLiteral("pnlAdatok"));
    auto* area = new QHBoxLayout(pnlAdatok);
    area->setContentsMargins(0, 0, 0, 0);

    // The six items, each a "van"/"nincs" pair of which ticking one unticks the other.
    auto* itemsBox = new QGroupBox(QStringLiteral("Szűrővizsgálati igazoló lap"));
    auto* grid = new QGridLayout(itemsBox);
    grid->addWidget(new QLabel(QStringLiteral("van")), 0, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("nincs")), 0, 2, Qt::AlignCenter);
    for (int i = 0; i < screening::kItemCount; ++i) {
        const QString name = QLatin1String(kItemNames[i]);
        auto* row = new QLabel(screening::items()[i].caption);
        row->setObjectName(QStringLiteral("lbl") + name);
        itemRows[i] = row;
        chkVan[i] = new QCheckBox;
        chkVan[i]->setObjectName(QStringLiteral("chk") + name + QStringLiteral("Van"));
        chkNincs[i] = new QCheckBox;
        chkNincs[i]->setObjectName(QStringLiteral("chk") + name + QStringLiteral("Nincs"));
        row->setBuddy(chkVan[i]);
        grid->addWidget(row, i + 1, 0);
        grid->addWidget(chkVan[i], i + 1, 1, Qt::AlignCenter);
        grid->addWidget(chkNincs[i], i + 1, 2, Qt::AlignCenter);
        QCheckBox *van = chkVan[i], *nincs = chkNincs[i];
        // Ticking one box of the pair unticks the other, but unticking leaves both clear. The item
        // then has no value, which the save check reports.
        connect(van, &QCheckBox::toggled, this, [nincs](bool on) {
            if (on) nincs->setChecked(false);
        });
        connect(nincs, &QCheckBox::toggled, this, [van](bool on) {
            if (on) van->setChecked(false);
        });
    }
    memoEgyeb = new QPlainTextEdit;
    memoEgyeb->setObjectName(QStringLiteral("memoEgyeb"));
    memoEgyeb->setTabChangesFocus(true);
    memoEgyeb->setMaximumHeight(70);
    grid->addWidget(new QLabel(QStringLiteral("Megjegyzés:")), screening::kItemCount + 1, 0, Qt::AlignTop);
    grid->addWidget(memoEgyeb, screening::kItemCount + 1, 1, 1, 3);
    grid->setColumnStretch(3, 1);
    area->addWidget(itemsBox, 3);

    auto* right = new QVBoxLayout;
    auto* form = new QFormLayout;
    dtpDatum = new DottedDateEdit;
    dtpDatum->setObjectName(QStringLiteral("dtpDatum"));
    form->addRow(QStringLiteral("Dátum:"), dtpDatum);
    right->addLayout(form);

    auto* treatment = new QGroupBox(QStringLiteral("További fogászati kezelés"));
    auto* tl = new QHBoxLayout(treatment);
    rbSzukseges = new QRadioButton(QStringLiteral("Szükséges"));
    rbSzukseges->setObjectName(QStringLiteral("rbSzukseges"));
    rbNemSzukseges = new QRadioButton(QStringLiteral("Nem szükséges"));
    rbNemSzukseges->setObjectName(QStringLiteral("rbNemSzukseges"));
    // Both radio buttons sit in the same group box, so Qt keeps exactly one checked; "Nem
    // szükséges" is the start value.
    rbNemSzukseges->setChecked(true);
    tl->addWidget(rbSzukseges);
    tl->addWidget(rbNemSzukseges);
    right->addWidget(treatment);

    // The speciality consultations: "Igen" and "Nem" write "igen" and "nem".
    auto* consult = new QGroupBox(QStringLiteral("Szakorvosi konzultáció"));
    auto* cl = new QGridLayout(consult);
    for (int i = 0; i < 4; ++i) {
        const QString name = QLatin1String(kSpecialityNames[i]);
        btnIgen[i] = button(QStringLiteral("btn") + name + QStringLiteral("Igen"), QStringLiteral("Igen"));
        btnNem[i] = button(QStringLiteral("btn") + name + QStringLiteral("Nem"), QStringLiteral("Nem"));
        // The buttons are checkable so they show the current choice. setSpeciality then sets both
        // states itself, so clicking an already pressed button leaves it pressed instead of
        // clearing the choice.
        for (QPushButton* b : {btnIgen[i], btnNem[i]})
            b->setCheckable(true);
        cl->addWidget(new QLabel(screening::specialities()[i].caption), i, 0);
        cl->addWidget(btnIgen[i], i, 1);
        cl->addWidget(btnNem[i], i, 2);
        connect(btnIgen[i], &QPushButton::clicked, this, [this, i] { setSpeciality(i, screening::kYes); });
        connect(btnNem[i], &QPushButton::clicked, this, [this, i] { setSpeciality(i, screening::kNo); });
    }
    right->addWidget(consult);
    right->addStretch();
    area->addLayout(right, 2);
}

void TfrmSzures::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // FormShow sets m_shown, so the data is read on the first show only, not each time the dialog
    // appears again.
    if (!m_shown) FormShow();
}

void TfrmSzures::FormShow() {
    m_shown = true;
    // A database error is reported, but the dialog still opens with whatever the header and list
    // hold.
    try {
        m_patient = screening::patientHeader(m_context.patientId);
        m_model->setQuery(screening::sheetList(m_context.patientId));
    } catch (const DbError& e) {
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
    }
    // Name and TAJ fall back to the case context's values when the patient row gives none; the
    // address has no such fallback.
    if (m_patient.name.isEmpty()) m_patient.name = m_context.patientName;
    if (m_patient.taj.isEmpty()) m_patient.taj = m_context.taj;
    lblNev->setText(m_patient.name);
    lblTaj->setText(m_patient.taj);
    lblLakcim->setText(m_patient.address);
    QStringList columns(std::begin(kListColumns), std::end(kListColumns));
    care::showColumns(gridSzures, m_model, columns, kListCaptions);
    // One delegate, owned by the grid, serves every yes/no column. Columns are found by name, so
    // their position in the query does not matter.
    auto* truth = new TruthDelegate(gridSzures);
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (isTruthColumn(sheets().columns().value(c))) gridSzures->setItemDelegateForColumn(c, truth);
    listState();
    // With an empty list, selectSheet fails and showSheet finds no current row, so the entry area
    // keeps the defaults it was built with.
    if (!selectSheet(0)) showSheet();
}

bool TfrmSzures::selectSheet(int row) {
    // Rows outside the list are refused, which also covers an empty list.
    if (row < 0 || row >= m_model->rowCount()) return false;
    const int c = sheets().columnIndex(QStringLiteral("Regiszter"));
    // The current cell is put on the Regiszter column, or on column 0 when the query lacks that
    // column.
    gridSzures->setCurrentIndex(m_model->index(row, c < 0 ? 0 : c));
    // showSheet is called directly because setting the row that is already current emits no row
    // change.
    showSheet();
    return true;
}

void TfrmSzures::showSheet() {
    const int r = care::currentRow(gridSzures);
    // With no current row, or a row past the end of the list, the fields are left as they are.
    if (r < 0 || r >= sheets().size()) return;
    const screening::Sheet s = screening::fromRow(sheets(), r);
    edRegiszter->setText(s.regiszter);
    for (int i = 0; i < screening::kItemCount; ++i) {
        // A loaded sheet has a value for every item, so exactly one box of each pair ends up
        // ticked.
        chkVan[i]->setChecked(s.findings[i].value_or(false));
        chkNincs[i]->setChecked(!s.findings[i].value_or(false));
    }
    memoEgyeb->setPlainText(s.egyeb);
    // An invalid stored date leaves the date box on its previous value.
    if (s.datum.isValid()) dtpDatum->setDate(s.datum);
    (s.kezeles ? rbSzukseges : rbNemSzukseges)->setChecked(true);
    for (int i = 0; i < 4; ++i)
        setSpeciality(i, s.specialityTexts[i]);
}

void TfrmSzures::setSpeciality(int i, const QString& text) {
    // m_speciality is what entry() saves, and the buttons only mirror it. Any text other than
    // "igen" or "nem", including an empty one, leaves both buttons released.
    m_speciality[i] = text;
    btnIgen[i]->setChecked(text == screening::kYes);
    btnNem[i]->setChecked(text == screening::kNo);
}

void TfrmSzures::listState() {
    m_state = State::List;
    clearMarks();
    // The entry area is disabled, not hidden, so it keeps showing the highlighted sheet. Modify
    // and Print need at least one sheet in the list.
    pnlAdatok->setEnabled(false);
    edRegiszter->setEnabled(false);
    const bool any = m_model->rowCount() > 0;
    btnUj->setEnabled(true);
    btnModosit->setEnabled(any);
    btnNyomtatas->setEnabled(any);
    btnMegsem->setEnabled(false);
    btnRogzit->setEnabled(false);
    gridSzures->setEnabled(true);
}

void TfrmSzures::entryState(State state) {
    m_state = state;
    clearMarks();
    pnlAdatok->setEnabled(true);
    edRegiszter->setEnabled(true);
    btnUj->setEnabled(false);
    btnModosit->setEnabled(false);
    btnNyomtatas->setEnabled(false);
    btnMegsem->setEnabled(true);
    btnRogzit->setEnabled(true);
    // The list stays where it is while a sheet is entered.
    gridSzures->setEnabled(false);
}

void TfrmSzures::btnUjClick() {
    // The register number is proposed from the case in the context. m_editId 0 makes entry() give
    // an id of 0, so the save inserts.
    const screening::Sheet s = screening::newSheet(m_context.patientId, m_context.caseId, Clock::today());
    m_caseId = s.caseId;
    m_editId = 0;
    entryState(State::New);
    edRegiszter->setText(s.regiszter);
    memoEgyeb->clear();
    dtpDatum->setDate(s.datum);
    rbNemSzukseges->setChecked(true);
    for (int i = 0; i < 4; ++i)
        setSpeciality(i, s.specialityTexts[i]);
    // Every item starts as "nincs", the same as in newSheet.
    for (int i = 0; i < screening::kItemCount; ++i) {
        chkVan[i]->setChecked(false);
        chkNincs[i]->setChecked(true);
    }
    edRegiszter->setFocus();
}

void TfrmSzures::btnModositClick() {
    const int r = care::currentRow(gridSzures);
    if (r < 0 || r >= sheets().size()) return;
    // The stored values are reloaded into the fields before editing starts.
    showSheet();
    const screening::Sheet s = screening::fromRow(sheets(), r);
    // The case comes from the stored sheet, not from the context, so changing a sheet of an
    // earlier case keeps it on that case.
    m_caseId = s.caseId;
    m_editId = s.id;
    entryState(State::Change);
    edRegiszter->setFocus();
}

void TfrmSzures::btnMegsemClick() {
    // The fields are cleared first and showSheet then refills them from the highlighted sheet, so
    // they stay clear only when the list is empty.
    edRegiszter->clear();
    memoEgyeb->clear();
    for (int i = 0; i < 4; ++i)
        setSpeciality(i, QString());
    listState();
    // Nothing was written: the highlighted sheet shows as stored.
    showSheet();
}

screening::Sheet TfrmSzures::entry() const {
    screening::Sheet s;
    // In Change, the stored id makes the save update that row; in New it is 0 and the save
    // inserts.
    s.id = m_state == State::Change ? m_editId : 0;
    s.patientId = m_context.patientId;
    s.caseId = m_state == State::List ? 0 : m_caseId;
    // In list state, which printing uses, the id and case come from the highlighted row, because
    // m_editId and m_caseId still hold the last entry's values.
    if (m_state == State::List) {
        const int r = care::currentRow(gridSzures);
        if (r >= 0 && r < sheets().size()) {
            const screening::Sheet stored = screening::fromRow(sheets(), r);
            s.id = stored.id;
            s.caseId = stored.caseId;
        }
    }
    s.regiszter = edRegiszter->text();
    for (int i = 0; i < screening::kItemCount; ++i) {
        // A ticked "van" wins. With neither box ticked, the finding stays empty, as Sheet leaves
        // it by default.
        if (chkVan[i]->isChecked())
            s.findings[i] = true;
        else if (chkNincs[i]->isChecked())
            s.findings[i] = false;
    }
    s.egyeb = memoEgyeb->toPlainText();
    s.datum = dtpDatum->date();
    s.kezeles = rbSzukseges->isChecked();
    s.specialityTexts = m_speciality;
    return s;
}

bool TfrmSzures::btnRogzitClick() {
    // Saving works only from an entry state; the Save button is also disabled in list state.
    if (m_state == State::List) return false;
    clearMarks();
    const screening::Sheet s = entry();
    // The first failing check marks its field red and moves the focus there. A missing case only
    // gets the message, since it has no field.
    if (const auto failure = screening::check(s)) {
        using Where = screening::CheckFailure::Where;
        if (failure->where == Where::Register) {
            care::markRed(edRegiszter, true);
            edRegiszter->setFocus();
        } else if (failure->where == Where::Item) {
            care::markRed(itemRows[failure->item], true);
            chkVan[failure->item]->setFocus();
        }
        MyMessage(failure->text, mkError, mbOk, failure->caption);
        return false;
    }
    qlonglong id = 0;
    // On a database error here the dialog stays in entry state, with the fields as typed.
    try {
        id = screening::save(s);
        m_model->setQuery(screening::sheetList(m_context.patientId));
    } catch (const DbError& e) {
        MyMessage(QStringLiteral("Hiba történt az adatok lemezre írásakor!\n") + e.text(), mkError, mbOk,
                  QStringLiteral("Adatbázis hiba!"));
        return false;
    }
    // listState comes first, so a row change during the reselection also refreshes the fields
    // through the signal handler.
    listState();
    const int c = sheets().columnIndex(QStringLiteral("Azonosito"));
    // The saved sheet is found by its Azonosito in the reloaded list. A sheet whose case is gone
    // is not in the list, and this loop selects no row for it.
    for (int r = 0; r < sheets().size(); ++r)
        if (sheets().value(r, c).toLongLong() == id) selectSheet(r);
    MyMessage(QStringLiteral("Adatok rögzítve!"), mkInfo, mbOk, QStringLiteral("Adatbevitel kész"));
    return true;
}

void TfrmSzures::btnNyomtatasClick() {
    // Print is enabled only in list state, so entry() gives the highlighted sheet with the values
    // the fields show.
    const screening::Sheet s = entry();
    print::ReportRun run;
    run.projectFile = QStringLiteral("Szures.rav");
    run.project = QStringLiteral("RvSzures");
    for (const auto& [name, value] : screening::printParams(s, m_patient))
        run.params.insert(name.toLower(), value);
    run.data = screening::printData(s);
    run.settings.screening = true;
    run.parent = this;
    print::runReport(run);
}

void TfrmSzures::clearMarks() {
    care::markRed(edRegiszter, false);
    for (QWidget* w : itemRows)
        care::markRed(w, false);
}

void registerCareCompanions() {
    gui::registerWindow(names::kSzures, [](QWidget* parent, const gui::OpenArgs& args) {
        // The screening window needs a case context; without one, nothing opens.
        if (!args.caseContext) return;
        TfrmSzures w(*args.caseContext, parent);
        gui::execDialog(&w);
    });
    // The picture window is opened by the patient id alone.
    gui::registerWindow(names::kKepek, [](QWidget* parent, int patientId) {
        TfrmKepek w(patientId, parent);
        gui::execDialog(&w);
    });
}

} // namespace zk
