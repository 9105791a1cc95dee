/*
 * A dialog that gathers report files into a tick list, takes a target folder and joins the files
 * through mergeReportFiles, with a progress bar and a text area for the result. Only a successful
 * join is stored in m_last, and the accompanying-list button prints from that stored join.
 * printMergeList runs the print frame with the join's list rows and parameters, then turns the
 * rendered snapshot it kept into a text file beside the joined file. registerMergeWindow makes the
 * dialog openable by name as a modal window.
 */
#include "reporting/mergewindow.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "app/zoom.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "printing/printframe.h"
#include "reporting/listdata.h"
#include "reporting/paramwidgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zk {

using namespace report;

TfrmMerge::TfrmMerge(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMerge"));
    setWindowTitle(QStringLiteral("Jelentés file-ok összemásolása"));
    auto* top = new QVBoxLayout(this);

    auto* filesBox = new QGroupBox(QStringLiteral("Jelentés file-ok hozzáadása"), this);
    auto* filesLay = new QVBoxLayout(filesBox);
    // Each entry shows its path with native separators but keeps the path as given in
    // Qt::UserRole; listed() and files() read only that stored path.
    chklfiles = new QListWidget(filesBox);
    chklfiles->setObjectName(QStringLiteral("chklfiles"));
    chklfiles->setMinimumHeight(110);
    btnFile = makeButton(filesBox, "btnFile", QStringLiteral("File kiválasztása"));
    filesLay->addWidget(chklfiles);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(btnFile);
    fileRow->addStretch();
    filesLay->addLayout(fileRow);
    top->addWidget(filesBox);

    auto* targetBox =
        new QGroupBox(QStringLiteral("A létrehozott (egyesített) jelentés file célkönyvtára"), this);
    auto* targetLay = new QHBoxLayout(targetBox);
    targetLay->addWidget(new QLabel(QStringLiteral("Új jelentés file könyvtár:"), targetBox));
    edCel = new QLineEdit(targetBox);
    edCel->setObjectName(QStringLiteral("edCel"));
    // Read-only: the text changes only through btnDirClick and, after a successful join, to the
    // joined file's path.
    edCel->setReadOnly(true);
    targetLay->addWidget(edCel, 1);
    btnDir = makeButton(targetBox, "btnDir", QStringLiteral("Könyvtár választás"));
    targetLay->addWidget(btnDir);
    top->addWidget(targetBox);

    auto* actions = new QHBoxLayout;
    btnStart = makeButton(this, "btnStart", QStringLiteral("Indít"));
    btnKisero = makeButton(this, "btnKisero", QStringLiteral("Kísérőjegyzék"),
                           QStringLiteral("Kísérőjegyzék készítés, nyomtatás"));
    auto* help = makeButton(this, "btnHelp", QStringLiteral("&Súgó"));
    auto* cancel = makeButton(this, "btnCancel", QStringLiteral("Mégsem"));
    actions->addWidget(btnStart);
    actions->addWidget(btnKisero);
    actions->addStretch();
    actions->addWidget(help);
    actions->addWidget(cancel);
    top->addLayout(actions);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    top->addWidget(ProgressBar1);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Memo1->setMinimumHeight(200);
    top->addWidget(Memo1, 1);

    connect(btnFile, &QPushButton::clicked, this, &TfrmMerge::btnFileClick);
    connect(btnDir, &QPushButton::clicked, this, &TfrmMerge::btnDirClick);
    connect(btnStart, &QPushButton::clicked, this, &TfrmMerge::btnStartClick);
    connect(btnKisero, &QPushButton::clicked, this, &TfrmMerge::btnKiseroClick);
    connect(help, &QPushButton::clicked, this, [] { ShowHelp(91); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    installZoomMenu(this);
    resize(860, 620);
}

// Gives the stored path of every entry, ticked or not, so that adding a file and choosing a target
// are checked against the whole list.
QStringList TfrmMerge::listed() const {
    QStringList out;
    for (int i = 0; i < chklfiles->count(); ++i)
        out << chklfiles->item(i)->data(Qt::UserRole).toString();
    return out;
}

// Pairs each stored path with its tick state, so unticked entries still reach mergeReportFiles,
// marked false.
QVector<MergeFile> TfrmMerge::files() const {
    QVector<MergeFile> out;
    for (int i = 0; i < chklfiles->count(); ++i)
        out.push_back({chklfiles->item(i)->data(Qt::UserRole).toString(),
                       chklfiles->item(i)->checkState() == Qt::Checked});
    return out;
}

void TfrmMerge::addFile(const QString& path) {
    // When mergeFileAddable refuses the path against the listed ones, nothing is added and the
    // text area keeps its content.
    if (!mergeFileAddable(listed(), path)) return;
    auto* item = new QListWidgetItem(QDir::toNativeSeparators(path), chklfiles);
    item->setData(Qt::UserRole, path);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    // The shown join text belonged to the earlier list, so it is dropped once the list changes.
    Memo1->clear();
}

void TfrmMerge::btnFileClick() {
    QString path;
    if (!ui::openFile(QStringLiteral("Jelentés file kiválasztása"), reportFolder(),
                      QStringLiteral("Zelkor havi jelentés file (*.txt)"), &path) ||
        path.isEmpty())
        return;
    addFile(path);
}

void TfrmMerge::btnDirClick() {
    QString folder;
    // The folder picker starts from the previous choice, or from reportFolder() before any folder
    // has been chosen.
    if (!ui::chooseFolder(QStringLiteral("A létrehozott (egyesített) jelentés file célkönyvtára"),
                          m_folder.isEmpty() ? reportFolder() : m_folder, &folder) ||
        folder.isEmpty())
        return;
    // A folder refused by mergeTargetAllowed leaves the earlier m_folder and its shown text in
    // place.
    if (!mergeTargetAllowed(listed(), folder)) return;
    m_folder = folder;
    edCel->setText(QDir::toNativeSeparators(folder));
    Memo1->clear();
}

void TfrmMerge::btnStartClick() {
    Memo1->clear();
    ProgressBar1->setValue(0);
    MergeOutcome r;
    {
        ui::BusyCursor busy;
        // Progress is scaled to 0..1000 in qint64 before the int cast; e.g. done 250 of total 4000
        // gives 62. A total of 0 gives 0. processEvents skips user input, so the bar repaints but
        // no clicks come in during the join.
        r = mergeReportFiles(Database::main(), files(), m_folder, [this](qint64 done, qint64 total) {
            ProgressBar1->setRange(0, 1000);
            ProgressBar1->setValue(total > 0 ? int(done * 1000 / total) : 0);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    }
    // After a failed join m_last still holds the previous successful join, and the text area stays
    // empty.
    if (!r.ok) return;
    m_last = r;
    edCel->setText(QDir::toNativeSeparators(r.joinedPath));
    Memo1->setPlainText(r.text);
    if (MyMessage(QStringLiteral("A jelentés file-ok összemásolása megtörtént! Mappa megynitása?"),
                  mkQuestion, mbYes | mbNo, QStringLiteral("Jelentés mappa megnyitása"), mbNo) == mrYes)
        OpenDocument(QFileInfo(r.joinedPath).absolutePath());
}

void TfrmMerge::btnKiseroClick() {
    // Printing needs a successful join with at least one list row; otherwise the click does
    // nothing.
    if (m_last.ok && !m_last.list.rows.isEmpty()) printMergeList(this, m_last);
}

bool printMergeList(QWidget* parent, const MergeOutcome& join) {
    using namespace print;
    const QString snapshot = mergeSnapshotPath(join.joinedPath);
    QFile::remove(snapshot); // only this run's document may turn into the text file
    ReportRun run;
    run.projectFile = QStringLiteral("Qebjel.rav");
    run.project = QStringLiteral("RvQebjel");
    run.data = listRows(join.list);
    run.params = makeParams({{QStringLiteral("intnev"), join.list.institutionName},
                             {QStringLiteral("qebkod"), join.list.institutionCode},
                             {QStringLiteral("tolig"), mergePeriodText(join.firstMonth, join.lastMonth)}});
    // The print frame is told to keep its rendered document at this path; the existence check
    // below decides whether a text file is made.
    run.settings.keepSnapshot = snapshot;
    run.parent = parent;
    const bool printed = runReport(run);
    // When the run left no snapshot, no text file is written and the result is only whether
    // printing happened.
    if (!QFile::exists(snapshot)) return printed;
    Document doc;
    QString error;
    bool ok = readSnapshotFile(snapshot, &doc, &error);
    const QString text = mergeListTextPath(join.joinedPath);
    // The text file is written only if the snapshot was read; the snapshot is removed in either
    // case.
    if (ok) ok = writeDocument(doc, FileFormat::Text, text, &error);
    QFile::remove(snapshot);
    // A read or write error is shown to the user, but the print result still counts toward the
    // return value below.
    if (!ok) MyMessage(error, mkError, mbOk, QStringLiteral("Hiba a file létrehozásakor!"));
    // True only when the run printed and, with a snapshot present, the text file was written.
    return printed && ok;
}

void registerMergeWindow() {
    gui::registerWindow(names::kMerge, [](QWidget* parent, int) {
        // The dialog lives on the stack for one modal run, with its saved size restored before it
        // is shown; the int argument is ignored.
        TfrmMerge w(parent);
        RestoreFormSize(&w);
        gui::execDialog(&w);
    });
}

} // namespace zk
