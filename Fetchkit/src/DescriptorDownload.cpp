// FetchkitDownloadToDescriptor: a GET whose body goes to a descriptor the
// caller opened, within the caller's size, time and stall limits.

// The progress callback keeps libcurl's classic form, as the other downloads.
#define CURL_DISABLE_DEPRECATION
#include <curl/curl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include "CurlRun.h"
#include "Fetchkit.h"

namespace {

constexpr long kConnectTimeoutSeconds = 10;

bool IsHttpAddress(const char* address) {
  return ::strncasecmp(address, "http://", 7) == 0 || ::strncasecmp(address, "https://", 8) == 0;
}

struct DescriptorSink {
  int fd;
  std::uint64_t maxBytes;
  std::uint64_t written = 0;
  bool overCap = false;
};

// Every byte goes out, or the transfer stops: a short count makes libcurl
// end with a write error.
std::size_t WriteToDescriptor(char* block, std::size_t size, std::size_t count, void* data) {
  auto& sink = *static_cast<DescriptorSink*>(data);
  const std::size_t length = size * count;
  if (length > sink.maxBytes - sink.written) {
    sink.overCap = true;
    return 0;
  }
  std::size_t done = 0;
  while (done < length) {
    const ssize_t wrote = ::write(sink.fd, block + done, length - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return 0;
    done += static_cast<std::size_t>(wrote);
  }
  sink.written += length;
  return length;
}

// Which limit ended a transfer libcurl ended with CURLE_OPERATION_TIMEDOUT:
// it uses that code for the stall check, the connect limit and the overall
// limit, and tells them apart only in its message. The time taken cannot
// tell them apart: libcurl's clock (raw monotonic) may run a few ms apart
// from ours, so a transfer it ended at the time limit may seem to have
// taken a little less.
FetchkitDescriptorEnd TimeoutEnd(std::string_view message, std::chrono::milliseconds timeLimit,
                                 std::chrono::steady_clock::duration took) {
  if (message.starts_with("Operation too slow")) return FetchkitDescriptorEnd::Stalled;
  if (message.starts_with("Operation timed out")) return FetchkitDescriptorEnd::TimedOut;
  if (message.starts_with("Connection timed out") || message.starts_with("Resolving timed out")) {
    // The nearer of the two limits ended the connecting.
    return timeLimit <= std::chrono::seconds(kConnectTimeoutSeconds) ? FetchkitDescriptorEnd::TimedOut
                                                                     : FetchkitDescriptorEnd::Stalled;
  }
  return took >= timeLimit ? FetchkitDescriptorEnd::TimedOut : FetchkitDescriptorEnd::Stalled;
}

class EasyHandle {
 public:
  EasyHandle() : m_handle(curl_easy_init()) {}
  ~EasyHandle() {
    if (m_handle) curl_easy_cleanup(m_handle);
  }
  EasyHandle(const EasyHandle&) = delete;
  EasyHandle& operator=(const EasyHandle&) = delete;
  CURL* get() const { return m_handle; }

 private:
  CURL* m_handle;
};

}  // namespace

FetchkitDescriptorResult FetchkitDownloadToDescriptor(const FetchkitDescriptorDownload& request) {
  FetchkitDescriptorResult result{FetchkitDescriptorEnd::Refused, 0, 0};
  if (request.address == nullptr || request.fd < 0 || !IsHttpAddress(request.address)) return result;
  fetchkit::EnsureGlobalInit();
  result.end = FetchkitDescriptorEnd::Failed;
  EasyHandle easy;
  CURL* handle = easy.get();
  if (handle == nullptr) return result;

  DescriptorSink sink{request.fd, request.maxBytes};
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  // Several threads run transfers; no signal may reach the wrong one.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // 0 would mean no limit to libcurl; the caller asked for one.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, request.timeLimit.count())));
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<std::int64_t>(1, request.stallLimit.count())));
  curl_easy_setopt(handle, CURLOPT_URL, request.address);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // A reply that announces more than the cap ends before its body.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteToDescriptor);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  if (request.progress) {
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_PROGRESSDATA, request.progressData);
    curl_easy_setopt(handle, CURLOPT_PROGRESSFUNCTION, request.progress);
  }
  const auto started = std::chrono::steady_clock::now();
  const CURLcode code = fetchkit::PerformUnlessShuttingDown(handle);
  const auto took = std::chrono::steady_clock::now() - started;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.httpStatus);
  result.bytes = sink.written;
  if (sink.overCap || code == CURLE_FILESIZE_EXCEEDED) {
    result.end = FetchkitDescriptorEnd::TooLarge;
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    result.end = TimeoutEnd(error, request.timeLimit, took);
  } else if (code == CURLE_OK && result.httpStatus >= 200 && result.httpStatus < 300) {
    result.end = FetchkitDescriptorEnd::Complete;
  }
  return result;
}
