#include "patients/patientpage.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "app/screenfit.h"
#include "app/verdictbox.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "data/ui.h"
#include "patients/identifiers.h"
#include "patients/masterdata.h"
#include "patients/patientstore.h"
#include "patients/toothchartwidget.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace zk {

namespace {

const char* const kDiseaseFields[16] = {"b_sziv",      "b_gyomor",      "b_gyogysz",     "b_nemi",
                                        "b_tbc",       "b_vese",        "b_izulet",      "b_asztma",
                                        "b_verzekeny", "b_vernyomas_m", "b_vernyomas_a", "b_rak",
                                        "b_diabetes",  "b_aids",        "b_legzes",      "b_pszich"};
const char* const kDiseaseCaptions[16] = {"Szívbetegségek",
                                          "Gyomorproblémák",
                                          "Gyógyszerérzékenység",
                                          "Nemi betegségek",
                                          "TBC",
                                          "Veseproblémák",
                                          "Ízületi problémák",
                                          "Asztma",
                                          "Vérzékenység",
                                          "Magas vérnyomás",
                                          "Alacsony vérnyomás",
                                          "Rákos megbetegedés",
                                          "Diabetes",
                                          "AIDS",
                                          "Légzési problémák",
                                          "Pszichológiai problémák"};

enum SubPage { spPersonal = 0, spDiseases = 1, spTeeth = 2, spRecalls = 3, spInternational = 4 };

const QString kNothingChosen = QStringLiteral("Nincs kiválasztva");

QVariant textOrNull(const QString& s) {
    return s.isEmpty() ? QVariant() : QVariant(s);
}
QVariant positionOrNull(int i) {
    return i > 0 ? QVariant(i) : QVariant();
}

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength = 0) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

QComboBox* comboBox(QWidget* parent, const char* name, const QStringList& items = {}) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

void setupDateEdit(QDateEdit* d, const char* name) {
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy.MM.dd."));
    d->setCalendarPopup(true);
}

} // namespace

// ---------------------------------------------------------------- NullableDateEdit

NullableDateEdit::NullableDateEdit(QWidget* parent) : DottedDateEdit(parent) {
    setMinimumDate(QDate(1800, 1, 1));
    setSpecialValueText(QStringLiteral(" "));
    setNull();
}

QString NullableDateEdit::dotted() const {
    return isNull() ? QString() : dottedDate(date());
}

void NullableDateEdit::setDotted(const QString& text) {
    const QDate d = parseDottedDate(text.trimmed());
    if (d.isValid() && d > minimumDate())
        setDate(d);
    else
        setNull();
}

// ---------------------------------------------------------------- PatientListModel

QVariant PatientListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_list->size()) return {};
    const PatientListRow& r = m_list->row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return r.taj;
        case 1:
            return r.nev;
        case 2:
            return r.szuldatum;
        case 3:
            return r.irszam;
        case 4:
            return r.varos;
        case 5:
            return r.utca;
        case 6:
            return r.telefonszam;
        case 7:
            return r.allampolg;
        case 8:
            return r.id;
        }
        return {};
    case Qt::ForegroundRole:
        return r.torolve ? QVariant(QColor(Qt::yellow)) : QVariant();
    case Qt::BackgroundRole:
        return r.torolve ? QVariant(QColor(Qt::gray)) : QVariant();
    }
    return {};
}

QVariant PatientListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
    static const char* const captions[] = {
        "TAJ",  "Név",         "Születés dátum", "Irányítószám",   "Település",
        "Utca", "Telefonszám", "Állampolgárság", "Belső azonositó"};
    return section >= 0 && section < 9 ? QString::fromUtf8(captions[section]) : QVariant();
}

// ---------------------------------------------------------------- TPatientPage

