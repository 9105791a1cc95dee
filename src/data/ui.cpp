/*
 * Routes the dialogs of core code either to handlers installed by the windows or to a test script.
 * Each call first consumes a queued scripted answer. Failing that, it calls the installed handler
 * outside scripted mode, and otherwise answers cancel or the message's default. Handlers and
 * Script are function-local statics, created on first use and shared program-wide.
 */
#include "data/ui.h"

#include <QDebug>

namespace zk {
namespace ui {

Handlers& handlers() {
    static Handlers h;
    return h;
}

Script& script() {
    static Script s;
    return s;
}

void startScript() {
    // Reset runs first so queues and records left by an earlier test cannot leak into this one.
    script().reset();
    script().scripted = true;
}

void setBusy(bool on) {
    // Without a handler this does nothing, which lets BusyCursor be used headless.
    if (handlers().busy) handlers().busy(on);
}

namespace {
// Callers check that the queue is non-empty first. An empty answer means cancel and leaves *out
// untouched.
bool takeFile(QString* out) {
    const QString a = script().fileAnswers.takeFirst();
    if (a.isEmpty()) return false;
    *out = a;
    return true;
}
} // namespace

bool openFile(const QString& caption, const QString& dir, const QString& filter, QString* out) {
    // A queued answer wins even outside scripted mode. In scripted mode an empty queue answers
    // cancel instead of showing a dialog.
    if (!script().fileAnswers.isEmpty()) return takeFile(out);
    if (script().scripted || !handlers().openFile) return false;
    return handlers().openFile(caption, dir, filter, out);
}

bool saveFile(const QString& caption, const QString& dir, const QString& filter, QString* out) {
    if (!script().fileAnswers.isEmpty()) return takeFile(out);
    if (script().scripted || !handlers().saveFile) return false;
    return handlers().saveFile(caption, dir, filter, out);
}

bool chooseFolder(const QString& caption, const QString& dir, QString* out) {
    if (!script().fileAnswers.isEmpty()) return takeFile(out);
    if (script().scripted || !handlers().chooseFolder) return false;
    return handlers().chooseFolder(caption, dir, out);
}

namespace {
// The scripted answer of an input box, when one is queued: true with *accepted (false: cancel).
bool scriptedInput(const QString& prompt, QString* out, bool* accepted) {
    // The prompt is recorded before the queue is checked, so prompts answered by real dialogs are
    // listed too. An empty but non-null answer is accepted as empty input.
    script().inputPrompts << prompt;
    if (script().inputAnswers.isEmpty()) return false;
    const QString a = script().inputAnswers.takeFirst();
    *accepted = !a.isNull();
    if (*accepted) *out = a;
    return true;
}
} // namespace

bool inputText(const QString& caption, const QString& prompt, QString* inout) {
    bool accepted = false;
    if (scriptedInput(prompt, inout, &accepted)) return accepted;
    if (script().scripted || !handlers().inputText) return false;
    return handlers().inputText(caption, prompt, inout);
}

bool inputSecret(const QString& caption, const QString& prompt, QString* out) {
    bool accepted = false;
    if (scriptedInput(prompt, out, &accepted)) return accepted;
    if (script().scripted || !handlers().inputSecret) return false;
    return handlers().inputSecret(caption, prompt, out);
}

void desktopAlert(const QString& text) {
    // Scripted alerts are only recorded; there is no answer queue for them.
    if (script().scripted) {
        script().alerts << text;
        return;
    }
    if (handlers().desktopAlert) handlers().desktopAlert(text);
}

} // namespace ui

namespace {
// Without a box to show: the first default button, else the first button offered.
int defaultResult(int buttons, int defaultButton) {
    // For buttons mbYes|mbNo with defaultButton mbNo, the first loop returns mrNo. With
    // defaultButton 0 the second loop returns the first button offered, in the order Yes, No, Ok,
    // Cancel, Retry, here mrYes. With no buttons the result is mrOk.
    static const int order[][2] = {
        {mbYes, mrYes}, {mbNo, mrNo}, {mbOk, mrOk}, {mbCancel, mrCancel}, {mbRetry, mrRetry}};
    for (const auto& b : order)
        if ((buttons & b[0]) && (defaultButton & b[0])) return b[1];
    for (const auto& b : order)
        if (buttons & b[0]) return b[1];
    return mrOk;
}
} // namespace

int MyMessage(const QString& text, int kind, int buttons, const QString& caption, int defaultButton) {
    ShownMessage m{text, kind, buttons, caption, defaultButton, 0};
    auto& s = ui::script();
    // A queued answer is used whether or not scripted mode is on, but only scripted mode records
    // the message, with its final result, in `shown`.
    if (!s.messageAnswers.isEmpty())
        m.result = s.messageAnswers.takeFirst();
    else if (!s.scripted && ui::handlers().message)
        m.result = ui::handlers().message(m);
    else
        m.result = defaultResult(buttons, defaultButton);
    if (s.scripted) s.shown.push_back(m);
    return m.result;
}

} // namespace zk
