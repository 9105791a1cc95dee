/*
 * Builds the prescription dialog: a drawn form picture whose clicks pick the payment category or
 * tick the not-substitutable box, a diagnosis combo that widens only while open, header fields
 * pre-filled by recept::loadHeader, a left-indent slider remembered in the ini file, and a
 * rich-text body with bold and size controls. setCategory keeps the picture and the category radio
 * buttons in step, and the checkbox drives the picture's second cross. form() gathers every
 * control into a recept::Form; printing to a chosen printer and the PDF preview both pass it to
 * the drawing code. registerPrescriptionWindows makes the dialog openable by name, run modally
 * with the caller's case context.
 */
#include "printing/recept.h"

#include "app/names.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "printing/receptdraw.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QToolButton>

namespace zk {

namespace {

// Ini section and key of the left indent. The constructor reads it, and it is written back only
// after the print dialog is accepted.
const QString kIniSection = QStringLiteral("Egyeb");
const QString kIniIndent = QStringLiteral("balmargo");
// Pixel size of the drawn form. Painting and click positions both use widget coordinates of this
// fixed size, and the recept:: spot, cross and box constants are read in that same space.
constexpr int kPictureW = 440, kPictureH = 322;

} // namespace

// ---------------------------------------------------------------- the form picture

TReceptKep::TReceptKep(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("imgRecept"));
    // A fixed size keeps the drawn boxes where recept::categoryAt and notSubstitutableAt expect
    // them; resizing would break the hit tests.
    setFixedSize(kPictureW, kPictureH);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Kattintson a térítési kategóriára vagy a „Nem helyettesíthető” mezőre"));
}

QSize TReceptKep::sizeHint() const {
    return {kPictureW, kPictureH};
}

// Any index is stored; paintEvent draws the category cross only for an index inside categories().
void TReceptKep::setCategory(int index) {
    m_category = index;
    update();
}

void TReceptKep::setNotSubstitutable(bool on) {
    m_notSubstitutable = on;
    update();
}

// Only the left button reports. The widget does no hit testing itself; TfrmRecept::pictureClick
// decides what lies under the point.
void TReceptKep::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        Q_EMIT clicked(e->position().toPoint().x(), e->position().toPoint().y());
}

