/* Lumora FX — FX_API marks the library's public functions, classes and objects. The library is
 * compiled with hidden visibility, so in a shared build only what carries FX_API is exported.
 * Plain C, so that the C interface (fx_c.h) can use it. */
#ifndef LUMORA_FX_EXPORT_H
#define LUMORA_FX_EXPORT_H

#if defined(_WIN32)
#if defined(LUMORA_FX_BUILDING_SHARED)
#define FX_API __declspec(dllexport)
#elif defined(LUMORA_FX_SHARED)
#define FX_API __declspec(dllimport)
#else
#define FX_API
#endif
#elif defined(__GNUC__)
#define FX_API __attribute__((visibility("default")))
#else
#define FX_API
#endif

#endif
