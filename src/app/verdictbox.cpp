/*
 * Shows a verdict's findings through the program's message box, and drives a check that stops at
 * questions: it asks each open question and runs the check again with the answers until no
 * question is left open.
 */
#include "app/verdictbox.h"

#include "data/ui.h"

namespace zk {

bool showVerdict(const Verdict& v, Answers* answers) {
    bool ok = true;
    for (const Finding& f : v.findings) {
        switch (f.kind) {
        case Finding::Kind::Error:
            MyMessage(f.text, mkError, mbOk, f.caption);
            ok = false;
            break;
        case Finding::Kind::Warning:
            MyMessage(f.text, mkWarning, mbOk, f.caption);
            break;
        case Finding::Kind::Info:
            MyMessage(f.text, mkInfo, mbOk, f.caption);
            break;
        case Finding::Kind::Question: {
            const bool yes =
                MyMessage(f.text, mkQuestion, mbYes | mbNo, f.caption, f.defaultNo ? mbNo : 0) == mrYes;
            if (answers) answers->insert(f.question, yes);
            // A No ends the loop at once, so any findings after the question are not shown and an
            // earlier error's false is returned the same way.
            if (!yes) return false;
            break;
        }
        }
    }
    return ok;
}

void askThrough(const AskingCheck& check) {
    Answers answers;
    // Each run of the check repeats the findings it gave before. For example, the first run gives
    // warning A and then question Q1; the second gives A, Q1 (answered), warning B and Q2. On the
    // second run A is skipped (seen 0 < told 1), Q1 is skipped as answered, B is shown and Q2 is
    // asked.
    int told = 0; // findings other than questions shown by the earlier calls
    for (;;) {
        const Verdict v = check(answers);
        int seen = 0;
        const Finding* open = nullptr;
        for (const Finding& f : v.findings) {
            if (f.kind == Finding::Kind::Question) {
                if (answers.contains(f.question)) continue;
                open = &f;
                break;
            }
            if (seen++ < told) continue;
            showVerdict(Verdict{{f}});
            ++told;
        }
        // The loop ends only when a run returns no unanswered question.
        if (!open) return;
        showVerdict(Verdict{{*open}}, &answers);
    }
}

} // namespace zk
