#pragma once
// The print frame: every printout goes through RunReport, which fills a report definition from a
// query result and up to two parameters, asks for the destination in the print options dialog and
// sends the pages to the printer, the preview or a file.

#include "data/db.h"
#include "printing/document.h"
#include "printing/reportdef.h"

#include <QDialog>
#include <QString>
#include <QVariant>
#include <QVector>

class QLabel;
class QLineEdit;
class QComboBox;
class QCheckBox;
class QPushButton;
class QRadioButton;
class QPrinter;
class QPainter;
class QScrollArea;
class QSpinBox;
class QKeyEvent;

namespace zk::print {

enum class Destination { None, Printer, Preview, File };
enum class FileFormat { Snapshot, Native, Pdf, Html, Text, Rtf };

struct FormatInfo {
    FileFormat format;
    QString name;      // as the format list shows it
    QString extension; // without the point
    QString filter;    // save dialog filter entry
};
const QVector<FormatInfo>& fileFormats(); // in the list's order
const FormatInfo& formatInfo(FileFormat f);

// What one run may do and what the options dialog chose.
struct PrintSettings {
    Destination preferred = Destination::None; // what the report asks for
    bool allowPrinter = true, allowPreview = true, allowFile = true;
    bool allowPrinterOptions = true; // copies, collate, duplex, printer set-up
    bool screening = false;          // the screening sheet goes to the printer by default
    Destination destination = Destination::None;
    QString fileName;
    FileFormat format = FileFormat::Pdf;
    int copies = 1;
    bool collate = false;
    bool duplex = false;
    QString keepSnapshot; // the rendered document is also kept in this file
    QString caption;      // preview caption; the definition's title when empty
};

// The file name rule of the options dialog: the characters a name may not hold.
QString forbiddenFileNameChars();
bool fileNameAllowed(const QString& name);
// A name without "." gets the format's extension.
QString withExtension(const QString& name, FileFormat f);

// Page painting and file output of a rendered document.
void paintPage(QPainter& painter, const Page& page, double pixelsPerMm);
Measure fontMeasure(); // the real font metrics (DejaVu Sans)
void installFontMeasure();
bool writeDocument(const Document& doc, FileFormat format, const QString& path, QString* error = nullptr);
bool printDocument(const Document& doc, QPrinter* printer);
bool hasPrinter();
QString printerLabel(); // "%s on %s" or "Nincs nyomtató installálva"

// The general run; the two RunReport forms below are the shared print helper.
struct ReportRun {
    QString projectFile; // "status.rav"; empty: the project's own definition
    QString project;     // "RVTobbeset"
    Params params;
    Query data;
    PrintSettings settings;
    QWidget* parent = nullptr;
};
bool runReport(ReportRun run, Document* rendered = nullptr);
// The part of every run after the rendering: the options dialog, then the printer, the preview or
// the file. For documents drawn by a window itself (the statistics charts).
bool runDocument(const Document& doc, PrintSettings settings, QWidget* parent = nullptr);

bool RunReport(const QString& projectFile, const QString& paramName, const QVariant& paramValue,
               const QString& project, const Query& data, QWidget* parent = nullptr);
bool RunReport(const QString& projectFile, const QString& param1Name, const QVariant& param1Value,
               const QString& project, const Query& data, const QVariant& param2Value,
               const QString& param2Name, QWidget* parent = nullptr);

// Print options dialog ("Nyomtatási opciók").
class TdtFormSetup : public QDialog {
    Q_OBJECT
  public:
    explicit TdtFormSetup(const PrintSettings& settings, QWidget* parent = nullptr);
    PrintSettings settings() const { return m_settings; }

    QRadioButton* rbPrinter;
    QRadioButton* rbPreview;
    QRadioButton* rbFile;
    QLabel* lblPrinter;
    QLineEdit* editFileName;
    QPushButton* btnBrowse;
    QComboBox* cmbFormat;
    QLineEdit* editCopies;
    QCheckBox* chkCollate;
    QCheckBox* chkDuplex;
    QPushButton* btnSetup;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    void btnOKClick();
    void btnBrowseClick();
    void btnSetupClick();
    void updateControls();

  private:
    void fileNameChanged();
    PrintSettings m_settings;
};

// Preview window ("Nyomtatási kép").
class TMyPreview : public QDialog {
    Q_OBJECT
  public:
    TMyPreview(const Document& doc, const PrintSettings& settings, QWidget* parent = nullptr);
    int page() const { return m_page; } // 0-based
    int pageCount() const { return int(m_doc.pages.size()); }
    void showPage(int page);
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    bool printed() const { return m_printed; }

    QPushButton* btnFirst;
    QPushButton* btnPrior;
    QPushButton* btnNext;
    QPushButton* btnLast;
    QLineEdit* editPage;
    QLabel* lblPages;
    QPushButton* btnClose;
    QPushButton* btnPrint;
    QScrollArea* scroll;

    void btnPrintClick();

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void render();
    Document m_doc;
    PrintSettings m_settings;
    QLabel* m_view;
    int m_page = 0;
    double m_zoom = 1.0;
    bool m_printed = false;
};

} // namespace zk::print
