// The case window's panes and tabs: the register and the procedure grid on the left, the seven
// tabs on the right.

#include "care/eset.h"
#include "care/eset_parts.h"

#include "app/dateedit.h"
#include "app/guiactions.h"
#include "app/names.h"
#include "care/casedata.h"
#include "care/gridutil.h"
#include "data/ini.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace zk {

using namespace esetparts;

namespace {

// Creates a dotted-format date box. The object name lets the controls be found by their component
// names.
QDateEdit* dateEdit(const QString& name) {
    auto* d = new DottedDateEdit;
    d->setObjectName(name);
    return d;
}

// A maxLength of 0 or less leaves Qt's default limit.
QLineEdit* lineEdit(const QString& name, bool readOnly = false, int maxLength = 0) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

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

} // namespace

// Builds the left register pane: three search boxes above the patient grid. Their handlers are
// connected at the end.
QWidget* TfrmEset::buildRegisterPane() {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    auto* search = new QGridLayout;
    // The TAJ search takes at most 9 characters.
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
    // A click on a header cell sorts the register by that column's index.
    connect(gridBetegek->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmEset::sortRegister);
    // A move of the current row calls patientChanged, except while m_filling is set, as during
    // saveCase's register reload.
    connect(gridBetegek->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_filling) patientChanged();
    });
    l->addWidget(gridBetegek, 1);
    // Room for a whole TAJ number, a log number and the register's name column.
    const int digit = edTajKeres->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    edTajKeres->setMinimumWidth(digit * 12);
    edNaploKeres->setMinimumWidth(digit * 12);
    gridBetegek->setMinimumWidth(digit * 46);
    // The three search boxes pass their events through this window's eventFilter.
    for (QLineEdit* e : {edTajKeres, edNevKeres, edNaploKeres})
        e->installEventFilter(this);
    // textEdited fires only on the user's typing, not on setText. So clearing edNaploKeres in
    // newCase starts no search.
    connect(edTajKeres, &QLineEdit::textEdited, this, &TfrmEset::tajSearch);
    connect(edNevKeres, &QLineEdit::textEdited, this, &TfrmEset::nameSearch);
    connect(edNaploKeres, &QLineEdit::textEdited, this, &TfrmEset::logNumberSearch);
    // clicked fires only on the user's click and repeats the TAJ search under the new match rule.
    // toggled also fires on setChecked, and it stores the flag in the ini except while filling.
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
    // The grid shows ProcGridModel's rows, and ProcGridDelegate paints them.
    gridBeav = care::listGrid(QStringLiteral("gridBeav"), m_grid);
    gridBeav->setItemDelegate(new ProcGridDelegate(this));
    // Sets widths for columns 0 to 5 of the model's 7; the last column keeps its default width.
    // Each column takes the larger of its width and its caption's hint, so a hint of 80 beats 60.
    const int widths[] = {60, 60, 70, 65, 60, 70};
    for (int c = 0; c < 6; ++c) // never narrower than the caption
        gridBeav->setColumnWidth(c, qMax(widths[c], gridBeav->horizontalHeader()->sectionSizeHint(c)));
    // On a row change, the error box is cleared, then updateErrorBox fills it for the new row.
    connect(gridBeav->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        memoHiba->clear();
        updateErrorBox();
    });
    // A double-click corrects only when the "Javítás" button is enabled, so the button's state
    // gates both ways in.
    connect(gridBeav, &QTableView::doubleClicked, this, [this] {
        if (btnJavitas->isEnabled()) quickCorrection();
    });
    l->addWidget(gridBeav, 3);
    l->addWidget(new QLabel(QStringLiteral("Hiba leírása:")));
    // The read-only error description box below the grid is filled through updateErrorBox.
    memoHiba = new QPlainTextEdit;
    memoHiba->setObjectName(QStringLiteral("memoHiba"));
    memoHiba->setReadOnly(true);
    l->addWidget(memoHiba, 1);
    return w;
}

