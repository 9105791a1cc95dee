/*
 * Keeps secrets from outliving their use: the process is made non-dumpable, a secret line is read
 * with echo off under a scoped guard, and buffers are zeroed before being emptied.
 */
#include "data/secrecy.h"

#include <cstdio>
#include <sodium.h>
#include <string>

#ifdef Q_OS_UNIX
#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace zk {

void DisableCoreDumps() {
#ifdef Q_OS_UNIX
    const rlimit none{0, 0};
    // A core limit of zero stops dumps; PR_SET_DUMPABLE 0 also stops attaching. Both results are
    // ignored.
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

bool StdinIsTerminal() {
#ifdef Q_OS_UNIX
    return isatty(STDIN_FILENO) == 1;
#else
    return false;
#endif
}

namespace {
// Echo off for as long as it lives, when standard input is a terminal.
class EchoOff {
  public:
    EchoOff() {
#ifdef Q_OS_UNIX
        // On a non-terminal tcgetattr fails, the guard stays inactive and the destructor restores
        // nothing.
        if (tcgetattr(STDIN_FILENO, &m_saved) != 0) return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        m_active = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
#endif
    }
    ~EchoOff() {
#ifdef Q_OS_UNIX
        if (m_active) tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
#endif
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
#ifdef Q_OS_UNIX
    termios m_saved{};
#endif
    bool m_active = false;
};
} // namespace

bool ReadSecretLine(const char* prompt, QString* out) {
    const bool terminal = StdinIsTerminal();
    if (terminal && prompt) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
    }
    std::string line;
    line.reserve(256); // few reallocations, so few stray copies
    bool gotAny = false;
    {
        EchoOff quiet;
        int c = 0;
        while ((c = std::fgetc(stdin)) != EOF) {
            gotAny = true;
            if (c == '\n') break;
            line.push_back(char(c));
        }
    }
    // The typed Enter was not echoed, so the prompt line is ended here.
    if (terminal) std::fputc('\n', stderr);
    // Drops the carriage return of a CRLF line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    *out = QString::fromUtf8(line.data(), qsizetype(line.size()));
    sodium_memzero(line.data(), line.size());
    // False only when input ended before any character; an empty line still gives true.
    return gotAny;
}

void Wipe(QByteArray& b) {
    if (!b.isEmpty() && !b.isDetached()) {
        b.clear(); // another copy still holds the bytes: nothing of ours to overwrite
        return;
    }
    if (!b.isEmpty()) sodium_memzero(b.data(), size_t(b.size()));
    b.clear();
}

void Wipe(QString& s) {
    if (!s.isEmpty() && s.isDetached()) sodium_memzero(s.data(), size_t(s.size()) * sizeof(QChar));
    s.clear();
}

} // namespace zk
