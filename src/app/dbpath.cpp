/*
 * A dialog for the database file's path. The line edit starts with configuredDatabasePath(), and
 * "..." replaces it with a file picked from a picker. OK hands the trimmed text to
 * SaveDatabasePath; saved() then tells callers whether that call succeeded.
 */
#include "app/dbpath.h"

#include "app/startup_core.h"
#include "data/ini.h"
#include "data/ui.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zk {

TfrmDBPath::TfrmDBPath(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDBPath"));
    setWindowTitle(QStringLiteral("Adatbázis elérési útja"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Fogadat.dat elérési útja:"), this), 0, 0, 1, 3);
    m_edit = new QLineEdit(configuredDatabasePath(), this);
    m_edit->setObjectName(QStringLiteral("Edit1"));
    m_edit->setMinimumWidth(420);
    grid->addWidget(m_edit, 1, 0, 1, 2);
    auto* browseBtn = new QPushButton(QStringLiteral("..."), this);
    browseBtn->setObjectName(QStringLiteral("btnBrowse"));
    grid->addWidget(browseBtn, 1, 2);
    auto* okBtn = new QPushButton(QStringLiteral("OK"), this);
    okBtn->setObjectName(QStringLiteral("btnOK"));
    okBtn->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Mégsem"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    grid->addWidget(okBtn, 2, 1);
    grid->addWidget(cancel, 2, 2);
    connect(browseBtn, &QPushButton::clicked, this, &TfrmDBPath::browse);
    connect(okBtn, &QPushButton::clicked, this, &TfrmDBPath::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDBPath::browse() {
    QString chosen;
    // The picker opens in the folder of whatever path is typed. The text changes only when
    // openFile returns true, so a cancelled pick keeps the typed path.
    if (ui::openFile(windowTitle(), QFileInfo(m_edit->text()).absolutePath(),
                     QStringLiteral("Adatbázis file (fogadat.dat)"), &chosen))
        m_edit->setText(chosen);
}

void TfrmDBPath::ok() {
    // A path that SaveDatabasePath refuses closes the dialog as rejected rather than leaving it
    // open for another try, so callers decide by saved() or by the exec result.
    m_saved = SaveDatabasePath(m_edit->text().trimmed());
    if (m_saved)
        accept();
    else
        reject();
}

} // namespace zk
