#pragma once
// A core check's verdict shown with the program's message box.

#include "data/verdict.h"

namespace zk {

// Shows the findings in order: errors, warnings and notices as they are (button "Rendben"); a
// question is asked (Yes/No) and its answer put into *answers. False when an error was shown or a
// question was answered No (the findings after it are not shown).
bool showVerdict(const Verdict& v, Answers* answers = nullptr);

} // namespace zk
