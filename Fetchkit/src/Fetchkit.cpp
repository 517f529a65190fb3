// CFetchkit over libcurl's easy interface. Pending parameters and reply
// buffers live on this library's C heap (malloc/realloc/free), so they are
// always freed by the run time that allocated them.

// The progress callback keeps libcurl's classic form, which this libcurl
// marks deprecated; it is still supported.
#define CURL_DISABLE_DEPRECATION
#include "Fetchkit.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>

#include "CurlRun.h"
#include "TextBuffer.h"

namespace {

constexpr long kConnectTimeoutSeconds = 10;
constexpr long kDefaultStallSeconds = 60;
// Bytes read from the connection at a time (libcurl's default is 16 KiB): a
// large reply then costs a sixth of the reads and callbacks. The curl tool
// reads with the same size.
constexpr long kReceiveBufferBytes = 100 * 1024;
// The schemes spoken, for the first request and for every redirect.
constexpr char kAllowedSchemes[] = "http,https";


// Seconds without a single byte moving after which a transfer is abandoned.
long StallSeconds() {
  const char* text = std::getenv("FETCHKIT_STALL_SECONDS");
  if (text == nullptr || *text == '\0') return kDefaultStallSeconds;
  char* end = nullptr;
  long seconds = std::strtol(text, &end, 10);
  if (*end != '\0' || seconds <= 0 || seconds > 86400) return kDefaultStallSeconds;
  return seconds;
}

// address, or address "?" params when params are given; null when out of memory.
char* BuildAddress(const char* address, const char* params) {
  size_t addressLength = std::strlen(address);
  size_t paramsLength = params ? std::strlen(params) + 1 : 0;
  char* url = static_cast<char*>(std::malloc(addressLength + paramsLength + 1));
  if (url == nullptr) return nullptr;
  std::memcpy(url, address, addressLength);
  if (params) {
    url[addressLength] = '?';
    std::memcpy(url + addressLength + 1, params, paramsLength - 1);
  }
  url[addressLength + paramsLength] = '\0';
  return url;
}

// A download's file and how much of its cap is used.
struct FileSink {
  FILE* file;
  std::uint64_t written;
  std::uint64_t cap;
  bool overCap;
};

// Bytes go to the file unchanged; a short write, or a block that would pass
// the cap, stops the transfer.
size_t WriteToFile(char* block, size_t size, size_t count, void* sinkData) {
  auto& sink = *static_cast<FileSink*>(sinkData);
  const std::size_t blockLength = size * count;
  if (blockLength > sink.cap - sink.written) {
    sink.overCap = true;
    return blockLength == 0 ? 1 : 0;
  }
  const std::size_t written = std::fwrite(block, 1, blockLength, sink.file);
  sink.written += written;
  return written;
}

enum class ParamsGo { InAddress, AsFormBody };

// One easy handle, its address and the options every request shares.
class Transfer {
 public:
  Transfer() : m_handle(nullptr), m_url(nullptr) {}
  ~Transfer() {
    if (m_handle) curl_easy_cleanup(m_handle);
    std::free(m_url);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  bool Open(const char* address, const char* params, ParamsGo paramsGo, long timeLimitMs) {
    fetchkit::EnsureGlobalInit();
    m_handle = curl_easy_init();
    if (m_handle == nullptr) return false;
    m_url = BuildAddress(address, paramsGo == ParamsGo::InAddress ? params : nullptr);
    if (m_url == nullptr) return false;
    curl_easy_setopt(m_handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(m_handle, CURLOPT_TIMEOUT_MS, timeLimitMs);
    curl_easy_setopt(m_handle, CURLOPT_PROTOCOLS_STR, kAllowedSchemes);
    curl_easy_setopt(m_handle, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedSchemes);
    // Several threads run transfers; no signal may reach the wrong one.
    curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
    // Whatever the overall limit, a transfer that stalls completely is given
    // up, so a server that never answers cannot hang the caller.
    curl_easy_setopt(m_handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_handle, CURLOPT_LOW_SPEED_TIME, StallSeconds());
    curl_easy_setopt(m_handle, CURLOPT_URL, m_url);
    curl_easy_setopt(m_handle, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    m_formBody = paramsGo == ParamsGo::AsFormBody ? params : nullptr;
    return true;
  }

  // The options that follow the write data.
  void SetPeerCheckAndFormBody() {
    curl_easy_setopt(m_handle, CURLOPT_SSL_VERIFYPEER, 1L);
    if (m_formBody) curl_easy_setopt(m_handle, CURLOPT_POSTFIELDS, m_formBody);
  }

  // A failed connection, a stall or an error status all end the same way,
  // with whatever arrived; the result tells them apart for
  // TransferSucceeded.
  CURLcode Perform() { return fetchkit::PerformUnlessShuttingDown(m_handle); }

  CURL* Handle() const { return m_handle; }

 private:
  CURL* m_handle;
  char* m_url;
  const char* m_formBody = nullptr;
};

// A request that ran consumes the pending parameters.
void ConsumeParams(char*& params) {
  std::free(params);
  params = nullptr;
}

struct TextRequest {
  const char* address;
  char** ppResponse;
  const char* cookie;
  bool includeHeader;
  bool followRedirects;
};

// The reply buffer while bytes arrive. `length` is always strlen(*holder):
// a block goes after the text so far, as if measured with strlen each time,
// so a NUL in the reply still ends the text there.
struct ResponseSink {
  CURL* handle;
  char** holder;
  std::size_t length;
  std::size_t capacity;  // bytes allocated at *holder
  std::size_t received;  // every byte of this reply, NULs included
  std::size_t cap;       // most bytes the reply may have
  bool overCap;
};

// A reply over the cap becomes the empty text, as if nothing had arrived.
void DropOversizedReply(ResponseSink& sink) {
  if (char* shrunk = static_cast<char*>(std::realloc(*sink.holder, 1))) *sink.holder = shrunk;
  **sink.holder = '\0';
  sink.length = 0;
}

// Room for the rest of the body the server announced (0 when it announced
// none), so a large reply gets its buffer at once instead of growing into it.
// The announcement only sizes the buffer: never past what the cap still
// allows, and a body that differs from it is read as any other.
std::size_t AnnouncedRoom(const ResponseSink& sink) {
  curl_off_t announced = -1;
  if (curl_easy_getinfo(sink.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK || announced <= 0) {
    return 0;
  }
  return std::min(static_cast<std::uint64_t>(announced), static_cast<std::uint64_t>(sink.cap - sink.received));
}

// What every request of one object shares: its limits, and where it tells
// whether the transfer succeeded.
struct Limits {
  long timeLimitMs;
  std::uint64_t sizeLimit;
  bool* succeeded;
};

std::uint32_t RunTextRequest(char*& params, ParamsGo paramsGo, const Limits& limits, const TextRequest& request,
                             curl_write_callback writeResponseData) {
  *limits.succeeded = false;
  if (request.address == nullptr || request.ppResponse == nullptr) return 0;
  Transfer transfer;
  if (!transfer.Open(request.address, params, paramsGo, limits.timeLimitMs)) return 0;
  CURL* handle = transfer.Handle();
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeResponseData);
  if (*request.ppResponse == nullptr) {
    *request.ppResponse = static_cast<char*>(std::malloc(1));
    if (*request.ppResponse == nullptr) return 0;
    **request.ppResponse = '\0';
  }
  const std::size_t length = std::strlen(*request.ppResponse);
  const std::size_t cap = static_cast<std::size_t>(std::min<std::uint64_t>(limits.sizeLimit, CFetchkit::kMaxTextReply));
  ResponseSink sink{handle, request.ppResponse, length, length + 1, 0, cap, false};
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  // A reply that announces more than the cap ends before its body.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));
  transfer.SetPeerCheckAndFormBody();
  if (request.followRedirects) curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  if (request.includeHeader) curl_easy_setopt(handle, CURLOPT_HEADER, 1L);
  if (request.cookie) curl_easy_setopt(handle, CURLOPT_COOKIE, request.cookie);
  const CURLcode result = transfer.Perform();
  if (result == CURLE_FILESIZE_EXCEEDED) sink.overCap = true;
  ConsumeParams(params);
  if (sink.overCap) DropOversizedReply(sink);
  *limits.succeeded = result == CURLE_OK && !sink.overCap;
  return static_cast<std::uint32_t>(sink.length);
}

struct FileRequest {
  const char* address;
  const char* filePath;
  FETCHKIT_PROGRESS_FUNC progress;
  void* progressData;
};

bool RunDownload(char*& params, ParamsGo paramsGo, const Limits& limits, const FileRequest& request) {
  *limits.succeeded = false;
  if (request.address == nullptr || request.filePath == nullptr) return false;
  Transfer transfer;
  if (!transfer.Open(request.address, params, paramsGo, limits.timeLimitMs)) return false;
  CURL* handle = transfer.Handle();
  if (request.progress) {
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_PROGRESSDATA, request.progressData);
    curl_easy_setopt(handle, CURLOPT_PROGRESSFUNCTION, request.progress);
  }
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteToFile);
  FILE* file = std::fopen(request.filePath, "wb");
  if (file == nullptr) return false;
  // Each received block goes out in one write; through the 4 KiB stream
  // buffer it took a dozen or more.
  std::setvbuf(file, nullptr, _IONBF, 0);
  FileSink sink{file, 0, limits.sizeLimit, false};
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  // A body that announces more than the cap ends before it is written.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.sizeLimit));
  transfer.SetPeerCheckAndFormBody();
  const CURLcode result = transfer.Perform();
  const bool closed = std::fclose(file) == 0;
  ConsumeParams(params);
  *limits.succeeded = result == CURLE_OK && !sink.overCap && closed;
  return true;
}

}  // namespace

CFetchkit::CFetchkit()
    : m_pParams(nullptr),
      m_nTimeLimitMs(std::chrono::milliseconds(kDefaultTimeLimit).count()),
      m_nSizeLimit(kDefaultDownloadCap),
      m_bTransferSucceeded(false) {}

CFetchkit::~CFetchkit() { std::free(m_pParams); }

void CFetchkit::SetTimeLimit(std::chrono::milliseconds limit) {
  m_nTimeLimitMs = limit.count() > 0 ? static_cast<long>(std::min<std::chrono::milliseconds::rep>(limit.count(), LONG_MAX))
                                     : static_cast<long>(std::chrono::milliseconds(kDefaultTimeLimit).count());
}

void CFetchkit::SetSizeLimit(std::uint64_t bytes) { m_nSizeLimit = bytes > 0 ? bytes : kDefaultDownloadCap; }

void CFetchkit::SetShuttingDown(bool shuttingDown) { fetchkit::SetShuttingDown(shuttingDown); }

bool CFetchkit::IsShuttingDown() { return fetchkit::ShuttingDown(); }

void CFetchkit::AddParam(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) return;
  size_t nameLength = std::strlen(name);
  size_t valueLength = std::strlen(value);
  const bool hadParams = m_pParams != nullptr;
  size_t pendingLength = hadParams ? std::strlen(m_pParams) : 0;
  // Room for an "&", the "=" and the NUL, as the joined text needs.
  std::size_t capacity = pendingLength + nameLength + valueLength + 3;
  char* grown = fetchkit::ResizeTextBuffer(m_pParams, pendingLength, capacity);
  if (grown == nullptr) return;  // the pending text stays as it was
  char* end = grown + pendingLength;
  if (hadParams) *end++ = '&';
  std::memcpy(end, name, nameLength);
  end += nameLength;
  *end++ = '=';
  std::memcpy(end, value, valueLength);
  end[valueLength] = '\0';
  m_pParams = grown;
}

