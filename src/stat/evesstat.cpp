/*
 * Runs the dialog that assigns procedure codes to summary fields by drag and drop, and prints the
 * summary. Code buttons and slot buttons pass through one event filter. A mouse move past the drag
 * distance starts a drag with a text payload ("code\n<kod>" or "slot\n<field>\n<slot>"). Drops
 * onto a slot or onto the picture change the SummaryAssignment. The affected field's buttons are
 * then redrawn and every code button is recoloured. "Alkalmaz" writes the assignment and recolours
 * the buttons from what was stored. Evesossz computes the summary and hands its values to the
 * report.
 */
#include "stat/evesstat.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "printing/printframe.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace zk {

using stat::CodeColour;

namespace {

// Private MIME type, so only drags started by this dialog are recognised by readPayload().
const QString kMime = QStringLiteral("application/x-zelkor-evesstat");
const QString kCaption = QStringLiteral("Éves statisztika");

// The button colours as the legend names them.
QColor colourOf(CodeColour c) {
    // None falls through to the palette's normal button text colour.
    switch (c) {
    case CodeColour::Adult:
        return QColor(0x00, 0x00, 0xFF);
    case CodeColour::Child:
        return QColor(0x00, 0x80, 0x00);
    case CodeColour::Both:
        return QColor(0xFF, 0x00, 0x00);
    case CodeColour::None:
        break;
    }
    return QApplication::palette().color(QPalette::ButtonText);
}

QFont codeFont() {
    QFont f;
    f.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                   QStringLiteral("DejaVu Serif Condensed")});
    f.setPointSize(8);
    return f;
}

// Fixed 37-pixel width fits a code in the small font. No focus, so clicking to drag does not move
// keyboard focus.
QPushButton* codeSizedButton(QWidget* parent, const QString& name, int height) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFont(codeFont());
    b->setFixedSize(37, height);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    return b;
}

struct Payload {
    bool code = false;
    QString kod;
    int field = 0, slot = -1;
};

// Accepts exactly two lines for a code (non-empty kod) or three for a slot (both numbers parse);
// anything else is rejected.
bool readPayload(const QMimeData* mime, Payload* p) {
    if (!mime || !mime->hasFormat(kMime)) return false;
    const QStringList parts = QString::fromUtf8(mime->data(kMime)).split(u'\n');
    if (parts.size() == 2 && parts[0] == QLatin1String("code")) {
        p->code = true;
        p->kod = parts[1];
        return !p->kod.isEmpty();
    }
    if (parts.size() == 3 && parts[0] == QLatin1String("slot")) {
        bool ok1 = false, ok2 = false;
        p->field = parts[1].toInt(&ok1);
        p->slot = parts[2].toInt(&ok2);
        return ok1 && ok2;
    }
    return false;
}

// The colour is set for the Disabled group as well, because the legend box is disabled and would
// otherwise show grey text.
QLabel* legendLabel(QWidget* parent, const QString& text, CodeColour c) {
    auto* l = new QLabel(text, parent);
    QPalette pal = l->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::WindowText, colourOf(c));
    l->setPalette(pal);
    return l;
}

} // namespace

