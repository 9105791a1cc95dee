/*
 * Paints rendered documents on printers, into PDF files and onto preview images, writes them to
 * the other file formats, and runs the dialogs that choose where a report goes. paintPage is the
 * one painter for every device: it works in hundredths of a millimetre and draws boxes, pictures,
 * rules and texts in that order. runReport loads a definition, fills in missing institution
 * parameters, renders the report and hands it to runDocument. runDocument shows TdtFormSetup,
 * optionally keeps a snapshot, then prints, writes a file or opens TMyPreview. The label and the
 * printing itself pick the printer the same way: the default printer, else the first one
 * available.
 */
#include "printing/printframe.h"

#include "app/guiactions.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "data/safefile.h"
#include "data/ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace zk::print {

namespace {

// Converts points to millimetres: a 9 pt text is about 3.175 mm high.
constexpr double kMmPerPoint = 25.4 / 72;
constexpr double kUnitsPerMm = 100; // painting works in hundredths of a millimetre
const QString kFontFamily = QStringLiteral("DejaVu Sans");
const QString kFileErrorCaption = QStringLiteral("Hiba a file létrehozásakor!");

// One font serves every report text, and fontMeasure uses it too, so measured widths follow the
// drawn text (measuring ignores italics).
QFont reportFont(double size, bool bold, bool italic) {
    QFont f(kFontFamily);
    // Pixel size is in painter units of 1/100 mm: 9 pt gives lround(317.5) = 318. The minimum of 1
    // keeps a zero or tiny size a valid font.
    f.setPixelSize(std::max(1, int(std::lround(size * kMmPerPoint * kUnitsPerMm))));
    f.setBold(bold);
    f.setItalic(italic);
    // Without hinting and kerning, text widths scale with the font size instead of being fitted to
    // each device's pixel grid.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

} // namespace

const QVector<FormatInfo>& fileFormats() {
    // This order is the order of the format combo box and of the save dialog's filters. Its first
    // entry is also formatInfo's fallback.
    static const QVector<FormatInfo> list = {
        {FileFormat::Snapshot, QStringLiteral("ZelKor Snapshot File (NDR)"), QStringLiteral("ndr"),
         QStringLiteral("ZelKor Snapshot File (NDR) (*.ndr)")},
        {FileFormat::Native, QStringLiteral("Native Printer Output (PRN)"), QStringLiteral("prn"),
         QStringLiteral("Native Printer Output (PRN) (*.prn)")},
        {FileFormat::Pdf, QStringLiteral("Adobe Acrobat (PDF)"), QStringLiteral("pdf"),
         QStringLiteral("Adobe Acrobat (PDF) (*.pdf)")},
        {FileFormat::Html, QStringLiteral("Web Page (HTML)"), QStringLiteral("html"),
         QStringLiteral("Web Page (HTML) (*.html *.htm)")},
        {FileFormat::Text, QStringLiteral("Plain Text (TXT)"), QStringLiteral("txt"),
         QStringLiteral("Plain Text (TXT) (*.txt)")},
        {FileFormat::Rtf, QStringLiteral("Rich Text Format (RTF)"), QStringLiteral("rtf"),
         QStringLiteral("Rich Text Format (RTF) (*.rtf)")},
    };
    return list;
}

const FormatInfo& formatInfo(FileFormat f) {
    for (const FormatInfo& i : fileFormats())
        if (i.format == f) return i;
    // An unknown format falls back to the snapshot entry, the first in the list.
    return fileFormats().first();
}

QString forbiddenFileNameChars() {
    return QStringLiteral("/*?\"<>|");
}

bool fileNameAllowed(const QString& name) {
    // The folder part uses the path separator; the rule is about the file's own name.
    const QString own = QFileInfo(name).fileName();
    // Any forbidden character, such as the '?' in "re?port.txt", rejects the name. An empty name
    // passes here, so callers check for blanks themselves.
    for (const QChar c : forbiddenFileNameChars())
        if (own.contains(c)) return false;
    return true;
}

QString withExtension(const QString& name, FileFormat f) {
    // Any dot in the file's own name counts as an extension: "report" becomes "report.pdf", but
    // "report.v2" is kept unchanged.
    if (QFileInfo(name).fileName().contains(u'.')) return name;
    return name + u'.' + formatInfo(f).extension;
}

// ---- painting ------------------------------------------------------------------------------------

void paintPage(QPainter& p, const Page& page, double pixelsPerMm) {
    // save and restore keep the scale and render hints from carrying over to later pages drawn
    // with the same painter.
    p.save();
    // From here on, coordinates are in 1/100 mm. At 600 dpi, pixelsPerMm is about 23.6, so one
    // unit is about 0.236 device pixels.
    p.scale(pixelsPerMm / kUnitsPerMm, pixelsPerMm / kUnitsPerMm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Boxes are drawn first so that the pictures, rules and texts drawn after them stay on top of
    // the shading.
    for (const BoxItem& b : page.boxes)
        p.fillRect(QRectF(b.x * kUnitsPerMm, b.y * kUnitsPerMm, b.w * kUnitsPerMm, b.h * kUnitsPerMm),
                   QColor(b.gray, b.gray, b.gray));
    for (const ImageItem& im : page.images) {
        QImage picture;
        // Bytes that do not decode as PNG skip that picture only; the rest of the page still
        // paints.
        if (!picture.loadFromData(im.png, "PNG")) continue;
        p.drawImage(QRectF(im.x * kUnitsPerMm, im.y * kUnitsPerMm, im.w * kUnitsPerMm, im.h * kUnitsPerMm),
                    picture);
    }
    for (const LineItem& l : page.lines) {
        QPen pen(Qt::black);
        pen.setWidthF(l.width * kUnitsPerMm);
        // Flat caps stop a rule exactly at its end points, so rules that meet do not overrun by
        // half a width.
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(QPointF(l.x1 * kUnitsPerMm, l.y1 * kUnitsPerMm),
                   QPointF(l.x2 * kUnitsPerMm, l.y2 * kUnitsPerMm));
    }
    p.setPen(Qt::black);
    for (const TextItem& t : page.texts) {
        p.setFont(reportFont(t.size, t.bold, t.italic));
        const int h = t.align == alRight    ? Qt::AlignRight
                      : t.align == alCenter ? Qt::AlignHCenter
                                            : Qt::AlignLeft;
        // A text a little wider than its box (font differences) still shows whole.
        QRectF r(t.x * kUnitsPerMm, t.y * kUnitsPerMm, t.w * kUnitsPerMm, t.h * kUnitsPerMm);
        p.drawText(r, h | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, t.text);
    }
    p.restore();
}

// Returns the width in millimetres, dividing the 1/100 mm advance by 100.
Measure fontMeasure() {
    return [](const QString& text, double size, bool bold) {
        return QFontMetricsF(reportFont(size, bold, false)).horizontalAdvance(text) / kUnitsPerMm;
    };
}

void installFontMeasure() {
    // Registers fontMeasure through setDefaultMeasure.
    setDefaultMeasure(fontMeasure());
}

namespace {

// The page size always takes the shorter side as its width, and the orientation carries landscape:
// a 297 x 210 document becomes a 210 x 297 paper turned landscape. Margins are zero, so document
// millimetres map directly onto the paper.
QPageLayout pageLayoutOf(const Document& doc) {
    // The paper is the document's own (A4 or A5), matched to the standard size.
    const QPageSize paper(QSizeF(qMin(doc.pageWidth, doc.pageHeight), qMax(doc.pageWidth, doc.pageHeight)),
                          QPageSize::Millimeter);
    return QPageLayout(paper, doc.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

template <class Device> bool paintAll(const Document& doc, Device* device, QPainter& painter) {
    // resolution() is in dots per inch; dividing by 25.4 gives the pixels per millimetre that
    // paintPage expects.
    const double pxPerMm = device->resolution() / 25.4;
    for (int i = 0; i < doc.pages.size(); ++i) {
        // newPage is called only between pages, never before the first. A failed call stops
        // painting and returns false.
        if (i > 0 && !device->newPage()) return false;
        paintPage(painter, doc.pages[i], pxPerMm);
    }
    return true;
}

// The PDF goes through the safe writer: what QPdfWriter could not write makes commit() fail.
bool writePdf(const Document& doc, const QString& path, QString* error) {
    // The SafeFile is opened first, and QPdfWriter then writes into it instead of into the path
    // directly.
    SafeFile file(path);
    if (!file.open(error)) return false;
    {
        QPdfWriter w(&file);
        w.setTitle(doc.title);
        w.setCreator(QStringLiteral("ZelKor"));
        // At 600 dpi a device pixel is about 0.04 mm.
        w.setResolution(600);
        w.setPageLayout(pageLayoutOf(doc));
        QPainter painter;
        if (!painter.begin(&w)) return false;
        const bool ok = paintAll(doc, &w, painter);
        if (!painter.end() || !ok) return false;
    }
    return file.commit(error);
}

} // namespace

// Each format goes through a safe writer. Any failure yields one message: the path in native
// separators, plus every line after the first of the writer's reason when that reason has more
// than one line.
bool writeDocument(const Document& doc, FileFormat format, const QString& path, QString* error) {
    QString reason;
    bool ok = false;
    switch (format) {
    case FileFormat::Snapshot:
        ok = writeFileSafely(path, saveSnapshot(doc), &reason);
        break;
    case FileFormat::Native: // what the printer would receive: PDF, which the print system takes directly
    case FileFormat::Pdf:
        ok = writePdf(doc, path, &reason);
        break;
    case FileFormat::Html:
        ok = writeFileSafely(path, toHtml(doc), &reason);
        break;
    case FileFormat::Text:
        ok = writeFileSafely(path, toPlainText(doc), &reason);
        break;
    case FileFormat::Rtf:
        ok = writeFileSafely(path, toRtf(doc), &reason);
        break;
    }
    if (!ok && error)
        *error = QStringLiteral("A file nem hozható létre: ") + QDir::toNativeSeparators(path) +
                 (reason.contains(u'\n') ? u'\n' + reason.section(u'\n', 1) : QString());
    return ok;
}

bool hasPrinter() {
    // True when there is a default printer or any installed printer.
    return !QPrinterInfo::defaultPrinter().isNull() || !QPrinterInfo::availablePrinters().isEmpty();
}

QString printerLabel() {
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull() && !QPrinterInfo::availablePrinters().isEmpty())
        info = QPrinterInfo::availablePrinters().first();
    if (info.isNull()) return QStringLiteral("Nincs nyomtató installálva");
    // The location serves as the port. Without a location the printer's name is repeated, for
    // example "Office on Office".
    const QString port = info.location().isEmpty() ? info.printerName() : info.location();
    return QStringLiteral("%1 on %2").arg(info.printerName(), port);
}

bool printDocument(const Document& doc, QPrinter* printer) {
    // Full-page mode with zero margins puts the painter's origin at the paper's corner, matching
    // the document's millimetres.
    printer->setDocName(QStringLiteral("ReportPrinter Report"));
    printer->setFullPage(true);
    printer->setPageLayout(pageLayoutOf(doc));
    QPainter painter;
    // If begin fails, the function returns before any page is painted.
    if (!painter.begin(printer)) return false;
    const double pxPerMm = printer->resolution() / 25.4;
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0 && !printer->newPage()) return false;
        paintPage(painter, doc.pages[i], pxPerMm);
    }
    // The result of end() is the result of the whole print.
    return painter.end();
}

namespace {

bool printToPrinter(const Document& doc, const PrintSettings& s) {
    // Picks the printer the same way printerLabel does, so the dialog's label names the printer
    // that receives the job.
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull() && !QPrinterInfo::availablePrinters().isEmpty())
        info = QPrinterInfo::availablePrinters().first();
    if (info.isNull()) {
        MyMessage(QStringLiteral("Nincs nyomtató installálva"), mkError, mbOk,
                  QStringLiteral("Nyomtatási hiba"));
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    // A copy count of zero or less becomes 1.
    printer.setCopyCount(std::max(1, s.copies));
    printer.setCollateCopies(s.collate);
    printer.setDuplex(s.duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    if (!printDocument(doc, &printer)) {
        MyMessage(QStringLiteral("A nyomtatás nem sikerült!"), mkError, mbOk,
                  QStringLiteral("Nyomtatási hiba"));
        return false;
    }
    return true;
}

} // namespace

// ---- print options dialog ----------------------------------------------------------------------------

TdtFormSetup::TdtFormSetup(const PrintSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    // Builds three groups: destination, file name and format, and printer options. The copies
    // field starts from the stored Egyeb/Pcopies value, with the settings' copies passed as
    // IniReadPositive's default.
    setObjectName(QStringLiteral("dtFormSetup"));
    setWindowTitle(QStringLiteral("Nyomtatási opciók"));
    auto* layout = new QVBoxLayout(this);

    auto* dest = new QGroupBox(QStringLiteral("Nyomtatás helye"), this);
    auto* dl = new QGridLayout(dest);
    rbPrinter = new QRadioButton(QStringLiteral("&Nyomtató"), dest);
    rbPrinter->setObjectName(QStringLiteral("rbPrinter"));
    lblPrinter = new QLabel(printerLabel(), dest);
    lblPrinter->setObjectName(QStringLiteral("lblPrinter"));
    rbPreview = new QRadioButton(QStringLiteral("&Képernyő"), dest);
    rbPreview->setObjectName(QStringLiteral("rbPreview"));
    rbFile = new QRadioButton(QStringLiteral("&File"), dest);
    rbFile->setObjectName(QStringLiteral("rbFile"));
    dl->addWidget(rbPrinter, 0, 0);
    dl->addWidget(lblPrinter, 0, 1);
    dl->addWidget(rbPreview, 1, 0);
    dl->addWidget(rbFile, 2, 0);
    layout->addWidget(dest);

    auto* file = new QGroupBox(QStringLiteral("File"), this);
    auto* fl = new QGridLayout(file);
    editFileName = new QLineEdit(m_settings.fileName, file);
    editFileName->setObjectName(QStringLiteral("editFileName"));
    btnBrowse = new QPushButton(QStringLiteral("..."), file);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    cmbFormat = new QComboBox(file);
    cmbFormat->setObjectName(QStringLiteral("cmbFormat"));
    for (const FormatInfo& f : fileFormats())
        cmbFormat->addItem(f.name, int(f.format));
    // findData returns -1 for a format not in the combo box; std::max then selects the first entry
    // instead.
    cmbFormat->setCurrentIndex(std::max(0, cmbFormat->findData(int(m_settings.format))));
    fl->addWidget(new QLabel(QStringLiteral("File név:"), file), 0, 0);
    fl->addWidget(editFileName, 0, 1);
    fl->addWidget(btnBrowse, 0, 2);
    fl->addWidget(new QLabel(QStringLiteral("Formátum:"), file), 1, 0);
    fl->addWidget(cmbFormat, 1, 1, 1, 2);
    layout->addWidget(file);

    auto* prn = new QGroupBox(QStringLiteral("Nyomtató beállítások"), this);
    auto* pl = new QGridLayout(prn);
    editCopies = new QLineEdit(prn);
    editCopies->setObjectName(QStringLiteral("editCopies"));
    // Allows up to three digits or an empty field. An empty field or 0 later becomes one copy.
    editCopies->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), editCopies));
    editCopies->setText(QString::number(
        IniReadPositive(QStringLiteral("Egyeb"), QStringLiteral("Pcopies"), m_settings.copies)));
    auto* lblCopies = new QLabel(QStringLiteral("&Példányszám"), prn);
    lblCopies->setBuddy(editCopies);
    chkCollate = new QCheckBox(QStringLiteral("C&ollate"), prn);
    chkCollate->setObjectName(QStringLiteral("chkCollate"));
    chkCollate->setChecked(m_settings.collate);
    chkDuplex = new QCheckBox(QStringLiteral("&Duplex"), prn);
    chkDuplex->setObjectName(QStringLiteral("chkDuplex"));
    chkDuplex->setChecked(m_settings.duplex);
    btnSetup = new QPushButton(QStringLiteral("Beállítások"), prn);
    btnSetup->setObjectName(QStringLiteral("btnSetup"));
    pl->addWidget(lblCopies, 0, 0);
    pl->addWidget(editCopies, 0, 1);
    pl->addWidget(chkCollate, 1, 0);
    pl->addWidget(chkDuplex, 1, 1);
    pl->addWidget(btnSetup, 0, 2);
    layout->addWidget(prn);

    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("Rendben"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Mégsem"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // Destinations the report does not allow stay off; without a printer only the preview (and
    // the file) remain.
    const bool printerOk = m_settings.allowPrinter && hasPrinter();
    rbPrinter->setEnabled(printerOk);
    rbPreview->setEnabled(m_settings.allowPreview);
    rbFile->setEnabled(m_settings.allowFile);
    Destination pre = m_settings.preferred;
    // A preferred destination that is not allowed is dropped. None then picks the printer when
    // screening is set and a printer is usable, otherwise the preview.
    if (pre == Destination::Printer && !printerOk) pre = Destination::None;
    if (pre == Destination::Preview && !m_settings.allowPreview) pre = Destination::None;
    if (pre == Destination::File && !m_settings.allowFile) pre = Destination::None;
    if (pre == Destination::None)
        pre = (m_settings.screening && printerOk) ? Destination::Printer : Destination::Preview;
    // If the preview is not allowed either, the printer is chosen when usable, otherwise the file.
    if (pre == Destination::Preview && !m_settings.allowPreview)
        pre = printerOk ? Destination::Printer : Destination::File;
    (pre == Destination::Printer ? rbPrinter
     : pre == Destination::File  ? rbFile
                                 : rbPreview)
        ->setChecked(true);

    // Any radio toggle re-evaluates which controls are enabled.
    connect(rbPrinter, &QRadioButton::toggled, this, [this] { updateControls(); });
    connect(rbPreview, &QRadioButton::toggled, this, [this] { updateControls(); });
    connect(rbFile, &QRadioButton::toggled, this, [this] { updateControls(); });
    // textEdited fires only on typing, not on setText, so btnBrowseClick calls fileNameChanged
    // itself after filling the field.
    connect(editFileName, &QLineEdit::textEdited, this, [this] { fileNameChanged(); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    connect(btnSetup, &QPushButton::clicked, this, [this] { btnSetupClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the initial enabled state for the destination checked above.
    updateControls();
}

void TdtFormSetup::updateControls() {
    const bool toFile = rbFile->isChecked();
    editFileName->setEnabled(toFile);
    btnBrowse->setEnabled(toFile);
    cmbFormat->setEnabled(toFile);
    // The printer options are editable only when printing and when the report allows them.
    // Disabled, they keep their values, which btnOKClick still stores.
    const bool printerOpts = rbPrinter->isChecked() && m_settings.allowPrinterOptions;
    editCopies->setEnabled(printerOpts);
    chkCollate->setEnabled(printerOpts);
    chkDuplex->setEnabled(printerOpts);
    btnSetup->setEnabled(printerOpts);
    const QString name = editFileName->text();
    // OK is disabled while the file destination has a blank name or one with a forbidden
    // character.
    btnOK->setEnabled(!toFile || (!name.trimmed().isEmpty() && fileNameAllowed(name)));
}

void TdtFormSetup::fileNameChanged() {
    // Warns after every edit that leaves a forbidden character in the name. The following
    // updateControls then disables OK.
    if (!fileNameAllowed(editFileName->text())) {
        MyMessage(QStringLiteral("A file-név nem tartalmazhatja a következő karaktereket: ") +
                      forbiddenFileNameChars(),
                  mkError, mbOk, kFileErrorCaption);
    }
    updateControls();
}

void TdtFormSetup::btnBrowseClick() {
    // "All Files" comes first, then one filter per format in fileFormats order.
    QString filter = QStringLiteral("All Files (*)");
    for (const FormatInfo& f : fileFormats())
        filter += QStringLiteral(";;") + f.filter;
    QString chosen;
    const QString dir =
        editFileName->text().isEmpty() ? AppState::instance().homeDir() : editFileName->text();
    // Cancelling or choosing nothing leaves the field as it was.
    if (!ui::saveFile(QStringLiteral("Mentés"), dir, filter, &chosen) || chosen.isEmpty()) return;
    editFileName->setText(chosen);
    fileNameChanged();
}

void TdtFormSetup::btnSetupClick() {
    // A temporary printer carries the current values into the system print dialog. Only copies,
    // collate and duplex come back; the printer object, and with it any printer chosen there, is
    // dropped on return.
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    printer.setCopyCount(std::max(1, editCopies->text().toInt()));
    printer.setCollateCopies(chkCollate->isChecked());
    printer.setDuplex(chkDuplex->isChecked() ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    QPrintDialog dlg(&printer, this);
    dlg.setWindowTitle(QStringLiteral("Beállítások"));
    if (gui::execDialog(&dlg) != QDialog::Accepted) return;
    editCopies->setText(QString::number(std::max(1, printer.copyCount())));
    chkCollate->setChecked(printer.collateCopies());
    chkDuplex->setChecked(printer.duplex() != QPrinter::DuplexNone);
}

void TdtFormSetup::btnOKClick() {
    // The format is recorded whatever the destination.
    const FileFormat format = FileFormat(cmbFormat->currentData().toInt());
    if (rbFile->isChecked()) {
        const QString name = editFileName->text().trimmed();
        // Repeats updateControls' check in case OK is triggered while the name is invalid: it
        // refreshes the button and keeps the dialog open.
        if (name.isEmpty() || !fileNameAllowed(name)) {
            updateControls();
            return;
        }
        // The extension is added first, then a relative path is resolved: "lista" saved as PDF
        // becomes homePath("lista.pdf").
        QString path = withExtension(name, format);
        if (QFileInfo(path).isRelative()) path = AppState::instance().homePath(path);
        m_settings.fileName = path;
        m_settings.destination = Destination::File;
    } else {
        m_settings.destination = rbPrinter->isChecked() ? Destination::Printer : Destination::Preview;
    }
    m_settings.format = format;
    // An empty field or 0 copies becomes 1.
    m_settings.copies = std::max(1, editCopies->text().toInt());
    m_settings.collate = chkCollate->isChecked();
    m_settings.duplex = chkDuplex->isChecked();
    // The copy count is stored in the ini file only when the printer was chosen.
    if (m_settings.destination == Destination::Printer)
        IniWrite(QStringLiteral("Egyeb"), QStringLiteral("Pcopies"), QString::number(m_settings.copies));
    accept();
}

// ---- preview --------------------------------------------------------------------------------------------

TMyPreview::TMyPreview(const Document& doc, const PrintSettings& settings, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_settings(settings) {
    setObjectName(QStringLiteral("MyPreview"));
    // The settings' caption wins over the document's title. With neither, the window shows only
    // the plain label.
    const QString title = !settings.caption.isEmpty() ? settings.caption : doc.title;
    setWindowTitle(title.isEmpty() ? QStringLiteral("Nyomtatási kép")
                                   : QStringLiteral("Nyomtatási kép - ") + title);
    resize(800, 600);
    setWindowState(windowState() | Qt::WindowMaximized);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto button = [this, bar](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // The buttons take no focus, so clicking one leaves keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        return b;
    };
    btnFirst = button(QStringLiteral("&Első"), "btnFirst");
    btnPrior = button(QStringLiteral("&Előző"), "btnPrior");
    btnNext = button(QStringLiteral("&Következő"), "btnNext");
    btnLast = button(QStringLiteral("&Utolsó"), "btnLast");
    bar->addWidget(new QLabel(QStringLiteral("Oldal"), this));
    editPage = new QLineEdit(this);
    editPage->setObjectName(QStringLiteral("editPage"));
    editPage->setMaximumWidth(60);
    editPage->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), editPage));
    bar->addWidget(editPage);
    lblPages = new QLabel(this);
    bar->addWidget(lblPages);
    bar->addStretch();
    btnPrint = button(QStringLiteral("Nyomtatás"), "btnPrint");
    btnClose = button(QStringLiteral("&Bezár"), "btnClose");
    layout->addLayout(bar);
    scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scroll"));
    scroll->setAlignment(Qt::AlignHCenter);
    scroll->setBackgroundRole(QPalette::Dark);
    m_view = new QLabel(scroll);
    scroll->setWidget(m_view);
    layout->addWidget(scroll);

    // Print is offered only when some printer exists. It goes straight to printToPrinter with the
    // preview's settings, without the options dialog.
    btnPrint->setEnabled(hasPrinter());
    connect(btnFirst, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(btnPrior, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(btnLast, &QPushButton::clicked, this, [this] { showPage(pageCount() - 1); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    // The page field is one-based. 0 or an empty field gives page -1, which showPage clamps to the
    // first page.
    connect(editPage, &QLineEdit::returnPressed, this, [this] { showPage(editPage->text().toInt() - 1); });
    showPage(0);
}

void TMyPreview::showPage(int page) {
    // Clamped to the valid pages, or to 0 for an empty document: asking for page 7 of 5 shows page
    // 5.
    m_page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    editPage->setText(QString::number(m_page + 1));
    lblPages->setText(QStringLiteral("/ %1").arg(pageCount()));
    btnFirst->setEnabled(m_page > 0);
    btnPrior->setEnabled(m_page > 0);
    btnNext->setEnabled(m_page + 1 < pageCount());
    btnLast->setEnabled(m_page + 1 < pageCount());
    render();
    // Each page change starts at the top of the page.
    scroll->verticalScrollBar()->setValue(0);
}

void TMyPreview::setZoom(double zoom) {
    // Zoom stays between 25% and 400%, and every change repaints the whole page.
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    render();
}

void TMyPreview::render() {
    // Falls back to 96 dpi when the widget has no screen yet.
    const double dpi = screen() ? screen()->logicalDotsPerInch() : 96;
    const double pxPerMm = dpi / 25.4 * m_zoom;
    // The size is truncated: A4 at 96 dpi and zoom 1 gives 793 x 1122 pixels.
    QImage img(QSize(int(m_doc.pageWidth * pxPerMm), int(m_doc.pageHeight * pxPerMm)), QImage::Format_RGB32);
    img.fill(Qt::white);
    // An empty document shows a blank white page.
    if (m_page < pageCount()) {
        QPainter p(&img);
        paintPage(p, m_doc.pages[m_page], pxPerMm);
    }
    m_view->setPixmap(QPixmap::fromImage(img));
    m_view->resize(img.size());
}

void TMyPreview::btnPrintClick() {
    // m_printed is set only when the print succeeded.
    if (printToPrinter(m_doc, m_settings)) m_printed = true;
}

void TMyPreview::keyPressEvent(QKeyEvent* e) {
    QScrollBar* v = scroll->verticalScrollBar();
    QScrollBar* h = scroll->horizontalScrollBar();
    const QString t = e->text();
    switch (e->key()) {
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Home:
        showPage(0);
        return;
    case Qt::Key_End:
        showPage(pageCount() - 1);
        return;
    case Qt::Key_PageDown:
        // PageDown scrolls within the page and turns to the next page only once the bottom is
        // reached.
        if (v->value() >= v->maximum())
            showPage(m_page + 1);
        else
            v->setValue(v->value() + v->pageStep());
        return;
    case Qt::Key_PageUp:
        // PageUp at the top turns back a page and jumps to its bottom, so paging backwards reads
        // continuously.
        if (v->value() <= v->minimum() && m_page > 0) {
            showPage(m_page - 1);
            v->setValue(v->maximum());
        } else {
            v->setValue(v->value() - v->pageStep());
        }
        return;
    case Qt::Key_Down:
        v->setValue(v->value() + v->singleStep());
        return;
    case Qt::Key_Up:
        v->setValue(v->value() - v->singleStep());
        return;
    case Qt::Key_Right:
        // Right turns the page when there is no horizontal scrolling or the right edge is reached;
        // Left does the same at the left edge.
        if (h->maximum() == 0 || h->value() >= h->maximum())
            showPage(m_page + 1);
        else
            h->setValue(h->value() + h->singleStep());
        return;
    case Qt::Key_Left:
        if (h->maximum() == 0 || h->value() <= h->minimum())
            showPage(m_page - 1);
        else
            h->setValue(h->value() - h->singleStep());
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        showPage(editPage->text().toInt() - 1);
        return;
    case Qt::Key_Backspace:
        // Backspace edits the page field even when the field has no focus.
        editPage->backspace();
        return;
    default:
        break;
    }
    // The window takes only these characters; everything else is dropped.
    if (t.size() != 1 || !QStringLiteral("eEwWfFnNpP+-01234567890.xX").contains(t[0])) return;
    const QChar c = t[0].toLower();
    // Letters work in either case. x closes, e goes to the first page, n and p step pages, and +
    // and - zoom by 1.25. w and f fit the viewport, less 4 pixels, to the page width or height at
    // zoom 1: a 790-pixel-wide viewport and a 793.7-pixel A4 width give a zoom of about 0.99.
    // Digits are appended to the page field and take effect on Enter.
    if (c == u'x')
        reject();
    else if (c == u'e')
        showPage(0);
    else if (c == u'n')
        showPage(m_page + 1);
    else if (c == u'p')
        showPage(m_page - 1);
    else if (c == u'+')
        setZoom(m_zoom * 1.25);
    else if (c == u'-')
        setZoom(m_zoom / 1.25);
    else if (c == u'w')
        setZoom(
            std::max(0.25, (scroll->viewport()->width() - 4) /
                               (m_doc.pageWidth * (screen() ? screen()->logicalDotsPerInch() : 96) / 25.4)));
    else if (c == u'f')
        setZoom(
            std::max(0.25, (scroll->viewport()->height() - 4) /
                               (m_doc.pageHeight * (screen() ? screen()->logicalDotsPerInch() : 96) / 25.4)));
    else if (c.isDigit())
        editPage->setText(editPage->text() + c);
}

// ---- the helper ----------------------------------------------------------------------------------------

bool runReport(ReportRun run, Document* rendered) {
    ReportDef def;
    QString error;
    // A definition that fails to load is shown with the loader's text, and nothing is rendered.
    if (!loadDefinition(definitionPath(run.projectFile, run.project), &def, &error)) {
        MyMessage(error, mkError, mbOk, QStringLiteral("Nyomtatási hiba"));
        return false;
    }
    // Every layout may show the institution of the settings; callers that know better hand their own.
    for (const QString& key : {QStringLiteral("intnev"), QStringLiteral("qebkod")})
        if (!run.params.contains(key)) run.params.insert(key, IniRead(QStringLiteral("intezet"), key));
    Document doc;
    {
        // The busy cursor lasts only while rendering and ends with this scope, before any dialog
        // appears.
        ui::BusyCursor busy;
        doc = renderReport(def, run.data, run.params);
    }
    // The caller receives the rendered document even if the user then cancels the options dialog.
    if (rendered) *rendered = doc;
    PrintSettings s = run.settings;
    // The definition's title becomes the preview caption when the caller gave none.
    if (s.caption.isEmpty()) s.caption = def.title;
    return runDocument(doc, s, run.parent);
}

bool runDocument(const Document& doc, PrintSettings s, QWidget* parent) {
    ui::setBusy(false); // the normal cursor while the options dialog is up
    {
        // The dialog is destroyed before any output starts; only the settings it chose are kept.
        TdtFormSetup dlg(s, parent);
        if (gui::execDialog(&dlg) != QDialog::Accepted) return false;
        s = dlg.settings();
    }
    // The snapshot is written before the chosen output. If writing it fails, nothing else is
    // output.
    if (!s.keepSnapshot.isEmpty() && !writeSnapshotFile(doc, s.keepSnapshot)) {
        MyMessage(QStringLiteral("A file nem hozható létre: ") + QDir::toNativeSeparators(s.keepSnapshot),
                  mkError, mbOk, kFileErrorCaption);
        return false;
    }
    QString error;
    bool ok = false;
    switch (s.destination) {
    case Destination::Printer:
        // printToPrinter shows its own error messages.
        return printToPrinter(doc, s);
    case Destination::File:
        // The busy cursor covers only the file write and is reset before any message box.
        ui::setBusy(true);
        ok = writeDocument(doc, s.format, s.fileName, &error);
        ui::setBusy(false);
        if (!ok) {
            MyMessage(error, mkError, mbOk, kFileErrorCaption);
            return false;
        }
        return true;
    case Destination::Preview:
    // None also opens the preview. The result is true whether or not anything was printed from it.
    case Destination::None: {
        TMyPreview preview(doc, s, parent);
        gui::execDialog(&preview);
        return true;
    }
    }
    // Reached only for a destination value outside the listed cases.
    return false;
}

bool RunReport(const QString& projectFile, const QString& paramName, const QVariant& paramValue,
               const QString& project, const Query& data, QWidget* parent) {
    // Fills only the definition, parameters, data and parent; the print settings stay as ReportRun
    // sets them.
    ReportRun run;
    run.projectFile = projectFile;
    run.project = project;
    run.params = makeParams({{paramName, paramValue}});
    run.data = data;
    run.parent = parent;
    return runReport(run);
}

bool RunReport(const QString& projectFile, const QString& param1Name, const QVariant& param1Value,
               const QString& project, const Query& data, const QVariant& param2Value,
               const QString& param2Name, QWidget* parent) {
    ReportRun run;
    run.projectFile = projectFile;
    run.project = project;
    // This overload takes the second parameter's value before its name.
    run.params = makeParams({{param1Name, param1Value}, {param2Name, param2Value}});
    run.data = data;
    run.parent = parent;
    return runReport(run);
}

} // namespace zk::print
