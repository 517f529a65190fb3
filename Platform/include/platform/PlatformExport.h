#pragma once

#if defined(PLATFORM_BUILDING)
#define PLATFORM_EXPORT __attribute__((visibility("default")))
#else
#define PLATFORM_EXPORT
#endif