// Builds the general tab: the patient's read-only data in two columns, then the case's surgery,
// doctor, category, visit, log number, sick leave and settlement, and the correction group.
QWidget* TfrmEset::buildGeneralTab() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    int r = 0;
    edAzon = lineEdit(QStringLiteral("edAzon"), true);
    edNev = lineEdit(QStringLiteral("edNev"), true);
    // The name box is at least 36 advances of 'x' wide.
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
    // Places eight pairs on four rows. Pair i goes to row r + i/2, with its label in column
    // (i%2)*2. For example, i = 5 (Állampolgárság) lands on row 2, columns 2 and 3.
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
    // Skips the four rows the patient pairs used; the public-care row comes next.
    r += 4;
    g->addWidget(lblKgy, r, 0);
    g->addWidget(edKgyDatum, r++, 1);

    cmbRendelo = combo(QStringLiteral("cmbRendelo"));
    // The volume box stays hidden until loadCase finds a volume of 1 or more.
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
    // The hidden case id box holds "-1" for a new case and the stored id for a loaded one.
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

    // The correction group is shown by loadCase and hidden again by newCase and cancelCase.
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

    // A surgery change reloads the procedure grid and recomputes the log number, but not while the
    // window is filling the boxes.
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
    // The settlement handler has no m_filling test. It runs on every index change, also the ones
    // made while filling.
    connect(cmbElszNyil, &QComboBox::currentIndexChanged, this, [this] { settlementChanged(); });
    // The clicked handler fires only on the user's tick. It stores the current settlement index as
    // the default, or "0" when the box is unticked. newCase reads the value back, so a stored "1"
    // selects index 1 next time, while ticking with index 0 stores "0".
    connect(chkAlapert, &QCheckBox::clicked, this, [this](bool on) {
        IniWrite(QStringLiteral("Elsznyil"), QStringLiteral("ertek"),
                 on ? QString::number(cmbElszNyil->currentIndex()) : QStringLiteral("0"));
    });
    // The 7G flag is saved, and the grid's checks are recomputed with it.
    connect(chk7G, &QCheckBox::clicked, this, [this](bool on) {
        IniWrite(QStringLiteral("Egyeb"), QStringLiteral("7G"),
                 on ? QStringLiteral("1") : QStringLiteral("0"));
        procListChanged();
    });
    // Ticking "Törlendő" ticks "Korrekció", and unticking "Korrekció" unticks "Törlendő". The pair
    // does not loop, because setChecked with an unchanged state emits no toggled.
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
    // The referral boxes take at most 9, 5, 9 and 6 characters. The fee also accepts only whole
    // numbers from 0 to 999999.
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

    // Read-only boxes for the stored insurance check; loadCase fills them.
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
    // Five 24-by-24 pictures start hidden; each gets its object name below.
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
    // The care-history result panel and its button start hidden.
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
    // The group's box layout is switched to top-to-bottom, so its three rows stack.
    tl->setDirection(QBoxLayout::TopToBottom);
    tl->addLayout(row1);
    tl->addLayout(light);
    tl->addLayout(row3);
    // Each button passes the patient id, narrowed to int, and the case context as it stands when
    // clicked.
    auto openWithCase = [this](const QString& name) {
        gui::openWindow(name, this, gui::OpenArgs{int(patientId()), caseContext()});
    };
    connect(btnTalve, &QPushButton::clicked, this, [openWithCase] { openWithCase(names::kTALVE); });
    connect(btnReszletek, &QPushButton::clicked, this, [openWithCase] { openWithCase(names::kTALVEQuery); });
    connect(btnEletut, &QPushButton::clicked, this, [openWithCase] { openWithCase(names::kEletut); });
    connect(btnEredmeny, &QPushButton::clicked, this,
            [openWithCase] { openWithCase(names::kEletutEredmeny); });
    // activated fires only on the user's choice, not when the list is filled or set from code.
    connect(cmbTalveUser, &QComboBox::activated, this, [this](int i) { talveUserChanged(i); });
    // The automatic check flag is stored on every change except while filling.
    connect(chkAuto, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling)
            IniWrite(QStringLiteral("Egyeb"), QStringLiteral("TALVEac"),
                     on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    // Stretches the row after the last one so the groups stay at the top.
    g->setRowStretch(r, 1);

    // Only the user's choice fires this. Index 0 (or -1) clears the code; any other entry writes
    // its first 9 characters.
    connect(cmbKuldo, &QComboBox::activated, this, [this](int i) {
        if (i <= 0)
            edKuldoKod->clear();
        else
            edKuldoKod->setText(cmbKuldo->itemText(i).left(9));
    });
    // textChanged also fires on setText, so a choice from the list runs referrerCodeEdited as
    // well.
    connect(edKuldoKod, &QLineEdit::textChanged, this, [this] { referrerCodeEdited(); });
    // Typing the fifth and last allowed character of the stamp number on tab 1 moves the focus on
    // to the next box.
    connect(edBorv, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t.size() == 5 && PageControl1->currentIndex() == 1) edBadat->setFocus();
    });
    return w;
}

