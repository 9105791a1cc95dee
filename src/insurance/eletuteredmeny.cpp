/*
 * Shows a care-history answer in a read-only dialog, one kind at a time. Each radio button's
 * toggle passes its EletutView to showKind, which renders the raw answer kept in m_raw using the
 * dental code set loaded once at construction. The search box marks matches again on every edit
 * and after every re-render. Copying is blocked in three ways at once: the editor has no context
 * menu and accepts no drops; an event filter swallows copy and cut keys and empties the clipboard
 * on key release; and the selection buffer is cleared whenever the selection changes.
 */
#include "insurance/eletuteredmeny.h"

#include "data/ui.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace zk {

using namespace insurance;

// Searches forward from the end of each match until find returns a null cursor, so overlapping
// matches are not marked. QTextDocument::find with its default flags ignores case. An empty text
// leaves the list empty, and setting that empty list clears all earlier marks.
void HighlightText(QTextEdit* edit, const QString& text) {
    QList<QTextEdit::ExtraSelection> marks;
    if (!text.isEmpty()) {
        QTextCursor c(edit->document());
        while (true) {
            c = edit->document()->find(text, c);
            if (c.isNull()) break;
            QTextEdit::ExtraSelection sel;
            sel.cursor = c;
            sel.format.setBackground(QColor(255, 230, 0));
            marks << sel;
        }
    }
    edit->setExtraSelections(marks);
}

// The dental codes are read once here and reused each time the kind is switched.
Tfrm_eletuteredmeny::Tfrm_eletuteredmeny(const QByteArray& raw, const QString& heading, QWidget* parent)
    : QDialog(parent), m_raw(raw), m_dental(dentalCodes()) {
    setObjectName(QStringLiteral("Tfrm_eletuteredmeny"));
    setWindowTitle(QStringLiteral("Betegéletút lekérdezés eredménye"));
    resize(760, 560);
    auto* root = new QVBoxLayout(this);
    lblFejlec = new QLabel(heading);
    lblFejlec->setObjectName(QStringLiteral("lblFejlec"));
    QFont f = lblFejlec->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    lblFejlec->setFont(f);
    root->addWidget(lblFejlec);
    auto* kinds = new QHBoxLayout;
    rbFog = new QRadioButton(QStringLiteral("Fogorvosi ellátások"));
    rbFog->setObjectName(QStringLiteral("rbFog"));
    rbEu = new QRadioButton(QStringLiteral("Egyéb egészségügyi ellátások"));
    rbEu->setObjectName(QStringLiteral("rbEu"));
    rbVeny = new QRadioButton(QStringLiteral("Vények"));
    rbVeny->setObjectName(QStringLiteral("rbVeny"));
    rbTaj = new QRadioButton(QStringLiteral("Jogviszony ellenőrzések"));
    rbTaj->setObjectName(QStringLiteral("rbTaj"));
    auto* group = new QButtonGroup(this);
    const std::pair<QRadioButton*, EletutView> choices[] = {{rbFog, EletutView::Fog},
                                                            {rbEu, EletutView::Eu},
                                                            {rbVeny, EletutView::Veny},
                                                            {rbTaj, EletutView::Taj}};
    for (const auto& [rb, view] : choices) {
        group->addButton(rb);
        kinds->addWidget(rb);
        // view is copied into an init-capture because C++17 cannot capture a structured binding
        // directly. Only the button turning on renders, so a switch does not render twice when the
        // old button turns off.
        connect(rb, &QRadioButton::toggled, this, [this, view = view](bool on) {
            if (on) showKind(view);
        });
    }
    kinds->addStretch(1);
    root->addLayout(kinds);
    memoEredmeny = new QTextEdit;
    memoEredmeny->setObjectName(QStringLiteral("memoEredmeny"));
    memoEredmeny->setReadOnly(true);
    // Without a context menu its Copy entry is never offered, and nothing can be dropped into the
    // editor.
    memoEredmeny->setContextMenuPolicy(Qt::NoContextMenu);
    memoEredmeny->setAcceptDrops(false);
    // The filter sits on both the editor and its viewport, since key events may be delivered to
    // either.
    memoEredmeny->installEventFilter(this);
    memoEredmeny->viewport()->installEventFilter(this);
    root->addWidget(memoEredmeny, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Keresés:")));
    edKereses = new QLineEdit;
    edKereses->setObjectName(QStringLiteral("edKereses"));
    bottom->addWidget(edKereses, 1);
    btnBezar = new QPushButton(QStringLiteral("Bezár"));
    btnBezar->setObjectName(QStringLiteral("btnBezar"));
    btnBezar->setAutoDefault(false);
    bottom->addWidget(btnBezar);
    root->addLayout(bottom);
    connect(edKereses, &QLineEdit::textChanged, this,
            [this](const QString& t) { HighlightText(memoEredmeny, t); });
    connect(btnBezar, &QPushButton::clicked, this, &QDialog::accept);
    // A mouse selection lands in the X11 selection buffer: emptied as soon as it is made.
    connect(memoEredmeny, &QTextEdit::selectionChanged, this,
            [] { QGuiApplication::clipboard()->clear(QClipboard::Selection); });
    // This is checked last because the toggle runs showKind at once, and showKind needs
    // memoEredmeny and edKereses to exist.
    rbFog->setChecked(true);
}

void Tfrm_eletuteredmeny::showKind(EletutView view) {
    // setPlainText replaces the whole document, so the current search is applied again to find its
    // matches in the new text.
    memoEredmeny->setPlainText(renderView(m_raw, view, m_dental));
    HighlightText(memoEredmeny, edKereses->text());
}

// Copy and Cut key presses are swallowed before the editor handles them. Any key release clears
// both the clipboard and the selection buffer. Releasing C, Control or Print also shows the
// prohibition message and is swallowed, so releasing Control after any shortcut shows it too. All
// other events go to QDialog's own filtering.
bool Tfrm_eletuteredmeny::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Copying is refused outright, not only undone at the key's release.
        if (k->matches(QKeySequence::Copy) || k->matches(QKeySequence::Cut)) return true;
    } else if (e->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(e);
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
        if (k->key() == Qt::Key_C || k->key() == Qt::Key_Control || k->key() == Qt::Key_Print) {
            MyMessage(kCopyForbidden, mkError, mbOk, QStringLiteral("Tiltott művelet!"));
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace zk
