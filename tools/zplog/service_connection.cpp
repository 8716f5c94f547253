/*
 * Keeps one socket per conversation: open creates and connects it, send writes one body per call,
 * and finish writes the goodbye body, reads one length-prefixed reply, checks it for the
 * acknowledgement body and closes. Until open runs there is no socket, so send and finish report
 * failure instead of using it.
 */
#include "service_connection.h"

#include <cstring>

#include "logmgr/socket_primitives.h"

namespace zplog {

ServiceConnection::ServiceConnection(std::string host, int port)
    : host(std::move(host)), port(port) {}

std::string ServiceConnection::where() const {
    return host + " port " + std::to_string(port) + " (TCP " +
           std::to_string(nsSocket::tcpPortOf(port)) + ")";
}

bool ServiceConnection::open(std::string& error) {
    socket.reset(new nsSocket::Socket(host, port));
    if (socket->isOpen()) return true;
    if (socket->state == nsSocket::SOCKET_BAD_ADDRESS)
        error = "cannot resolve host '" + host + "'";
    else
        error =
            "cannot reach the log service at " + where() + ": " + std::strerror(socket->lastError);
    return false;
}

bool ServiceConnection::send(const std::string& body, std::string& error) {
    if (socket && socket->write(body)) return true;
    error = "lost the connection to the log service at " + where();
    return false;
}

bool ServiceConnection::finish(std::string& error) {
    std::string reply;
    int length = 0;
    // The chain stops at the first failing step, and the reply need only contain the
    // acknowledgement body, not equal it.
    bool acknowledged = socket && socket->write(nsSocket::QUIT_BODY) &&
                        socket->readMsgLen(length) && socket->readMsg(reply, length) &&
                        reply.find(nsSocket::ACK_BODY) != std::string::npos;
    // Closed whether or not the goodbye was acknowledged.
    if (socket) socket->close();
    if (acknowledged) return true;
    error = "the log service at " + where() +
            " did not acknowledge the goodbye; messages may have been lost";
    return false;
}

}  // namespace zplog
