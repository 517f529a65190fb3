#pragma once
// CFetchkit: one plain HTTP exchange over libcurl. Collect form parameters with
// AddParam, then perform one DoGet, DoPost or download. Nothing is encoded by
// the library. Text replies come back in a NUL-terminated buffer allocated by
// this library; hand it back with ReleaseResponse, never free it yourself.
//
// Each object belongs to one thread; several objects may run requests on
// several threads at the same time.
//
// Every transfer is bounded:
// - an overall time limit, kDefaultTimeLimit unless the caller sets its own
//   (SetTimeLimit);
// - a stall limit: a transfer that receives nothing for
//   FETCHKIT_STALL_SECONDS seconds (environment variable, default 60) is
//   abandoned;
// - a size cap: text replies at most kMaxTextReply bytes (headers included
//   when asked for), read in time linear in their size; a longer one fails
//   like no reply at all (result 0, the empty text). Downloads write at most
//   kDefaultDownloadCap bytes unless the caller sets its own cap
//   (SetSizeLimit); the file then holds what came before the cap;
// - http and https only, redirects included: any other scheme fails like an
//   unreachable server;
// - the program's shutdown (SetShuttingDown): every transfer under way ends
//   within 100 ms, and no new one starts.
// TransferSucceeded tells afterwards whether the transfer ran to its end.

#include <chrono>
#include <cstddef>
#include <cstdint>

#define FETCHKIT_EXPORT __attribute__((visibility("default")))
#define FETCHKIT_LOCAL __attribute__((visibility("hidden")))

// libcurl's progress-callback form: the progress data, then the total and
// current byte counts to download and to upload; non-zero stops the transfer.
typedef int (*FETCHKIT_PROGRESS_FUNC)(void* progressData, double downloadTotal, double downloadNow,
                                      double uploadTotal, double uploadNow);

class FETCHKIT_EXPORT CFetchkit {
 public:
  CFetchkit();
  // Frees parameters that no request consumed.
  ~CFetchkit();

  static constexpr std::size_t kMaxTextReply = 16u << 20;
  static constexpr std::chrono::seconds kDefaultTimeLimit{300};
  static constexpr std::uint64_t kDefaultDownloadCap = std::uint64_t{256} << 20;

  // Overall limit of each later request of this object, from the start of
  // the connection to the last byte; 0 or less: kDefaultTimeLimit.
  void SetTimeLimit(std::chrono::milliseconds limit);
  // Largest body each later download of this object writes (0: the
  // default, kDefaultDownloadCap); a larger one ends the transfer there.
  // Text replies: at most the smaller of this and kMaxTextReply.
  void SetSizeLimit(std::uint64_t bytes);
  // Whether the last request's transfer ran to its end: connected, the
  // whole body within the limits, not stopped by the progress function or
  // the shutdown. The HTTP status plays no part (an error page is a reply).
  bool TransferSucceeded() const { return m_bTransferSucceeded; }

  // The program is ending (true): every transfer of every object under way
  // ends within 100 ms as failed, and later ones fail at once. False lets
  // transfers run again (a new application object in the same process, as
  // tests make them). Any thread.
  static void SetShuttingDown(bool shuttingDown);
  static bool IsShuttingDown();
  // The pending text is owned by one object only.
  CFetchkit(const CFetchkit&) = delete;
  CFetchkit& operator=(const CFetchkit&) = delete;

  // Appends name "=" value (joined to earlier pairs by "&"), unencoded.
  // A null name or value adds nothing.
  void AddParam(const char* name, const char* value);

  // GET of address "?" pending parameters (the address alone when none are
  // pending). Returns the reply length up to its first NUL; 0 when nothing
  // arrived. A null address or response holder returns 0 at once and keeps
  // the pending parameters.
  std::uint32_t DoGet(const char* address, char** ppResponse, const char* cookie, bool includeHeader,
                      bool followRedirects);

  // POST with the pending parameters as form body; with none pending the
  // request goes out as a GET. Result as DoGet.
  std::uint32_t DoPost(const char* address, char** ppResponse, const char* cookie, bool includeHeader,
                       bool followRedirects);

  // Reply body written to filePath (created or truncated). Pending parameters
  // go as form body (POST), or as a GET with none pending. False only for a
  // null argument or a file that cannot be created (parameters then stay);
  // true otherwise, whether or not the transfer succeeded.
  bool DownloadFile_Post(const char* address, const char* filePath, FETCHKIT_PROGRESS_FUNC progress,
                         void* progressData);

  // As DownloadFile_Post, but a GET of address "?" pending parameters.
  bool DownloadFile_Get(const char* address, const char* filePath, FETCHKIT_PROGRESS_FUNC progress,
                        void* progressData);

  // Frees a reply buffer from any CFetchkit and nulls the pointer; a null
  // pointer (or holder) is left alone.
  static void ReleaseResponse(char** ppResponse);

 private:
  // libcurl write callback for text replies: appends a block after the
  // reply's text. `sink` keeps the text's length and the buffer's size, so
  // no block costs more than its own bytes.
  static FETCHKIT_LOCAL std::size_t WriteResponseData(char* block, std::size_t size, std::size_t count, void* sink);

  char* m_pParams;
  long m_nTimeLimitMs;
  std::uint64_t m_nSizeLimit;
  bool m_bTransferSucceeded;
};

// ---- Download into an open file descriptor --------------------------------
// For a file whose identity the caller has fixed (created exclusively in a
// private folder, say): the reply body goes to `fd` with write(2) from its
// current offset, and nothing here opens, names or closes a file. Bounded by
// the caller: `maxBytes` is checked against the announced length before the
// body and against every byte as it arrives; `timeLimit` is the whole
// transfer's; `stallLimit` is the longest time without a byte. http and https
// only, redirects are not followed, certificates are checked. The progress
// function is libcurl's, as for the other downloads.

struct FetchkitDescriptorDownload {
  const char* address;
  int fd;
  std::uint64_t maxBytes;
  std::chrono::milliseconds timeLimit;
  std::chrono::seconds stallLimit;
  FETCHKIT_PROGRESS_FUNC progress = nullptr;
  void* progressData = nullptr;
};

enum class FetchkitDescriptorEnd {
  Complete,   // the whole body arrived with a 2xx status
  TooLarge,   // announced or sent more than maxBytes
  TimedOut,   // the whole transfer's time limit ran out, however steadily bytes came
  Stalled,    // nothing arrived for the stall limit (or no connection within the connect limit)
  Refused,    // a null address, a descriptor below 0, or an address not http/https
  Failed,     // anything else: no connection, an error status, a cut-off body, a failed write, stopped by progress
};

struct FetchkitDescriptorResult {
  FetchkitDescriptorEnd end;
  long httpStatus;      // 0 when no status arrived
  std::uint64_t bytes;  // written to the descriptor
};

FETCHKIT_EXPORT FetchkitDescriptorResult FetchkitDownloadToDescriptor(const FetchkitDescriptorDownload& request);
