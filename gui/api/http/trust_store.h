// The certificate authorities that the program's TLS connections trust.
#pragma once

#include <openssl/x509_vfy.h>

#include "common/owner.h"

using TrustStore = common::Pointer<X509_STORE, X509_STORE_free>;

// A reference to the one store: the built-in authorities and, when the settings say so, those of Windows.
// Null when the built-in ones cannot be read.
TrustStore shared_trust_store();
