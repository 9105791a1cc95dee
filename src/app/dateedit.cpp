/*
 * A date box in "yyyy.MM.dd." form where typing a digit replaces the part under the cursor instead
 * of being refused. m_typing marks a run of digits in progress; m_movedOn records that the last
 * digit carried the cursor to the next part, so that a "." or "," typed right after is swallowed
 * rather than moving once more. Gaining focus and clicking both reset the two flags.
 */
#include "app/dateedit.h"

#include "data/appstate.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace zk {

DottedDateEdit::DottedDateEdit(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QStringLiteral("yyyy.MM.dd."));
    setCalendarPopup(true);
    lineEdit()->installEventFilter(this);
}

void DottedDateEdit::selectSectionAtCursor() {
    const int pos = lineEdit()->cursorPosition();
    // A cursor at either end of the text belongs to no single part, so the year is chosen.
    const bool atEnd = pos == 0 || pos >= lineEdit()->text().size();
    setSelectedSection(atEnd || currentSection() == NoSection ? YearSection : currentSection());
}

void DottedDateEdit::focusInEvent(QFocusEvent* e) {
    QDateEdit::focusInEvent(e);
    m_typing = m_movedOn = false;
}

bool DottedDateEdit::eventFilter(QObject* o, QEvent* e) {
    if (o == lineEdit() && e->type() == QEvent::MouseButtonRelease) {
        const bool handled = QDateEdit::eventFilter(o, e);
        m_typing = m_movedOn = false;
        // A click that selected nothing selects the part under it; an empty box (showing the
        // minimum date) is left alone.
        if (!lineEdit()->hasSelectedText() && date() != minimumDate()) selectSectionAtCursor();
        return handled;
    }
    return QDateEdit::eventFilter(o, e);
}

void DottedDateEdit::keyPressEvent(QKeyEvent* e) {
    const QString text = e->text();
    const bool digit = text.size() == 1 && text.at(0).isDigit() && !(e->modifiers() & Qt::ControlModifier);
    const bool point = text == QLatin1String(".") || text == QLatin1String(",");
    // Typing "12" into the month moves on to the day; the dot typed after it is dropped so the
    // cursor stays on the day.
    if (point && m_movedOn) {
        m_movedOn = false;
        return;
    }
    m_movedOn = false;
    if (!digit) {
        // Any key other than a digit or point ends the run, so the next digit selects a part
        // again.
        if (!point) m_typing = false;
        QDateEdit::keyPressEvent(e);
        return;
    }
    if (!specialValueText().isEmpty() && date() == minimumDate()) {
        // An empty box has no text to type into: start from today's date, at the year.
        setDate(Clock::today());
        setSelectedSection(YearSection);
    } else if (!m_typing && !lineEdit()->hasSelectedText()) {
        // Inserted into a full part, a digit would be refused: typing replaces the part instead.
        selectSectionAtCursor();
    }
    const Section before = currentSection();
    QDateEdit::keyPressEvent(e);
    m_typing = true;
    m_movedOn = currentSection() != before;
}

} // namespace zk
