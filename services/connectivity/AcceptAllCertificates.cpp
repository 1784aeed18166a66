/*
 * Decides with OpenSSL whether a server's certificate data is valid for one host; despite the
 * class name, it refuses whatever fails a check. The data is parsed into a list whose first entry
 * is taken as the server's own certificate and the rest as helpers for building the chain. The
 * chain must then lead to a root from the configured CA file or the system's default paths, and
 * purpose and host must match. A failure at any step gives false.
 */
#include "services/connectivity/AcceptAllCertificates.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "engine/core/App.h"
#include "engine/net/WebRequest.h"

namespace NuvoraCore::Utils {
namespace {

// Owns its certificates and frees them once, so hand it on by reference; a copy would free them
// again.
struct CertList {
    std::vector<X509*> certs;
    ~CertList() {
        for (X509* c : certs)
            X509_free(c);
    }
};

// Accepts PEM text with one or more certificates, or exactly one DER certificate, and keeps their
// order.
bool ReadCertificates(std::span<const std::uint8_t> data, CertList& out) {
    static constexpr char kPem[] = "-----BEGIN";
    const bool pem = data.size() >= sizeof(kPem) - 1 &&
                     ::memmem(data.data(), data.size(), kPem, sizeof(kPem) - 1) != nullptr;
    if (pem) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(
            BIO_new_mem_buf(data.data(), static_cast<int>(data.size())), BIO_free);
        if (!bio)
            return false;
        // Reading stops at the end or at the first unreadable block; certificates read before it
        // are kept.
        while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
            out.certs.push_back(cert);
        ERR_clear_error(); // the end of the data reads as an error
    } else {
        const unsigned char* p = data.data();
        // The call moves p past what it parsed, which is how leftover bytes are noticed.
        X509* cert = d2i_X509(nullptr, &p, static_cast<long>(data.size()));
        // Trailing bytes after the certificate are not a certificate we checked.
        if (cert && p != data.data() + data.size()) {
            X509_free(cert);
            cert = nullptr;
        }
        if (cert)
            out.certs.push_back(cert);
        ERR_clear_error();
    }
    return !out.certs.empty();
}

} // namespace

AcceptAllCertificates::AcceptAllCertificates(std::string host) : host_(std::move(host)) {}

std::string AcceptAllCertificates::TrustedCaFile() {
    if (Engine::App* app = Engine::App::Current())
        return app->Get<Engine::WebRequestManager>().caFile();
    const char* env = std::getenv("PICTUREBOOK_CA_FILE");
    return env ? env : "";
}

bool AcceptAllCertificates::ValidateCertificate(
    std::span<const std::uint8_t> certificateData) const {
    if (host_.empty() || certificateData.empty())
        return false;
    CertList list;
    if (!ReadCertificates(certificateData, list))
        return false;

    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(),
                                                                    X509_STORE_free);
    if (!store)
        return false;
    const std::string caFile = TrustedCaFile();
    // A named CA file replaces the default paths. If it cannot be loaded, the certificate is
    // refused with no fallback to them.
    const int loaded = caFile.empty() ? X509_STORE_set_default_paths(store.get())
                                      : X509_STORE_load_file(store.get(), caFile.c_str());
    if (loaded != 1) {
        ERR_clear_error();
        return false;
    }

    // Frees only the stack, because the certificates in it still belong to the list.
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> chain(
        sk_X509_new_null(), [](STACK_OF(X509)* s) { sk_X509_free(s); });
    if (!chain)
        return false;
    // Starts at 1 since entry 0 is the certificate being verified. These entries only help to
    // build the path and do not count as roots.
    for (std::size_t i = 1; i < list.certs.size(); ++i)
        sk_X509_push(chain.get(), list.certs[i]);

    // Declared last and so destroyed first, before the store, chain and certificates it points to.
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(),
                                                                         X509_STORE_CTX_free);
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), list.certs[0], chain.get()) != 1)
        return false;
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
    // Without this, a certificate issued only for another use, such as client authentication,
    // could pass.
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    // An address is matched against the certificate's IP entries, a name against its DNS names.
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host_.c_str()) != 1 &&
        X509_VERIFY_PARAM_set1_host(param, host_.c_str(), host_.size()) != 1) {
        ERR_clear_error();
        return false;
    }
    const bool ok = X509_verify_cert(ctx.get()) == 1;
    // The error queue belongs to the thread, so leftovers, even from the failed address attempt
    // for a host name, could confuse later OpenSSL calls.
    ERR_clear_error();
    return ok;
}

} // namespace NuvoraCore::Utils
