#include "platform/waker.h"

#include "platform/socket_api.h"

namespace logmgr {
namespace platform {

Waker::Waker() : readEnd(kNoSocket), writeEnd(kNoSocket) {
    SocketHandle first = kNoSocket;
    SocketHandle second = kNoSocket;
    if (!createSocketPair(first, second)) return;
    readEnd = first;
    writeEnd = second;
}

Waker::~Waker() {
    if (readEnd != kNoSocket) closeSocketHandle(readEnd);
    if (writeEnd != kNoSocket) closeSocketHandle(writeEnd);
}

void Waker::wake() {
    if (writeEnd == kNoSocket) return;
    // A full socket buffer already holds a wake-up; nothing is lost when this
    // send fails.
    char byte = 1;
    sendBytes(writeEnd, &byte, 1);
}

void Waker::drain() {
    if (readEnd == kNoSocket) return;
    char bytes[64];
    while (receiveBytes(readEnd, bytes, sizeof bytes) > 0) {
    }
}

}  // namespace platform
}  // namespace logmgr
