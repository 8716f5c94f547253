#include "net/message_body.h"

#include <cstring>

#include "logmgr/internal_log_obj.h"
#include "logmgr/log_mgr_log.h"

namespace logmgr {
namespace net {

namespace {

const char kQuitBody[] = "<QUIT>";
const char kSeparator = '+';
const char kLineFeed = '\n';

// DEBUG text keeps its line structure except for the last line feed; any
// other severity becomes one line.
void applyLineFeedRule(nsCLog::eSeverity severity, std::string& text) {
    if (severity == nsCLog::SEVERITY_DEBUG) {
        std::string::size_type last = text.rfind(kLineFeed);
        if (last != std::string::npos) text[last] = ' ';
        return;
    }
    for (char* at = &text[0];
         (at = static_cast<char*>(std::memchr(at, kLineFeed, text.data() + text.size() - at)));)
        *at = ' ';
}

}  // namespace

bool isQuitRequest(const std::string& body) { return body.find(kQuitBody) != std::string::npos; }

bool parseMessageBody(const std::string& body, InternalLogObj& record, LogMgrLog* log) {
    return parseMessageBody(std::string(body), record, log);
}

bool parseMessageBody(std::string&& body, InternalLogObj& record, LogMgrLog* log) {
    std::string::size_type firstPlus = body.find(kSeparator);
    if (firstPlus == std::string::npos) {
        if (log)
            log->error("ClientSocket::convertToLogObj() - Invalid Level field [%s]", body.c_str());
        return false;
    }
    std::string::size_type secondPlus = body.find(kSeparator, firstPlus + 1);
    if (secondPlus == std::string::npos) {
        if (log)
            log->error("ClientSocket::convertToLogObj() - Invalid Target & Msg field [%s]",
                       body.c_str());
        return false;
    }
    nsCLog::eSeverity severity = nsCLog::getLevelStringAsEnum(body.substr(0, firstPlus));
    nsCLog::eTarget destination =
        nsCLog::getTargetStringAsEnum(body.substr(firstPlus + 1, secondPlus - firstPlus - 1));
    // The text is what follows the second separator: moved to the front of
    // the body's own buffer rather than copied out of it.
    std::string text = std::move(body);
    text.erase(0, secondPlus + 1);
    applyLineFeedRule(severity, text);
    record = InternalLogObj(destination, severity, std::move(text));
    return true;
}

}  // namespace net
}  // namespace logmgr