// Drawing order matters: paper, frame, labels and boxes first, then the crosses last so they sit
// on top. drawCross leaves the red pen set, so nothing ink-coloured may follow it.
void TReceptKep::paintEvent(QPaintEvent*) {
    using namespace recept;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor paper(250, 246, 236), ink(70, 110, 90), cross(190, 30, 30);
    p.fillRect(rect(), paper);
    p.setPen(QPen(ink, 1.5));
    p.drawRect(QRectF(3, 3, kPictureW - 6, kPictureH - 6));
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(10, 8, kPictureW - 20, 18), Qt::AlignHCenter, QStringLiteral("VÉNY"));
    f.setBold(false);
    f.setPixelSize(9);
    p.setFont(f);
    p.setPen(QPen(ink, 1));
    // Patient block: name and address lines, the birth date, the foreign boxes, the code row.
    const auto field = [&](const QRect& r, const QString& label) {
        p.drawRect(r);
        p.drawText(r.adjusted(3, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, label);
    };
    // Draws n adjoining 12-pixel squares from x with the label in a 12-pixel strip above them. For
    // example, boxes(250, 46, 8, …) fills x 250..346, with its label between y 34 and 46.
    const auto boxes = [&](int x, int y, int n, const QString& label) {
        p.drawText(QRect(x, y - 12, n * 12, 12), Qt::AlignLeft | Qt::AlignBottom, label);
        for (int i = 0; i < n; ++i)
            p.drawRect(QRect(x + i * 12, y, 12, 12));
    };
    field(QRect(14, 34, 220, 34), QStringLiteral("A beteg neve, lakcíme"));
    boxes(250, 46, 8, QStringLiteral("Születési dátum"));
    boxes(250, 90, 8, QStringLiteral("ENY"));
    boxes(110, 126, 12, QStringLiteral("EU"));
    boxes(18, 168, 9, QStringLiteral("TAJ"));
    boxes(132, 168, 5, QStringLiteral("BNO"));
    boxes(200, 168, 8, QStringLiteral("Dátum"));
    // Not-substitutable box.
    p.drawText(QRect(kSubstLeft - 120, kSubstTop, 114, kSubstBottom - kSubstTop),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Nem helyettesíthető"));
    p.drawRect(QRect(kSubstLeft, kSubstTop, kSubstRight - kSubstLeft, kSubstBottom - kSubstTop));
    // Category boxes with their names below, every other one a row lower so that they do not touch.
    const auto& cats = categories();
    for (int i = 0; i < cats.size(); ++i) {
        const Category& c = cats[i];
        p.drawRect(QRect(c.spotLeft, kSpotTop, c.spotRight - c.spotLeft, kSpotBottom - kSpotTop));
        // Each name gets a 100-pixel box centred under its spot, so neighbouring names can overlap
        // horizontally. Odd indices move 12 pixels lower: i = 0 starts at kSpotBottom + 3 and i =
        // 1 at kSpotBottom + 15.
        const int centre = (c.spotLeft + c.spotRight) / 2, top = kSpotBottom + 3 + (i % 2) * 12;
        p.drawText(QRect(centre - 50, top, 100, 12), Qt::AlignHCenter | Qt::AlignTop, c.name);
    }
    p.drawLine(10, kPictureH - 8, kPictureW - 10, kPictureH - 8);
    // Two diagonals inside an 18-pixel square starting at (x, y), drawn with a 2.5-pixel red pen.
    const auto drawCross = [&](int x, int y) {
        p.setPen(QPen(cross, 2.5));
        p.drawLine(x + 2, y + 2, x + 16, y + 16);
        p.drawLine(x + 16, y + 2, x + 2, y + 16);
    };
    // The range check allows any stored index, including -1, and then draws no category cross.
    if (m_category >= 0 && m_category < cats.size()) drawCross(cats[m_category].crossX, kCrossY);
    if (m_notSubstitutable) drawCross(kSubstLeft, kSubstTop);
}

// ---------------------------------------------------------------- diagnosis list

void TBnoCombo::showPopup() {
    // The width is set before the base class opens the popup, so the list opens already wide.
    setFixedWidth(250);
    QComboBox::showPopup();
}

// The base class closes first, then the box shrinks back to the same width the constructor gave
// it.
void TBnoCombo::hidePopup() {
    QComboBox::hidePopup();
    setFixedWidth(closedWidth());
}

// Asks the style for the whole combo size around the first entry's text, so arrow and frame are
// included, and never goes below 67 pixels. With no entries, itemText(0) is empty and the 67
// minimum usually decides.
int TBnoCombo::closedWidth() const {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QSize text(fontMetrics().horizontalAdvance(itemText(0)), fontMetrics().height());
    return qMax(67, style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, this).width());
}

// ---------------------------------------------------------------- window

