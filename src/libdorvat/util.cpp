/*
 * Small helpers shared by the library: heap copies of strings that callers release with free,
 * wiping of secret text before release, one-line messages to stderr, XML escaping, a clamped
 * integer parse and the last component of a path.
 */
#include "internal.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace dorvat {

char* dup(const char* s) {
    return s ? strdup(s) : nullptr;
}

char* dup_n(const char* p, size_t n) {
    char* s = static_cast<char*>(malloc(n + 1));
    if (!s) return nullptr;
    if (n) memcpy(s, p, n);
    s[n] = '\0';
    return s;
}

void replace(char** field, char* value) {
    free(*field);
    *field = value;
}

void free_secret(char* s) {
    if (!s) return;
    // The bytes are zeroed before release so a password does not linger in freed memory; only the
    // bytes up to the first NUL are wiped.
    explicit_bzero(s, strlen(s));
    free(s);
}

void console(const char* text) {
    fputs(text, stderr);
    fputc('\n', stderr);
}

std::string xml_escape(std::string_view v) {
    std::string out;
    out.reserve(v.size());
    for (char c : v) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool present(const char* s) {
    return s && *s;
}

// Skips leading blanks and clamps overflow: "  -2147483649" passes INT32_MAX at the last digit,
// becomes 2147483648 and is returned negated as INT32_MIN, while "99999999999" gives INT32_MAX.
// Text with no digits gives 0.
int32_t leading_int(const char* p, size_t n) {
    size_t i = 0;
    while (i < n && (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < n && (p[i] == '-' || p[i] == '+')) negative = p[i++] == '-';
    int64_t v = 0;
    for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i) {
        v = v * 10 + (p[i] - '0');
        if (v > INT32_MAX) {
            v = int64_t(INT32_MAX) + (negative ? 1 : 0);
            break;
        }
    }
    return static_cast<int32_t>(negative ? -v : v);
}

// Both '/' and '\\' count as separators: "a/b\\c.txt" gives "c.txt", and a path ending in a
// separator gives an empty name.
std::string base_name(std::string_view path) {
    size_t cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

} // namespace dorvat
