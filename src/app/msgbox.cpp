/*
 * Builds and runs the program's modal message box. The constructor picks the icon and caption from
 * the message kind and wraps the text to the screen's available width. It puts the text in a
 * scroll area when it is taller than the screen allows, and creates all five buttons hidden. It
 * then sizes the dialog from the text, the shown buttons and the caption, and places the shown
 * buttons centred in kButtons order. A click stores that button's result and accepts; showEvent
 * centres the box, beeps and starts the repeat beep; showMessageBox turns a close without a button
 * into a fallback answer.
 */
#include "app/msgbox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

namespace zk {

namespace {
// One possible button: bit is tested against the message's button and default-button masks, result
// is what a click stores as the answer, and name becomes the object name.
struct ButtonDef {
    int bit;
    const char* caption;
    int result;
    const char* name;
};
// The order here is the left-to-right order on screen, and each entry's index equals its button's
// index in m_buttons, which the placing loop relies on.
const ButtonDef kButtons[] = {
    {mbYes, "&Igen", mrYes, "btnIgen"},       {mbNo, "&Nem", mrNo, "btnNem"},
    {mbOk, "&Rendben", mrOk, "btnRendben"},   {mbCancel, "&Mégsem", mrCancel, "btnMegsem"},
    {mbRetry, "&Újból", mrRetry, "btnUjbol"},
};
// Room a window manager's frame and title bar take around a box.
constexpr int kFrameAllowance = 16;
constexpr int kTitleAllowance = 40;

// The available geometry of the parent's screen, else of the primary screen; with no screen at all
// a fixed 1366 by 768 rectangle is assumed.
QRect availableArea(QWidget* parent) {
    const QScreen* s = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1366, 768);
}

// The text with every line broken at blanks (or, for a word longer than the width, inside it) so
// that no line is wider than maxWidth.
QString wrapToWidth(const QString& text, const QFontMetrics& fm, int maxWidth) {
    QStringList out;
    for (const QString& line : text.split(u'\n')) {
        if (fm.horizontalAdvance(line) <= maxWidth) {
            out << line;
            continue;
        }
        QString current;
        for (QString word : line.split(u' ')) {
            const QString joined = current.isEmpty() ? word : current + u' ' + word;
            if (fm.horizontalAdvance(joined) <= maxWidth) {
                current = joined;
                continue;
            }
            if (!current.isEmpty()) out << current;
            current.clear();
            // A word wider than the whole width is cut into pieces. The longest prefix that fits,
            // but at least one character, goes out as its own line, and the rest is measured
            // again. For example, a 25-character word where 10 characters fit gives lines of 10
            // and 10, and the last 5 start the next line.
            while (fm.horizontalAdvance(word) > maxWidth) {
                int n = word.size() - 1;
                while (n > 1 && fm.horizontalAdvance(word.left(n)) > maxWidth)
                    --n;
                out << word.left(n);
                word = word.mid(n);
            }
            current = word;
        }
        out << current;
    }
    return out.join(u'\n');
}

} // namespace

