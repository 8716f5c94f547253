/*
 * Recognizes quit requests and splits "level+target+text" bodies into severity, target and text.
 * The in-place parser finds both separators, converts the two keywords, points the text into the
 * body's own bytes and applies the line-feed rule there. The rvalue overload then reuses the
 * body's buffer as the record's text, and the const-reference overload copies the body and hands
 * the copy to it.
 */
#include "net/message_body.h"

#include <cstring>

#include "log/line_feed_rule.h"
#include "log/vocabulary_names.h"
#include "logmgr/internal_log_obj.h"
#include "logmgr/log_mgr_log.h"
#include "logmgr/socket_primitives.h"

namespace logmgr {
namespace net {

namespace {

const char kSeparator = '+';

}  // namespace

bool isQuitRequest(const std::string& body) { return isQuitRequest(body.data(), body.size()); }

bool isQuitRequest(const char* body, std::size_t length) {
    const char* quit = nsSocket::QUIT_BODY;
    const std::size_t quitLength = std::strlen(quit);
    const char* end = body + length;
    for (const char* at = body; static_cast<std::size_t>(end - at) >= quitLength; ++at) {
        // The search covers only starts where the whole quit word still fits: with a 10-byte body
        // and a 6-byte word, 5 starts. A mismatch resumes one byte further on.
        at = static_cast<const char*>(std::memchr(at, quit[0], end - at - quitLength + 1));
        if (!at) return false;
        if (std::memcmp(at, quit, quitLength) == 0) return true;
    }
    return false;
}

bool parseMessageBody(const std::string& body, InternalLogObj& record, LogMgrLog& log) {
    // Parses a copy, so the caller's string is left unchanged.
    return parseMessageBody(std::string(body), record, log);
}

bool parseMessageBody(std::string&& body, InternalLogObj& record, LogMgrLog& log) {
    MessageParts parts;
    if (!parseMessageInPlace(&body[0], body.size(), parts, log)) return false;
    // The text is what follows the second separator: moved to the front of
    // the body's own buffer rather than copied out of it.
    const std::size_t textStart = static_cast<std::size_t>(parts.text - body.data());
    std::string text = std::move(body);
    text.erase(0, textStart);
    record = InternalLogObj(parts.target, parts.severity, std::move(text));
    record.remote = true;
    return true;
}

bool parseMessageInPlace(char* body, std::size_t length, MessageParts& parts, LogMgrLog& log) {
    char* const end = body + length;
    // An empty body has no separator and fails here.
    char* firstPlus = static_cast<char*>(std::memchr(body, kSeparator, length));
    if (!firstPlus) {
        log.error("ClientSocket::convertToLogObj() - Invalid Level field [%s]",
                  std::string(body, length).c_str());
        return false;
    }
    // Only the first two separators split; "x+y+a+b" gives level word "x", target word "y" and
    // text "a+b".
    char* secondPlus =
        static_cast<char*>(std::memchr(firstPlus + 1, kSeparator, end - firstPlus - 1));
    if (!secondPlus) {
        log.error("ClientSocket::convertToLogObj() - Invalid Target & Msg field [%s]",
                  std::string(body, length).c_str());
        return false;
    }
    parts.severity = nsCLog::levelOfWord(body, static_cast<std::size_t>(firstPlus - body));
    parts.target =
        nsCLog::targetOfWord(firstPlus + 1, static_cast<std::size_t>(secondPlus - firstPlus - 1));
    parts.text = secondPlus + 1;
    parts.length = static_cast<std::size_t>(end - parts.text);
    // The server goes by the parsed severity.
    logmgr::log::applyLineFeedRule(parts.severity == nsCLog::SEVERITY_DEBUG, parts.text,
                                   parts.length);
    return true;
}

}  // namespace net
}  // namespace logmgr
