// Symbol visibility for the logmgr shared library.
#pragma once

// The library is built with hidden visibility; only what carries LOGMGR_API
// is part of the exported interface.
#if defined(__GNUC__) || defined(__clang__)
#define LOGMGR_API __attribute__((visibility("default")))
#define LOGMGR_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))
#else
#define LOGMGR_API
#define LOGMGR_PRINTF(fmt_index, first_arg)
#endif