TfrmRecept::TfrmRecept(const gui::CaseContext& context, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmRecept"));
    setWindowTitle(context.caption.isEmpty() ? QStringLiteral("Recept-") + context.patientName
                                             : context.caption);

    // The defaults stay in place when the read fails: empty header fields and a diagnosis list
    // holding only recept::kNoDiagnosis. The dialog still opens after the error message.
    recept::Header h;
    QStringList diagnoses{recept::kNoDiagnosis};
    try {
        h = recept::loadHeader(context.patientId, context.paymentCategory, context.formTypeEntry,
                               Clock::today());
        diagnoses = recept::diagnosisEntries();
    } catch (const DbError& e) {
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
    }

    const auto line = [this](const char* name, const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    grpFejlec = new QGroupBox(QStringLiteral("Beteg adatai"), this);
    grpFejlec->setObjectName(QStringLiteral("grpFejlec"));
    edNev = line("edNev", h.name);
    edCim = line("edCim", h.address);
    edTAJ = line("edTAJ", h.taj);
    edDatum = line("edDatum", h.date);
    edSzulDatum = line("edSzulDatum", h.birthDigits);
    edENY = line("edENY", h.eny);
    edEU = line("edEU", h.eu);
    // setMaxLength also cuts text already in the field, so a loaded TAJ longer than 9 characters
    // or a birth date longer than 8 digits is cut at these limits.
    edTAJ->setMaxLength(9);
    edSzulDatum->setMaxLength(8);
    auto* hf = new QFormLayout(grpFejlec);
    hf->addRow(QStringLiteral("Név:"), edNev);
    hf->addRow(QStringLiteral("Lakcím:"), edCim);
    hf->addRow(QStringLiteral("TAJ:"), edTAJ);
    hf->addRow(QStringLiteral("Születési dátum:"), edSzulDatum);
    hf->addRow(QStringLiteral("ENY:"), edENY);
    hf->addRow(QStringLiteral("EU:"), edEU);
    hf->addRow(QStringLiteral("Dátum:"), edDatum);

    auto* bno = new TBnoCombo(this);
    cmbBNO = bno;
    cmbBNO->setObjectName(QStringLiteral("cmbBNO"));
    cmbBNO->addItems(diagnoses);
    // Applied right away so the box is narrow before it is first opened, matching what hidePopup
    // restores.
    cmbBNO->setFixedWidth(bno->closedWidth());
    // Matches the 250-pixel width showPopup sets, so the list is never narrower than the open box.
    cmbBNO->view()->setMinimumWidth(250);
    // The narrow closed box may cut the chosen entry, so the tooltip always holds its full text.
    cmbBNO->setToolTip(cmbBNO->currentText());
    connect(cmbBNO, &QComboBox::currentIndexChanged, this,
            [this] { cmbBNO->setToolTip(cmbBNO->currentText()); });
    hf->addRow(QStringLiteral("BNO:"), cmbBNO);

    imgRecept = new TReceptKep(this);
    connect(imgRecept, &TReceptKep::clicked, this, &TfrmRecept::pictureClick);

    auto* grpKat = new QGroupBox(QStringLiteral("Térítési kategória"), this);
    grpKat->setObjectName(QStringLiteral("grpKategoria"));
    auto* katLayout = new QVBoxLayout(grpKat);
    auto* group = new QButtonGroup(this);
    const auto& cats = recept::categories();
    // Each button's id is its category index, so idClicked hands setCategory the same index the
    // picture and recept::categories() use.
    for (int i = 0; i < cats.size(); ++i) {
        auto* rb = new QRadioButton(cats[i].name, grpKat);
        rb->setObjectName(QStringLiteral("rbKategoria%1").arg(i));
        group->addButton(rb, i);
        katLayout->addWidget(rb);
        rbKategoria << rb;
    }
    connect(group, &QButtonGroup::idClicked, this, &TfrmRecept::setCategory);

    chkNemHelyettesitheto = new QCheckBox(QStringLiteral("Nem helyettesíthető"), this);
    chkNemHelyettesitheto->setObjectName(QStringLiteral("chkNemHelyettesitheto"));
    // The link runs one way: ticking or unticking the box repaints the picture. A click on the
    // picture only ever sets the box through pictureClick.
    connect(chkNemHelyettesitheto, &QCheckBox::toggled, imgRecept, &TReceptKep::setNotSubstitutable);
    chkFejlecNelkul = new QCheckBox(QStringLiteral("Recept fejléc nélkül"), this);
    chkFejlecNelkul->setObjectName(QStringLiteral("chkFejlecNelkul"));
    // Only hides the header fields. form() still reads them and passes noHeader, so the drawing
    // code decides what is left out.
    connect(chkFejlecNelkul, &QCheckBox::toggled, grpFejlec, [this](bool on) { grpFejlec->setVisible(!on); });

    auto* lblBalmargo = new QLabel(QStringLiteral("Bal oldali behúzás (mm) "), this);
    tbBalmargo = new QSlider(Qt::Horizontal, this);
    tbBalmargo->setObjectName(QStringLiteral("tbBalmargo"));
    tbBalmargo->setRange(0, recept::kMaxIndent);
    tbBalmargo->setToolTip(QStringLiteral("Távolság a bal oldali margótól (mm)"));
    edBalmargo = new QSpinBox(this);
    edBalmargo->setObjectName(QStringLiteral("edBalmargo"));
    edBalmargo->setRange(0, recept::kMaxIndent);
    edBalmargo->setToolTip(tbBalmargo->toolTip());
    lblBalmargo->setBuddy(edBalmargo);
    // The two connections mirror each other without looping, because setValue with the current
    // value emits no valueChanged.
    connect(tbBalmargo, &QSlider::valueChanged, edBalmargo, &QSpinBox::setValue);
    connect(edBalmargo, &QSpinBox::valueChanged, tbBalmargo, &QSlider::setValue);
    bool ok = false;
    // Text that is not a number gives 0. A stored number is clamped into 0..kMaxIndent, so a
    // negative value becomes 0 and an oversized one becomes kMaxIndent. Setting the slider also
    // updates the spin box.
    const int stored = IniRead(kIniSection, kIniIndent).trimmed().toInt(&ok);
    tbBalmargo->setValue(ok ? qBound(0, stored, recept::kMaxIndent) : 0);

    memRecept = new QTextEdit(this);
    memRecept->setObjectName(QStringLiteral("memRecept"));
    memRecept->setAcceptRichText(true);
    memRecept->setTabChangesFocus(false);
    QFont bodyFont(QStringLiteral("Arial"));
    bodyFont.setPointSizeF(10);
    memRecept->document()->setDefaultFont(bodyFont);
    // Without passed HTML the editor starts empty in the default Arial 10 font set just above.
    if (!context.prescriptionHtml.isEmpty()) memRecept->setHtml(context.prescriptionHtml);
    btnBold = new QToolButton(this);
    btnBold->setObjectName(QStringLiteral("btnBold"));
    btnBold->setText(QStringLiteral("F"));
    btnBold->setToolTip(QStringLiteral("Félkövér (Ctrl+B)"));
    btnBold->setShortcut(QKeySequence::Bold);
    btnBold->setCheckable(true);
    QFont bf = btnBold->font();
    bf.setBold(true);
    btnBold->setFont(bf);
    edMeret = new QSpinBox(this);
    edMeret->setObjectName(QStringLiteral("edMeret"));
    edMeret->setRange(6, 36);
    edMeret->setValue(10);
    edMeret->setToolTip(QStringLiteral("Betűméret"));
    // Merging into the current char format bolds the selection, or the text typed next when
    // nothing is selected.
    connect(btnBold, &QToolButton::toggled, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        memRecept->mergeCurrentCharFormat(f);
    });
    connect(edMeret, &QSpinBox::valueChanged, this, [this](int size) {
        QTextCharFormat f;
        f.setFontPointSize(size);
        memRecept->mergeCurrentCharFormat(f);
    });
    // Keeps the bold button and size box showing the format at the cursor.
    connect(memRecept, &QTextEdit::currentCharFormatChanged, this, &TfrmRecept::formatChanged);

    btnNyomtatas = new QPushButton(QStringLiteral("&Nyomtatás"), this);
    btnNyomtatas->setObjectName(QStringLiteral("btnNyomtatas"));
    btnElonezet = new QPushButton(QStringLiteral("Előné&zet"), this);
    btnElonezet->setObjectName(QStringLiteral("btnElonezet"));
    btnElonezet->setToolTip(QStringLiteral("A recept képe PDF-ben"));
    btnBezar = new QPushButton(QStringLiteral("&Bezárás"), this);
    btnBezar->setObjectName(QStringLiteral("btnBezar"));
    connect(btnNyomtatas, &QPushButton::clicked, this, &TfrmRecept::btnNyomtatasClick);
    connect(btnElonezet, &QPushButton::clicked, this, &TfrmRecept::btnElonezetClick);
    connect(btnBezar, &QPushButton::clicked, this, &QDialog::reject);
    // The standard Print shortcut works anywhere in the dialog because the action is added to the
    // dialog itself.
    auto* printAction = new QAction(this);
    printAction->setShortcut(QKeySequence::Print);
    connect(printAction, &QAction::triggered, this, &TfrmRecept::btnNyomtatasClick);
    addAction(printAction);

    // Layout: the form picture and the categories on top, the fields and the text below.
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(imgRecept);
    auto* marks = new QHBoxLayout;
    marks->addWidget(chkNemHelyettesitheto);
    marks->addWidget(chkFejlecNelkul);
    marks->addStretch();
    left->addLayout(marks);
    auto* indent = new QHBoxLayout;
    indent->addWidget(lblBalmargo);
    indent->addWidget(tbBalmargo, 1);
    indent->addWidget(edBalmargo);
    left->addLayout(indent);
    top->addLayout(left);
    top->addWidget(grpKat);
    top->addWidget(grpFejlec, 1);

    auto* format = new QHBoxLayout;
    format->addWidget(new QLabel(QStringLiteral("Recept szövege:"), this));
    format->addStretch();
    format->addWidget(btnBold);
    format->addWidget(new QLabel(QStringLiteral("Méret:"), this));
    format->addWidget(edMeret);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnElonezet);
    buttons->addWidget(btnNyomtatas);
    buttons->addWidget(btnBezar);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(format);
    main->addWidget(memRecept, 1);
    main->addLayout(buttons);
    // Runs after rbKategoria is filled so the first radio button gets checked. The picture already
    // starts at category 0.
    setCategory(0);
    resize(1080, 700);
    memRecept->setFocus();
}

