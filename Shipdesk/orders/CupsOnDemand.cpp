// The CUPS functions label printing calls, loaded with libcups on the first
// call instead of with the program. libcups brings GnuTLS, Kerberos, Avahi and
// D-Bus along, and mapping them cost every start of the program several
// milliseconds before its login dialog, for a printer used minutes later if at
// all. These definitions stand in for libcups at link time, so the program
// does not link it. Without libcups every call fails as it does when no
// scheduler answers: no connection, no default printer, no job.
#include <cups/cups.h>
#include <dlfcn.h>

#include <mutex>

namespace {

struct Cups {
  decltype(&::cupsServer) server = nullptr;
  decltype(&::ippPort) port = nullptr;
  decltype(&::cupsEncryption) encryption = nullptr;
  decltype(&::httpConnect2) connect = nullptr;
  decltype(&::httpSetTimeout) setTimeout = nullptr;
  decltype(&::httpClose) close = nullptr;
  decltype(&::cupsGetDefault2) getDefault = nullptr;
  decltype(&::cupsAddOption) addOption = nullptr;
  decltype(&::cupsFreeOptions) freeOptions = nullptr;
  decltype(&::cupsPrintFile2) printFile = nullptr;
  decltype(&::cupsLastErrorString) lastErrorString = nullptr;
};

template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// Null when libcups or one of its functions is missing. Any thread.
const Cups* Loaded() {
  static Cups cups;
  static bool loaded = false;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = ::dlopen(SHIPDESK_CUPS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    loaded = library && Bind(library, "cupsServer", cups.server) && Bind(library, "ippPort", cups.port) &&
             Bind(library, "cupsEncryption", cups.encryption) && Bind(library, "httpConnect2", cups.connect) &&
             Bind(library, "httpSetTimeout", cups.setTimeout) && Bind(library, "httpClose", cups.close) &&
             Bind(library, "cupsGetDefault2", cups.getDefault) && Bind(library, "cupsAddOption", cups.addOption) &&
             Bind(library, "cupsFreeOptions", cups.freeOptions) && Bind(library, "cupsPrintFile2", cups.printFile) &&
             Bind(library, "cupsLastErrorString", cups.lastErrorString);
  });
  return loaded ? &cups : nullptr;
}

}  // namespace

extern "C" {

const char* cupsServer() {
  const Cups* cups = Loaded();
  return cups ? cups->server() : "localhost";
}

int ippPort() {
  const Cups* cups = Loaded();
  return cups ? cups->port() : IPP_PORT;
}

http_encryption_t cupsEncryption() {
  const Cups* cups = Loaded();
  return cups ? cups->encryption() : HTTP_ENCRYPTION_IF_REQUESTED;
}

http_t* httpConnect2(const char* host, int port, http_addrlist_t* addresses, int family,
                     http_encryption_t encryption, int blocking, int msec, int* cancel) {
  const Cups* cups = Loaded();
  return cups ? cups->connect(host, port, addresses, family, encryption, blocking, msec, cancel) : nullptr;
}

void httpSetTimeout(http_t* http, double timeout, http_timeout_cb_t callback, void* data) {
  if (const Cups* cups = Loaded()) cups->setTimeout(http, timeout, callback, data);
}

void httpClose(http_t* http) {
  if (const Cups* cups = Loaded()) cups->close(http);
}

const char* cupsGetDefault2(http_t* http) {
  const Cups* cups = Loaded();
  return cups ? cups->getDefault(http) : nullptr;
}

int cupsAddOption(const char* name, const char* value, int count, cups_option_t** options) {
  const Cups* cups = Loaded();
  return cups ? cups->addOption(name, value, count, options) : count;
}

void cupsFreeOptions(int count, cups_option_t* options) {
  if (const Cups* cups = Loaded()) cups->freeOptions(count, options);
}

int cupsPrintFile2(http_t* http, const char* printer, const char* file, const char* title, int count,
                   cups_option_t* options) {
  const Cups* cups = Loaded();
  return cups ? cups->printFile(http, printer, file, title, count, options) : 0;
}

const char* cupsLastErrorString() {
  const Cups* cups = Loaded();
  return cups ? cups->lastErrorString() : "libcups could not be loaded";
}

}  // extern "C"
