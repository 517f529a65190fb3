#include "platform/OnDemandLibrary.h"

#include <dlfcn.h>

namespace platform {

OnDemandLibrary::OnDemandLibrary(const char* soname) : m_handle(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

void* OnDemandLibrary::Symbol(const char* name) const { return m_handle ? ::dlsym(m_handle, name) : nullptr; }

}  // namespace platform