void TfrmRecept::setCategory(int index) {
    imgRecept->setCategory(index);
    // An index outside the radio buttons still goes to the picture, but no button is checked.
    if (index >= 0 && index < rbKategoria.size()) rbKategoria[index]->setChecked(true);
}

// The category and the not-substitutable box are tested separately. A click on the box only ticks
// it; it never unticks it.
void TfrmRecept::pictureClick(int x, int y) {
    const int c = recept::categoryAt(x, y);
    if (c >= 0) setCategory(c);
    if (recept::notSubstitutableAt(x, y)) chkNemHelyettesitheto->setChecked(true);
}

void TfrmRecept::formatChanged() {
    const QTextCharFormat f = memRecept->currentCharFormat();
    // The blockers stop the updates below from firing the bold and size lambdas. Without them,
    // moving the cursor would merge the shown values back into the text.
    const QSignalBlocker b1(btnBold), b2(edMeret);
    btnBold->setChecked(f.fontWeight() >= QFont::Bold);
    const double size = f.fontPointSize();
    // A point size of 0 means the char format sets none, so the box shows 10, the body's default
    // size.
    edMeret->setValue(size > 0 ? qRound(size) : 10);
}

recept::Form TfrmRecept::form() const {
    recept::Form f;
    f.header.name = edNev->text();
    f.header.address = edCim->text();
    f.header.taj = edTAJ->text();
    f.header.date = edDatum->text();
    f.header.birthDigits = edSzulDatum->text();
    f.header.eny = edENY->text();
    f.header.eu = edEU->text();
    f.noHeader = chkFejlecNelkul->isChecked();
    // Index 0 is taken as no diagnosis and gives an empty string; any other entry is passed as its
    // full text.
    f.diagnosis = cmbBNO->currentIndex() > 0 ? cmbBNO->currentText() : QString();
    f.category = imgRecept->category();
    f.notSubstitutable = chkNemHelyettesitheto->isChecked();
    f.indent = tbBalmargo->value();
    // The body goes over as one styled record per character, not as HTML.
    f.body = recept::bodyChars(*memRecept->document());
    return f;
}

