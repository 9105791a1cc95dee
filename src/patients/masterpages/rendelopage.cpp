// Page 1 of the master data window: surgeries.
#include "patients/masterpages.h"

#include "patients/masterdata.h"
#include "patients/masterpages/pagekit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace zk {

using namespace pagekit;

// Places the grid of kod and nev beside a form. The form holds four line edits (at most 9, 80, 1
// and 4 characters), the group of the four ellszint boxes and the default box, which stays outside
// m_editors.
TRendeloPage::TRendeloPage(TfrmKarbantart* frame)
    : TTablePage(frame, pgRendelo, {QStringLiteral("kod"), QStringLiteral("nev")},
                 {QStringLiteral("Rendelő kód"), QStringLiteral("Név")}) {
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(grid(), 1);
    grid()->setColumnWidth(0, 110);
    auto* form = new QFormLayout;
    edKod = lineEdit(this, "edKod", 9);
    edNev = lineEdit(this, "edNev", 80);
    edKotet = lineEdit(this, "edKotet", 1);
    // Together with the maximum length of 1, the validator keeps the Kötetszám to a single digit
    // from 0 to 9.
    edKotet->setValidator(new QIntValidator(0, 9, edKotet));
    edOraszam = lineEdit(this, "edOraszam", 4);
    form->addRow(QStringLiteral("Rendelő kód:"), edKod);
    form->addRow(QStringLiteral("Név:"), edNev);
    form->addRow(QStringLiteral("Kötetszám:"), edKotet);
    form->addRow(QStringLiteral("Heti szerződött óraszám :"), edOraszam);
    auto* group = new QGroupBox(QStringLiteral("Ellátási szint"), this);
    group->setObjectName(QStringLiteral("grpEllszint"));
    auto* gl = new QVBoxLayout(group);
    chkAlap = checkBox(group, "chkAlap", "Alapellátás");
    chkSzak = checkBox(group, "chkSzak", "Szakrendelő");
    chkEgyAlap = checkBox(group, "chkEgyAlap", "Egyetemi alapellátás");
    chkEgySzak = checkBox(group, "chkEgySzak", "Egyetemi szakellátás");
    // Each handler below takes its own copy of this list.
    const QList<QCheckBox*> levels{chkAlap, chkSzak, chkEgyAlap, chkEgySzak};
    for (QCheckBox* c : levels) {
        gl->addWidget(c);
        // The four levels exclude each other; unticking leaves none.
        connect(c, &QCheckBox::toggled, this, [c, levels](bool on) {
            // Only a tick acts. The others being unticked emit toggled(false), which returns here
            // at once, so the handlers do not set each other off again.
            if (!on) return;
            for (QCheckBox* other : levels)
                if (other != c) other->setChecked(false);
        });
    }
    form->addRow(group);
    chkDefault = checkBox(this, "chkDefault", "Alapértelmezett");
    form->addRow(chkDefault);
    // Uses clicked rather than toggled, which only a user's click emits. That way fill() ticking
    // the box by setChecked never writes the ini key.
    connect(chkDefault, &QCheckBox::clicked, this, [this](bool on) {
        // The value is built from the code and Kötetszám shown at the moment of the click.
        setDefaultKey("defaultRendelo", on, md::defaultSurgeryValue(edKod->text(), edKotet->text()));
    });
    layout->addLayout(form, 1);
    m_editors = {edKod, edNev, edKotet, edOraszam, chkAlap, chkSzak, chkEgyAlap, chkEgySzak};
    setEditing(false);
}

void TRendeloPage::fill() {
    edKod->setText(current("kod").toString());
    edNev->setText(current("nev").toString());
    // A missing Kötetszám is shown as "0", the same as after clear().
    edKotet->setText(current("kotetszam").isNull() ? QStringLiteral("0") : current("kotetszam").toString());
    // Going through a double trims a stored whole number: 20.0 shows as "20", while 7.5 shows as
    // "7.5".
    edOraszam->setText(current("oraszam").isNull() ? QString()
                                                   : QString::number(current("oraszam").toDouble()));
    const QString level = current("ellszint").toString();
    chkAlap->setChecked(level == QLatin1String("A"));
    chkSzak->setChecked(level == QLatin1String("S"));
    chkEgyAlap->setChecked(level == QLatin1String("T"));
    chkEgySzak->setChecked(level == QLatin1String("E"));
    // The box is ticked only when the trimmed ini value equals the value this row's code and
    // Kötetszám would give. Any other surgery leaves it unticked.
    chkDefault->setChecked(iniTrimmed("defaultRendelo") ==
                           md::defaultSurgeryValue(edKod->text(), edKotet->text()));
}

void TRendeloPage::clear() {
    for (QLineEdit* e : {edKod, edNev})
        e->clear();
    // A new record starts with "0" in both number fields. The default box is unticked without a
    // click, so the ini key stays as it was.
    edKotet->setText(QStringLiteral("0"));
    edOraszam->setText(QStringLiteral("0"));
    for (QCheckBox* c : {chkAlap, chkSzak, chkEgyAlap, chkEgySzak, chkDefault})
        c->setChecked(false);
}

QList<QWidget*> TRendeloPage::keys() {
    // Both the code and the Kötetszám make up a surgery's key, the same pair the default value is
    // built from.
    return {edKod, edKotet};
}

// Maps the ticked box back to the letter that fill() reads from ellszint (A, S, T, E). With none
// ticked it returns a null QChar.
QChar TRendeloPage::level() const {
    if (chkSzak->isChecked()) return u'S';
    if (chkAlap->isChecked()) return u'A';
    if (chkEgyAlap->isChecked()) return u'T';
    if (chkEgySzak->isChecked()) return u'E';
    return {};
}

md::Saved TRendeloPage::write(qlonglong rid) {
    // The current state of the frame's "hide deleted" setting goes along with the fields.
    return md::MasterStore().saveSurgery(
        {edKod->text(), edNev->text(), edKotet->text(), edOraszam->text(), level()}, rid,
        frame()->hideDeleted());
}

QWidget* TRendeloPage::fieldOf(const QString& field) {
    // Any field name other than "nev" leads to the code box.
    return field == QLatin1String("nev") ? edNev : edKod;
}

} // namespace zk
