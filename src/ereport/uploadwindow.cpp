/*
 * Builds the upload dialog for one due report and submits its file. Read-only fields show the
 * report's code, name, period, state, deadline and kind, and an editable path starts at the owner
 * window's last report file. "Tallóz" opens a file picker filtered to the name the current
 * cash-desk code expects. "File feltöltése" checks the file, requires a logged-in session and
 * submits it through Session::bekuldes in a background run. On success it writes an audit entry,
 * shows the owner's validation icon, restarts the wait for this upload's validation code and marks
 * the shared state for a refresh.
 */
#include "ereport/uploadwindow.h"

#include "data/appstate.h"
#include "data/audit.h"
#include "data/background.h"
#include "data/db.h"
#include "data/ui.h"
#include "ereport/ejel.h"
#include "ereport/ejelhiba.h"
#include "ereport/mailwatch.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zk {

using namespace ereport;

namespace {
// Every report field is read-only; the object name makes it reachable through findChild.
QLineEdit* field(QWidget* parent, const char* name, const QString& value) {
    auto* e = new QLineEdit(value, parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
}
} // namespace

TfrmUpload::TfrmUpload(TfrmEjel* owner, const Jelentes& jelentes)
    : QDialog(owner), m_owner(owner), m_jelentes(jelentes) {
    setObjectName(QStringLiteral("TfrmUpload"));
    setWindowTitle(QStringLiteral("E-jelentés file feltöltése"));
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edKod = field(this, "edKod", jelentes.kod);
    edNev = field(this, "edNev", jelentes.nev);
    edVonatkozas = field(this, "edVonatkozas", jelentes.vonatkozas);
    edAllapot = field(this, "edAllapot", jelentes.allapot);
    edHatarido = field(this, "edHatarido", jelentes.hatarido);
    edTipus = field(this, "edTipus", reportKindText(jelentes.tipus));
    form->addRow(QStringLiteral("Jelentés kód:"), edKod);
    form->addRow(QStringLiteral("Jelentés neve:"), edNev);
    form->addRow(QStringLiteral("Vonatkozási időszak:"), edVonatkozas);
    form->addRow(QStringLiteral("Állapot:"), edAllapot);
    form->addRow(QStringLiteral("Határidő:"), edHatarido);
    form->addRow(QStringLiteral("Típus:"), edTipus);
    auto* fileRow = new QHBoxLayout;
    // The path starts as the owner's lastReportFile, so that file is offered without browsing.
    edFile = new QLineEdit(owner->reports().lastReportFile, this);
    edFile->setObjectName(QStringLiteral("edFile"));
    btnTalloz = new QPushButton(QStringLiteral("Tallóz"), this);
    btnTalloz->setObjectName(QStringLiteral("btnTalloz"));
    fileRow->addWidget(edFile, 1);
    fileRow->addWidget(btnTalloz);
    form->addRow(QStringLiteral("File:"), fileRow);
    root->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnFeltolt = new QPushButton(QStringLiteral("File feltöltése"), this);
    btnFeltolt->setObjectName(QStringLiteral("btnFeltolt"));
    btnBezar = new QPushButton(QStringLiteral("Bezár"), this);
    btnBezar->setObjectName(QStringLiteral("btnBezar"));
    buttons->addWidget(btnFeltolt);
    buttons->addWidget(btnBezar);
    root->addLayout(buttons);
    resize(620, 300);

    connect(btnTalloz, &QPushButton::clicked, this, [this] { btnTallozClick(); });
    connect(btnFeltolt, &QPushButton::clicked, this, [this] { btnFeltoltClick(); });
    connect(btnBezar, &QPushButton::clicked, this, &QDialog::accept);
}

// The filter names the one file the chosen cash desk expects, built from the institution code and,
// for the .TXT case, the characters at positions 4–5 of the owner's month: a month "202403" gives
// "03", so institution code 1234 yields F123403.TXT.
QString TfrmUpload::fileFilter() const {
    const QString c = m_owner->reports().institutionCode;
    const QString mm = m_owner->reports().month.mid(4, 2);
    const QString code = state().code;
    // NEK and N99 take a fixed .INT name with no month part; every other code, FOG and OVU
    // included, takes the monthly .TXT name.
    if (code == QLatin1String("NEK") || code == QLatin1String("N99")) {
        const QString name = QStringLiteral("ZEL") + c + QStringLiteral(".INT");
        return QStringLiteral("Nemz. jelentés file :(") + name + QStringLiteral(") (") + name + u')';
    }
    const QString name = QStringLiteral("F") + c + mm + QStringLiteral(".TXT");
    // Either case of the extension, as the report window writes ".txt".
    return QStringLiteral("Jelentés file :(") + name + QStringLiteral(") (") + name + u' ' +
           QStringLiteral("F") + c + mm + QStringLiteral(".txt)");
}

void TfrmUpload::btnTallozClick() {
    QString chosen;
    // The picker opens in the folder of the path now in the field, and the field changes only when
    // a file was actually chosen.
    if (ui::openFile(QStringLiteral("Jelentés file kiválasztása"), QFileInfo(edFile->text()).absolutePath(),
                     fileFilter(), &chosen))
        edFile->setText(chosen);
}

void TfrmUpload::btnFeltoltClick() {
    const QString path = edFile->text();
    // The file check comes before the session check, and reportFileAccepted tells the user itself,
    // so a refused file only returns here.
    if (!reportFileAccepted(Database::main(), path)) return;
    // Without a session nothing is sent; the owner shows its log banner instead.
    if (!Session::instance().loggedIn()) {
        m_owner->logBanner();
        return;
    }
    // The locals are captured by reference; runInBackground returns the service's answer, so they
    // outlive the call.
    const QString code = state().code, jelKod = m_jelentes.kod;
    // Taken before the call, so the awaited upload time marks the start of this submission, not
    // the moment the answer came.
    const QDateTime sent = Clock::now();
    const ValueResult r = runInBackground([&] { return Session::instance().bekuldes(code, jelKod, path); });
    // The error code is logged in every case, 0 included.
    m_owner->log(QStringLiteral("Kapott hibakód: ") + QString::number(r.hibakod));
    if (r.hibakod != 0) {
        showEjelHiba(r.hibakod);
    } else {
        // On success the result holds the transaction code, logged here and written into the audit
        // entry.
        m_owner->log(QStringLiteral("trkod: ") + r.result);
        // A failing audit record does not undo the submission; its reason only goes to the log.
        if (const QString why = audit::recordDone(QStringLiteral("E-jelentés beküldés"), path,
                                                  QStringLiteral("tranzakciókód: ") + r.result);
            !why.isEmpty())
            m_owner->log(why);
        m_owner->imgErvenyesit->setVisible(true);
        MyMessage(
            QStringLiteral("A jelentés file elküldése megtörtént, az érvényesítő kód hamarosan megérkezik a "
                           "regisztrációkor megadott email címére!"),
            mkInfo, mbOk, QStringLiteral("E-jelentés"));
        // The code of this upload is awaited: an earlier one is no longer offered.
        receivedValidationCode().clear();
        awaitedUploadTime() = sent;
        startMailWatch(this);
        // The refresh flag is set only after a successful submission.
        state().refresh = true;
    }
    // A rule line closes the log entry whether the upload failed or succeeded.
    m_owner->log(rule());
}

} // namespace zk