// Starts from A4 portrait, which the print dialog may change. The indent is saved only once the
// dialog is accepted; a save failure just warns and printing goes on.
void TfrmRecept::btnNyomtatasClick() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("dlgRecept"));
    if (gui::execDialog(&dialog) != QDialog::Accepted) return;
    QString error;
    if (!IniWriteChecked(kIniSection, kIniIndent, QString::number(tbBalmargo->value()), &error))
        MyMessage(error, mkWarning, mbOk, QStringLiteral("Hiba a beállítások mentésekor"));
    QPainter painter;
    if (!painter.begin(&printer)) {
        MyMessage(QStringLiteral("A nyomtatás nem indítható: ") + printer.printerName(), mkError, mbOk,
                  QStringLiteral("Nyomtatási hiba"));
        return;
    }
    // The geometry comes from the printer actually chosen, so millimetre positions follow its
    // resolution and margins.
    recept::drawPrescription(painter, recept::geometryOf(printer), form());
    if (!painter.end())
        MyMessage(QStringLiteral("A nyomtatás nem sikerült: ") + printer.printerName(), mkError, mbOk,
                  QStringLiteral("Nyomtatási hiba"));
}

// The preview always writes the same file in the home path, replacing the previous one.
void TfrmRecept::btnElonezetClick() {
    const QString path = AppState::instance().homePath(QStringLiteral("recept_elonezet.pdf"));
    ui::BusyCursor busy;
    QString error;
    if (!recept::writePdf(form(), path, &error)) {
        // Only the part of the error after its first line is appended. For example, an error
        // "a\nb\nc" adds "\nb\nc".
        MyMessage(QStringLiteral("A file nem hozható létre: ") + QDir::toNativeSeparators(path) +
                      (error.contains(u'\n') ? u'\n' + error.section(u'\n', 1) : QString()),
                  mkError, mbOk, QStringLiteral("Hiba a file létrehozásakor!"));
        return;
    }
    // A failure to open the PDF only warns, because the file has already been written.
    if (!OpenDocument(path))
        MyMessage(QStringLiteral("A recept képe nem nyitható meg: ") + QDir::toNativeSeparators(path),
                  mkWarning, mbOk, QStringLiteral("Előnézet"));
}

void registerPrescriptionWindows() {
    // The dialog lives on the stack for one modal run. Without a case context it opens with a
    // default CaseContext.
    gui::registerWindow(names::kRecept, [](QWidget* parent, const gui::OpenArgs& args) {
        TfrmRecept w(args.caseContext.value_or(gui::CaseContext()), parent);
        gui::execDialog(&w);
    });
}

} // namespace zk
