// The sub-pages of the patient page as they are laid out: personal data, diseases, teeth,
// recalls and the foreign insurance data; and the date box that may stay empty.
#include "patients/patientpage.h"

#include "patients/identifiers.h"
#include "patients/masterpages/pagekit.h"
#include "patients/patientpage_parts.h"
#include "patients/patientstore.h"
#include "patients/toothchartwidget.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace zk {

using namespace patientparts;
using pagekit::comboBox;
using pagekit::lineEdit;

namespace {

// Gives a date box the dotted year-first display and a calendar popup. The birth date and the
// recall date use it; the NullableDateEdit boxes don't go through it.
void setupDateEdit(QDateEdit* d, const char* name) {
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy.MM.dd."));
    d->setCalendarPopup(true);
}

} // namespace

// Qt shows the special value text whenever the value equals the minimum date. With 1800-01-01 as
// the minimum and a single space as that text, a box at the minimum looks blank. The constructor
// starts the box empty through setNull().
NullableDateEdit::NullableDateEdit(QWidget* parent) : DottedDateEdit(parent) {
    setMinimumDate(QDate(1800, 1, 1));
    setSpecialValueText(QStringLiteral(" "));
    setNull();
}

// An empty box gives an empty string, so callers can store nothing instead of a date; otherwise
// the date comes back in dotted form.
QString NullableDateEdit::dotted() const {
    return isNull() ? QString() : dottedDate(date());
}

// The box is emptied when the text doesn't give a valid date, or gives one not later than the
// minimum. A text that parses to exactly 1800-01-01 therefore ends up blank rather than shown,
// since that minimum is the value the box uses for blank.
void NullableDateEdit::setDotted(const QString& text) {
    const QDate d = parseDottedDate(text.trimmed());
    if (d.isValid() && d > minimumDate())
        setDate(d);
    else
        setNull();
}

// "Személyi adatok"
QWidget* TPatientPage::personalPage() {
    // Labels go in columns 0 and 4, with their fields in columns 1 to 3 and in column 5. row is
    // advanced only after the right-hand field, so each grid row holds one left pair and one right
    // pair.
    auto* personal = new QWidget;
    personal->setObjectName(QStringLiteral("tsSzemelyi"));
    auto* g = new QGridLayout(personal);
    int row = 0;
    auto label = [&](const char* text, int r, int c) {
        g->addWidget(new QLabel(QString::fromUtf8(text), personal), r, c);
    };
    label("TAJ típus*:", row, 0);
    cmbTajTip = comboBox(personal, "cmbTajTip", tajTypeItems());
    // The box sizes to a minimum of 20 characters instead of to its longest item, so the items'
    // length doesn't set the width of the left columns.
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
    // Unlike the nullable boxes, the birth date has no blank text, so the minimum 1800-01-01 shows
    // as a real date.
    dtpSzuldatum->setMinimumDate(QDate(1800, 1, 1));
    g->addWidget(dtpSzuldatum, row++, 5);
    label("Ir. szám/helység :", row, 0);
    edIrszam = lineEdit(personal, "edIrszam", 4);
    edIrszam->setMaximumWidth(60);
    g->addWidget(edIrszam, row, 1);
    cmbVaros = comboBox(personal, "cmbVaros");
    // Editable, so a town that isn't in the list can be typed; NoInsert keeps typed text out of
    // the list itself.
    cmbVaros->setEditable(true);
    cmbVaros->setInsertPolicy(QComboBox::NoInsert);
    // The length limit goes on the combo's own line edit, because QComboBox has no limit of its
    // own.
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
    // Positions 1 and 2 are the only values the save check accepts for sex; position 0,
    // kNothingChosen, fails it.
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
    // Sixty characters is the width the closed box keeps, whatever the length of the longest
    // category.
    cmbTerkat->setMinimumContentsLength(60);
    cmbTerkat->view()->setMinimumWidth(760);
    cmbTerkat->view()->setTextElideMode(Qt::ElideNone);
    // The combo is the context object, so the connection ends with it; the tooltip follows each
    // change of the current text.
    connect(cmbTerkat, &QComboBox::currentTextChanged, cmbTerkat,
            [this] { cmbTerkat->setToolTip(cmbTerkat->currentText()); });
    g->addWidget(cmbTerkat, row++, 5);
    label("Közgyógy ig. szám:", row, 0);
    edKgyigszam = lineEdit(personal, "edKgyigszam", 20);
    g->addWidget(edKgyigszam, row, 1, 1, 2);
    label("Közgyógy ig. lejárat dátum:", row, 4);
    // A nullable box, so this expiry date may stay empty and then reads back as an empty string.
    dtpKgyigdat = new NullableDateEdit(personal);
    dtpKgyigdat->setObjectName(QStringLiteral("dtpKgyigdat"));
    g->addWidget(dtpKgyigdat, row++, 5);
    label("Családi állapot:", row, 0);
    // Positions match stored codes through maritalStatusEntry, with position 0 meaning not given.
    cmbCsaladiall = comboBox(personal, "cmbCsaladiall", maritalStatusItems());
    g->addWidget(cmbCsaladiall, row, 1, 1, 2);
    label("Leánykori név:", row, 4);
    edLkNev = lineEdit(personal, "edLkNev", 80);
    g->addWidget(edLkNev, row++, 5);
    label("Anyja neve:", row, 0);
    edANev = lineEdit(personal, "edANev", 80);
    g->addWidget(edANev, row, 1, 1, 3);
    // The comment row uses row + 1 because row isn't advanced after edANev; the note spans columns
    // 1 to 5.
    label("Megjegyzés:", row + 1, 0);
    memMegj = new QPlainTextEdit(personal);
    memMegj->setObjectName(QStringLiteral("memMegj"));
    memMegj->setMaximumHeight(60);
    g->addWidget(memMegj, row + 1, 1, 1, 5);
    // Columns 2 and 5 take all extra width, so the label columns stay at their natural size.
    g->setColumnStretch(2, 1);
    g->setColumnStretch(5, 1);
    return personal;
}

