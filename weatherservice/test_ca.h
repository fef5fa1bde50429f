// The test CA the loopback server's TLS is signed by, made in the process
// when first asked for, and the certificates the server presents with it.
// No client trusts it unless handed it: the WinInet stand-in through its
// Linux-only control, Wine through its prefix's Root store.
#pragma once

#include <string>

#include "loopback_server.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace loopback {

// The test CA's certificate, PEM and DER.
const std::string& TestCaPem();
const std::string& TestCaDer();

// The server side of TLS for a certificate row and the host the client asked
// for (the CONNECT's host): its key and the chain it sends. Made once a row
// and host, then shared.
SSL_CTX* ServerContextFor(Certificate certificate, const std::string& host);

}  // namespace loopback