TfrmEvesstat::TfrmEvesstat(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmEvesstat"));
    setWindowTitle(QStringLiteral("Éves/havi statisztika paraméterek"));
    setFixedSize(750, 549);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 6, 4, 8);
    top->setSpacing(6);

    // If loading fails the model stays empty, so the window opens with no code buttons and blank
    // slots.
    try {
        m_model = stat::SummaryAssignment::load(Database::main());
    } catch (const DbError& e) {
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
    }

    // Code buttons, placed in rows as wide as the window.
    GroupBoxCodes = new QGroupBox(QStringLiteral("Beavatkozás kódok"), this);
    GroupBoxCodes->setObjectName(QStringLiteral("GroupBoxCodes"));
    auto* codesLayout = new QVBoxLayout(GroupBoxCodes);
    codesLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(GroupBoxCodes);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* codesArea = new QWidget(scroll);
    // Rows of 18 buttons 40 pixels apart; the first column sits at 2 so that a row fits beside
    // the scroll bar.
    const int firstLeft = 2;
    // Columns run 2, 42, … 682; the next step to 722 passes 700 and wraps, giving 18 buttons per
    // row, 27 pixels apart.
    int left = firstLeft, topPos = 4;
    for (const stat::CodeInfo& c : m_model.codes()) {
        QPushButton* b = codeSizedButton(codesArea, QStringLiteral("btn") + c.kod, 25);
        b->setText(c.kod);
        b->setToolTip(c.nev);
        b->move(left, topPos);
        b->installEventFilter(this);
        m_codeButtons.insert(c.kod, b);
        left += 40;
        if (left > 700) {
            left = firstLeft;
            topPos += 27;
        }
    }
    // One more row height only when the last row is partly filled. For example, 20 codes give 31 +
    // 27 + 2 = 60; exactly 18 give 31 + 0 + 2 = 33.
    codesArea->setFixedSize(720, topPos + (left == firstLeft ? 0 : 27) + 2);
    scroll->setWidget(codesArea);
    codesLayout->addWidget(scroll);
    top->addWidget(GroupBoxCodes, 1);

    // The fields: the adult group in the first row and the start of the second, the child group
    // after a gap. Saving walks them in summaryFields() order whatever the layout.
    GroupBoxFields = new QGroupBox(QStringLiteral("Éves statisztika mezői"), this);
    GroupBoxFields->setObjectName(QStringLiteral("GroupBoxFields"));
    auto* fieldsGrid = new QGridLayout(GroupBoxFields);
    fieldsGrid->setContentsMargins(6, 4, 6, 4);
    fieldsGrid->setHorizontalSpacing(4);
    fieldsGrid->setVerticalSpacing(4);
    const QVector<int> firstRow{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    // The 0 leaves an empty grid column between the adult and child groups.
    const QVector<int> secondRow{15, 16, 17, 18, 19, 20, 0, 23, 24, 25, 26, 27};
    auto addPanel = [&](int field, int row, int col) {
        auto* panel = new QFrame(GroupBoxFields);
        // Field numbers are zero-padded to two digits in the object name, e.g. Panel_03.
        panel->setObjectName(QStringLiteral("Panel_%1").arg(field, 2, 10, QLatin1Char('0')));
        panel->setFrameShape(QFrame::StyledPanel);
        auto* v = new QVBoxLayout(panel);
        v->setContentsMargins(2, 1, 2, 2);
        v->setSpacing(1);
        auto* number = new QLabel(QString::number(field), panel);
        number->setObjectName(QStringLiteral("lblMezo%1").arg(field));
        number->setAlignment(Qt::AlignCenter);
        number->setToolTip(stat::fieldHint(field));
        QFont bold = number->font();
        bold.setBold(true);
        number->setFont(bold);
        v->addWidget(number);
        QVector<QPushButton*> slots;
        for (int s = 0; s < stat::kSlotsPerField; ++s) {
            QPushButton* b = codeSizedButton(panel, QStringLiteral("Slot_%1_%2").arg(field).arg(s + 1), 22);
            // Slots accept drops; code buttons only get the filter, so nothing can be dropped onto
            // them.
            b->setAcceptDrops(true);
            b->installEventFilter(this);
            v->addWidget(b, 0, Qt::AlignHCenter);
            slots << b;
        }
        m_slots.insert(field, slots);
        fieldsGrid->addWidget(panel, row, col);
    };
    for (int i = 0; i < firstRow.size(); ++i)
        addPanel(firstRow[i], 0, i);
    for (int i = 0; i < secondRow.size(); ++i)
        if (secondRow[i] != 0) addPanel(secondRow[i], 1, i);
    top->addWidget(GroupBoxFields);

    // Picture, legend and buttons.
    auto* bottom = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_TrashIcon).pixmap(36, 36));
    Image1->setFixedSize(44, 44);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFrameShape(QFrame::Panel);
    Image1->setFrameShadow(QFrame::Sunken);
    Image1->setToolTip(QStringLiteral("Ide húzva a kód kikerül a mezőből"));
    Image1->setAcceptDrops(true);
    Image1->installEventFilter(this);
    bottom->addWidget(Image1);

    GroupBoxLegend = new QGroupBox(QStringLiteral("Jelmagyarázat"), this);
    GroupBoxLegend->setObjectName(QStringLiteral("GroupBoxLegend"));
    auto* legend = new QHBoxLayout(GroupBoxLegend);
    legend->setContentsMargins(8, 2, 8, 4);
    legend->addWidget(legendLabel(GroupBoxLegend, QStringLiteral("Felnőtt csoport 1-20"), CodeColour::Adult));
    legend->addWidget(
        legendLabel(GroupBoxLegend, QStringLiteral("Gyermek csoport 21-27"), CodeColour::Child));
    legend->addWidget(legendLabel(GroupBoxLegend, QStringLiteral("Mindkét csoport 1-27"), CodeColour::Both));
    GroupBoxLegend->setEnabled(false);
    bottom->addWidget(GroupBoxLegend);
    bottom->addStretch();

    BitBtnApply = new QPushButton(QStringLiteral("Alkalmaz"), this);
    BitBtnApply->setObjectName(QStringLiteral("BitBtnApply"));
    BitBtnApply->setDefault(true);
    BitBtnHelp = new QPushButton(QStringLiteral("Súgó"), this);
    BitBtnHelp->setObjectName(QStringLiteral("BitBtnHelp"));
    BitBtnClose = new QPushButton(QStringLiteral("Kilépés"), this);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));
    for (QPushButton* b : {BitBtnApply, BitBtnHelp, BitBtnClose})
        bottom->addWidget(b);
    top->addLayout(bottom);

    connect(BitBtnApply, &QPushButton::clicked, this, &TfrmEvesstat::BitBtnApplyClick);
    connect(BitBtnHelp, &QPushButton::clicked, this, [] { ShowHelp(27); });
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);

    // Fills every slot's text from the model before the first colouring.
    for (int field : stat::summaryFields())
        showField(field);
    recolourFromModel();

    // Stored assignments the window cannot show would be cleared by the next "Alkalmaz".
    if (!m_model.notShown().isEmpty())
        MyMessage(QStringLiteral("A következő hozzárendelések nem férnek el a mezőkben, és az "
                                 "\"Alkalmaz\" gomb törli őket: ") +
                      m_model.notShown().join(QStringLiteral(", ")),
                  mkWarning, mbOk, kCaption);
}

