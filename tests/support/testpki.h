// A throwaway certificate authority and a server certificate it signed, for the local TLS fakes.
#pragma once

#include <string>

namespace fake {

struct Pki {
    std::string dir;
    std::string ca_file;   // the CA certificate
    std::string cert_file; // server certificate
    std::string key_file;  // server key
    // `san` is the server certificate's subjectAltName, e.g. "IP:127.0.0.1,DNS:localhost".
    static Pki make(const std::string& dir, const std::string& name, const std::string& san);
};

} // namespace fake
