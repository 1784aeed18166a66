#pragma once
// Certificates for TLS servers on the loopback, made with the openssl tool into a folder:
// ca.pem/ca.key (a test authority), server.pem/server.key (for 127.0.0.1, signed by it) and
// self.pem/self.key (for 127.0.0.1, signed by itself).

#include <cstdlib>
#include <string>

namespace TestCertificates {

// True when every file was made.
inline bool Make(const std::string& dir, const std::string& authorityName) {
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const std::string script =
        "cd '" + dir + "' && "
        "openssl req -x509 " + ec + " -keyout ca.key -out ca.pem -days 2 -subj '/CN=" + authorityName + "' && "
        "openssl req " + ec + " -keyout server.key -out server.csr -subj '/CN=127.0.0.1' && "
        "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n' > ext.cnf && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
        "-out server.pem -days 2 -extfile ext.cnf && "
        "openssl req -x509 " + ec + " -keyout self.key -out self.pem -days 2 -subj '/CN=127.0.0.1' "
        "-addext subjectAltName=IP:127.0.0.1";
    return std::system(("(" + script + ") >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace TestCertificates
