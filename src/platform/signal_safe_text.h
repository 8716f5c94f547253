// Text composed into a fixed buffer without allocating or locking, for use
// inside a crash handler. Always NUL-terminated; what does not fit is cut.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <cstddef>
#include <cstdint>

namespace logmgr {
namespace platform {

class SignalSafeText {
public:
    SignalSafeText(char* buffer, std::size_t capacity) : buffer(buffer), capacity(capacity) {
        if (capacity > 0) buffer[0] = '\0';
    }

    SignalSafeText& add(const char* text) {
        while (text && *text) put(*text++);
        return *this;
    }
    SignalSafeText& add(const char* text, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) put(text[i]);
        return *this;
    }
    SignalSafeText& addDecimal(long long value) {
        unsigned long long magnitude = static_cast<unsigned long long>(value);
        if (value < 0) {
            put('-');
            magnitude = 0ULL - magnitude;
        }
        return addUnsigned(magnitude, 10, 1);
    }
    // Zero-padded to `width` digits.
    SignalSafeText& addPadded(unsigned long long value, int width) {
        return addUnsigned(value, 10, width);
    }
    // "0x" and the value in lower-case hex digits, at least 8 of them.
    SignalSafeText& addHex(std::uintptr_t value) {
        add("0x");
        return addUnsigned(value, 16, 8);
    }

    const char* text() const { return buffer; }
    std::size_t size() const { return length; }

private:
    void put(char c) {
        if (length + 1 >= capacity) return;
        buffer[length++] = c;
        buffer[length] = '\0';
    }
    SignalSafeText& addUnsigned(unsigned long long value, unsigned base, int minDigits) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0 && count < 24);
        while (count < minDigits && count < 24) digits[count++] = '0';
        while (count > 0) put(digits[--count]);
        return *this;
    }

    char* buffer;
    std::size_t capacity;
    std::size_t length = 0;
};

}  // namespace platform
}  // namespace logmgr
