#pragma once
// Reads an e-mail message with GMime: its sender, its date and its text parts decoded (transfer
// encoding and character set) to UTF-8. Kept free of Qt headers: GLib's headers and Qt's keywords
// do not mix.

#include <string>
#include <vector>

namespace zk::mail {

struct MailParts {
    std::string from; // address of the first sender, lower case
    bool hasDate = false;
    long long dateUtc = 0; // seconds since the epoch
    std::vector<std::string> texts;
};

// False when the text is no message at all.
bool readMail(const std::string& raw, MailParts* out);

} // namespace zk::mail
