#include "OrderFileClient.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "OrderFileContext.h"
#include "OrderFileLimits.h"

namespace {

constexpr int kChunkBytes = 30000;  // the size of a reply's byte array

using Clock = std::chrono::steady_clock;

// The local file. It exists only from the first chunk on; a download that
// does not finish removes it, so no half label can be printed later.
class CChunkFile {
 public:
  explicit CChunkFile(const char* path) : m_path(path) {}
  ~CChunkFile() { Close(); }

  bool Open() {
    m_file = std::fopen(m_path.c_str(), "wb");
    return m_file != nullptr;
  }
  bool Append(const char* bytes, size_t count) {
    return count == 0 || std::fwrite(bytes, 1, count, m_file) == count;
  }
  // Closes the file; false when its last bytes could not be written.
  bool Close() {
    if (!m_file) return true;
    const bool flushed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return flushed;
  }
  void Discard() {
    Close();
    std::remove(m_path.c_str());
  }

 private:
  std::string m_path;
  std::FILE* m_file = nullptr;
};

// One request to the service: the runtime's error code, or SOAP_ERR for a
// reply whose byte count does not fit its array. The fault description goes
// to standard error, as the runtime prints it.
int RequestChunk(const COrderFileContext& context, const char* endpoint, std::string& orderId, int position,
                 ns_getDownInfoResponse& reply) {
  struct soap* soap = context.get();
  const int error = soap_call_ns__DownFile(soap, endpoint, "", orderId.data(), position, reply);
  if (error != SOAP_OK) {
    soap_print_fault(soap, stderr);
    return error;
  }
  const int size = reply.return_.m_nReadSize;
  if (size < 0 || size > kChunkBytes) {
    std::fprintf(stderr, "order file: refused a chunk of %d bytes at position %d\n", size, position);
    return SOAP_ERR;
  }
  return SOAP_OK;
}

}  // namespace

int DownloadOrderFile(const char* localPath, const char* endpoint, const char* orderId) {
  if (!localPath) return kOrderFileNotReceived;
  const OrderFileLimits& limits = CurrentOrderFileLimits();
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(limits.downloadSeconds);
  // Requests a whole file of the largest size needs in full chunks, plus the
  // final empty one; a service that sends less per request gets no more.
  const int64_t maxRequests = limits.maxFileBytes / kChunkBytes + 2;

  COrderFileContext context;
  if (!context.get()) return kOrderFileServiceFailed;
  const char* endpoints = endpoint ? endpoint : "";
  std::string id = orderId ? orderId : "";
  auto reply = std::make_unique<ns_getDownInfoResponse>();
  const ns_DownInfo& chunk = reply->return_;

  // First request: tells whether the service works and has the file.
  if (RequestChunk(context, endpoints, id, 0, *reply) != SOAP_OK) return kOrderFileServiceFailed;
  if (!chunk.m_bExist) return kOrderFileNotReceived;

  // A local file that cannot be opened gets nothing, but the chunks are
  // still asked for and the download ends as usual: the caller finds no file.
  CChunkFile file(localPath);
  const bool writing = file.Open();
  if (!writing) std::fprintf(stderr, "order file: cannot write %s; the chunks are still requested\n", localPath);
  int64_t received = 0;
  int64_t requests = 1;
  for (;;) {
    const int size = chunk.m_nReadSize;
    if (received + size > limits.maxFileBytes) {
      std::fprintf(stderr, "order file: %s is larger than %lld bytes\n", id.c_str(),
                   static_cast<long long>(limits.maxFileBytes));
      break;
    }
    if (writing && !file.Append(chunk.m_pBuffer, static_cast<size_t>(size))) {
      std::fprintf(stderr, "order file: writing %s failed\n", localPath);
      break;
    }
    received += size;
    if (chunk.m_bEof) {
      if (!writing || file.Close()) return kOrderFileReceived;
      std::fprintf(stderr, "order file: writing %s failed\n", localPath);
      break;
    }
    context.EndCall();
    if (requests >= maxRequests || Clock::now() >= deadline) {
      std::fprintf(stderr, "order file: %s did not end after %lld requests\n", id.c_str(),
                   static_cast<long long>(requests));
      break;
    }
    ++requests;
    if (RequestChunk(context, endpoints, id, static_cast<int>(received), *reply) != SOAP_OK) break;
  }
  // What is at the path and was not opened by us is left alone.
  if (writing) file.Discard();
  return kOrderFileNotReceived;
}
