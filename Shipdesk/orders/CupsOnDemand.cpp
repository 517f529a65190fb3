// The CUPS functions label printing calls, loaded with libcups on the first
// call instead of with the program. libcups brings GnuTLS, Kerberos, Avahi and
// D-Bus along, and mapping them cost every start of the program several
// milliseconds before its login dialog, for a printer used minutes later if at
// all. These definitions stand in for libcups at link time, so the program
// does not link it. Without libcups every call fails as it does when no
// scheduler answers: no connection, no default printer, no job, no answer.
#include <cups/cups.h>
#include <dlfcn.h>

#include <mutex>

namespace {

// Every function used, by its library name.
#define SHIPDESK_CUPS_FUNCTIONS(X)                                                                                  \
  X(cupsServer) X(ippPort) X(cupsEncryption) X(cupsUser) X(httpConnect2) X(httpSetTimeout) X(httpClose)           \
  X(cupsGetDefault2) X(cupsAddOption) X(cupsFreeOptions) X(cupsPrintFile2) X(cupsCancelJob2) X(cupsDoRequest)     \
  X(cupsLastError) X(cupsLastErrorString) X(ippNewRequest) X(ippAddString) X(ippAddStrings) X(ippDelete)          \
  X(ippFindAttribute) X(ippGetCount) X(ippGetInteger) X(ippGetString) X(ippEnumString) X(ippErrorString)

struct Cups {
#define SHIPDESK_CUPS_SLOT(name) decltype(&::name) name = nullptr;
  SHIPDESK_CUPS_FUNCTIONS(SHIPDESK_CUPS_SLOT)
#undef SHIPDESK_CUPS_SLOT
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
#define SHIPDESK_CUPS_BIND(name) &&Bind(library, #name, cups.name)
    loaded = library SHIPDESK_CUPS_FUNCTIONS(SHIPDESK_CUPS_BIND);
#undef SHIPDESK_CUPS_BIND
  });
  return loaded ? &cups : nullptr;
}

// Calls the library's function, or answers `fallback` without libcups.
template <typename Function, typename Result, typename... Args>
Result Forward(Function Cups::*slot, Result fallback, Args... args) {
  const Cups* cups = Loaded();
  return cups ? (cups->*slot)(args...) : fallback;
}

template <typename Function, typename... Args>
void ForwardVoid(Function Cups::*slot, Args... args) {
  if (const Cups* cups = Loaded()) (cups->*slot)(args...);
}

}  // namespace

extern "C" {

const char* cupsServer() { return Forward(&Cups::cupsServer, "localhost"); }

int ippPort() { return Forward(&Cups::ippPort, IPP_PORT); }

http_encryption_t cupsEncryption() { return Forward(&Cups::cupsEncryption, HTTP_ENCRYPTION_IF_REQUESTED); }

const char* cupsUser() { return Forward(&Cups::cupsUser, "unknown"); }

http_t* httpConnect2(const char* host, int port, http_addrlist_t* addresses, int family,
                     http_encryption_t encryption, int blocking, int msec, int* cancel) {
  return Forward(&Cups::httpConnect2, static_cast<http_t*>(nullptr), host, port, addresses, family, encryption,
                 blocking, msec, cancel);
}

void httpSetTimeout(http_t* http, double timeout, http_timeout_cb_t callback, void* data) {
  ForwardVoid(&Cups::httpSetTimeout, http, timeout, callback, data);
}

void httpClose(http_t* http) { ForwardVoid(&Cups::httpClose, http); }

const char* cupsGetDefault2(http_t* http) { return Forward(&Cups::cupsGetDefault2, static_cast<const char*>(nullptr), http); }

int cupsAddOption(const char* name, const char* value, int count, cups_option_t** options) {
  return Forward(&Cups::cupsAddOption, count, name, value, count, options);
}

void cupsFreeOptions(int count, cups_option_t* options) { ForwardVoid(&Cups::cupsFreeOptions, count, options); }

int cupsPrintFile2(http_t* http, const char* printer, const char* file, const char* title, int count,
                   cups_option_t* options) {
  return Forward(&Cups::cupsPrintFile2, 0, http, printer, file, title, count, options);
}

ipp_status_t cupsCancelJob2(http_t* http, const char* name, int job, int purge) {
  return Forward(&Cups::cupsCancelJob2, IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, http, name, job, purge);
}

ipp_t* cupsDoRequest(http_t* http, ipp_t* request, const char* resource) {
  return Forward(&Cups::cupsDoRequest, static_cast<ipp_t*>(nullptr), http, request, resource);
}

ipp_status_t cupsLastError() { return Forward(&Cups::cupsLastError, IPP_STATUS_ERROR_SERVICE_UNAVAILABLE); }

const char* cupsLastErrorString() { return Forward(&Cups::cupsLastErrorString, "libcups could not be loaded"); }

ipp_t* ippNewRequest(ipp_op_t operation) { return Forward(&Cups::ippNewRequest, static_cast<ipp_t*>(nullptr), operation); }

ipp_attribute_t* ippAddString(ipp_t* ipp, ipp_tag_t group, ipp_tag_t valueTag, const char* name, const char* language,
                              const char* value) {
  return Forward(&Cups::ippAddString, static_cast<ipp_attribute_t*>(nullptr), ipp, group, valueTag, name, language,
                 value);
}

ipp_attribute_t* ippAddStrings(ipp_t* ipp, ipp_tag_t group, ipp_tag_t valueTag, const char* name, int count,
                               const char* language, const char* const* values) {
  return Forward(&Cups::ippAddStrings, static_cast<ipp_attribute_t*>(nullptr), ipp, group, valueTag, name, count,
                 language, values);
}

void ippDelete(ipp_t* ipp) { ForwardVoid(&Cups::ippDelete, ipp); }

ipp_attribute_t* ippFindAttribute(ipp_t* ipp, const char* name, ipp_tag_t type) {
  return Forward(&Cups::ippFindAttribute, static_cast<ipp_attribute_t*>(nullptr), ipp, name, type);
}

int ippGetCount(ipp_attribute_t* attribute) { return Forward(&Cups::ippGetCount, 0, attribute); }

int ippGetInteger(ipp_attribute_t* attribute, int element) {
  return Forward(&Cups::ippGetInteger, 0, attribute, element);
}

const char* ippGetString(ipp_attribute_t* attribute, int element, const char** language) {
  return Forward(&Cups::ippGetString, static_cast<const char*>(nullptr), attribute, element, language);
}

const char* ippEnumString(const char* attribute, int value) {
  return Forward(&Cups::ippEnumString, "unknown", attribute, value);
}

const char* ippErrorString(ipp_status_t error) { return Forward(&Cups::ippErrorString, "unknown", error); }

}  // extern "C"