std::uint32_t CFetchkit::DoGet(const char* address, char** ppResponse, const char* cookie, bool includeHeader,
                               bool followRedirects) {
  return RunTextRequest(m_pParams, ParamsGo::InAddress, {m_nTimeLimitMs, m_nSizeLimit, &m_bTransferSucceeded},
                        {address, ppResponse, cookie, includeHeader, followRedirects}, WriteResponseData);
}

std::uint32_t CFetchkit::DoPost(const char* address, char** ppResponse, const char* cookie, bool includeHeader,
                                bool followRedirects) {
  return RunTextRequest(m_pParams, ParamsGo::AsFormBody, {m_nTimeLimitMs, m_nSizeLimit, &m_bTransferSucceeded},
                        {address, ppResponse, cookie, includeHeader, followRedirects}, WriteResponseData);
}

bool CFetchkit::DownloadFile_Post(const char* address, const char* filePath, FETCHKIT_PROGRESS_FUNC progress,
                                  void* progressData) {
  return RunDownload(m_pParams, ParamsGo::AsFormBody, {m_nTimeLimitMs, m_nSizeLimit, &m_bTransferSucceeded},
                     {address, filePath, progress, progressData});
}

bool CFetchkit::DownloadFile_Get(const char* address, const char* filePath, FETCHKIT_PROGRESS_FUNC progress,
                                 void* progressData) {
  return RunDownload(m_pParams, ParamsGo::InAddress, {m_nTimeLimitMs, m_nSizeLimit, &m_bTransferSucceeded},
                     {address, filePath, progress, progressData});
}

