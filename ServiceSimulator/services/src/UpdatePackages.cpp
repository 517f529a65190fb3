// The update package downloads (see the README's table of cases).
#include "UpdatePackages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>

#include "ReplyDocuments.h"
#include "simulator/ServiceSimulator.h"

namespace sim {
namespace {

using std::chrono::milliseconds;

constexpr char kPackageName[] = "ShipdeskSetup.exe";
// The slow cases: a script this long, sent in pieces with a pause after each,
// so a progress display has time to move (about 2 s).
constexpr std::size_t kSlowPackageBytes = 256 * 1024;
constexpr std::size_t kSlowPieceBytes = 8 * 1024;
constexpr milliseconds kSlowPiecePause{60};
// The oversized cases: larger than any cap a test sets (the client's own is
// far larger).
constexpr std::size_t kOversizeBytes = 3 * 1024 * 1024;
// The trickling case: the head at once, then the body a byte every half
// second, fast enough for any stall check (which counts body bytes) and
// never done within a test's time limit: only the overall limit ends it.
constexpr milliseconds kTricklePause{500};
// What the lying case announces.
constexpr std::size_t kLyingLength = 1000;

std::string CasePath(const std::string& packageCase) {
  return packageCase.empty() ? kPackagePath : "/download/" + packageCase + "/" + kPackageName;
}

// The script, padded with comment lines after its exit to `size` bytes.
// Made once per size (the version service and the download both ask for it,
// and building megabytes line by line is slow in a sanitized debug build).
const std::string& PaddedScript(std::size_t size) {
  static std::mutex lock;
  static std::map<std::size_t, std::string> made;
  std::lock_guard guard(lock);
  std::string& script = made[size];
  if (script.empty()) {
    const std::string line = "# " + std::string(61, '-') + "\n";
    script = PackageScript();
    script.reserve(size);
    while (script.size() + line.size() <= size) script += line;
  }
  return script;
}

// The body in HTTP/1.1 chunks of 64 KiB.
std::string Chunked(const std::string& body) {
  constexpr std::size_t kPiece = 64 * 1024;
  std::string wire;
  for (std::size_t at = 0; at < body.size(); at += kPiece) {
    const std::size_t length = std::min(kPiece, body.size() - at);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", length);
    wire += size;
    wire.append(body, at, length);
    wire += "\r\n";
  }
  return wire + "0\r\n\r\n";
}

simhttp::Reply Package(const std::string& packageCase) {
  if (packageCase == "error") {
    return simhttp::Reply::Html("<html><body><h1>500 Internal Server Error</h1></body></html>", 500);
  }
  if (packageCase == "empty") return simhttp::Reply::Bytes("");
  if (packageCase == "cutoff") {
    const std::string script = PackageScript();
    return simhttp::Reply::CutOff(script.substr(0, script.size() / 2), script.size());
  }
  if (packageCase == "slow" || packageCase == "nolength") {
    simhttp::Reply reply = simhttp::Reply::Slow(simhttp::Reply::Bytes(PaddedScript(kSlowPackageBytes)), milliseconds(0),
                                                kSlowPieceBytes, kSlowPiecePause);
    reply.withoutLength = packageCase == "nolength";
    return reply;
  }
  if (packageCase == "oversize" || packageCase == "oversize-nolength") {
    simhttp::Reply reply = simhttp::Reply::Bytes(PaddedScript(kOversizeBytes));
    reply.withoutLength = packageCase == "oversize-nolength";
    return reply;
  }
  if (packageCase == "lyinglength") {
    // Content-Length says little; the chunked body, which a client must
    // read instead, is large.
    static const std::string chunked = Chunked(PaddedScript(kOversizeBytes));
    simhttp::Reply reply = simhttp::Reply::Bytes(chunked);
    reply.headers.push_back({"Transfer-Encoding", "chunked"});
    reply.declaredLength = kLyingLength;
    reply.lengthLies = true;
    return reply;
  }
  if (packageCase == "fds") return simhttp::Reply::Bytes(DescriptorListingScript());
  if (packageCase == "trickle") {
    return simhttp::Reply::Dripping(simhttp::Reply::Bytes(PackageScript()), 1, kTricklePause);
  }
  return simhttp::Reply::Bytes(PackageScript());
}

const char* const kCases[] = {"",         "error",    "empty",     "cutoff", "slow", "nolength", "baddigest",
                              "oversize", "oversize-nolength", "lyinglength", "trickle", "fds"};

}  // namespace

std::string PackageScript() {
  return std::string("#!/bin/sh\n"
                     "# Stand-in for a Shipdesk update package: records that it ran.\n"
                     "echo \"update package ran with $# arguments\" >> ") +
         kPackageRecordFile + "\nexit 0\n";
}

std::string DescriptorListingScript() {
  return std::string("#!/bin/sh\n"
                     "# Stand-in for a Shipdesk update package: lists the descriptors it was started with.\n"
                     "ls -l /proc/self/fd > ") +
         kDescriptorListFile + "\necho \"update package ran with $# arguments\" >> " + kPackageRecordFile +
         "\nexit 0\n";
}

PackageOffer OfferPackage(const std::string& packageCase, const std::string& baseUrl) {
  PackageOffer offer{baseUrl + CasePath(packageCase), Sha256Hex(PackageScript())};
  if (packageCase == "slow" || packageCase == "nolength") offer.sha256 = Sha256Hex(PaddedScript(kSlowPackageBytes));
  if (packageCase == "oversize" || packageCase == "oversize-nolength" || packageCase == "lyinglength") {
    offer.sha256 = Sha256Hex(PaddedScript(kOversizeBytes));
  }
  if (packageCase == "empty") offer.sha256 = Sha256Hex("");
  if (packageCase == "fds") offer.sha256 = Sha256Hex(DescriptorListingScript());
  if (packageCase == "baddigest") offer.sha256 = Sha256Hex("another package");
  if (packageCase == "nodigest") {
    offer.address = baseUrl + kPackagePath;
    offer.sha256.reset();
  }
  if (packageCase == "foreign") {
    // The same simulator under a host name that is not one of the company's.
    const std::string loopback = "127.0.0.1";
    std::string foreign = baseUrl;
    if (const auto at = foreign.find(loopback); at != std::string::npos) foreign.replace(at, loopback.size(), "localhost");
    offer.address = foreign + kPackagePath;
  }
  return offer;
}

void AddUpdatePackages(std::map<std::string, ServiceSimulator::Service>& services) {
  for (const char* packageCase : kCases) {
    services[CasePath(packageCase)] = [packageCase](ServiceSimulator&, const simhttp::Request&, const std::string&) {
      return Package(packageCase);
    };
  }
}

}  // namespace sim
