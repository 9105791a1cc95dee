/*
 * Window that imports a returned error list (.rep) into a RepTable and prints it with the REP.rav
 * report. The file field starts from the session's last error-list file. Browsing replaces the
 * path and resets the progress bar and the reopen button. Import runs report::importRepFile with a
 * progress callback, prints at once when the read is Done, and enables btnOpen, which prints the
 * same table again. m_reports is the window's own copy of the session it was given, used for the
 * starting file and the printed institution.
 */
#include "reporting/rep.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "app/zoom.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "printing/printframe.h"
#include "reporting/paramwidgets.h"
#include "reporting/replist.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace zk {

TfrmREP::TfrmREP(QWidget* parent, const gui::ReportSession& reports) : QDialog(parent), m_reports(reports) {
    setObjectName(QStringLiteral("frmREP"));
    setWindowTitle(QStringLiteral("Visszakapott hibalista file importálása"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("File:"), this), 0, 0);
    edFile = new QLineEdit(m_reports.lastErrorListFile, this);
    edFile->setObjectName(QStringLiteral("edFile"));
    edFile->setMinimumWidth(420);
    grid->addWidget(edFile, 0, 1);
    btnBrowse = report::makeButton(this, "btnBrowse", QStringLiteral("Tallóz"));
    grid->addWidget(btnBrowse, 0, 2);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    grid->addWidget(ProgressBar1, 1, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    btnImport = report::makeButton(this, "btnImport", QStringLiteral("Importálás indítása"));
    btnOpen = report::makeButton(this, "btnOpen", QStringLiteral("Hibalista megnyitása"));
    // Stays disabled until an import gets past the file check.
    btnOpen->setEnabled(false);
    btnCodes = report::makeButton(this, "btnCodes", QStringLiteral("Hibakódok"));
    auto* close = report::makeButton(this, "btnClose", QStringLiteral("Bezár"));
    for (QPushButton* b : {btnImport, btnOpen, btnCodes, close})
        buttons->addWidget(b);
    // The stretch goes before the fourth button, so Close sits at the right, apart from the
    // others.
    buttons->insertStretch(3);
    grid->addLayout(buttons, 2, 0, 1, 3);

    connect(btnBrowse, &QPushButton::clicked, this, &TfrmREP::btnBrowseClick);
    connect(btnImport, &QPushButton::clicked, this, &TfrmREP::btnImportClick);
    connect(btnOpen, &QPushButton::clicked, this, &TfrmREP::btnOpenClick);
    connect(btnCodes, &QPushButton::clicked, this, &TfrmREP::btnCodesClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    installZoomMenu(this);
}

void TfrmREP::btnBrowseClick() {
    QString path;
    // The dialog starts in the folder of the file in the field; an empty field gives no start
    // folder.
    const QString start = edFile->text().isEmpty() ? QString() : QFileInfo(edFile->text()).absolutePath();
    // A cancelled or empty choice leaves the field and the earlier table as they are.
    if (!ui::openFile(windowTitle(), start, QStringLiteral("hibalista file (*.rep *.REP)"), &path) ||
        path.isEmpty())
        return;
    edFile->setText(path);
    btnOpen->setEnabled(false);
    ProgressBar1->setValue(0);
}

void TfrmREP::btnImportClick() {
    const QString path = edFile->text().trimmed();
    btnOpen->setEnabled(false);
    ProgressBar1->setValue(0);
    report::RepImport read;
    {
        // The busy cursor is scoped, so it is restored before printing.
        ui::BusyCursor busy;
        // The bar shows per mille of the file size: 9344 of 93440 bytes shows 100. done grows by
        // 146 for each line, so done % (146 * 64) is 0 on every 64th line, and events are
        // processed there.
        read = report::importRepFile(path, &m_table, [this](qint64 done, qint64 total) {
            ProgressBar1->setRange(0, 1000);
            ProgressBar1->setValue(total > 0 ? int(done * 1000 / total) : 0);
            if (done % (146 * 64) == 0) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    }
    // importRepFile has already shown its message; the bar and btnOpen stay reset.
    if (read == report::RepImport::NoFile) return;
    ProgressBar1->setValue(ProgressBar1->maximum());
    // After a ReadError the bar is full but nothing is printed; btnOpen still prints whatever the
    // table holds.
    if (read == report::RepImport::Done) print();
    btnOpen->setEnabled(true);
}

void TfrmREP::btnOpenClick() {
    print();
}

void TfrmREP::print() {
    // The institution parameter is the session's code and name joined by repInstitutionText.
    print::RunReport(QStringLiteral("REP.rav"), QStringLiteral("intezet"),
                     report::repInstitutionText(m_reports.institutionCode, m_reports.institutionName),
                     QStringLiteral("RvREP"), m_table.toQuery(), this);
}

// The address comes from [Egyeb] REP_hibakod_url; when it is empty a warning names that setting
// and nothing opens.
void TfrmREP::btnCodesClick() {
    const QString url = report::errorCodePageUrl();
    if (url.isEmpty()) {
        MyMessage(QStringLiteral(
                      "A hibakódok listájának címe nincs beállítva! (Zelkor.ini, [Egyeb] REP_hibakod_url)"),
                  mkWarning, mbOk, QStringLiteral("Hibakódok"));
        return;
    }
    OpenDocument(url);
}

// Without session arguments the window gets a default-constructed ReportSession.
void registerRepWindow() {
    gui::registerWindow(names::kREP, [](QWidget* parent, const gui::OpenArgs& args) {
        TfrmREP w(parent, args.reports ? *args.reports : gui::ReportSession());
        RestoreFormSize(&w);
        gui::execDialog(&w);
    });
}

} // namespace zk
