/*
 * Shows one patient's pictures one at a time. pictures::list fills m_rows, m_pos indexes the
 * current row, and showCurrent turns that row into the note text, the scaled pixmap and the
 * enabled state of every button. Each action that changes the store (add, delete, note save) calls
 * pictures and then reload, which rereads every row and picks one by id, so the screen follows the
 * stored list rather than a local edit. m_picture keeps the unscaled image so each resize scales
 * from the original, and FormShow runs once, on the first show. Database errors end in a message
 * box and do not leave the slots.
 */
#include "care/kepek.h"

#include "care/gridutil.h"
#include "care/pictures.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "patients/patientstore.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace zk {

namespace {

using care::button;

// Shows a DbError as a modal error with its text appended; callers then return or carry on, so no
// DbError escapes the dialog's slots.
void databaseError(const DbError& e) {
    MyMessage(QStringLiteral("Hiba történt az adatok lemezre írásakor!\n") + e.text(), mkError, mbOk,
              QStringLiteral("Adatbázis hiba!"));
}

} // namespace

// Builds the navigator row, the picture label, the note editor and the action buttons, and
// connects each button to its slot; no data is read until the first show.
TfrmKepek::TfrmKepek(qlonglong patientId, QWidget* parent) : QDialog(parent), m_patientId(patientId) {
    setObjectName(QStringLiteral("TfrmKepek"));
    setWindowTitle(QStringLiteral("Képek"));
    auto* layout = new QVBoxLayout(this);

    auto* nav = new QHBoxLayout;
    btnElso = button(QStringLiteral("btnElso"), QStringLiteral("|<"), QStringLiteral("Első kép"));
    btnElozo = button(QStringLiteral("btnElozo"), QStringLiteral("<"), QStringLiteral("Előző kép"));
    btnKovetkezo =
        button(QStringLiteral("btnKovetkezo"), QStringLiteral(">"), QStringLiteral("Következő kép"));
    btnUtolso = button(QStringLiteral("btnUtolso"), QStringLiteral(">|"), QStringLiteral("Utolsó kép"));
    for (QPushButton* b : {btnElso, btnElozo, btnKovetkezo, btnUtolso}) {
        b->setFixedWidth(44);
        nav->addWidget(b);
    }
    nav->addStretch();
    layout->addLayout(nav);

    imgKep = new QLabel;
    imgKep->setObjectName(QStringLiteral("imgKep"));
    imgKep->setAlignment(Qt::AlignCenter);
    imgKep->setMinimumSize(320, 240);
    // With the Ignored policy the pixmap's size does not drive the layout; otherwise a large
    // picture would widen the label and each resize would scale it larger again.
    imgKep->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    imgKep->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(imgKep, 1);

    auto* noteLabel = new QLabel(QStringLiteral("Megjegyzés"));
    memoMegj = new QPlainTextEdit;
    memoMegj->setObjectName(QStringLiteral("memoMegj"));
    memoMegj->setTabChangesFocus(true);
    memoMegj->setMaximumHeight(80);
    noteLabel->setBuddy(memoMegj);
    layout->addWidget(noteLabel);
    layout->addWidget(memoMegj);

    auto* buttons = new QHBoxLayout;
    btnHozzaad = button(QStringLiteral("btnHozzaad"), QStringLiteral("Kép hozzáadása"),
                        QStringLiteral("Képek keresése a számítógépen"));
    btnTorol = button(QStringLiteral("btnTorol"), QStringLiteral("Kép törlése"),
                      QStringLiteral("Aktuális kép kivétele a betegadatokból"));
    btnMegnyit = button(QStringLiteral("btnMegnyit"), QStringLiteral("Kép megnyitása"),
                        QStringLiteral("Kép megnyitása a Windows-ban"));
    btnSzoveg = button(QStringLiteral("btnSzoveg"), QStringLiteral("Szöveg rögzítése"),
                       QStringLiteral("Megjegyzés változásainak mentése"));
    btnKilepes = button(QStringLiteral("btnKilepes"), QStringLiteral("Kilépés"));
    for (QPushButton* b : {btnHozzaad, btnTorol, btnMegnyit, btnSzoveg})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnKilepes);
    layout->addLayout(buttons);

    connect(btnElso, &QPushButton::clicked, this, &TfrmKepek::first);
    connect(btnElozo, &QPushButton::clicked, this, &TfrmKepek::prior);
    connect(btnKovetkezo, &QPushButton::clicked, this, &TfrmKepek::next);
    connect(btnUtolso, &QPushButton::clicked, this, &TfrmKepek::last);
    connect(btnHozzaad, &QPushButton::clicked, this, &TfrmKepek::btnHozzaadClick);
    connect(btnTorol, &QPushButton::clicked, this, &TfrmKepek::btnTorolClick);
    connect(btnMegnyit, &QPushButton::clicked, this, &TfrmKepek::btnMegnyitClick);
    connect(btnSzoveg, &QPushButton::clicked, this, &TfrmKepek::btnSzovegClick);
    connect(btnKilepes, &QPushButton::clicked, this, &QDialog::accept);
    // On any close the full-size pixmap is dropped, so a dialog that is kept does not hold the
    // image in memory.
    connect(this, &QDialog::finished, this, [this] {
        m_picture = QPixmap();
        imgKep->clear();
    });
    resize(760, 620);
}

