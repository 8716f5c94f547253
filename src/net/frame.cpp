/*
 * Reads and writes the six-character length field that starts each frame, and cuts bodies at their
 * first zero byte. readLengthField first tries the strict form, which is all that
 * formatLengthField writes, and falls back to an atoi-style scan that sorts anything else into a
 * status.
 */
#include "net/frame.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "logmgr/socket_primitives.h"

namespace logmgr {
namespace net {

namespace {

// The field as "%6d" writes a valid length: blanks, then only digits.
bool readPlainLengthField(const char* field, LengthField& result) {
    int at = 0;
    while (at < LENGTH_FIELD_WIDTH && field[at] == ' ') ++at;
    // A field of six blanks holds no digits; the lenient reader below then finds none and reports
    // it as not a number.
    if (at == LENGTH_FIELD_WIDTH) return false;
    int value = 0;
    for (; at < LENGTH_FIELD_WIDTH; ++at) {
        const unsigned digit = static_cast<unsigned char>(field[at]) - '0';
        // Converted to unsigned, a byte below '0' becomes a huge value, so this one comparison
        // rejects bytes on both sides of the digits: '+' fails here, while '7' gives 7.
        if (digit > 9) return false;
        value = value * 10 + static_cast<int>(digit);
    }
    // Six digits are at most 999999, the largest length a frame carries.
    result = LengthField{LENGTH_VALID, value};
    return true;
}

}  // namespace

LengthField readLengthField(const char* field) {
    LengthField plain;
    if (readPlainLengthField(field, plain)) return plain;
    int at = 0;
    while (at < LENGTH_FIELD_WIDTH && std::isspace(static_cast<unsigned char>(field[at]))) ++at;
    bool negative = false;
    if (at < LENGTH_FIELD_WIDTH && (field[at] == '+' || field[at] == '-')) {
        negative = field[at] == '-';
        ++at;
    }
    int value = 0;
    int digits = 0;
    // Six characters hold at most six digits, so the value cannot overflow.
    while (at < LENGTH_FIELD_WIDTH && std::isdigit(static_cast<unsigned char>(field[at]))) {
        value = value * 10 + (field[at] - '0');
        ++at;
        ++digits;
    }
    if (negative) value = -value;
    // For example, "   -12" yields -12 with LENGTH_NEGATIVE, and "  12ab" fails the strict reader
    // at 'a' but yields 12 here as valid, because the scan stops at the first non-digit.
    if (digits == 0) return LengthField{LENGTH_NOT_A_NUMBER, 0};
    if (value < 0) return LengthField{LENGTH_NEGATIVE, value};
    if (value > nsSocket::MAX_BODY_LENGTH) return LengthField{LENGTH_TOO_LARGE, value};
    return LengthField{LENGTH_VALID, value};
}

std::string formatLengthField(std::size_t length) {
    if (length > static_cast<std::size_t>(nsSocket::MAX_BODY_LENGTH)) return std::string();
    char field[LENGTH_FIELD_WIDTH + 1];
    // The buffer has room for snprintf's terminating zero, which the returned string leaves out.
    std::snprintf(field, sizeof field, "%6d", static_cast<int>(length));
    return std::string(field, LENGTH_FIELD_WIDTH);
}

std::string bodyUpToFirstZero(const char* bytes, std::size_t length) {
    return std::string(bytes, lengthUpToFirstZero(bytes, length));
}

std::size_t lengthUpToFirstZero(const char* bytes, std::size_t length) {
    const void* zero = std::memchr(bytes, 0, length);
    return zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : length;
}

std::string printableLengthField(const char* field) {
    std::string text(field, LENGTH_FIELD_WIDTH);
    for (char& c : text)
        if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
    return text;
}

}  // namespace net
}  // namespace logmgr
