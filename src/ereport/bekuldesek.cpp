/*
 * Dialog for one submitted e-report: it shows the submission's properties, lists its submitted and
 * response attachments, and offers the operations the submission allows. Operation code 302 or 303
 * shows the correction upload, and 305 shows validation. Every service action runs its Session
 * call through runInBackground, logs through the owning TfrmEjel, and reports a non-zero hibakod
 * with showEjelHiba. A successful correction stores its send time, clears the held validation code
 * and starts the mail watch. A successful validation stops the watch. Validation, correction and
 * response download set state().refresh when they succeed.
 */
#include "ereport/bekuldesek.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "data/appstate.h"
#include "data/audit.h"
#include "data/background.h"
#include "data/db.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "ereport/ejel.h"
#include "ereport/ejelhiba.h"
#include "ereport/mailwatch.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zk {

using namespace ereport;

namespace {
const QString kCaption = QStringLiteral("E-jelentés");

// Corrections and downloads need a session; the user learns why nothing happened.
bool sessionOrSay() {
    if (Session::instance().loggedIn()) return true;
    MyMessage(QStringLiteral("Nincs bejelentkezve az e-jelentés szolgáltatásba, a művelet nem végezhető el! "
                             "Jelentkezzen be újra az E-jelentés ablakban!"),
              mkWarning, mbOk, kCaption);
    return false;
}

// The library's name for a file it receives: the part after the last '/' or '\', control
// characters made '_'.
QString plainFilePart(const QString& value) {
    // The cut starts after whichever separator comes last: "a/b\c.pdf" has '/' at 1 and '\' at 3,
    // so mid(4) gives "c.pdf". With no separator both indexes are -1, and mid(0) keeps the whole
    // value.
    QString name = value.mid(qMax(value.lastIndexOf(u'/'), value.lastIndexOf(u'\\')) + 1);
    // Replaces U+0000–U+001F and DEL; every other character, including '<' and '>', is kept.
    for (QChar& c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = u'_';
    return name;
}

// Where a downloaded attachment was saved: the transaction code, "_" and the part's identifier
// (its Content-Id); the name is only a last resort for a service that identifies parts by it.
QString savedAttachmentPath(const QString& folder, const QString& trankod, const Csatolmany& c) {
    const QDir dir(folder);
    const QString prefix = plainFilePart(trankod) + u'_';
    QStringList candidates;
    // The identifier is tried bare, then wrapped in angle brackets. For trankod "T1" and
    // identifier "abc" the order is T1_abc, T1_<abc>, then T1_ followed by the name.
    if (!c.azonosito.isEmpty())
        candidates << prefix + plainFilePart(c.azonosito)
                   << prefix + plainFilePart(u'<' + c.azonosito + u'>');
    candidates << prefix + plainFilePart(c.nev);
    for (const QString& name : candidates)
        if (QFileInfo(dir.filePath(name)).isFile()) return dir.filePath(name);
    // When no candidate exists on disk, the first one is returned. That is the bare-identifier
    // form when there is an identifier, otherwise the name form.
    return dir.filePath(candidates.first());
}

// Read-only, mouse-selectable value label; the object name lets the widget be found by name.
QLabel* value(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}
void showSaveError(const QString& text) {
    MyMessage(text, mkError, mbOk, QStringLiteral("Hiba a letöltött file mentésekor!"));
}
} // namespace

TfrmBekuldesek::TfrmBekuldesek(TfrmEjel* owner, const Bekuldes& b) : QDialog(owner), m_owner(owner), m_b(b) {
    setObjectName(QStringLiteral("TfrmBekuldesek"));
    setWindowTitle(QStringLiteral("Beküldött jelentések kezelése"));
    auto* root = new QVBoxLayout(this);
    auto* props = new QGroupBox(QStringLiteral("A beküldött jelentés tulajdonságai"), this);
    props->setObjectName(QStringLiteral("grpTulajdonsagok"));
    auto* form = new QFormLayout(props);
    lblTrankod = value(props, "lblTrankod", b.trankod);
    lblJelentesKod = value(props, "lblJelentesKod", b.jelentesKod);
    lblDatum = value(props, "lblDatum", b.bekuldesDatum);
    lblTipus = value(props, "lblTipus", kindText(b.tipusKod));
    lblVonatkozas = value(props, "lblVonatkozas", b.vonatkozas);
    // These three stay empty here and are filled at the end of the constructor from the session
    // queries and the codes.
    lblCsatolmany = value(props, "lblCsatolmany", QString());
    lblMuvelet = value(props, "lblMuvelet", QString());
    lblStatusz = value(props, "lblStatusz", QString());
    lblValasz = value(props, "lblValasz", b.valasz + QStringLiteral(" / ") + b.valaszDatum);
    lblValasz->setWordWrap(true);
    lstValasz = new QListWidget(props);
    lstValasz->setObjectName(QStringLiteral("lstValasz"));
    lstValasz->setMaximumHeight(80);
    form->addRow(QStringLiteral("Tranzakció kód:"), lblTrankod);
    form->addRow(QStringLiteral("Jelentés kód:"), lblJelentesKod);
    form->addRow(QStringLiteral("A jelentés beküldési dátuma:"), lblDatum);
    form->addRow(QStringLiteral("A beküldött jelentés típusa:"), lblTipus);
    form->addRow(QStringLiteral("A jelentés vonatkozó időszaka:"), lblVonatkozas);
    form->addRow(QStringLiteral("A beküldött jelentés csatolmánya:"), lblCsatolmany);
    form->addRow(QStringLiteral("A beküldésen végezhető művelet:"), lblMuvelet);
    form->addRow(QStringLiteral("A beküldött jelentés státusza:"), lblStatusz);
    form->addRow(QStringLiteral("A feldolgozás válasza/dátum :"), lblValasz);
    form->addRow(QStringLiteral("Válaszdokumentumok:"), lstValasz);
    root->addWidget(props);

    auto* downloads = new QHBoxLayout;
    btnLetoltes = makeButton(this, "btnLetoltes", QStringLiteral("Csatolmány letöltése"));
    btnValaszLetoltes = makeButton(this, "btnValaszLetoltes", QStringLiteral("Csatolmány(ok) letöltése"));
    // Enabled later only when the response attachment query returns at least one attachment.
    btnValaszLetoltes->setEnabled(false);
    downloads->addWidget(btnLetoltes);
    downloads->addWidget(btnValaszLetoltes);
    auto* openAfter = new QGroupBox(QStringLiteral("Letöltés után megnyitás"), this);
    openAfter->setObjectName(QStringLiteral("grpMegnyitas"));
    auto* openLay = new QHBoxLayout(openAfter);
    rdbPDF = new QRadioButton(QStringLiteral("Hibalista (PDF)"), openAfter);
    rdbPDF->setObjectName(QStringLiteral("rdbPDF"));
    // PDF is the default, so after a response download the PDF error list opens unless REP is
    // chosen.
    rdbPDF->setChecked(true);
    rdbREP = new QRadioButton(QStringLiteral("Hibalista (REP)"), openAfter);
    rdbREP->setObjectName(QStringLiteral("rdbREP"));
    openLay->addWidget(rdbPDF);
    openLay->addWidget(rdbREP);
    downloads->addWidget(openAfter);
    root->addLayout(downloads);

    grpErvenyesit = new QGroupBox(QStringLiteral("Érvényesítés"), this);
    grpErvenyesit->setObjectName(QStringLiteral("grpErvenyesit"));
    auto* valLay = new QHBoxLayout(grpErvenyesit);
    valLay->addWidget(new QLabel(QStringLiteral("Érvényesítő kód: "), grpErvenyesit));
    edKod = new QLineEdit(grpErvenyesit);
    edKod->setObjectName(QStringLiteral("edKod"));
    valLay->addWidget(edKod, 1);
    btnErvenyesit = makeButton(grpErvenyesit, "btnErvenyesit", QStringLiteral("Érvényesít"));
    btnBeillesztes =
        makeButton(grpErvenyesit, "btnBeillesztes", QStringLiteral("Vágólap tartalmának.beillesztése"));
    valLay->addWidget(btnErvenyesit);
    valLay->addWidget(btnBeillesztes);
    root->addWidget(grpErvenyesit);

    grpJavitas = new QGroupBox(QStringLiteral("Jelentés javítása"), this);
    grpJavitas->setObjectName(QStringLiteral("grpJavitas"));
    auto* fixLay = new QHBoxLayout(grpJavitas);
    fixLay->addWidget(new QLabel(QStringLiteral("File:"), grpJavitas));
    // Prefilled with the owner's last report file, so a correction can be uploaded without
    // browsing.
    edFile = new QLineEdit(owner->reports().lastReportFile, grpJavitas);
    edFile->setObjectName(QStringLiteral("edFile"));
    fixLay->addWidget(edFile, 1);
    btnTalloz = makeButton(grpJavitas, "btnTalloz", QStringLiteral("Tallóz"));
    btnJavitas = makeButton(grpJavitas, "btnJavitas", QStringLiteral("File feltöltése"));
    fixLay->addWidget(btnTalloz);
    fixLay->addWidget(btnJavitas);
    root->addWidget(grpJavitas);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btnBezar = makeButton(this, "btnBezar", QStringLiteral("Bezár"));
    bottom->addWidget(btnBezar);
    root->addLayout(bottom);
    resize(760, 560);

    connect(btnErvenyesit, &QPushButton::clicked, this, [this] { btnErvenyesitClick(); });
    connect(btnBeillesztes, &QPushButton::clicked, this, [this] { btnBeillesztesClick(); });
    connect(btnTalloz, &QPushButton::clicked, this, [this] { btnTallozClick(); });
    connect(btnJavitas, &QPushButton::clicked, this, [this] { btnJavitasClick(); });
    connect(btnLetoltes, &QPushButton::clicked, this, [this] { btnLetoltesClick(); });
    connect(btnValaszLetoltes, &QPushButton::clicked, this, [this] { btnValaszLetoltesClick(); });
    connect(btnBezar, &QPushButton::clicked, this, &QDialog::accept);

    // Opening: the groups hidden, the submitted files described, the operation and the state.
    grpErvenyesit->setVisible(false);
    grpJavitas->setVisible(false);
    bool ok = false;
    // Each attachment adds a file-dialog filter that matches exactly its own name: "R.xml" gives
    // "Jelentés file :(R.xml) (R.xml)". The label is overwritten on each pass.
    for (const Csatolmany& c : describe(b.csatolmany, &ok)) {
        lblCsatolmany->setText(c.nev + u' ' + c.meret + QStringLiteral(" byte"));
        m_filters << QStringLiteral("Jelentés file :(") + c.nev + QStringLiteral(") (") + c.nev + u')';
    }
    lblMuvelet->setText(operationText(b.funkciok));
    // Operation codes 302 and 303 offer the correction upload.
    if (b.funkciok == QLatin1String("302") || b.funkciok == QLatin1String("303"))
        grpJavitas->setVisible(true);
    // Code 305 offers validation, prefilled with the code held by receivedValidationCode(). A
    // correction upload clears that code.
    if (b.funkciok == QLatin1String("305")) {
        grpErvenyesit->setVisible(true);
        edKod->setText(receivedValidationCode());
    }
    lblStatusz->setText(statusName(b.statuszKod));
    // -1 marks a submission with no response attachment, so no query is made.
    if (b.valaszCsatolmany != -1) {
        for (const Csatolmany& c : describe(b.valaszCsatolmany, &ok)) {
            lstValasz->addItem(c.nev + u' ' + c.meret + QStringLiteral(" byte"));
            // Runs once per listed attachment, so the button stays disabled when the query fails
            // or returns nothing.
            btnValaszLetoltes->setEnabled(true);
        }
    }
}

// Logs a header, then asks the service to describe the attachment set with this identifier. The
// list is returned only when hibakod is 0; otherwise the result is empty and *ok is false. Without
// a login, the banner is logged and nothing is queried.
QVector<Csatolmany> TfrmBekuldesek::describe(int azonosito, bool* ok) {
    *ok = false;
    m_owner->log(rule());
    m_owner->log(QStringLiteral("Leiras ") + QString::number(azonosito));
    m_owner->log(rule());
    if (!Session::instance().loggedIn()) {
        m_owner->logBanner();
        return {};
    }
    const CsatolmanyResult r = runInBackground([azonosito] { return Session::instance().leiras(azonosito); });
    m_owner->log(QStringLiteral("Kapott hibakod: ") + QString::number(r.hibakod));
    // Twelve spaces match the length of "Csatolmany: ", so each attachment's later fields line up
    // under its name.
    const QString twelve(12, u' ');
    for (const Csatolmany& c : r.csatolmanyok) {
        m_owner->log(QStringLiteral("Csatolmany: nev ") + c.nev);
        m_owner->log(twelve + QStringLiteral("meret ") + c.meret);
        m_owner->log(twelve + QStringLiteral("mime ") + c.mime);
        m_owner->log(twelve + QStringLiteral("azonosito ") + c.azonosito);
    }
    m_owner->log(rule());
    *ok = r.hibakod == 0;
    return *ok ? r.csatolmanyok : QVector<Csatolmany>();
}

void TfrmBekuldesek::btnErvenyesitClick() {
    const QString code = edKod->text();
    // The attempt is logged before the login check, so it appears even when nothing is sent.
    m_owner->log(QStringLiteral("ervenyesites ") + m_b.trankod + QStringLiteral(" => ") + code);
    m_owner->log(rule());
    if (!Session::instance().loggedIn()) {
        m_owner->logBanner();
        return;
    }
    // The transaction code is copied into a local so the background call does not read the member.
    const QString trankod = m_b.trankod;
    const ValueResult r = runInBackground([&] { return Session::instance().ervenyesit(trankod, code); });
    m_owner->log(QStringLiteral("Kapott hibakod: ") + QString::number(r.hibakod));
    if (r.hibakod != 0) {
        showEjelHiba(r.hibakod);
    } else {
        m_owner->log(QStringLiteral("Tranzakciós kód: ") + r.result);
        MyMessage(QStringLiteral("A jelentés érvényesítése megtörtént!"), mkInfo, mbOk,
                  QStringLiteral("E-jelentés"));
        // The awaited validation code has been used, so the mail watch started by a correction
        // upload is stopped.
        stopMailWatch();
        state().refresh = true;
    }
    m_owner->log(rule());
}

void TfrmBekuldesek::btnBeillesztesClick() {
    // Trimming drops the newline or spaces a copied code often carries.
    edKod->setText(QGuiApplication::clipboard()->text().trimmed());
}

void TfrmBekuldesek::btnTallozClick() {
    QString chosen;
    // The dialog starts in the Jelentesek folder under the home path. The filters are joined with
    // ";;", Qt's filter separator.
    if (ui::openFile(QStringLiteral("Jelentés file kiválasztása"),
                     AppState::instance().homePath(QStringLiteral("Jelentesek")),
                     m_filters.join(QStringLiteral(";;")), &chosen))
        edFile->setText(chosen);
}

void TfrmBekuldesek::btnJavitasClick() {
    const QString path = edFile->text();
    // The file is checked first, so a rejected file never prompts about the session.
    if (!reportFileAccepted(Database::main(), path)) return;
    if (!sessionOrSay()) return;
    const QString code = state().code, trankod = m_b.trankod;
    // Taken before the upload starts, and stored as awaitedUploadTime only after the upload
    // succeeds.
    const QDateTime sent = Clock::now();
    const ValueResult r = runInBackground([&] { return Session::instance().javitas(code, trankod, path); });
    // Nothing was sent, yet there was no error: the service matched a number of submissions other
    // than one. A negative match count is shown as 0 through qMax.
    if (!r.sent && r.hibakod == 0) {
        MyMessage(
            QStringLiteral("A(z) %1 tranzakció kódhoz a szolgáltatás %2 beküldést adott vissza, a javítás "
                           "csak pontosan egy beküldésre küldhető el. A javított file nem lett feltöltve!")
                .arg(trankod)
                .arg(qMax(0, r.matched)),
            mkWarning, mbOk, kCaption);
        return;
    }
    if (r.hibakod != 0) {
        showEjelHiba(r.hibakod);
        return;
    }
    const QString why = audit::recordDone(QStringLiteral("E-jelentés javítás"), path,
                                          QStringLiteral("tranzakciókód: ") + trankod);
    // A non-empty reason from the audit record is shown as a warning, but it does not stop the
    // success path.
    if (!why.isEmpty()) MyMessage(why, mkWarning, mbOk, kCaption);
    MyMessage(QStringLiteral("A jelentés file cseréje megtörtént, az érvényesítő kód hamarosan megérkezik a "
                             "regisztrációkor megadott email címére!"),
              mkInfo, mbOk, QStringLiteral("E-jelentés"));
    // The previously received code is cleared before the watch starts, then the send time is
    // stored for it.
    receivedValidationCode().clear();
    awaitedUploadTime() = sent;
    startMailWatch(this);
    state().refresh = true;
}

// Downloads the submitted ("IN") attachments into a folder the user picks. The chooser starts from
// the folder derived from the reporting period. The session is checked only after a folder is
// chosen.
void TfrmBekuldesek::btnLetoltesClick() {
    const QString start = downloadFolder(m_b.vonatkozas);
    QString folder;
    if (!ui::chooseFolder(QStringLiteral("Letöltési mappa"), start, &folder)) return;
    if (!sessionOrSay()) return;
    const QString trankod = m_b.trankod;
    const CsatolmanyResult r =
        runInBackground([&] { return Session::instance().letoltes(trankod, QStringLiteral("IN"), folder); });
    if (r.hibakod != 0) {
        showEjelHiba(r.hibakod);
        return;
    }
    // The service call can succeed while saving to disk fails. That case gets its own error and no
    // listing.
    if (!r.saveError.isEmpty()) {
        showSaveError(r.saveError);
        return;
    }
    QStringList saved;
    for (const Csatolmany& c : r.csatolmanyok)
        saved << QDir::toNativeSeparators(savedAttachmentPath(folder, trankod, c));
    MyMessage(QStringLiteral("A beküldött csatolmányok mentése megtörtént ide: %1\n\n%2")
                  .arg(QDir::toNativeSeparators(folder), saved.join(u'\n')),
              mkInfo, mbOk, kCaption);
}

// Downloads the response ("OUT") attachments. When downloadNeedsPassword says so, the typed
// password, the program user and the session user must pass downloadAllowed. A cancelled prompt is
// denied the same way as a wrong password.
void TfrmBekuldesek::btnValaszLetoltesClick() {
    Database& db = Database::main();
    const QString user = AppState::instance().currentUser;
    if (downloadNeedsPassword(db, user)) {
        QString typed;
        if (!ui::inputText(QStringLiteral("Jelszó megadása letöltéshez"),
                           QStringLiteral("Adja meg az e-jelentés jelszavát!"), &typed) ||
            !downloadAllowed(db, user, Session::instance().user(), typed)) {
            MyMessage(QStringLiteral("Hozzáférés megtagadva!"), mkError, mbOk,
                      QStringLiteral("Érvénytelen jelszó"));
            return;
        }
    }
    const QString start = downloadFolder(m_b.vonatkozas);
    // The start folder is created first, so the chooser can open in it even on the first download
    // for that period.
    QDir().mkpath(start);
    QString folder;
    if (!ui::chooseFolder(QStringLiteral("Letöltési mappa"), start, &folder)) return;
    if (!sessionOrSay()) return;
    const QString trankod = m_b.trankod;
    const CsatolmanyResult r =
        runInBackground([&] { return Session::instance().letoltes(trankod, QStringLiteral("OUT"), folder); });
    if (r.hibakod != 0) {
        showEjelHiba(r.hibakod);
        return;
    }
    if (!r.saveError.isEmpty()) {
        showSaveError(r.saveError);
        return;
    }
    // Set as soon as the files are saved, before any of them is opened.
    state().refresh = true;
    QString zip;
    for (const Csatolmany& c : r.csatolmanyok) {
        const QString path = savedAttachmentPath(folder, trankod, c);
        // The match is case-sensitive on ".REP". Every such file becomes the owner's
        // lastErrorListFile, but the REP window is opened only when the REP option is checked.
        if (c.nev.endsWith(QLatin1String(".REP"))) {
            m_owner->reports().lastErrorListFile = path;
            if (rdbREP->isChecked()) {
                gui::OpenArgs args;
                args.reports = &m_owner->reports();
                gui::openWindow(names::kREP, this, args);
            }
        }
        // Only the file named FOG_HIBALISTA.PDF, in any letter case, is opened, and only with the
        // PDF option checked.
        if (c.nev.compare(QLatin1String("FOG_HIBALISTA.PDF"), Qt::CaseInsensitive) == 0 &&
            rdbPDF->isChecked())
            OpenDocument(path);
        // With several .zip files, the last one in the list is the one kept for opening.
        if (c.nev.endsWith(QLatin1String(".zip"))) zip = path;
    }
    // Answering Yes opens the folder, then the kept zip if there is one.
    if (MyMessage(QStringLiteral("Csatolmányokat tartalmazó mappa megnyitása?"), mkQuestion, mbYes | mbNo,
                  QStringLiteral("Csatolányok mappa megnyitása")) == mrYes) {
        OpenDocument(folder);
        if (!zip.isEmpty()) OpenDocument(zip);
    }
}

} // namespace zk