// "Betegségek"
QWidget* TPatientPage::diseasesPage() {
    auto* diseases = new QWidget;
    diseases->setObjectName(QStringLiteral("tsBetegsegek"));
    auto* dg = new QGridLayout(diseases);
    // The 16 boxes fill two columns of eight: i % 8 is the row and i / 8 the column, so box 9 sits
    // at row 1, column 1. Captions and field names share the index, so box 0 gets the object name
    // "chk_b_sziv".
    for (int i = 0; i < 16; ++i) {
        chkBetegseg[i] = new QCheckBox(QString::fromUtf8(kDiseaseCaptions[i]), diseases);
        chkBetegseg[i]->setObjectName(QStringLiteral("chk_") + QLatin1String(kDiseaseFields[i]));
        dg->addWidget(chkBetegseg[i], i % 8, i / 8);
    }
    // This list starts with "Hepatitis" rather than kNothingChosen; it sits at column 2, beside
    // the two columns of boxes.
    cmbHepatitis = comboBox(diseases, "cmbHepatitis",
                            {QStringLiteral("Hepatitis"), QStringLiteral("A"), QStringLiteral("B"),
                             QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E")});
    dg->addWidget(cmbHepatitis, 0, 2);
    // Stretch in the empty column 3 and in row 8 pushes the boxes to the top left.
    dg->setColumnStretch(3, 1);
    dg->setRowStretch(8, 1);
    return diseases;
}

// "Fogstátusz"
QWidget* TPatientPage::teethPage() {
    auto* teeth = new QWidget;
    teeth->setObjectName(QStringLiteral("tsFogstatusz"));
    // The fields sit in a grid on the left, and the tooth chart on the right takes all extra width
    // through stretch 1.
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
    // Only whole numbers from 0 to 999 are accepted; the validator is parented to the box and goes
    // with it.
    edNapiciga->setValidator(new QIntValidator(0, 999, edNapiciga));
    tg->addWidget(edNapiciga, 2, 1);
    tlabel("Fogak érzékenysége:", 3);
    cmbFogerzekeny =
        comboBox(teeth, "cmbFogerzekeny",
                 {kNothingChosen, QStringLiteral("Nem érzékeny"), QStringLiteral("Kissé érzékeny"),
                  QStringLiteral("Érzékeny"), QStringLiteral("Nagyon érzékeny")});
    tg->addWidget(cmbFogerzekeny, 3, 1);
    tlabel("Fogszín:", 4);
    // The list is the empty choice, then A1 to A5, B1 to B5, C1 to C5 and D1 to D5: 21 entries, so
    // "B2" sits at index 7.
    QStringList shades{kNothingChosen};
    for (QChar letter : QStringLiteral("ABCD"))
        for (int n = 1; n <= 5; ++n)
            shades << QString(letter) + QString::number(n);
    cmbFogszin = comboBox(teeth, "cmbFogszin", shades);
    tg->addWidget(cmbFogszin, 4, 1);
    chkVerzofoginy = new QCheckBox(QStringLiteral("Vérző fogíny"), teeth);
    // Named like the disease boxes: "chk_" plus its field.
    chkVerzofoginy->setObjectName(QStringLiteral("chk_b_verzofoginy"));
    tg->addWidget(chkVerzofoginy, 5, 1);
    tg->setRowStretch(6, 1);
    tl->addLayout(tg);
    // Added to the horizontal layout after the grid, so the chart lands on the right.
    Fogstatusz = new TToothChart(teeth);
    tl->addWidget(Fogstatusz, 1);
    return teeth;
}

// "Visszarendelések"
QWidget* TPatientPage::recallsPage() {
    auto* recalls = new QWidget;
    recalls->setObjectName(QStringLiteral("tsVisszarendeles"));
    auto* rg = new QGridLayout(recalls);
    // Date and time are edited separately. Row 0 holds the date, the time and the add button; row
    // 1 holds the read-only text and the delete button.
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
    // Read only, so the box takes no typed input.
    edVisszarendelve->setReadOnly(true);
    rg->addWidget(dtpVissza, 0, 0);
    rg->addWidget(dtpVisszaIdo, 0, 1);
    rg->addWidget(btnVisszaHozzaad, 0, 2);
    rg->addWidget(edVisszarendelve, 1, 0, 1, 2);
    rg->addWidget(btnVisszaTorol, 1, 2);
    rg->setColumnStretch(3, 1);
    rg->setRowStretch(2, 1);
    // The page is the receiver, so both connections end when the page goes.
    connect(btnVisszaHozzaad, &QPushButton::clicked, this, &TPatientPage::btnVisszaHozzaadClick);
    connect(btnVisszaTorol, &QPushButton::clicked, this, &TPatientPage::btnVisszaTorolClick);
    return recalls;
}

// "Nemzetközi szerz. alapján történő ellátás"
QWidget* TPatientPage::internationalPage() {
    auto* intl = new QWidget;
    intl->setObjectName(QStringLiteral("tsNemzetkozi"));
    auto* il = new QVBoxLayout(intl);
    // Everything sits in one group box; the stretch added after it in the vertical layout keeps
    // the group at the top.
    auto* group = new QGroupBox(
        QStringLiteral("Az Európai Gazdasági Térség és Svájc állampolgárainak biztosítási adatai"), intl);
    auto* ig = new QGridLayout(group);
    int ir = 0;
    // Puts a label in column 0 and the widget in column 1 of row ir, then advances ir, so rows
    // follow the order of the calls.
    auto irow = [&](const char* text, QWidget* w) {
        ig->addWidget(new QLabel(QString::fromUtf8(text), group), ir, 0);
        ig->addWidget(w, ir++, 1);
    };
    // The member is assigned inside the argument, so the field is stored and laid out in one step.
    irow("Családnév*:", edLastName = lineEdit(group, "edLastName", 31));
    irow("Keresztnév*:", edFirstName = lineEdit(group, "edFirstName", 26));
    // Birth date, sex and issuing state are disabled, so the user can't change them on this page.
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
    return intl;
}

} // namespace zk
