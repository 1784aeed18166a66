#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace NuvoraCore::Utils {

// The certificate check of the store-server requests. Despite its name it accepts a server
// certificate only when standard validation passes: the chain leads to a trusted root (the
// system's, or the CA file the requests trust, see WebRequestManager), every certificate is
// within its validity period and the certificate names the host. Every request of ours is
// verified by the same rules already; this check serves code that holds certificate bytes.
class AcceptAllCertificates {
public:
    // host: the server name (or IP address) the certificate must name.
    explicit AcceptAllCertificates(std::string host);

    // certificateData: the server certificate, DER, or PEM with the chain's intermediates
    // after it. True only when it validates for the host.
    bool ValidateCertificate(std::span<const std::uint8_t> certificateData) const;

    const std::string& host() const { return host_; }
    // The CA file in use: the current App's request manager's, else PICTUREBOOK_CA_FILE;
    // empty for the system's roots.
    static std::string TrustedCaFile();

private:
    std::string host_;
};

} // namespace NuvoraCore::Utils