// m_shown is set inside FormShow, so a later show after a hide keeps the rows and the position.
void TfrmKepek::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!m_shown) FormShow();
}

// Rescales from the kept original to the label's new size.
void TfrmKepek::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    scalePicture();
}

// A failed name lookup is reported, but the dialog still opens with the generic title. With
// patientId 0 no name is read, adding is disabled and reload yields no rows.
void TfrmKepek::FormShow() {
    m_shown = true;
    QString name;
    try {
        if (m_patientId > 0) name = PatientStore().name(m_patientId);
    } catch (const DbError& e) {
        databaseError(e);
    }
    setWindowTitle(name.isEmpty() ? QStringLiteral("Röntgen képek")
                                  : name + QStringLiteral(" rögzített röntgen és egyéb képei"));
    btnHozzaad->setEnabled(m_patientId > 0);
    // keepId 0 starts at the first picture, or at -1 when there is none.
    reload(0);
    memoMegj->setFocus();
}

// keepId picks the row with that id after rereading; 0 or an id that is not found leaves the first
// row, or -1 for an empty list. For example, ids 5, 9 and 12 with keepId 9 give m_pos 1. On a
// DbError the list is emptied, so no old row can be acted on.
void TfrmKepek::reload(qlonglong keepId) {
    try {
        m_rows = m_patientId > 0 ? pictures::list(m_patientId) : Query();
    } catch (const DbError& e) {
        databaseError(e);
        m_rows = Query();
    }
    m_pos = m_rows.isEmpty() ? -1 : 0;
    for (int r = 0; keepId > 0 && r < m_rows.size(); ++r)
        if (m_rows.value(r, QStringLiteral("id")).toLongLong() == keepId) m_pos = r;
    showCurrent();
}

// Three file cases: an empty kep shows nothing, a kep whose file is found shows it, and a kep
// whose file is missing shows the placeholder (or nothing when that is missing too). Without a
// current row the note editor is disabled.
void TfrmKepek::showCurrent() {
    const bool any = m_pos >= 0 && m_pos < m_rows.size();
    const QString kep = any ? m_rows.text(m_pos, QStringLiteral("kep")) : QString();
    memoMegj->setPlainText(any ? m_rows.text(m_pos, QStringLiteral("picnote")) : QString());
    memoMegj->setEnabled(any);
    const QString dir = pictures::imagesDir();
    const QString own = kep.isEmpty() ? QString() : pictures::findFile(dir, kep);
    if (kep.isEmpty())
        m_shownFile.clear();
    else if (!own.isEmpty())
        m_shownFile = own;
    else
        m_shownFile = pictures::placeholderFile(dir);
    m_picture = m_shownFile.isEmpty() ? QPixmap() : QPixmap(m_shownFile);
    scalePicture();
    // A row without a file keeps only its note: it can be neither opened nor deleted here.
    btnTorol->setEnabled(!own.isEmpty());
    btnMegnyit->setEnabled(!own.isEmpty());
    // Saving a note needs only a stored name, so a row whose file is missing can still have its
    // note changed.
    btnSzoveg->setEnabled(!kep.isEmpty());
    navigatorState();
}

