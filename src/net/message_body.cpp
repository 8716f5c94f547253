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
    std::string level = body.substr(0, firstPlus);
    std::string target = body.substr(firstPlus + 1, secondPlus - firstPlus - 1);
    std::string text = body.substr(secondPlus + 1);

    nsCLog::eSeverity severity = nsCLog::getLevelStringAsEnum(level);
    nsCLog::eTarget destination = nsCLog::getTargetStringAsEnum(target);
    // The server goes by the parsed severity.
    logmgr::log::applyLineFeedRule(severity == nsCLog::SEVERITY_DEBUG, text);
    record = InternalLogObj(destination, severity, text);
    return true;
}

}  // namespace net
}  // namespace logmgr