QPushButton* TfrmEvesstat::slotButton(int field, int slot) const {
    // Returns null for an unknown field or a slot outside 0–4.
    const auto slots = m_slots.value(field);
    return slot >= 0 && slot < slots.size() ? slots[slot] : nullptr;
}

void TfrmEvesstat::showField(int field) {
    // codes.value(s) yields "" where the model has fewer entries, so an empty model blanks the
    // buttons.
    const QStringList codes = m_model.slots(field);
    const auto buttons = m_slots.value(field);
    for (int s = 0; s < buttons.size(); ++s)
        buttons[s]->setText(codes.value(s));
}

// Codes without a button are ignored and not recorded in m_colours.
void TfrmEvesstat::setColour(const QString& kod, CodeColour c) {
    QPushButton* b = m_codeButtons.value(kod);
    if (!b) return;
    m_colours.insert(kod, c);
    QPalette pal = b->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        pal.setColor(group, QPalette::ButtonText, colourOf(c));
    b->setPalette(pal);
}

void TfrmEvesstat::recolourFromModel() {
    for (const stat::CodeInfo& c : m_model.codes())
        setColour(c.kod, m_model.colour(c.kod));
}

QMimeData* TfrmEvesstat::codeMime(const QString& kod) {
    auto* m = new QMimeData;
    m->setData(kMime, (QStringLiteral("code\n") + kod).toUtf8());
    m->setText(kod);
    return m;
}

QMimeData* TfrmEvesstat::slotMime(int field, int slot) {
    auto* m = new QMimeData;
    m->setData(kMime, QStringLiteral("slot\n%1\n%2").arg(field).arg(slot).toUtf8());
    return m;
}

// Refuses payloads that are slots, and any drop the model refuses, such as one onto a full field.
bool TfrmEvesstat::dropOnSlot(int field, int slot, const QMimeData* mime) {
    Payload p;
    if (!readPayload(mime, &p) || !p.code) return false; // only code buttons go into a field
    if (!m_model.drop(field, slot, p.kod)) return false;
    showField(field);
    recolourFromModel();
    return true;
}

// Dropping a blank slot onto the picture does nothing and reports failure.
bool TfrmEvesstat::dropOnPicture(const QMimeData* mime) {
    Payload p;
    if (!readPayload(mime, &p) || p.code) return false; // only a field's slot can be thrown away
    if (m_model.slots(p.field).value(p.slot).trimmed().isEmpty()) return false;
    if (!m_model.clear(p.field, p.slot)) return false;
    showField(p.field);
    recolourFromModel();
    return true;
}

// Decides the drag cursor: the picture takes only slot payloads, and a slot takes only code
// payloads while its field is not full.
bool TfrmEvesstat::acceptable(QObject* target, const QMimeData* mime) const {
    Payload p;
    if (!readPayload(mime, &p)) return false;
    if (target == Image1) return !p.code;
    for (auto it = m_slots.begin(); it != m_slots.end(); ++it)
        if (it->contains(static_cast<QPushButton*>(target))) return p.code && !m_model.full(it.key());
    return false;
}

