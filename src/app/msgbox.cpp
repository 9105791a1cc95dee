#include "app/msgbox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace zk {

namespace {
struct ButtonDef {
    int bit;
    const char* caption;
    int result;
    const char* name;
};
const ButtonDef kButtons[] = {
    {mbYes, "&Igen", mrYes, "btnIgen"},       {mbNo, "&Nem", mrNo, "btnNem"},
    {mbOk, "&Rendben", mrOk, "btnRendben"},   {mbCancel, "&Mégsem", mrCancel, "btnMegsem"},
    {mbRetry, "&Újból", mrRetry, "btnUjbol"},
};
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

    m_text = new QLabel(m.text, this);
    m_text->setObjectName(QStringLiteral("Label1"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->adjustSize();
    m_text->move(54, 13);
    const int textHeight = m_text->height();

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
    const int bw = m_buttons.first()->sizeHint().width();
    const int needed = (bw + 5) * shown + 21;
    int width = m_text->width() + 82;
    if (width < needed) width = needed;
    // The caption is not cut off either: room for it beside the title bar's icon and buttons.
    QFont titleFont = font();
    titleFont.setBold(true);
    const int captionNeeds = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 120;
    if (width < captionNeeds) width = captionNeeds;
    const int top = qMax(61, 13 + textHeight + 12);
    setFixedSize(width, qMax(124, top + m_buttons.first()->sizeHint().height() + 20));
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

    m_repeat = new QTimer(this);
    m_repeat->setInterval(20000);
    connect(m_repeat, &QTimer::timeout, this, &TMyMessageForm::beep);
}

void TMyMessageForm::beep() {
    ++m_beeps;
    QApplication::beep();
}

void TMyMessageForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    beep();
    m_repeat->start();
    if (m_focus) m_focus->setFocus(Qt::OtherFocusReason);
}

int showMessageBox(const ShownMessage& m) {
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