TMyMessageForm::TMyMessageForm(const ShownMessage& m, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMyMessage"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxWarning;
    QString caption = QStringLiteral("Figyelmeztetés");
    switch (m.kind) {
    case mkQuestion:
        icon = QStyle::SP_MessageBoxQuestion;
        caption = QStringLiteral("Kérdés");
        break;
    case mkError:
        icon = QStyle::SP_MessageBoxCritical;
        caption = QStringLiteral("Hiba");
        break;
    case mkInfo:
        icon = QStyle::SP_MessageBoxInformation;
        caption = QStringLiteral("Információ");
        break;
    default:
        break;
    }
    setWindowTitle(m.caption.isEmpty() ? caption : m.caption);

    auto* img = new QLabel(this);
    img->setObjectName(QStringLiteral("Image1"));
    img->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    img->setGeometry(10, 13, 32, 32);

    // The box never grows past the screen: long lines are broken, and a text taller than the
    // screen scrolls.
    const QRect area = availableArea(parent);
    // The wrap width leaves the same 82 pixels that the width rule below adds around the text,
    // plus the frame, so a wrapped line keeps the box within the screen.
    m_text = new QLabel(wrapToWidth(m.text, QFontMetrics(font()), area.width() - 82 - kFrameAllowance), this);
    m_text->setObjectName(QStringLiteral("Label1"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->adjustSize();
    // Room left for the text once the top margin, the button row and the title bar are taken from
    // the screen height. A taller label goes into a scroll area of exactly this height, widened by
    // the scroll bar's width so no text hides behind it.
    const int maxTextHeight = area.height() - 61 - 60 - kTitleAllowance;
    int textHeight = m_text->height();
    int textWidth = m_text->width();
    if (textHeight > maxTextHeight) {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("ScrollBox1"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(m_text);
        textWidth += scroll->verticalScrollBar()->sizeHint().width();
        textHeight = maxTextHeight;
        scroll->setGeometry(54, 13, textWidth, textHeight);
    } else {
        m_text->move(54, 13);
    }

    int shown = 0;
    for (const ButtonDef& b : kButtons) {
        auto* btn = new QPushButton(QString::fromUtf8(b.caption), this);
        btn->setObjectName(QString::fromLatin1(b.name));
        btn->setVisible(false);
        btn->setAutoDefault(false);
        const int result = b.result;
        connect(btn, &QPushButton::clicked, this, [this, result] {
            m_result = result;
            accept();
        });
        m_buttons << btn;
        if (m.buttons & b.bit) ++shown;
    }
    // All buttons share the first button's width. needed is the button row's width: an 80-pixel
    // button with two shown gives (80 + 5) × 2 + 21 = 191.
    const int bw = m_buttons.first()->sizeHint().width();
    const int needed = (bw + 5) * shown + 21;
    int width = textWidth + 82;
    if (width < needed) width = needed;
    // The caption is not cut off either: room for it beside the title bar's icon and buttons.
    QFont titleFont = font();
    titleFont.setBold(true);
    const int captionNeeds = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 120;
    if (width < captionNeeds) width = captionNeeds;
    // The box is as wide as the largest of text plus margins, button row and caption, but no wider
    // than the screen, except that the button row is never cut.
    width = qMin(width, qMax(needed, area.width() - kFrameAllowance));
    // Buttons sit 12 pixels below the text but never higher than 61, and the box is at least 124
    // pixels tall.
    const int top = qMax(61, 13 + textHeight + 12);
    setFixedSize(width, qMax(124, top + m_buttons.first()->sizeHint().height() + 20));
    // Centres the button row by splitting the width beyond needed evenly on both sides.
    int left = 10 + (width > needed ? (width - needed) / 2 : 0);
    // A box with one button closes with Enter even when the caller named no default.
    const int defaultButton = shown == 1 && !(m.buttons & m.defaultButton) ? m.buttons : m.defaultButton;
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (!(m.buttons & kButtons[i].bit)) continue;
        m_buttons[i]->setGeometry(left, top, bw, m_buttons[i]->sizeHint().height());
        m_buttons[i]->setVisible(true);
        left += bw + 5;
        // Every shown button named by the default takes the focus in turn: the last one keeps it.
        if (defaultButton & kButtons[i].bit) {
            m_focus = m_buttons[i];
            m_buttons[i]->setDefault(true);
        }
    }
    if (m_focus)
        m_focus->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);

    // Created stopped; showEvent starts it, so the first beep comes at show and another every 20
    // seconds while the box lives.
    m_repeat = new QTimer(this);
    m_repeat->setInterval(20000);
    connect(m_repeat, &QTimer::timeout, this, &TMyMessageForm::beep);
}

// Counts each beep in m_beeps, read through beeps(), before sounding the platform beep.
void TMyMessageForm::beep() {
    ++m_beeps;
    QApplication::beep();
}

void TMyMessageForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centres the box on the screen it ends up on, now that its fixed size is set; the focus is
    // set again after showing.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    beep();
    m_repeat->start();
    if (m_focus) m_focus->setFocus(Qt::OtherFocusReason);
}

int showMessageBox(const ShownMessage& m) {
    // The active window is the parent, so the wrap width and size limits follow its screen; with
    // none, the primary screen's are used.
    TMyMessageForm box(m, QApplication::activeWindow());
    box.exec();
    // Closed with the window's close box: the answer of Escape, "&Mégsem" or "&Nem" when offered.
    if (box.result() == 0) {
        if (m.buttons & mbCancel) return mrCancel;
        if (m.buttons & mbNo) return mrNo;
        if (m.buttons & mbOk) return mrOk;
    }
    return box.result();
}

} // namespace zk
