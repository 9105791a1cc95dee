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
            if (!yes) return false;
            break;
        }
        }
    }
    return ok;
}

} // namespace zk
