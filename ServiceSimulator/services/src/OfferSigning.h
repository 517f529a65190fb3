#pragma once
// How the simulated version service signs its offers: an Ed25519 signature
// over "<version>\n<package file name>\n<sha256>", in Base64, made with the
// simulator's own TEST key pair (never a deployment key), and the ways an
// offer's signature can be wrong, one case each (see the README).

#include <string>

namespace sim {

// The `signature` child for the signature case, or "" when the reply is to
// carry none. An unknown case signs correctly.
std::string OfferSignature(const std::string& signatureCase, const std::string& version,
                           const std::string& packageName, const std::string& sha256Hex);

// Base64 of the test key pair's public key (provisioning.ini's UpdateKey).
std::string TestOfferPublicKey();

}  // namespace sim