TPatientPage::TPatientPage(TfrmKarbantart* frame) : KrbPage(frame, pgBetegtorzs) {
    auto* layout = new QVBoxLayout(this);

    // Searches and the list.
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Keresés: TAJ"), this));
    edKerTaj = lineEdit(this, "edKerTaj", 13);
    search->addWidget(edKerTaj);
    search->addWidget(new QLabel(QStringLiteral("Keresés: Név"), this));
    edKerNev = lineEdit(this, "edKerNev", 80);
    search->addWidget(edKerNev, 1);
    edUser = lineEdit(this, "edUser");
    edUser->setEnabled(false);
    edUser->setMaximumWidth(140);
    search->addWidget(edUser);
    layout->addLayout(search);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    m_model = new PatientListModel(&m_list, this);
    DBGrid1->setModel(m_model);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    const int widths[] = {80, 170, 110, 95, 110, 150, 105, 105, 105};
    for (int i = 0; i < 9; ++i)
        DBGrid1->setColumnWidth(i, widths[i]);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setMinimumHeight(160);
    layout->addWidget(DBGrid1, 2);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { rowChanged(); });
    connect(edKerTaj, &QLineEdit::textChanged, this, &TPatientPage::edKerTajChange);
    connect(edKerNev, &QLineEdit::textChanged, this, &TPatientPage::edKerNevChange);

    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    layout->addWidget(PageControl2, 3);

    // "Személyi adatok"
    auto* personal = new QWidget;
    personal->setObjectName(QStringLiteral("tsSzemelyi"));
    auto* g = new QGridLayout(personal);
    int row = 0;
    auto label = [&](const char* text, int r, int c) {
        g->addWidget(new QLabel(QString::fromUtf8(text), personal), r, c);
    };
    label("TAJ típus*:", row, 0);
    cmbTajTip = comboBox(personal, "cmbTajTip", tajTypeItems());
    cmbTajTip->setMinimumContentsLength(20);
    cmbTajTip->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    g->addWidget(cmbTajTip, row, 1, 1, 3);
    label("TAJ szám*:", row, 4);
    edTAJ = lineEdit(personal, "edTAJ", 13);
    g->addWidget(edTAJ, row++, 5);
    label("Név*:", row, 0);
    edNev = lineEdit(personal, "edNev", 80);
    g->addWidget(edNev, row, 1, 1, 3);
    label("Szül. dátum*:", row, 4);
    dtpSzuldatum = new DottedDateEdit(personal);
    setupDateEdit(dtpSzuldatum, "dtpSzuldatum");
    dtpSzuldatum->setMinimumDate(QDate(1800, 1, 1));
    g->addWidget(dtpSzuldatum, row++, 5);
    label("Ir. szám/helység :", row, 0);
    edIrszam = lineEdit(personal, "edIrszam", 4);
    edIrszam->setMaximumWidth(60);
    g->addWidget(edIrszam, row, 1);
    cmbVaros = comboBox(personal, "cmbVaros");
    cmbVaros->setEditable(true);
    cmbVaros->setInsertPolicy(QComboBox::NoInsert);
    cmbVaros->lineEdit()->setMaxLength(50);
    g->addWidget(cmbVaros, row, 2, 1, 2);
    label("Keresés-helység:", row, 4);
    edKerHelyseg = lineEdit(personal, "edKerHelyseg", 50);
    g->addWidget(edKerHelyseg, row++, 5);
    label("Utca:", row, 0);
    edUtca = lineEdit(personal, "edUtca", 50);
    g->addWidget(edUtca, row, 1, 1, 2);
    cmbUtca = comboBox(personal, "cmbUtca");
    g->addWidget(cmbUtca, row, 3);
    label("Keresés-utca:", row, 4);
    edKerUtca = lineEdit(personal, "edKerUtca", 50);
    g->addWidget(edKerUtca, row++, 5);
    label("Állampolgárság*:", row, 0);
    edAllampolg = lineEdit(personal, "edAllampolg", 3);
    edAllampolg->setMaximumWidth(60);
    g->addWidget(edAllampolg, row, 1);
    cmbAllampolg = comboBox(personal, "cmbAllampolg");
    g->addWidget(cmbAllampolg, row, 2, 1, 2);
    label("Telefonszám:", row, 4);
    edTelefon = lineEdit(personal, "edTelefon", 50);
    g->addWidget(edTelefon, row++, 5);
    label("Nem:", row, 0);
    cmbNem =
        comboBox(personal, "cmbNem", {kNothingChosen, QStringLiteral("1-Férfi"), QStringLiteral("2-Nő")});
    g->addWidget(cmbNem, row, 1, 1, 2);
    label("Foglalkozás:", row, 4);
    edJob = lineEdit(personal, "edJob", 50);
    g->addWidget(edJob, row++, 5);
    label("E-mail cím:", row, 0);
    edEmail = lineEdit(personal, "edEmail", 50);
    g->addWidget(edEmail, row, 1, 1, 3);
    label("Térítési kategória:", row, 4);
    cmbTerkat = comboBox(personal, "cmbTerkat");
    // The fund's category texts are long: the box shows the code and the start of the text, its
    // hint and its open list the whole text.
    cmbTerkat->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbTerkat->setMinimumContentsLength(60);
    cmbTerkat->view()->setMinimumWidth(760);
    cmbTerkat->view()->setTextElideMode(Qt::ElideNone);
    connect(cmbTerkat, &QComboBox::currentTextChanged, cmbTerkat,
            [this] { cmbTerkat->setToolTip(cmbTerkat->currentText()); });
    g->addWidget(cmbTerkat, row++, 5);
    label("Közgyógy ig. szám:", row, 0);
    edKgyigszam = lineEdit(personal, "edKgyigszam", 20);
    g->addWidget(edKgyigszam, row, 1, 1, 2);
    label("Közgyógy ig. lejárat dátum:", row, 4);
    dtpKgyigdat = new NullableDateEdit(personal);
    dtpKgyigdat->setObjectName(QStringLiteral("dtpKgyigdat"));
    g->addWidget(dtpKgyigdat, row++, 5);
    label("Családi állapot:", row, 0);
    cmbCsaladiall = comboBox(personal, "cmbCsaladiall", maritalStatusItems());
    g->addWidget(cmbCsaladiall, row, 1, 1, 2);
    label("Leánykori név:", row, 4);
    edLkNev = lineEdit(personal, "edLkNev", 80);
    g->addWidget(edLkNev, row++, 5);
    label("Anyja neve:", row, 0);
    edANev = lineEdit(personal, "edANev", 80);
    g->addWidget(edANev, row, 1, 1, 3);
    label("Megjegyzés:", row + 1, 0);
    memMegj = new QPlainTextEdit(personal);
    memMegj->setObjectName(QStringLiteral("memMegj"));
    memMegj->setMaximumHeight(60);
    g->addWidget(memMegj, row + 1, 1, 1, 5);
    g->setColumnStretch(2, 1);
    g->setColumnStretch(5, 1);
    PageControl2->addTab(scrolling(personal), QStringLiteral("Személyi adatok"));

    // "Betegségek"
    auto* diseases = new QWidget;
    diseases->setObjectName(QStringLiteral("tsBetegsegek"));
    auto* dg = new QGridLayout(diseases);
    for (int i = 0; i < 16; ++i) {
        chkBetegseg[i] = new QCheckBox(QString::fromUtf8(kDiseaseCaptions[i]), diseases);
        chkBetegseg[i]->setObjectName(QStringLiteral("chk_") + QLatin1String(kDiseaseFields[i]));
        dg->addWidget(chkBetegseg[i], i % 8, i / 8);
    }
    cmbHepatitis = comboBox(diseases, "cmbHepatitis",
                            {QStringLiteral("Hepatitis"), QStringLiteral("A"), QStringLiteral("B"),
                             QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E")});
    dg->addWidget(cmbHepatitis, 0, 2);
    dg->setColumnStretch(3, 1);
    dg->setRowStretch(8, 1);
    PageControl2->addTab(scrolling(diseases), QStringLiteral("Betegségek"));

    // "Fogstátusz"
    auto* teeth = new QWidget;
    teeth->setObjectName(QStringLiteral("tsFogstatusz"));
    auto* tl = new QHBoxLayout(teeth);
    auto* tg = new QGridLayout;
    auto tlabel = [&](const char* text, int r) {
        tg->addWidget(new QLabel(QString::fromUtf8(text), teeth), r, 0);
    };
    tlabel("Utolsó kezelés dátuma:", 0);
    dtpUtolsokezeles = new NullableDateEdit(teeth);
    dtpUtolsokezeles->setObjectName(QStringLiteral("dtpUtolsokezeles"));
    tg->addWidget(dtpUtolsokezeles, 0, 1);
    tlabel("Utolsó felülvizsgálat dátuma:", 1);
    dtpFelulvizsgalva = new NullableDateEdit(teeth);
    dtpFelulvizsgalva->setObjectName(QStringLiteral("dtpFelulvizsgalva"));
    tg->addWidget(dtpFelulvizsgalva, 1, 1);
    tlabel("Napi cigaretták száma (szál/nap):", 2);
    edNapiciga = lineEdit(teeth, "edNapiciga", 3);
    edNapiciga->setValidator(new QIntValidator(0, 999, edNapiciga));
    tg->addWidget(edNapiciga, 2, 1);
    tlabel("Fogak érzékenysége:", 3);
    cmbFogerzekeny =
        comboBox(teeth, "cmbFogerzekeny",
                 {kNothingChosen, QStringLiteral("Nem érzékeny"), QStringLiteral("Kissé érzékeny"),
                  QStringLiteral("Érzékeny"), QStringLiteral("Nagyon érzékeny")});
    tg->addWidget(cmbFogerzekeny, 3, 1);
    tlabel("Fogszín:", 4);
    QStringList shades{kNothingChosen};
    for (QChar letter : QStringLiteral("ABCD"))
        for (int n = 1; n <= 5; ++n)
            shades << QString(letter) + QString::number(n);
    cmbFogszin = comboBox(teeth, "cmbFogszin", shades);
    tg->addWidget(cmbFogszin, 4, 1);
    chkVerzofoginy = new QCheckBox(QStringLiteral("Vérző fogíny"), teeth);
    chkVerzofoginy->setObjectName(QStringLiteral("chk_b_verzofoginy"));
    tg->addWidget(chkVerzofoginy, 5, 1);
    tg->setRowStretch(6, 1);
    tl->addLayout(tg);
    Fogstatusz = new TToothChart(teeth);
    tl->addWidget(Fogstatusz, 1);
    PageControl2->addTab(scrolling(teeth), QStringLiteral("Fogstátusz"));

    // "Visszarendelések"
    auto* recalls = new QWidget;
    recalls->setObjectName(QStringLiteral("tsVisszarendeles"));
    auto* rg = new QGridLayout(recalls);
    dtpVissza = new DottedDateEdit(recalls);
    setupDateEdit(dtpVissza, "dtpVissza");
    dtpVisszaIdo = new QTimeEdit(recalls);
    dtpVisszaIdo->setObjectName(QStringLiteral("dtpVisszaIdo"));
    dtpVisszaIdo->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    btnVisszaHozzaad = new QPushButton(QStringLiteral("Visszarendelés hozzáadása"), recalls);
    btnVisszaHozzaad->setObjectName(QStringLiteral("btnVisszaHozzaad"));
    btnVisszaTorol = new QPushButton(QStringLiteral("Törlés"), recalls);
    btnVisszaTorol->setObjectName(QStringLiteral("btnVisszaTorol"));
    edVisszarendelve = lineEdit(recalls, "edVisszarendelve", 50);
    edVisszarendelve->setReadOnly(true);
    rg->addWidget(dtpVissza, 0, 0);
    rg->addWidget(dtpVisszaIdo, 0, 1);
    rg->addWidget(btnVisszaHozzaad, 0, 2);
    rg->addWidget(edVisszarendelve, 1, 0, 1, 2);
    rg->addWidget(btnVisszaTorol, 1, 2);
    rg->setColumnStretch(3, 1);
    rg->setRowStretch(2, 1);
    connect(btnVisszaHozzaad, &QPushButton::clicked, this, &TPatientPage::btnVisszaHozzaadClick);
    connect(btnVisszaTorol, &QPushButton::clicked, this, &TPatientPage::btnVisszaTorolClick);
    PageControl2->addTab(scrolling(recalls), QStringLiteral("Visszarendelések"));

    // "Nemzetközi szerz. alapján történő ellátás"
    auto* intl = new QWidget;
    intl->setObjectName(QStringLiteral("tsNemzetkozi"));
    auto* il = new QVBoxLayout(intl);
    auto* group = new QGroupBox(
        QStringLiteral("Az Európai Gazdasági Térség és Svájc állampolgárainak biztosítási adatai"), intl);
    auto* ig = new QGridLayout(group);
    int ir = 0;
    auto irow = [&](const char* text, QWidget* w) {
        ig->addWidget(new QLabel(QString::fromUtf8(text), group), ir, 0);
        ig->addWidget(w, ir++, 1);
    };
    irow("Családnév*:", edLastName = lineEdit(group, "edLastName", 31));
    irow("Keresztnév*:", edFirstName = lineEdit(group, "edFirstName", 26));
    dtpEUSzuldatum = new NullableDateEdit(group);
    dtpEUSzuldatum->setObjectName(QStringLiteral("dtpEUSzuldatum"));
    dtpEUSzuldatum->setEnabled(false);
    irow("Születés dátum*:", dtpEUSzuldatum);
    cmbEUNem =
        comboBox(group, "cmbEUNem", {kNothingChosen, QStringLiteral("1-Férfi"), QStringLiteral("2-Nő")});
    cmbEUNem->setEnabled(false);
    irow("Nem*:", cmbEUNem);
    irow("Biztosítási/személyi azonosító szám*:", edBiztAzon = lineEdit(group, "edBiztAzon", 20));
    edEUAllam = lineEdit(group, "edEUAllam", 3);
    edEUAllam->setEnabled(false);
    irow("Külföldi biztosító állam azonosító jele*:", edEUAllam);
    irow("Külföldi biztosító azonosító száma*:", edKbiztAzon = lineEdit(group, "edKbiztAzon", 26));
    irow("Ellátott biztosítási kártyájának azonosító száma*:",
         edKartyaAzon = lineEdit(group, "edKartyaAzon", 20));
    dtpKartyaDat = new NullableDateEdit(group);
    dtpKartyaDat->setObjectName(QStringLiteral("dtpKartyaDat"));
    irow("Ellátott biztosítási kártyájának lejárati ideje*:", dtpKartyaDat);
    irow("Külföldi biztosító neve*:", edKbiztNev = lineEdit(group, "edKbiztNev", 30));
    irow("Külföldi biztosító címe*:", edKbiztCim = lineEdit(group, "edKbiztCim", 40));
    il->addWidget(group);
    il->addStretch();
    PageControl2->addTab(scrolling(intl), QStringLiteral("Nemzetközi szerz. alapján történő ellátás"));

    // What the user types; the filling of the controls by the program does not count.
    connect(edKerHelyseg, &QLineEdit::textEdited, this, &TPatientPage::edKerHelysegChange);
    connect(edIrszam, &QLineEdit::textEdited, this, &TPatientPage::edIrszamChange);
    connect(cmbVaros, &QComboBox::activated, this, [this](int i) { cmbVarosChoose(cmbVaros->itemText(i)); });
    connect(cmbUtca, &QComboBox::activated, this, &TPatientPage::cmbUtcaChoose);
    connect(edKerUtca, &QLineEdit::textEdited, this, &TPatientPage::edKerUtcaChange);
    connect(edAllampolg, &QLineEdit::textEdited, this, &TPatientPage::edAllampolgChange);
    connect(edAllampolg, &QLineEdit::textChanged, edEUAllam, &QLineEdit::setText);
    connect(cmbAllampolg, &QComboBox::activated, this, &TPatientPage::cmbAllampolgChoose);
    connect(cmbNem, &QComboBox::currentIndexChanged, cmbEUNem, &QComboBox::setCurrentIndex);
    connect(dtpSzuldatum, &QDateEdit::dateChanged, this, &TPatientPage::dtpSzuldatumChange);
    connect(edKgyigszam, &QLineEdit::textEdited, this, &TPatientPage::edKgyigszamChange);
    connect(edTAJ, &QLineEdit::editingFinished, this, &TPatientPage::edTAJExit);

    m_editors = {cmbTajTip,
                 edTAJ,
                 edNev,
                 dtpSzuldatum,
                 edIrszam,
                 cmbVaros,
                 edUtca,
                 cmbUtca,
                 edAllampolg,
                 cmbAllampolg,
                 edTelefon,
                 cmbNem,
                 edJob,
                 edEmail,
                 cmbTerkat,
                 edKgyigszam,
                 dtpKgyigdat,
                 cmbCsaladiall,
                 edLkNev,
                 edANev,
                 memMegj,
                 edKerHelyseg,
                 edKerUtca,
                 cmbHepatitis,
                 dtpUtolsokezeles,
                 dtpFelulvizsgalva,
                 edNapiciga,
                 cmbFogerzekeny,
                 cmbFogszin,
                 chkVerzofoginy,
                 dtpVissza,
                 dtpVisszaIdo,
                 btnVisszaHozzaad,
                 btnVisszaTorol,
                 edLastName,
                 edFirstName,
                 edBiztAzon,
                 edKbiztAzon,
                 edKartyaAzon,
                 dtpKartyaDat,
                 edKbiztNev,
                 edKbiztCim};
    for (QCheckBox* c : chkBetegseg)
        m_editors << c;
    setEditing(false);
}

int TPatientPage::currentRow() const {
    return m_list.indexOfId(m_currentId);
}

void TPatientPage::setup() {
    TfrmKarbantart* f = frame();
    f->setWindowTitle(QStringLiteral("Törzsadatok karbantartása"));
    Database& db = Database::main();
    if (!m_setUp) {
        // The code tables are read once per window; the list on every set-up.
        m_setUp = true;
        m_loading = true;
        m_address.load(db);
        cmbVaros->clear();
        cmbVaros->addItems(m_address.towns());
        cmbVaros->setCurrentIndex(-1);
        cmbAllampolg->clear();
        for (const AddressBook::Country& c : m_address.countries())
            cmbAllampolg->addItem(c.orszag);
        cmbTerkat->clear();
        cmbTerkat->addItem(kNothingChosen);
        const Query t = md::MasterStore(db).categoryCodes();
        for (int i = 0; i < t.size(); ++i)
            cmbTerkat->addItem(t.value(i, 0).toString().left(2) + u'-' + t.value(i, 1).toString());
        m_loading = false;
    }
    f->chkTorolt->setEnabled(true);
    f->BitBtnKepek->setEnabled(true);
    f->BitBtnKortortenet->setEnabled(true);
    f->setBrowseButtons();
    if (!m_currentId && f->preselectedPatient()) {
        // The caller's search text is shown; the list stays on the chosen patient, whoever else
        // holds the same identifier.
        const QSignalBlocker block(edKerTaj);
        edKerTaj->setText(f->preselectedTajSearch());
    }
    loadList(m_currentId ? m_currentId : f->preselectedPatient());
}

void TPatientPage::loadList(qlonglong keepId) {
    ui::BusyCursor busy;
    m_list.load(Database::main(), frame()->hideDeleted());
    m_model->reload();
    m_lastNameSearch.clear();
    m_lastNameHit = -1;
    int row = keepId ? m_list.indexOfId(keepId) : -1;
    if (row < 0 && !m_list.isEmpty()) row = 0;
    showRow(row);
}

void TPatientPage::goToRow(int row) {
    if (row < 0 || row >= m_list.size()) return;
    DBGrid1->scrollTo(m_model->index(row, 0));
    if (DBGrid1->currentIndex().row() == row && m_list.row(row).id == m_currentId) return;
    showRow(row);
}

void TPatientPage::rowChanged() {
    if (m_loading || frame()->editing()) return;
    const int row = DBGrid1->currentIndex().row();
    if (row >= 0 && row < m_list.size() && m_list.row(row).id != m_currentId) showRow(row);
}

void TPatientPage::showRow(int row) {
    {
        const QSignalBlocker block(DBGrid1->selectionModel());
        if (row >= 0) {
            DBGrid1->selectionModel()->setCurrentIndex(
                m_model->index(row, 1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            DBGrid1->scrollTo(m_model->index(row, 0));
        } else {
            DBGrid1->selectionModel()->clear();
        }
    }
    DBGrid1->viewport()->update();
    TfrmKarbantart* f = frame();
    clearMarks();
    if (row < 0) {
        m_currentId = 0;
        m_currentUser.clear();
        m_currentDeleted = false;
        clearControls();
        f->setRowButtons(false, false, true);
    } else {
        const PatientListRow& r = m_list.row(row);
        m_currentId = r.id;
        m_currentUser = r.user;
        m_currentDeleted = r.torolve;
        const Query q = PatientStore().row(r.id);
        if (q.isEmpty())
            clearControls();
        else
            showPatient(q);
        f->setRowButtons(true, r.torolve, true);
    }
    // Opened for a patient chosen by the case window: that patient cannot be deleted from here.
    if (f->preselectedPatient()) f->BitBtnTorol->setEnabled(false);
    f->setWindowTitle(QStringLiteral("Törzsadatok karbantartása"));
}

void TPatientPage::showPatient(const Query& q) {
    m_loading = true;
    auto s = [&](const char* field) { return q.text(0, QString::fromLatin1(field)); };
    auto n = [&](const char* field) { return q.value(0, QString::fromLatin1(field)).toInt(); };
    cmbTajTip->setCurrentIndex(tajTypePosition(s("TajTip")));
    edTAJ->setText(s("TAJ"));
    edNev->setText(s("Nev"));
    const QDate birth = parseDottedDate(s("szuldatum"));
    dtpSzuldatum->setDate(birth.isValid() ? birth : QDate(1900, 1, 1));
    dtpEUSzuldatum->setDate(dtpSzuldatum->date());
    edIrszam->setText(s("irszam"));
    cmbVaros->setCurrentIndex(cmbVaros->findText(s("varos")));
    cmbVaros->setEditText(s("varos"));
    edUtca->setText(s("utca"));
    cmbUtca->clear();
    m_streets.clear();
    edAllampolg->setText(s("allampolg"));
    cmbAllampolg->setCurrentIndex(m_address.countryOfCode(s("allampolg")));
    edTelefon->setText(s("telefonszam"));
    const int nem = n("nem");
    cmbNem->setCurrentIndex(nem >= 1 && nem <= 2 ? nem : 0);
    edJob->setText(s("job"));
    edEmail->setText(s("email"));
    selectCategory(s("terkat2"));
    edKgyigszam->setText(s("kgyigszam"));
    dtpKgyigdat->setDotted(s("kgyigdat"));
    cmbCsaladiall->setCurrentIndex(maritalStatusEntry(n("csaladiall")));
    edLkNev->setText(s("lkNev"));
    edANev->setText(s("aNev"));
    memMegj->setPlainText(s("megj"));
    for (int i = 0; i < 16; ++i)
        chkBetegseg[i]->setChecked(n(kDiseaseFields[i]) != 0);
    const int hep = n("b_hepatitis");
    cmbHepatitis->setCurrentIndex(hep > 0 && hep < cmbHepatitis->count() ? hep : 0);
    dtpUtolsokezeles->setDotted(s("utolsokezeles"));
    dtpFelulvizsgalva->setDotted(s("felulvizsgalva"));
    edNapiciga->setText(q.value(0, QStringLiteral("napiciga")).isNull() ? QString() : s("napiciga"));
    const int erz = n("fogerzekeny");
    cmbFogerzekeny->setCurrentIndex(erz > 0 && erz < cmbFogerzekeny->count() ? erz : 0);
    const int szin = n("fogszin");
    cmbFogszin->setCurrentIndex(szin > 0 && szin < cmbFogszin->count() ? szin : 0);
    chkVerzofoginy->setChecked(n("b_verzofoginy") != 0);
    QStringList teeth;
    for (int i = 1; i <= kChartPositions; ++i)
        teeth << q.text(0, QStringLiteral("fog%1").arg(i));
    Fogstatusz->showValues(teeth);
    edVisszarendelve->setText(s("visszarendelve"));
    edLastName->setText(s("LastName"));
    edFirstName->setText(s("FirstName"));
    edBiztAzon->setText(s("bizt_azon"));
    edKbiztAzon->setText(s("kbizt_azon"));
    edKartyaAzon->setText(s("kartya_azon"));
    dtpKartyaDat->setDotted(s("kartya_dat"));
    edKbiztNev->setText(s("kbizt_nev"));
    edKbiztCim->setText(s("kbizt_cim"));
    edUser->setText(s("user"));
    m_loading = false;
}

void TPatientPage::clearControls() {
    m_loading = true;
    for (QLineEdit* e : {edTAJ,       edNev,        edIrszam,         edUtca,     edAllampolg, edTelefon,
                         edJob,       edEmail,      edKgyigszam,      edLkNev,    edANev,      edKerHelyseg,
                         edKerUtca,   edNapiciga,   edVisszarendelve, edLastName, edFirstName, edBiztAzon,
                         edKbiztAzon, edKartyaAzon, edKbiztNev,       edKbiztCim, edUser})
        e->clear();
    cmbTajTip->setCurrentIndex(-1);
    dtpSzuldatum->setDate(QDate(1900, 1, 1));
    dtpEUSzuldatum->setDate(dtpSzuldatum->date());
    cmbVaros->setCurrentIndex(-1);
    cmbVaros->setEditText(QString());
    cmbUtca->clear();
    m_streets.clear();
    cmbAllampolg->setCurrentIndex(-1);
    for (QComboBox* c : {cmbNem, cmbTerkat, cmbCsaladiall, cmbHepatitis, cmbFogerzekeny, cmbFogszin})
        c->setCurrentIndex(0);
    for (NullableDateEdit* d : {dtpKgyigdat, dtpUtolsokezeles, dtpFelulvizsgalva, dtpKartyaDat})
        d->setNull();
    memMegj->clear();
    for (QCheckBox* c : chkBetegseg)
        c->setChecked(false);
    chkVerzofoginy->setChecked(false);
    Fogstatusz->clear();
    m_loading = false;
}

void TPatientPage::setEditing(bool on) {
    for (QWidget* w : m_editors) {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setReadOnly(!on);
        else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
            t->setReadOnly(!on);
        else
            w->setEnabled(on);
    }
    edVisszarendelve->setReadOnly(true);
    Fogstatusz->setMarkingEnabled(on);
    DBGrid1->setEnabled(!on);
    edKerTaj->setEnabled(!on);
    edKerNev->setEnabled(!on);
}

void TPatientPage::startNew() {
    m_declined7K = false;
    clearMarks();
    clearControls();
    // A new patient starts born on 1900.01.01. (which the save refuses until changed), Hungarian.
    m_loading = true;
    edAllampolg->setText(QStringLiteral("HUN"));
    cmbAllampolg->setCurrentIndex(m_address.countryOfCode(QStringLiteral("HUN")));
    m_loading = false;
    dtpVissza->setDate(Clock::today());
    PageControl2->setCurrentIndex(spPersonal);
    cmbTajTip->setFocus();
}

void TPatientPage::startModify() {
    m_declined7K = false;
    clearMarks();
    dtpVissza->setDate(Clock::today());
    cmbTajTip->setFocus();
}

void TPatientPage::backToBrowse() {
    frame()->setBrowseButtons();
    frame()->chkTorolt->setEnabled(true);
    frame()->BitBtnKepek->setEnabled(true);
    frame()->BitBtnKortortenet->setEnabled(true);
    showRow(currentRow());
}

Patient TPatientPage::collect() const {
    Patient e;
    const bool modify = frame()->mode() == EditMode::Modify;
    e.id = modify ? m_currentId : 0;
    e.user = modify ? m_currentUser : QString();
    e.tajType = tajTypeCode(cmbTajTip->currentIndex());
    e.taj = edTAJ->text();
    e.nev = edNev->text();
    e.szuldatum = dtpSzuldatum->date();
    e.nem = cmbNem->currentIndex();
    e.allampolg = edAllampolg->text().trimmed().toUpper();
    e.terkat2 = chosenCategory();
    auto& f = e.fields;
    f.insert(QStringLiteral("irszam"), textOrNull(edIrszam->text()));
    f.insert(QStringLiteral("varos"), textOrNull(cmbVaros->currentText()));
    f.insert(QStringLiteral("utca"), textOrNull(edUtca->text()));
    f.insert(QStringLiteral("telefonszam"), textOrNull(edTelefon->text()));
    f.insert(QStringLiteral("job"), textOrNull(edJob->text()));
    f.insert(QStringLiteral("email"), textOrNull(edEmail->text()));
    f.insert(QStringLiteral("kgyigszam"), textOrNull(edKgyigszam->text()));
    f.insert(QStringLiteral("kgyigdat"), textOrNull(dtpKgyigdat->dotted()));
    f.insert(QStringLiteral("csaladiall"), positionOrNull(cmbCsaladiall->currentIndex()));
    f.insert(QStringLiteral("lkNev"), textOrNull(edLkNev->text()));
    f.insert(QStringLiteral("aNev"), textOrNull(edANev->text()));
    f.insert(QStringLiteral("megj"), textOrNull(memMegj->toPlainText()));
    for (int i = 0; i < 16; ++i)
        f.insert(QString::fromLatin1(kDiseaseFields[i]), chkBetegseg[i]->isChecked() ? 1 : 0);
    f.insert(QStringLiteral("b_hepatitis"), positionOrNull(cmbHepatitis->currentIndex()));
    f.insert(QStringLiteral("utolsokezeles"), textOrNull(dtpUtolsokezeles->dotted()));
    f.insert(QStringLiteral("felulvizsgalva"), textOrNull(dtpFelulvizsgalva->dotted()));
    f.insert(QStringLiteral("napiciga"),
             edNapiciga->text().isEmpty() ? QVariant() : QVariant(edNapiciga->text().toInt()));
    f.insert(QStringLiteral("fogerzekeny"), positionOrNull(cmbFogerzekeny->currentIndex()));
    f.insert(QStringLiteral("fogszin"), positionOrNull(cmbFogszin->currentIndex()));
    f.insert(QStringLiteral("b_verzofoginy"), chkVerzofoginy->isChecked() ? 1 : 0);
    f.insert(QStringLiteral("visszarendelve"), textOrNull(edVisszarendelve->text()));
    f.insert(QStringLiteral("LastName"), textOrNull(edLastName->text()));
    f.insert(QStringLiteral("FirstName"), textOrNull(edFirstName->text()));
    f.insert(QStringLiteral("bizt_azon"), textOrNull(edBiztAzon->text()));
    f.insert(QStringLiteral("kbizt_azon"), textOrNull(edKbiztAzon->text()));
    f.insert(QStringLiteral("kartya_azon"), textOrNull(edKartyaAzon->text()));
    f.insert(QStringLiteral("kartya_dat"), textOrNull(dtpKartyaDat->dotted()));
    f.insert(QStringLiteral("kbizt_nev"), textOrNull(edKbiztNev->text()));
    f.insert(QStringLiteral("kbizt_cim"), textOrNull(edKbiztCim->text()));
    // The tooth fields are written from the chart: every position first emptied, then the marks.
    const QStringList teeth = Fogstatusz->values();
    for (int i = 0; i < kChartPositions; ++i)
        f.insert(QStringLiteral("fog%1").arg(i + 1), textOrNull(teeth[i]));
    return e;
}

bool TPatientPage::save() {
    clearMarks();
    const Patient e = collect();
    const PatientSaveResult r = PatientStore().save(e);
    showVerdict(r.verdict);
    if (!r.saved) {
        if (r.writeFailed) return true; // back to browse with the old row
        // The field the failed check names turns red and gets the focus.
        namespace pf = patientfield;
        const std::pair<QString, QWidget*> fields[] = {{pf::kTajType, cmbTajTip},
                                                       {pf::kTaj, edTAJ},
                                                       {pf::kName, edNev},
                                                       {pf::kBirthDate, dtpSzuldatum},
                                                       {pf::kCitizenship, edAllampolg},
                                                       {pf::kSex, cmbNem}};
        const Finding* failure = r.verdict.firstError();
        for (const auto& [field, widget] : fields)
            if (failure && field == failure->field) markField(widget, spPersonal);
        return false;
    }
    m_currentId = r.id;
    PatientListRow row;
    if (PatientList::readRow(Database::main(), r.id, &row)) {
        m_list.put(row);
        m_model->reload();
    }
    if (e.isNew()) {
        // Exports of the new patient to the other registers, when they are switched on.
        TfrmKarbantart* f = frame();
        f->setProperty("patientId", r.id);
        if (IniRead(QStringLiteral("Egyeb"), QStringLiteral("DUNO_export")) == QLatin1String("1"))
            gui::runStep(names::kStepDunoExport, f);
        if (IniRead(QStringLiteral("Egyeb"), QStringLiteral("porvalix_export")) == QLatin1String("1") &&
            IniRead(QStringLiteral("Database"), QStringLiteral("defaultintezet"))
                .startsWith(QLatin1String("K517")))
            gui::runStep(names::kStepPorvalixExport, f);
    }
    return true;
}

void TPatientPage::markField(QWidget* w, int subPage) {
    w->setStyleSheet(QStringLiteral("background-color: #ff8080"));
    m_marked << w;
    PageControl2->setCurrentIndex(subPage);
    w->setFocus();
}

void TPatientPage::clearMarks() {
    for (QWidget* w : m_marked)
        w->setStyleSheet(QString());
    m_marked.clear();
}

void TPatientPage::toggleDeleted() {
    if (!m_currentId) return;
    const qlonglong id = m_currentId;
    PatientStore store;
    Answers answers;
    bool changed = false;
    Verdict v = store.toggleDeleted(id, answers, &changed);
    if (v.openQuestion() && showVerdict(v, &answers)) v = store.toggleDeleted(id, answers, &changed);
    if (!changed) {
        if (!v.openQuestion()) showVerdict(v);
        return;
    }
    const int row = currentRow();
    PatientListRow r;
    if (frame()->hideDeleted() && !m_currentDeleted) {
        // The deleted patient leaves the list; the next one becomes current.
        m_list.remove(id);
        m_model->reload();
        showRow(qMin(row, m_list.size() - 1));
        return;
    }
    if (PatientList::readRow(Database::main(), id, &r)) m_list.put(r);
    m_model->reload();
    showRow(m_list.indexOfId(id));
}

void TPatientPage::print() {
    if (m_currentId) gui::openWindow(names::kPrintPatientSheet, frame(), int(m_currentId));
}

void TPatientPage::pictures() {
    gui::openWindow(names::kKepek, frame(), frame()->mode() == EditMode::New ? 0 : int(m_currentId));
}

void TPatientPage::history() {
    if (m_currentId) gui::openWindow(names::kPrintPatientHistory, frame(), int(m_currentId));
}

void TPatientPage::hideDeletedChanged() {
    if (!frame()->editing()) loadList(m_currentId);
}

// ---------------------------------------------------------------- searches

void TPatientPage::edKerTajChange(const QString& text) {
    const int row = m_list.findTaj(text);
    if (row >= 0) goToRow(row);
}

void TPatientPage::edKerNevChange(const QString& text) {
    // Typing on extends the previous text: the next hit cannot lie before the previous one.
    const bool extends =
        m_lastNameHit >= 0 && !m_lastNameSearch.isEmpty() && text.startsWith(m_lastNameSearch);
    const int row = m_list.findNamePrefix(text, extends ? m_lastNameHit : 0);
    m_lastNameSearch = text;
    m_lastNameHit = row;
    if (row >= 0) goToRow(row);
}

void TPatientPage::edKerHelysegChange(const QString& text) {
    AddressBook::PostCode pc;
    if (!m_address.findTown(text, &pc)) return;
    cmbVaros->setCurrentIndex(cmbVaros->findText(pc.telepules));
    cmbVaros->setEditText(pc.telepules);
    edIrszam->setText(pc.irszam);
    fillStreets(pc.irszam);
}

void TPatientPage::edIrszamChange(const QString& text) {
    AddressBook::PostCode pc;
    if (m_address.findPostCode(text, &pc)) {
        cmbVaros->setCurrentIndex(cmbVaros->findText(pc.telepules));
        cmbVaros->setEditText(pc.telepules);
    }
    fillStreets(text);
}

void TPatientPage::cmbVarosChoose(const QString& town) {
    edIrszam->setText(m_address.postCodeOfTown(town));
    cmbUtca->clear();
    m_streets.clear();
}

void TPatientPage::fillStreets(const QString& irszam) {
    m_streets = AddressBook::streets(Database::main(), irszam);
    cmbUtca->clear();
    if (m_streets.isEmpty()) return;
    cmbUtca->addItem(kNothingChosen);
    cmbUtca->addItems(m_streets);
    cmbUtca->setCurrentIndex(1);
}

void TPatientPage::cmbUtcaChoose(int index) {
    if (index > 0 && index < cmbUtca->count()) edUtca->setText(cmbUtca->itemText(index));
}

void TPatientPage::edKerUtcaChange(const QString& text) {
    const int i = AddressBook::findStreet(m_streets, edIrszam->text(), text);
    if (i < 0) return;
    cmbUtca->setCurrentIndex(i + 1);
    edUtca->setText(m_streets[i]);
}

void TPatientPage::edAllampolgChange(const QString& code) {
    cmbAllampolg->setCurrentIndex(m_address.countryOfCode(code.trimmed()));
}

void TPatientPage::cmbAllampolgChoose(int index) {
    const int i = m_address.countryOfName(cmbAllampolg->itemText(index));
    if (i >= 0) edAllampolg->setText(m_address.countries()[i].kod);
}

// ---------------------------------------------------------------- defaults while editing

void TPatientPage::dtpSzuldatumChange() {
    dtpEUSzuldatum->setDate(dtpSzuldatum->date());
    if (m_loading || !frame()->editing()) return;
    selectCategory(categoryForAge(dtpSzuldatum->date(), Clock::today()));
}

void TPatientPage::edKgyigszamChange(const QString& text) {
    // Asked once per edit: after a No the user is not asked again at every keystroke.
    if (m_loading || !frame()->editing() || text.isEmpty() || m_declined7K) return;
    if (chosenCategory() == QLatin1String("7K")) return;
    if (showVerdict(category7KQuestion(chosenCategory())))
        selectCategory(QStringLiteral("7K"));
    else
        m_declined7K = true;
}

void TPatientPage::edTAJExit() {
    if (m_loading || !frame()->editing()) return;
    const QString type = tajTypeCode(cmbTajTip->currentIndex());
    if (type.isEmpty() || TajValid(edTAJ->text(), type)) return;
    MyMessage(QStringLiteral("Hibásan kitöltött  TAJ-szám mező! ") + edTAJ->text(), mkError, mbOk,
              QStringLiteral("Hiba a rögzítéskor"));
}

void TPatientPage::btnVisszaHozzaadClick() {
    edVisszarendelve->setText(dottedDate(dtpVissza->date()) +
                              dtpVisszaIdo->time().toString(QStringLiteral("HH:mm:ss")));
}

void TPatientPage::btnVisszaTorolClick() {
    edVisszarendelve->clear();
}

void TPatientPage::selectCategory(const QString& code) {
    int index = 0;
    if (!code.isEmpty())
        for (int i = 1; i < cmbTerkat->count(); ++i)
            if (cmbTerkat->itemText(i).left(2) == code) {
                index = i;
                break;
            }
    cmbTerkat->setCurrentIndex(index);
}

QString TPatientPage::chosenCategory() const {
    return cmbTerkat->currentIndex() > 0 ? cmbTerkat->currentText().left(2) : QString();
}

} // namespace zk
