#pragma once

// The certificates a transfer trusts: the system's, or those the environment
// names as OpenSSL's own programs read them (SSL_CERT_FILE, SSL_CERT_DIR),
// which libcurl itself never looks at.

#include <cstdlib>

#include <curl/curl.h>

namespace kolvarin::lazyload {

inline void TrustEnvironmentCertificates(CURL* curl)
{
    if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file)
        curl_easy_setopt(curl, CURLOPT_CAINFO, file);
    if (const char* folder = std::getenv("SSL_CERT_DIR"); folder && *folder)
        curl_easy_setopt(curl, CURLOPT_CAPATH, folder);
}

} // namespace kolvarin::lazyload
