#include "LabelDownload.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include "Fetchkit.h"
#include "Md5.h"
#include "Provisioning.h"

namespace {

// The label service's check value when the provisioning file names none.
constexpr char kDefaultLabelKey[] = "LoopbackLabel15";

}  // namespace

CString FormatGuidFileName(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3, const std::uint8_t data4[8]) {
  char name[64];
  std::snprintf(name, sizeof name, "%8X%4X%4X%2X%2X%2X%2X%2X%2X%2X%2X.TMP", static_cast<unsigned>(data1),
                static_cast<unsigned>(data2), static_cast<unsigned>(data3), data4[0], data4[1], data4[2], data4[3],
                data4[4], data4[5], data4[6], data4[7]);
  return name;
}

CString NewLabelFileName() {
  thread_local std::random_device device;
  std::uniform_int_distribution<std::uint32_t> any;
  const std::uint32_t words[4] = {any(device), any(device), any(device), any(device)};
  std::uint8_t data4[8];
  std::memcpy(data4, &words[2], sizeof data4);
  return FormatGuidFileName(words[0], static_cast<std::uint16_t>(words[1] >> 16),
                            static_cast<std::uint16_t>(words[1] & 0xFFFF), data4);
}

CString TrimTrailingAt(const CString& orderIds) {
  const size_t end = orderIds.find_last_not_of('@');
  return end == CString::npos ? CString() : orderIds.substr(0, end + 1);
}

bool UseOrderFileService(BOOL optimize, const CString& trimmedIds) {
  return optimize != 0 && trimmedIds.find('@') == CString::npos;
}

CString LabelServiceUrl(const CString& configured) { return configured.substr(0, configured.find('?')); }

CString LabelKey() { return CProvisioning::Get().Value("LabelKey", kDefaultLabelKey); }

CString LabelDigest(const CString& orderIds) { return CMd5(orderIds + LabelKey()).ToString(); }

CString EncodeFormValue(const CString& value) {
  CString encoded;
  encoded.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '%': encoded += "%25"; break;
      case '&': encoded += "%26"; break;
      case '+': encoded += "%2B"; break;
      case '=': encoded += "%3D"; break;
      default: encoded += c; break;
    }
  }
  return encoded;
}

bool IsPdfFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char head[5] = {};
  return file.read(head, sizeof head) && std::memcmp(head, "%PDF-", sizeof head) == 0;
}

bool DownloadLabelOverHttp(const CString& url, const CString& orderIds, const CString& tname, const std::string& filePath,
                           const LabelDownloadLimits& limits) {
  CFetchkit fetch;
  fetch.SetTimeLimit(limits.time);
  fetch.SetSizeLimit(limits.maxFileBytes);
  fetch.AddParam("order_id", EncodeFormValue(orderIds).c_str());
  fetch.AddParam("tname", EncodeFormValue(tname).c_str());
  fetch.AddParam("jmm", LabelDigest(orderIds).c_str());
  // Whether what arrived is a label is decided by looking at the file; a
  // cut transfer leaves none, since its first bytes may well read as one.
  if (!fetch.DownloadFile_Post(url.c_str(), filePath.c_str(), nullptr, nullptr)) return false;
  if (fetch.TransferSucceeded()) return true;
  std::remove(filePath.c_str());
  return false;
}