// A code button drags its code. A slot button drags only when it shows a code, so an empty slot
// starts no drag.
void TfrmEvesstat::startDrag(QPushButton* source) {
    QMimeData* mime = nullptr;
    const QString kod = m_codeButtons.key(source);
    if (!kod.isEmpty()) {
        mime = codeMime(kod);
    } else {
        for (auto it = m_slots.begin(); it != m_slots.end() && !mime; ++it) {
            const int s = int(it->indexOf(source));
            if (s >= 0 && !source->text().trimmed().isEmpty()) mime = slotMime(it.key(), s);
        }
    }
    // Neither a code button nor a filled slot: no drag.
    if (!mime) return;
    auto* drag = new QDrag(source);
    drag->setMimeData(mime);
    drag->setPixmap(source->grab());
    // Uses the press position, so the pixmap stays under the cursor where the button was grabbed.
    drag->setHotSpot(m_pressPos);
    // Blocks until the drop or cancel; the drop itself is handled in eventFilter on the target.
    drag->exec(Qt::MoveAction);
    // The press ended in a drag without a release on the button, so the pressed look is reset by
    // hand.
    source->setDown(false);
}

bool TfrmEvesstat::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QPushButton*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Remembered for the drag-distance test and the hot spot.
        if (button) m_pressPos = static_cast<QMouseEvent*>(event)->position().toPoint();
        break;
    case QEvent::MouseMove:
        if (button && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton) &&
            (static_cast<QMouseEvent*>(event)->position().toPoint() - m_pressPos).manhattanLength() >=
                QApplication::startDragDistance()) {
            startDrag(button);
            // Consumed, so the button does not also handle the move.
            return true;
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        // Both enter and move are answered, because a target that ignores DragEnter receives no
        // Drop.
        if (acceptable(watched, e->mimeData()))
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        bool done = false;
        if (watched == Image1) {
            done = dropOnPicture(e->mimeData());
        } else {
            for (auto it = m_slots.begin(); it != m_slots.end() && !done; ++it) {
                // indexOf with a button that is not in this field's list returns -1, so only the
                // owning field handles the drop.
                const int s = int(it->indexOf(button));
                if (s >= 0) done = dropOnSlot(it.key(), s, e->mimeData());
            }
        }
        if (done)
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmEvesstat::BitBtnApplyClick() {
    // Codes missing from the table after saving are absent from the returned hash and are coloured
    // None.
    QHash<QString, CodeColour> stored;
    try {
        ui::BusyCursor busy;
        stored = stat::saveAssignment(Database::main(), m_model);
    } catch (const DbError& e) {
        MyMessage(QStringLiteral("Hiba történt az adatok lemezre írásakor!\n") + e.text(), mkError, mbOk,
                  QStringLiteral("Adatbázis hiba!"));
        // On failure the buttons keep the colours of the edited state.
        return;
    }
    for (const stat::CodeInfo& c : m_model.codes())
        setColour(c.kod, stored.value(c.kod, CodeColour::None));
    MyMessage(QStringLiteral("Adatok rögzítve!"), mkInfo, mbOk, kCaption);
}

void Evesossz(QWidget* parent, const stat::SummaryRequest& request, QProgressBar* progress) {
    if (progress) {
        progress->setRange(0, stat::kSummarySteps);
        progress->setValue(0);
        progress->setVisible(true);
    }
    stat::SummaryResult res;
    try {
        ui::BusyCursor busy;
        // processEvents without user input keeps the bar repainting between steps without letting
        // clicks reach the window.
        res = stat::computeSummary(Database::main(), request, [progress](int step) {
            if (progress) progress->setValue(step);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const DbError& e) {
        if (progress) progress->setVisible(false);
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
        return;
    }
    print::ReportRun run;
    run.projectFile = QStringLiteral("EvesOssz.rav");
    run.project = QStringLiteral("Rvevesossz");
    run.parent = parent;
    // Every field 1–29 is passed; a field computeSummary did not fill goes in as an empty string.
    for (int f = 1; f <= 29; ++f)
        run.params.insert(QStringLiteral("c_%1").arg(f), res.fields.value(f));
    run.params.insert(QStringLiteral("cim"), res.cim);
    run.params.insert(QStringLiteral("antszkod"), res.antszkod);
    run.params.insert(QStringLiteral("adatszolgaltato"), res.adatszolgaltato);
    print::runReport(run);
    ui::setBusy(false);
    if (progress) progress->setVisible(false);
}

void registerEvesstatWindow() {
    // The dialog lives on the stack for the duration of the modal run; the int argument is not
    // used.
    gui::registerWindow(names::kEvesstat, [](QWidget* parent, int) {
        TfrmEvesstat w(parent);
        gui::execDialog(&w);
    });
}

} // namespace zk