// Builds the activities tab: the code search grid, the add, remove and macro buttons, and the list
// of the case's chosen procedures.
QWidget* TfrmEset::buildActivitiesTab() {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    edKodKeres = lineEdit(QStringLiteral("edKodKeres"), false, 5);
    edKodNevKeres = lineEdit(QStringLiteral("edKodNevKeres"));
    // Index 0 is the caption, so indexes 1 to 9 carry the quantities "1" to "9".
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
    // Five columns, with the row number ("sor") column kept hidden.
    lstKivalasztott =
        care::entryList(QStringLiteral("lstKivalasztott"),
                        {QStringLiteral("sor"), QStringLiteral("Kód"), QStringLiteral("Mennyiség"),
                         QStringLiteral("Pontszám"), QStringLiteral("Név")});
    lstKivalasztott->setColumnHidden(0, true);
    l->addWidget(lstKivalasztott, 1);

    care::connectSearch(edKodKeres, gridKodok, m_codes, QStringLiteral("KOD"), true);
    care::connectSearch(edKodNevKeres, gridKodok, m_codes, QStringLiteral("NEV"), false);
    // The tooltip shows the current code's description, or nothing when no row is current. The
    // entry buttons' states are refreshed on each move.
    connect(gridKodok->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        const int r = rowOf(gridKodok);
        gridKodok->setToolTip(r >= 0 ? m_codes->query().text(r, QStringLiteral("LEIRAS")) : QString());
        refreshCodeButtons();
    });
    // The button and a double-click both add a code. Likewise, the remove button and a
    // double-click in the chosen list both remove one.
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
    // The box is ticked before its handler is connected, so the setup does not reopen the BNO
    // list.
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
    // The BNO hint flag is stored as "I" or "N", and only on the user's click.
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
    // Each button is named "btnFog" plus its label, kept in toothButtons under that label, and
    // opens Fogak with the label.
    auto add = [&](const QString& label, const QString& caption, int row, int col, int span) {
        auto* b = button(QStringLiteral("btnFog") + label, caption);
        b->setMinimumWidth(24);
        toothButtons.insert(label, b);
        g->addWidget(b, row, col, 1, span);
        connect(b, &QPushButton::clicked, this, [this, label] { Fogak(label); });
    };
    // The tab is a 16-column grid. Jaw buttons span all 16 columns, quadrant buttons 8, and teeth
    // 1 each.
    add(QStringLiteral("F"), QStringLiteral("Felső állcsont"), 0, 0, 16);
    add(QStringLiteral("Q1"), QStringLiteral("1. (5)  quadráns"), 1, 0, 8);
    add(QStringLiteral("Q2"), QStringLiteral("2. (6)  quadráns"), 1, 8, 8);
    // Upper arch 18 … 11 | 21 … 28, lower arch 48 … 41 | 31 … 38, each captioned with its second digit.
    for (int i = 0; i < 8; ++i) {
        // For i = 0 the buttons are 18 and 48 in column 0, captioned "8", and 21 and 31 in column
        // 8, captioned "1". For i = 7 they are 11 and 41 in column 7 and 28 and 38 in column 15.
        add(QString::number(18 - i), QString::number(8 - i), 2, i, 1);
        add(QString::number(21 + i), QString::number(1 + i), 2, 8 + i, 1);
        add(QString::number(48 - i), QString::number(8 - i), 3, i, 1);
        add(QString::number(31 + i), QString::number(1 + i), 3, 8 + i, 1);
    }
    // Below the lower arch, quadrant 4 sits on the left and quadrant 3 on the right.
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
    // Replaces the memo's text with the current recipe's name; with no current row, nothing
    // happens.
    connect(btnRecepthez, &QPushButton::clicked, this, [this] {
        const int r = rowOf(gridRecept);
        if (r >= 0) memoRecept->setText(m_recipes->query().text(r, QStringLiteral("Nev")));
    });
    // The case id comes from the hidden box through toInt. A new case sends -1, and non-numeric
    // text sends 0. The caption names the patient.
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
    // The EU sex choice is disabled and the EU boxes below are read-only; only the form type and
    // the validity dates take input.
    cmbEuNem->setEnabled(false);
    edBiztAzon = lineEdit(QStringLiteral("edBiztAzon"), true);
    edKbiztAzon = lineEdit(QStringLiteral("edKbiztAzon"), true);
    edKartyaAzon = lineEdit(QStringLiteral("edKartyaAzon"), true);
    edKartyaDat = lineEdit(QStringLiteral("edKartyaDat"), true);
    edKbiztNev = lineEdit(QStringLiteral("edKbiztNev"), true);
    edKbiztCim = lineEdit(QStringLiteral("edKbiztCim"), true);
    // Twelve label and box pairs, one per row, labels in column 0.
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
    // The stretch row after the last pair keeps the rows at the top.
    g->setRowStretch(int(rows.size()), 1);
    // A new validity end date recomputes the log number, but not while filling; loadCase sets the
    // date under m_filling.
    connect(dtpIgdat, &QDateEdit::dateChanged, this, [this] {
        if (!m_filling) recomputeLogNumber();
    });
    return w;
}

} // namespace zk
