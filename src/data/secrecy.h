#pragma once
// Keeping secrets (database keys, passphrases) out of places that outlive the process: no core
// dump, no echo on the terminal, no copy left in a buffer after use. The only unit that makes these
// operating-system calls.

#include <QByteArray>
#include <QString>

namespace zk {

// No core dump of this process (and no other process of the user attaching to it): its memory
// holds the database key. Called first thing by the program and by zelkorctl.
void DisableCoreDumps();

// One line of standard input without its line end; when standard input is a terminal the prompt
// goes to standard error and the typed characters are not echoed. False at the end of the input.
bool ReadSecretLine(const char* prompt, QString* out);
// True when standard input is a terminal.
bool StdinIsTerminal();

// Overwrites a buffer this code owns (not shared with another copy) with zeros and empties it.
void Wipe(QByteArray& b);
void Wipe(QString& s);

} // namespace zk
