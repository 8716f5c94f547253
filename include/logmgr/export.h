// Symbol visibility for the logmgr shared library.
#pragma once

// Only what carries LOGMGR_API is part of the exported interface: on Windows
// the library exports it while being built (LOGMGR_BUILDING) and its users
// import it, unless they link the objects statically (LOGMGR_STATIC);
// elsewhere the library is built with hidden visibility.
#if defined(_WIN32)
#if defined(LOGMGR_STATIC)
#define LOGMGR_API
#elif defined(LOGMGR_BUILDING)
#define LOGMGR_API __declspec(dllexport)
#else
#define LOGMGR_API __declspec(dllimport)
#endif
#elif defined(__GNUC__) || defined(__clang__)
#define LOGMGR_API __attribute__((visibility("default")))
#else
#define LOGMGR_API
#endif

// printf-style checking of the format argument. MinGW's GCC would check
// "printf" against the Microsoft runtime's dialect; gnu_printf is the C99
// one the library implements. Clang has no gnu_printf.
#if defined(__GNUC__) && !defined(__clang__)
#define LOGMGR_PRINTF(fmt_index, first_arg) \
    __attribute__((format(gnu_printf, fmt_index, first_arg)))
#elif defined(__clang__)
#define LOGMGR_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))
#else
#define LOGMGR_PRINTF(fmt_index, first_arg)
#endif
