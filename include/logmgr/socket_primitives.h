// Socket primitives and the wire frame: a six-character decimal length field
// ("%6d") followed by that many body bytes.
#pragma once

#include <string>

#include "logmgr/export.h"

namespace nsSocket {

enum SocketState {
    SOCKET_OPEN = 0,
    SOCKET_CLOSED = 1,
    SOCKET_BAD_ADDRESS = 2,
};

// The handle value that means "no socket".
const unsigned int NO_SOCKET = ~0u;

// Largest body a frame can carry.
const int MAX_BODY_LENGTH = 999999;

// The body with which a client says goodbye; the server reads any body
// that holds it as a goodbye, and answers with ACK_BODY.
constexpr char QUIT_BODY[] = "<QUIT>";
constexpr char ACK_BODY[] = "<ACK>";

// Ports: the TCP port is always the low 16 bits of the number given (a
// published number such as 99900 names TCP port 34364).
constexpr unsigned short tcpPortOf(int port) { return static_cast<unsigned short>(port & 0xFFFF); }

// Listening socket on 0.0.0.0 (backlog 10); state SOCKET_OPEN on success.
LOGMGR_API unsigned int openSocket(unsigned short port, SocketState& state);
// True when nothing accepts connections on 127.0.0.1 at that port.
LOGMGR_API bool isPortOpen(int port);
// Blocking connected socket with TCP no-delay; SOCKET_BAD_ADDRESS when the
// host can be neither resolved nor parsed.
LOGMGR_API unsigned int connectSocket(const std::string& host, unsigned short port,
                                      SocketState& state);
LOGMGR_API unsigned int acceptSocket(unsigned int listenSocket, SocketState& state);
LOGMGR_API int closeSocket(unsigned int socket);
// Reads one length field: 6 on success, 0 when the peer closed, -1 on error.
LOGMGR_API int readMsgLen(unsigned int socket, int& length);
// Reads `length` body bytes; the body ends at its first zero byte. Returns
// the announced length, 0 when the peer closed, -1 on error.
LOGMGR_API int readMsg(unsigned int socket, std::string& body, int length);
// Sends one whole frame: bytes sent (6 plus the body length), or -1 when
// any part of it did not go out (also for a body longer than
// MAX_BODY_LENGTH, which cannot be framed).
LOGMGR_API int write(unsigned int socket, std::string body);

// The length field as the receiver reads it (atoi rules on six bytes).
LOGMGR_API int parseLengthField(const char field[6]);

}  // namespace nsSocket
