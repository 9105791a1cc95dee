// Certificates for the local fakes of outside services, made with the OpenSSL API at test time.
#include "testpki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace fake {

namespace {

void check(bool ok, const char* what) {
    // Every set-up failure throws, naming the step that failed.
    if (!ok) throw std::runtime_error(std::string("certificate set-up failed: ") + what);
}

void add_ext(X509* cert, X509V3_CTX* ctx, int nid, const std::string& value) {
    // With no config database, the value must be given inline, such as "hash" or "CA:FALSE".
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str());
    check(ext != nullptr, "extension");
    // -1 appends the extension. X509_add_ext stores its own copy, so the local one is freed.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509* make_cert(EVP_PKEY* key, const std::string& cn, X509* issuer, EVP_PKEY* issuer_key,
                const std::string& san) {
    // The counter is shared by all calls in the process, so each certificate made gets its own
    // serial number, starting at 1.
    static long serial = 1;
    X509* x = X509_new();
    // The value 2 means X.509 v3, which the extensions below need.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
    // Valid from an hour ago, which tolerates small clock differences, until seven days ahead.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 7 * 86400);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()),
                               -1, -1, 0);
    // With no issuer, the certificate names itself as issuer and is signed with its own key, which
    // makes it the CA.
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The issuer's certificate supplies the authority key identifier. For the CA, that is its own
    // certificate.
    X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
    add_ext(x, &ctx, NID_subject_key_identifier, "hash");
    if (issuer) {
        add_ext(x, &ctx, NID_authority_key_identifier, "keyid:always");
        add_ext(x, &ctx, NID_basic_constraints, "CA:FALSE");
        // The leaf may only serve TLS, and clients check the host against its subjectAltName.
        add_ext(x, &ctx, NID_ext_key_usage, "serverAuth");
        add_ext(x, &ctx, NID_subject_alt_name, san);
    } else {
        add_ext(x, &ctx, NID_basic_constraints, "critical,CA:TRUE");
        add_ext(x, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    check(X509_sign(x, issuer_key ? issuer_key : key, EVP_sha256()) > 0, "sign");
    return x;
}

void write_pem(const std::string& path, X509* cert, EVP_PKEY* key) {
    FILE* f = fopen(path.c_str(), "w");
    check(f != nullptr, path.c_str());
    if (cert) PEM_write_X509(f, cert);
    if (key) PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(f);
}

} // namespace

Pki Pki::make(const std::string& dir, const std::string& name, const std::string& san) {
    Pki p;
    p.dir = dir;
    p.ca_file = dir + "/" + name + "-ca.pem";
    p.cert_file = dir + "/" + name + "-server.pem";
    p.key_file = dir + "/" + name + "-server.key";
    // Both keys are EC keys on the P-256 curve.
    EVP_PKEY* ca_key = EVP_EC_gen("P-256");
    EVP_PKEY* key = EVP_EC_gen("P-256");
    check(ca_key && key, "key");
    X509* ca = make_cert(ca_key, name + " test CA", nullptr, nullptr, "");
    X509* cert = make_cert(key, name + " test service", ca, ca_key, san);
    write_pem(p.ca_file, ca, nullptr);
    write_pem(p.cert_file, cert, nullptr);
    // The key is written alone and unencrypted. The CA and server files each hold only a
    // certificate.
    write_pem(p.key_file, nullptr, key);
    // The objects are freed once written, and the returned Pki carries only file paths.
    X509_free(cert);
    X509_free(ca);
    EVP_PKEY_free(key);
    EVP_PKEY_free(ca_key);
    return p;
}

} // namespace fake
