// Certificates made with OpenSSL in the process: a test CA, a stranger CA
// that no client is ever handed, and leaves for the host a client asks for.
// None carries an AIA or CRL address: Wine's WinInet would try to fetch an
// untrusted chain's issuer through the proxy, which is us.
#include "test_ca.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace loopback {

namespace {

// RSA, which every TLS stack a test reaches (OpenSSL, Wine's GnuTLS and
// crypt32) verifies.
EVP_PKEY* NewKey() {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    if (key == nullptr) throw std::runtime_error("test CA: no RSA key");
    return key;
}

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr || X509_add_ext(certificate, extension, -1) != 1)
        throw std::runtime_error("test CA: extension refused");
    X509_EXTENSION_free(extension);
}

struct Validity {
    long fromSeconds;  // from now, may be negative
    long toSeconds;
};

// A certificate for subject's common name (and, for a leaf, that DNS name),
// signed by issuerKey as issuer, or self-signed when issuer is null; a leaf
// for usage (serverAuth, or clientAuth for one no server may present).
X509* NewCertificate(const std::string& name, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, bool isCa,
                     Validity validity, const char* usage = "serverAuth") {
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
    X509_gmtime_adj(X509_getm_notBefore(certificate), validity.fromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(certificate), validity.toSeconds);
    X509_NAME* subject = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Skyloom tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1,
                               -1, 0);
    X509_set_issuer_name(certificate, issuer != nullptr ? X509_get_subject_name(issuer) : subject);
    X509_set_pubkey(certificate, key);
    X509* signer = issuer != nullptr ? issuer : certificate;
    AddExtension(certificate, signer, NID_subject_key_identifier, "hash");
    AddExtension(certificate, signer, NID_authority_key_identifier, "keyid:always");
    if (isCa) {
        AddExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(certificate, signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(certificate, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        AddExtension(certificate, signer, NID_ext_key_usage, usage);
        AddExtension(certificate, signer, NID_subject_alt_name, ("DNS:" + name).c_str());
    }
    if (X509_sign(certificate, issuerKey != nullptr ? issuerKey : key, EVP_sha256()) == 0)
        throw std::runtime_error("test CA: signing failed");
    return certificate;
}

constexpr long kDay = 24 * 60 * 60;

struct Authority {
    EVP_PKEY* key;
    X509* certificate;
};

// Everything made once, for the process's life.
struct Store {
    std::mutex mutex;
    Authority ca{};
    Authority stranger{};
    EVP_PKEY* leafKey = nullptr;
    std::string caPem, caDer;
    std::map<std::pair<Certificate, std::string>, SSL_CTX*> contexts;

    Store() {
        ca.key = NewKey();
        ca.certificate = NewCertificate("Skyloom Test CA", ca.key, nullptr, nullptr, true, {-kDay, 3650 * kDay});
        stranger.key = NewKey();
        stranger.certificate =
            NewCertificate("Skyloom Stranger CA", stranger.key, nullptr, nullptr, true, {-kDay, 3650 * kDay});
        leafKey = NewKey();
        BIO* pem = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(pem, ca.certificate);
        char* data = nullptr;
        long length = BIO_get_mem_data(pem, &data);
        caPem.assign(data, static_cast<size_t>(length));
        BIO_free(pem);
        unsigned char* der = nullptr;
        int derLength = i2d_X509(ca.certificate, &der);
        caDer.assign(reinterpret_cast<char*>(der), static_cast<size_t>(derLength));
        OPENSSL_free(der);
    }

    SSL_CTX* Context(Certificate row, const std::string& host) {
        std::lock_guard<std::mutex> lock(mutex);
        auto key = std::make_pair(row, host);
        auto found = contexts.find(key);
        if (found != contexts.end()) return found->second;
        const bool strange = row == Certificate::kUntrustedLeafAlone || row == Certificate::kUntrustedWithChain;
        const Authority& issuer = strange ? stranger : ca;
        const std::string name = row == Certificate::kOtherName ? "other.skyloom.invalid" : host;
        // Out of date for a month now, as a certificate nobody renewed.
        const Validity validity =
            row == Certificate::kExpired ? Validity{-400 * kDay, -30 * kDay} : Validity{-kDay, 365 * kDay};
        X509* leaf = NewCertificate(name, leafKey, issuer.certificate, issuer.key, false, validity,
                                    row == Certificate::kClientOnly ? "clientAuth" : "serverAuth");
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (context == nullptr || SSL_CTX_use_certificate(context, leaf) != 1 ||
            SSL_CTX_use_PrivateKey(context, leafKey) != 1)
            throw std::runtime_error("test CA: no server context");
        X509_free(leaf);
        if (row == Certificate::kUntrustedWithChain) {
            X509_up_ref(issuer.certificate);
            SSL_CTX_add_extra_chain_cert(context, issuer.certificate);
        }
        contexts.emplace(key, context);
        return context;
    }
};

// Never destroyed: a server's connection may still use a context as the
// process ends, and the leak checker sees all of it held from here.
Store& TheStore() {
    static Store* store = new Store;
    return *store;
}

}  // namespace

const std::string& TestCaPem() { return TheStore().caPem; }

const std::string& TestCaDer() { return TheStore().caDer; }

SSL_CTX* ServerContextFor(Certificate certificate, const std::string& host) {
    return TheStore().Context(certificate, host);
}

}  // namespace loopback
