#include "net/message_body.h"

#include "log/line_feed_rule.h"
#include "logmgr/internal_log_obj.h"
#include "logmgr/log_mgr_log.h"
#include "logmgr/socket_primitives.h"

namespace logmgr {
namespace net {

namespace {

const char kSeparator = '+';

}  // namespace

bool isQuitRequest(const std::string& body) {
    return body.find(nsSocket::QUIT_BODY) != std::string::npos;
}

bool parseMessageBody(const std::string& body, InternalLogObj& record, LogMgrLog& log) {
    return parseMessageBody(std::string(body), record, log);
}

bool parseMessageBody(std::string&& body, InternalLogObj& record, LogMgrLog& log) {
    std::string::size_type firstPlus = body.find(kSeparator);
    if (firstPlus == std::string::npos) {
        log.error("ClientSocket::convertToLogObj() - Invalid Level field [%s]", body.c_str());
        return false;
    }
    std::string::size_type secondPlus = body.find(kSeparator, firstPlus + 1);
    if (secondPlus == std::string::npos) {
        log.error("ClientSocket::convertToLogObj() - Invalid Target & Msg field [%s]",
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
    // The server goes by the parsed severity.
    logmgr::log::applyLineFeedRule(severity == nsCLog::SEVERITY_DEBUG, text);
    record = InternalLogObj(destination, severity, std::move(text));
    record.remote = true;
    return true;
}

}  // namespace net
}  // namespace logmgr
