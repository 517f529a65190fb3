// The libcurl functions this library calls, loaded with libcurl on the first
// call instead of with the program. libcurl brings its TLS, LDAP, SSH and
// Kerberos libraries along, and mapping them costs a program that links this
// library a good part of its start-up before it has sent anything. These
// definitions come first at link time, so libcurl is no longer needed then
// (the link drops it as unneeded); a libcurl function called here without a
// definition below keeps libcurl linked as before. Without libcurl every call
// fails as libcurl does when it cannot start.
#define CURL_DISABLE_TYPECHECK  // the type-checking macro would rename the definition below
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>

namespace {

struct Curl {
  decltype(&::curl_global_init) globalInit = nullptr;
  decltype(&::curl_global_cleanup) globalCleanup = nullptr;
  decltype(&::curl_easy_init) easyInit = nullptr;
  decltype(&::curl_easy_setopt) easySetopt = nullptr;
  decltype(&::curl_easy_perform) easyPerform = nullptr;
  decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&::curl_multi_init) multiInit = nullptr;
  decltype(&::curl_multi_add_handle) multiAddHandle = nullptr;
  decltype(&::curl_multi_remove_handle) multiRemoveHandle = nullptr;
  decltype(&::curl_multi_perform) multiPerform = nullptr;
  decltype(&::curl_multi_poll) multiPoll = nullptr;
  decltype(&::curl_multi_info_read) multiInfoRead = nullptr;
  decltype(&::curl_multi_cleanup) multiCleanup = nullptr;
};

template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// Null when libcurl or one of its functions is missing. Any thread.
const Curl* Loaded() {
  static Curl curl;
  static bool loaded = false;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = ::dlopen(FETCHKIT_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    loaded = library && Bind(library, "curl_global_init", curl.globalInit) &&
             Bind(library, "curl_global_cleanup", curl.globalCleanup) &&
             Bind(library, "curl_easy_init", curl.easyInit) && Bind(library, "curl_easy_setopt", curl.easySetopt) &&
             Bind(library, "curl_easy_perform", curl.easyPerform) &&
             Bind(library, "curl_easy_getinfo", curl.easyGetinfo) &&
             Bind(library, "curl_easy_cleanup", curl.easyCleanup) &&
             Bind(library, "curl_multi_init", curl.multiInit) &&
             Bind(library, "curl_multi_add_handle", curl.multiAddHandle) &&
             Bind(library, "curl_multi_remove_handle", curl.multiRemoveHandle) &&
             Bind(library, "curl_multi_perform", curl.multiPerform) &&
             Bind(library, "curl_multi_poll", curl.multiPoll) &&
             Bind(library, "curl_multi_info_read", curl.multiInfoRead) &&
             Bind(library, "curl_multi_cleanup", curl.multiCleanup);
  });
  return loaded ? &curl : nullptr;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
  const Curl* curl = Loaded();
  return curl ? curl->globalInit(flags) : CURLE_FAILED_INIT;
}

void curl_global_cleanup() {
  if (const Curl* curl = Loaded()) curl->globalCleanup();
}

CURL* curl_easy_init() {
  const Curl* curl = Loaded();
  return curl ? curl->easyInit() : nullptr;
}

// The one argument goes on with the type the option's number range gives it.
// Callbacks travel as data pointers, which POSIX makes the same size.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  const Curl* curl = Loaded();
  if (!curl) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = curl->easySetopt(handle, option, va_arg(args, long));
  } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
    result = curl->easySetopt(handle, option, va_arg(args, curl_off_t));
  } else {
    result = curl->easySetopt(handle, option, va_arg(args, void*));
  }
  va_end(args);
  return result;
}

CURLcode curl_easy_perform(CURL* handle) {
  const Curl* curl = Loaded();
  return curl ? curl->easyPerform(handle) : CURLE_FAILED_INIT;
}

// Every kind of information is answered through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  const Curl* curl = Loaded();
  if (!curl) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  const CURLcode result = curl->easyGetinfo(handle, info, va_arg(args, void*));
  va_end(args);
  return result;
}

void curl_easy_cleanup(CURL* handle) {
  if (const Curl* curl = Loaded()) curl->easyCleanup(handle);
}

// The multi interface runs each transfer so that it can be woken at once
// (see Fetchkit.cpp).
CURLM* curl_multi_init() {
  const Curl* curl = Loaded();
  return curl ? curl->multiInit() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
  const Curl* curl = Loaded();
  return curl ? curl->multiAddHandle(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
  const Curl* curl = Loaded();
  return curl ? curl->multiRemoveHandle(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  const Curl* curl = Loaded();
  return curl ? curl->multiPerform(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned extraCount, int timeoutMs, int* ready) {
  const Curl* curl = Loaded();
  return curl ? curl->multiPoll(multi, extra, extraCount, timeoutMs, ready) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
  const Curl* curl = Loaded();
  return curl ? curl->multiInfoRead(multi, left) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  const Curl* curl = Loaded();
  return curl ? curl->multiCleanup(multi) : CURLM_INTERNAL_ERROR;
}

}  // extern "C"
