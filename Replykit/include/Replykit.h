#pragma once
// Replykit: the reader of the services' status replies (permission check,
// identity update, version query). The reply format is in docs/replykit.md.
//
// Callers allocate the records, fill them with zero bytes and pass them in;
// the functions never write past a record, whatever the input, and accept any
// NUL-terminated text (a null text or record gives false).

#define REPLYKIT_EXPORT __attribute__((visibility("default")))

#pragma pack(push, 1)
// The outcome of a status reply.
struct XML_RESPONSE {
  char success;        // non-zero: the service granted the request
  char code[34];       // the reply's code text, NUL-terminated, cut to 33 bytes
  char message[1024];  // the reply's message text, NUL-terminated, cut to 1023 bytes
};

// The version service's answer.
struct VERSION_INFO {
  char version[33];   // version text such as "3.1.7.0", NUL-terminated
  char package[1025]; // address of the update package, NUL-terminated
};

// The SHA-256 digest of the update package the version service announces,
// beside VERSION_INFO (whose layout the callers fix).
struct PACKAGE_DIGEST {
  char sha256[65];  // 64 lower-case hex digits, NUL-terminated
};

// The signature of an update offer as the version reply carries it: Base64
// text, checked by the client, not here.
struct OFFER_SIGNATURE {
  char base64[257];  // at most 256 characters, NUL-terminated
};
#pragma pack(pop)

static_assert(sizeof(XML_RESPONSE) == 1059, "the callers allocate 1059 bytes");
static_assert(sizeof(VERSION_INFO) == 1058, "the callers allocate 1058 bytes");
static_assert(sizeof(PACKAGE_DIGEST) == 65, "64 hex digits and the NUL");
static_assert(sizeof(OFFER_SIGNATURE) == 257, "256 characters and the NUL");

extern "C" {

// True when the text is a readable status reply; `response` then holds the
// grant flag in its first byte and the code and message texts.
REPLYKIT_EXPORT bool RK_ParseXml(const char* text, XML_RESPONSE* response);

// True when the text is a readable reply carrying a version and a package
// address that both fit their fields; false leaves nothing that counts.
REPLYKIT_EXPORT bool RK_ParseVersion(const char* text, VERSION_INFO* info);

// True when the text is a readable reply carrying a `sha256` of exactly 64
// hex digits (either case); `digest` then holds them in lower case.
REPLYKIT_EXPORT bool RK_ParsePackageDigest(const char* text, PACKAGE_DIGEST* digest);

// True when the text is a readable reply carrying a non-empty `signature` of
// at most 256 bytes, copied as it stands (a longer one is refused, not cut).
REPLYKIT_EXPORT bool RK_ParseOfferSignature(const char* text, OFFER_SIGNATURE* signature);
}