void CFetchkit::ReleaseResponse(char** ppResponse) {
  if (ppResponse == nullptr || *ppResponse == nullptr) return;
  std::free(*ppResponse);
  *ppResponse = nullptr;
}

std::size_t CFetchkit::WriteResponseData(char* block, std::size_t size, std::size_t count, void* sinkData) {
  auto& sink = *static_cast<ResponseSink*>(sinkData);
  const std::size_t blockLength = size * count;
  // Any value but blockLength makes libcurl stop; the text so far stays.
  const std::size_t refuse = blockLength == 0 ? 1 : 0;
  if (blockLength > sink.cap - sink.received) {
    sink.overCap = true;
    return refuse;
  }
  sink.received += blockLength;
  const std::size_t needed = sink.length + blockLength + 1;
  if (needed > sink.capacity) {
    // Doubling keeps the copies linear in the reply's size.
    std::size_t capacity = std::max({needed, 2 * sink.capacity, needed + AnnouncedRoom(sink)});
    char* grown = fetchkit::ResizeTextBuffer(*sink.holder, sink.length + 1, capacity);
    if (grown == nullptr) return refuse;
    *sink.holder = grown;
    sink.capacity = capacity;
  }
  char* end = *sink.holder + sink.length;
  std::memcpy(end, block, blockLength);
  end[blockLength] = '\0';
  const void* nul = std::memchr(block, '\0', blockLength);
  sink.length += nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - block) : blockLength;
  return blockLength;
}
