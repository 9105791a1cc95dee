// Page 12 of the master data window: prescription texts.
#include "patients/masterpages.h"

#include "patients/masterdata.h"
#include "patients/masterpages/pagekit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zk {

using namespace pagekit;

// Lays out a one-column grid of GyogyszerID values, capped at 160 pixels, beside a column holding
// the identifier label, three checkable style buttons and a stretching rich text editor. The style
// buttons and the editor form m_editors. The closing setEditing(false) leaves the page read-only
// with the regular font.
TReceptPage::TReceptPage(TfrmKarbantart* frame)
    : TTablePage(frame, pgRecept, {QStringLiteral("GyogyszerID")}, {QStringLiteral("Azonosító")}) {
    auto* layout = new QHBoxLayout(this);
    grid()->setMaximumWidth(160);
    layout->addWidget(grid());
    auto* right = new QVBoxLayout;
    auto* idRow = new QHBoxLayout;
    idRow->addWidget(new QLabel(QStringLiteral("Azonosító:"), this));
    lblAzonosito = new QLabel(this);
    lblAzonosito->setObjectName(QStringLiteral("lblAzonosito"));
    idRow->addWidget(lblAzonosito);
    idRow->addStretch();
    // Creates a checkable tool button and stores it in the member passed by reference. The button
    // is added to idRow after its stretch, so the three buttons line up at the right edge next to
    // the identifier.
    auto tool = [&](QToolButton*& b, const char* name, const char* text, const char* hint) {
        b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(hint));
        b->setCheckable(true);
        idRow->addWidget(b);
    };
    tool(btnBold, "btnBold", "F", "Félkövér");
    tool(btnItalic, "btnItalic", "D", "Dolt");
    tool(btnUnderline, "btnUnderline", "A", "Aláhúzott");
    // Only the bold button shows its own style on its caption.
    QFont f = btnBold->font();
    f.setBold(true);
    btnBold->setFont(f);
    right->addLayout(idRow);
    right->addWidget(new QLabel(QStringLiteral("Recept-szöveg:"), this));
    memRecept = new QTextEdit(this);
    memRecept->setObjectName(QStringLiteral("memRecept"));
    memRecept->setAcceptRichText(true);
    right->addWidget(memRecept, 1);
    layout->addLayout(right, 1);
    // Pressed adds the style to the selection, released removes it.
    connect(btnBold, &QToolButton::toggled, this, [this](bool on) {
        // Only the weight is set in this format, so merging it leaves the italic and underline of
        // the selection or cursor untouched.
        QTextCharFormat fmt;
        fmt.setFontWeight(on ? QFont::Bold : QFont::Normal);
        memRecept->mergeCurrentCharFormat(fmt);
    });
    connect(btnItalic, &QToolButton::toggled, this, [this](bool on) {
        QTextCharFormat fmt;
        fmt.setFontItalic(on);
        memRecept->mergeCurrentCharFormat(fmt);
    });
    connect(btnUnderline, &QToolButton::toggled, this, [this](bool on) {
        QTextCharFormat fmt;
        fmt.setFontUnderline(on);
        memRecept->mergeCurrentCharFormat(fmt);
    });
    // When the cursor moves into differently styled text, formatChanged makes the three buttons
    // follow it.
    connect(memRecept, &QTextEdit::currentCharFormatChanged, this, [this] { formatChanged(); });
    m_editors = {memRecept, btnBold, btnItalic, btnUnderline};
    setEditing(false);
}

void TReceptPage::formatChanged() {
    const QTextCharFormat fmt = memRecept->currentCharFormat();
    // The blockers stop the setChecked calls below from emitting toggled. Otherwise the handlers
    // would merge formats back into the editor just because the cursor moved. The blockers release
    // at the end of the scope.
    const QSignalBlocker b1(btnBold), b2(btnItalic), b3(btnUnderline);
    // Compares with at least Bold, so heavier weights such as QFont::Black also light the button.
    btnBold->setChecked(fmt.fontWeight() >= QFont::Bold);
    btnItalic->setChecked(fmt.fontItalic());
    btnUnderline->setChecked(fmt.fontUnderline());
}

void TReceptPage::setEditing(bool on) {
    TTablePage::setEditing(on);
    // Outside editing the editor stays enabled but read-only, so the stored text can still be
    // scrolled.
    memRecept->setEnabled(true);
    memRecept->setReadOnly(!on);
    // Every change of the editing state starts from the regular font.
    QTextCharFormat regular;
    regular.setFontWeight(QFont::Normal);
    regular.setFontItalic(false);
    regular.setFontUnderline(false);
    // This sets the format for the text typed next. formatChanged then releases any button left
    // pressed.
    memRecept->setCurrentCharFormat(regular);
    formatChanged();
}

void TReceptPage::fill() {
    lblAzonosito->setText(current("GyogyszerID").toString());
    const QString text = current("Nev").toString();
    // Text that Qt's heuristic takes for HTML is loaded as HTML. Other text goes in as plain text,
    // keeping its line breaks, which setHtml would collapse.
    if (Qt::mightBeRichText(text))
        memRecept->setHtml(text);
    else
        memRecept->setPlainText(text);
}

void TReceptPage::clear() {
    lblAzonosito->clear();
    memRecept->clear();
}

md::Saved TReceptPage::write(qlonglong rid) {
    // The prescription is handed over both as HTML, keeping the bold, italic and underline, and as
    // plain text.
    return md::MasterStore().savePrescription(memRecept->toHtml(), memRecept->toPlainText(), rid);
}

// Whatever field is named, the editor is the one input this page has.
QWidget* TReceptPage::fieldOf(const QString&) {
    return memRecept;
}

} // namespace zk
