#pragma once

#if defined(OPTION_BUILDING)
#define OPTION_EXPORT __attribute__((visibility("default")))
#else
#define OPTION_EXPORT
#endif
