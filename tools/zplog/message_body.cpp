/*
 * Joins level, target and text with '+' into one frame body and refuses text the service would
 * misread: too long, holding the goodbye body, or holding a zero byte. `body` is written only on
 * success.
 */
#include "message_body.h"

#include "logmgr/socket_primitives.h"

namespace zplog {

bool buildMessageBody(const std::string& level, const std::string& target, const std::string& text,
                      std::string& body, std::string& problem) {
    std::string candidate = level + "+" + target + "+" + text;
    if (candidate.size() > static_cast<std::size_t>(nsSocket::MAX_BODY_LENGTH)) {
        // The size reported is that of the text alone, though the limit applies to the whole
        // joined body.
        problem =
            "message of " + std::to_string(text.size()) +
            " bytes is too long for one frame (level, target and text together may have at most " +
            std::to_string(nsSocket::MAX_BODY_LENGTH) + " bytes)";
        return false;
    }
    if (text.find(nsSocket::QUIT_BODY) != std::string::npos) {
        problem = std::string("message contains ") + nsSocket::QUIT_BODY +
                  ", which the service takes as a goodbye";
        return false;
    }
    if (text.find('\0') != std::string::npos) {
        problem = "message contains a zero byte, at which the service would cut it";
        return false;
    }
    body = candidate;
    return true;
}

}  // namespace zplog
