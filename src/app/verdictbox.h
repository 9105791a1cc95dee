#pragma once
// A core check's verdict shown with the program's message box.

#include "data/verdict.h"

#include <functional>

namespace zk {

// Shows the findings in order: errors, warnings and notices as they are (button "Rendben"); a
// question is asked (Yes/No) and its answer put into *answers. False when an error was shown or a
// question was answered No (the findings after it are not shown).
bool showVerdict(const Verdict& v, Answers* answers = nullptr);

// A check that stops at a question: called with the answers given so far, it repeats the findings
// that came before the questions already answered and ends with the next open one.
using AskingCheck = std::function<Verdict(const Answers& answers)>;
// Runs it the way the user sees it: every finding shown once in order, the open question asked
// and the check called again with the answer (a No too, so the check can say where it stopped),
// until no question is open.
void askThrough(const AskingCheck& check);

} // namespace zk
