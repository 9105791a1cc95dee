// Page 13 of the master data window: the DUNO export.
#include "patients/masterpages.h"

#include "data/appstate.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "patients/duno.h"
#include "patients/masterpages/pagekit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zk {

using namespace pagekit;

// The page has three sections: the register path, the provider choice and the export. The last two
// stay disabled until a connection enables them through setGroups.
TDunoPage::TDunoPage(TfrmKarbantart* frame) : KrbPage(frame, pgDUNO) {
    auto* layout = new QVBoxLayout(this);
    auto* pathGroup = new QGroupBox(QStringLiteral("DUNO-adatbázis elérési útja"), this);
    auto* pl = new QHBoxLayout(pathGroup);
    edPath = lineEdit(pathGroup, "edPath");
    btnTalloz = pushButton(pathGroup, "btnTalloz", "...");
    btnCsatlakozas = pushButton(pathGroup, "btnCsatlakozas", "Csatlakozás");
    pl->addWidget(edPath, 1);
    pl->addWidget(btnTalloz);
    pl->addWidget(btnCsatlakozas);
    layout->addWidget(pathGroup);
    grpSzolgaltato = new QGroupBox(QStringLiteral("DUNO-szolgáltató választás"), this);
    grpSzolgaltato->setObjectName(QStringLiteral("grpSzolgaltato"));
    auto* sl = new QHBoxLayout(grpSzolgaltato);
    sl->addWidget(new QLabel(QStringLiteral("Betegek hozzárendelése\na szolgáltatóhoz:"), grpSzolgaltato));
    cmbSzolgaltato = comboBox(grpSzolgaltato, "cmbSzolgaltato");
    sl->addWidget(cmbSzolgaltato, 1);
    layout->addWidget(grpSzolgaltato);
    grpExport = new QGroupBox(QStringLiteral("Exportálás"), this);
    grpExport->setObjectName(QStringLiteral("grpExport"));
    auto* el = new QVBoxLayout(grpExport);
    ProgressBar1 = new QProgressBar(grpExport);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    el->addWidget(ProgressBar1);
    auto* bl = new QHBoxLayout;
    btnStart = pushButton(grpExport, "btnStart", "START!");
    btnGyujt = pushButton(grpExport, "btnGyujt", "Adatok összegyűjtése");
    bl->addWidget(btnGyujt);
    bl->addWidget(btnStart);
    bl->addStretch();
    el->addLayout(bl);
    memCount = new QPlainTextEdit(grpExport);
    memCount->setObjectName(QStringLiteral("memCount"));
    memCount->setReadOnly(true);
    el->addWidget(memCount, 1);
    layout->addWidget(grpExport, 1);
    chkAuto = checkBox(this, "chkAuto", "Új beteg felvitelénél automatikus DUNO adatbázis bővítés");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkAuto);
    bottom->addStretch();
    btnSugo = pushButton(this, "btnSugo", "Súgó");
    bottom->addWidget(btnSugo);
    layout->addLayout(bottom);

    connect(btnTalloz, &QPushButton::clicked, this, &TDunoPage::btnTallozClick);
    connect(btnCsatlakozas, &QPushButton::clicked, this, &TDunoPage::btnCsatlakozasClick);
    connect(btnGyujt, &QPushButton::clicked, this, &TDunoPage::btnGyujtClick);
    connect(btnStart, &QPushButton::clicked, this, &TDunoPage::btnStartClick);
    connect(btnSugo, &QPushButton::clicked, this, [] { ShowHelp(90); });
    // The setting is written to the ini file as soon as the box is clicked. The clicked signal is
    // used because it does not fire when setup calls setChecked, so loading the setting never
    // writes it back.
    connect(chkAuto, &QCheckBox::clicked, this, [](bool on) {
        IniWrite(QStringLiteral("Egyeb"), QStringLiteral("DUNO_export"),
                 on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    // Any change of provider disables START, so the counts have to be collected again for the new
    // choice.
    connect(cmbSzolgaltato, &QComboBox::currentIndexChanged, this, [this] { btnStart->setEnabled(false); });
    setGroups(false);
}

void TDunoPage::setGroups(bool on) {
    grpSzolgaltato->setEnabled(on);
    grpExport->setEnabled(on);
}

// Each time the page is shown, the path and the automatic-export flag are read again from the ini
// file, and START is disabled until counts are collected.
void TDunoPage::setup() {
    frame()->setAllButtonsOff();
    frame()->setWindowTitle(kCaption);
    edPath->setText(IniRead(QStringLiteral("Database"), QStringLiteral("DUNO_path")));
    chkAuto->setChecked(IniRead(QStringLiteral("Egyeb"), QStringLiteral("DUNO_export")) ==
                        QLatin1String("1"));
    btnStart->setEnabled(false);
    Database& d = duno::connection();
    // The provider list is filled only while the connection is open and the combo is empty.
    // btnCsatlakozasClick clears the combo so that a reconnection refills it. If the read fails
    // with a DbError, a message is shown and index 0 is still selected.
    if (d.isOpen() && cmbSzolgaltato->count() == 0) {
        try {
            cmbSzolgaltato->addItems(duno::providerItems(d));
        } catch (const DbError& e) {
            MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
        }
        cmbSzolgaltato->setCurrentIndex(0);
    }
    // Both sections follow d.isExclusive(), whatever btnCsatlakozasClick set just before calling
    // setup.
    setGroups(d.isExclusive());
}

void TDunoPage::btnTallozClick() {
    QString file;
    // The file dialog opens in the folder of the current path. Cancelling leaves the path, the
    // counts and START unchanged.
    if (!ui::openFile(QStringLiteral("DUNO adatbázis"), QFileInfo(edPath->text()).absolutePath(),
                      QStringLiteral("DUNO adatbázis file (duno.mdb)"), &file))
        return;
    edPath->setText(file);
    // A blank choice is shown in the box but not stored in the ini file.
    if (!file.trimmed().isEmpty())
        IniWrite(QStringLiteral("Database"), QStringLiteral("DUNO_path"), file.trimmed());
    // The counts and START belonged to the previous file, so both are reset.
    btnStart->setEnabled(false);
    memCount->clear();
}

void TDunoPage::btnCsatlakozasClick() {
    QString error;
    // The combo is cleared first so that setup, called at the end of this method, fills it from
    // the new connection.
    cmbSzolgaltato->clear();
    if (!duno::open(edPath->text().trimmed(), true, &error)) {
        setGroups(false);
        MyMessage(error, mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
        return;
    }
    // The register connected is the one the page shows again and the automatic export uses.
    IniWrite(QStringLiteral("Database"), QStringLiteral("DUNO_path"), edPath->text().trimmed());
    setGroups(true);
    setup();
}

void TDunoPage::btnGyujtClick() {
    memCount->clear();
    const AppState& s = AppState::instance();
    // Index 0 means no provider was chosen, so the counts are collected with an empty code.
    const QString code = cmbSzolgaltato->currentIndex() > 0
                             ? duno::providerCodeOfItem(cmbSzolgaltato->currentText())
                             : QString();
    try {
        ui::BusyCursor busy;
        const duno::Counts c =
            duno::count(Database::main(), duno::connection(), code, s.sharingMode, s.currentUser);
        memCount->setPlainText(duno::countText(c));
        // START is enabled only when at least one patient is exportable.
        btnStart->setEnabled(c.exportable() > 0);
    } catch (const DbError& e) {
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
    }
}

void TDunoPage::btnStartClick() {
    // Export needs a real provider. With index 0 selected, the click does nothing.
    if (cmbSzolgaltato->currentIndex() <= 0) return;
    const AppState& s = AppState::instance();
    const QString code = duno::providerCodeOfItem(cmbSzolgaltato->currentText());
    try {
        const Query patients = duno::patientsToExport(Database::main(), s.sharingMode, s.currentUser);
        ProgressBar1->setRange(0, patients.size());
        ProgressBar1->setValue(0);
        // START is disabled before exporting, so a second run needs the counts to be collected
        // again.
        btnStart->setEnabled(false);
        duno::exportPatients(duno::connection(), patients, code, true, [this](int position) {
            ProgressBar1->setValue(position);
            // Repaints the progress bar during the export while user input is left unhandled. On a
            // DbError the method returns before the final message.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const DbError& e) {
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
        return;
    }
    MyMessage(QStringLiteral("Exportálás vége!"), mkInfo, mbOk, QStringLiteral("Export"));
}

} // namespace zk
