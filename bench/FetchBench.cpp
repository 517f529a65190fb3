// The HTTP library's three kinds of transfer, one per run, for timing against
// curl doing the same:
//   fetch_bench get URL              text reply into memory (DoGet)
//   fetch_bench download URL FILE    reply body into a file (DownloadFile_Get)
//   fetch_bench post URL FILE        FILE's bytes as the form body (DoPost)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "Fetchkit.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fetch_bench get|download|post URL [FILE]\n");
    return 2;
  }
  const std::string mode = argv[1];
  CFetchkit fetch;
  if (mode == "get") {
    char* reply = nullptr;
    const auto length = fetch.DoGet(argv[2], &reply, nullptr, false, true);
    CFetchkit::ReleaseResponse(&reply);
    return length > 0 ? 0 : 1;
  }
  if (argc < 4) return 2;
  if (mode == "download") return fetch.DownloadFile_Get(argv[2], argv[3], nullptr, nullptr) ? 0 : 1;
  if (mode == "post") {
    // Read in one piece and split in place, as curl reads its --data-binary
    // file: the form's copy that counts is the one AddParam makes.
    std::ifstream in(argv[3], std::ios::binary | std::ios::ate);
    std::string body(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    if (!in.read(body.data(), static_cast<std::streamsize>(body.size()))) return 2;
    const auto equals = body.find('=');
    if (equals == std::string::npos) return 2;
    body[equals] = '\0';
    fetch.AddParam(body.c_str(), body.c_str() + equals + 1);
    char* reply = nullptr;
    const auto length = fetch.DoPost(argv[2], &reply, nullptr, false, true);
    CFetchkit::ReleaseResponse(&reply);
    return length > 0 ? 0 : 1;
  }
  return 2;
}
