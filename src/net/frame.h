// The wire frame's length field: six characters, "%6d" on the way out, read
// the way atoi reads it on the way in.
#pragma once

#include <cstddef>
#include <string>

namespace logmgr {
namespace net {

const int LENGTH_FIELD_WIDTH = 6;

enum LengthFieldStatus {
    LENGTH_VALID,         // value is 0..999999
    LENGTH_NOT_A_NUMBER,  // no digits after the blanks and the sign
    LENGTH_NEGATIVE,
    LENGTH_TOO_LARGE  // more than a frame can carry
};

struct LengthField {
    LengthFieldStatus status;
    int value;  // what atoi yields; 0 when there are no digits
};

// Reads exactly LENGTH_FIELD_WIDTH bytes: leading white space, an optional
// sign, then digits up to the first non-digit.
LengthField readLengthField(const char* field);

// "%6d" of the length; empty when the length cannot be framed.
std::string formatLengthField(std::size_t length);

// The body as the receiver delivers it: cut at its first zero byte.
std::string bodyUpToFirstZero(const char* bytes, std::size_t length);
// The length of that body.
std::size_t lengthUpToFirstZero(const char* bytes, std::size_t length);

// The six bytes of a length field made safe to print in a diagnostic line.
std::string printableLengthField(const char* field);

}  // namespace net
}  // namespace logmgr