// Scales to the label size less 4 pixels each way, keeping the aspect ratio. For example, a
// 1600x1200 picture in a 760x500 label gets 756x496 of room, and the height limits it to 661x496.
void TfrmKepek::scalePicture() {
    if (m_picture.isNull()) {
        imgKep->clear();
        return;
    }
    imgKep->setPixmap(
        m_picture.scaled(imgKep->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The backward buttons need a row before the current one and the forward buttons a row after it;
// with m_pos -1 all four are off. For example, 3 rows at m_pos 2 enable only first and prior.
void TfrmKepek::navigatorState() {
    btnElso->setEnabled(m_pos > 0);
    btnElozo->setEnabled(m_pos > 0);
    btnKovetkezo->setEnabled(m_pos >= 0 && m_pos < m_rows.size() - 1);
    btnUtolso->setEnabled(m_pos >= 0 && m_pos < m_rows.size() - 1);
}

void TfrmKepek::first() {
    if (m_rows.isEmpty()) return;
    m_pos = 0;
    showCurrent();
}

// prior and next check the bounds themselves, so an extra click at either end does nothing.
void TfrmKepek::prior() {
    if (m_pos <= 0) return;
    --m_pos;
    showCurrent();
}

void TfrmKepek::next() {
    if (m_pos < 0 || m_pos >= m_rows.size() - 1) return;
    ++m_pos;
    showCurrent();
}

void TfrmKepek::last() {
    if (m_rows.isEmpty()) return;
    m_pos = m_rows.size() - 1;
    showCurrent();
}

// Returns silently when there is no stored patient, when the chooser is cancelled or when the
// chosen path is not a file. After an add, reload(added.id) moves to the new picture.
void TfrmKepek::btnHozzaadClick() {
    if (m_patientId <= 0) return;
    QString chosen;
    // The chooser starts among the user's pictures, where scans and camera copies usually land.
    QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (start.isEmpty() || !QFileInfo(start).isDir()) start = QDir::homePath();
    if (!ui::openFile(QStringLiteral("Kép hozzáadása"), start,
                      QStringLiteral("Képek (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff);;Minden fájl (*)"),
                      &chosen))
        return;
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile()) return;
    pictures::Added added;
    try {
        // The busy cursor lives only inside the try block, so the normal cursor is back before any
        // message box appears.
        ui::BusyCursor busy;
        added = pictures::add(m_patientId, chosen, pictures::imagesDir());
    } catch (const pictures::PictureError& e) {
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Kép hozzáadása"));
        return;
    } catch (const DbError& e) {
        databaseError(e);
        return;
    }
    reload(added.id);
    MyMessage(QStringLiteral("Kép hozzáadva!"), mkInfo, mbOk, QStringLiteral("Kép hozzáadása"));
}

void TfrmKepek::btnTorolClick() {
    if (m_pos < 0 || m_pos >= m_rows.size()) return;
    // The position is copied because reload resets m_pos.
    const int pos = m_pos;
    try {
        pictures::remove(m_rows.value(pos, QStringLiteral("id")).toLongLong(),
                         m_rows.text(pos, QStringLiteral("kep")), pictures::imagesDir());
    } catch (const pictures::PictureError& e) {
        // remove deletes the row before the file, so a PictureError means the row is gone while
        // the file stayed; reloading keeps the list in step with the store. On a DbError nothing
        // is reloaded and the list stays as it was.
        reload(0);
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Kép törlése"));
        return;
    } catch (const DbError& e) {
        databaseError(e);
        return;
    }
    reload(0);
    // The next picture takes the deleted one's place.
    if (!m_rows.isEmpty()) {
        // Deleting the last of 3 rows at position 2 leaves 2 rows, and qMin(2, 1) gives position
        // 1.
        m_pos = qMin(pos, m_rows.size() - 1);
        showCurrent();
    }
    MyMessage(QStringLiteral("Kép törölve!"), mkInfo, mbOk, QStringLiteral("Kép törlése"));
}

// Looks the file up again rather than using m_shownFile, so the placeholder is never opened;
// nothing happens when the file has vanished.
void TfrmKepek::btnMegnyitClick() {
    if (m_pos < 0 || m_pos >= m_rows.size()) return;
    const QString file = pictures::findFile(pictures::imagesDir(), m_rows.text(m_pos, QStringLiteral("kep")));
    if (!file.isEmpty()) OpenDocument(file);
}

// Reloading with the same id keeps the position and shows the note as stored. On a DbError the
// typed text stays in the editor, unsaved.
void TfrmKepek::btnSzovegClick() {
    if (m_pos < 0 || m_pos >= m_rows.size()) return;
    const qlonglong id = m_rows.value(m_pos, QStringLiteral("id")).toLongLong();
    try {
        pictures::saveNote(id, memoMegj->toPlainText());
    } catch (const DbError& e) {
        databaseError(e);
        return;
    }
    reload(id);
}

} // namespace zk
