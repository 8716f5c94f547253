#include "net/message_body.h"

#include <algorithm>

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
    std::replace(text.begin(), text.end(), kLineFeed, ' ');
}

}  // namespace

bool isQuitRequest(const std::string& body) { return body.find(kQuitBody) != std::string::npos; }

bool parseMessageBody(const std::string& body, InternalLogObj& record, LogMgrLog* log) {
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
    std::string level = body.substr(0, firstPlus);
    std::string target = body.substr(firstPlus + 1, secondPlus - firstPlus - 1);
    std::string text = body.substr(secondPlus + 1);

    nsCLog::eSeverity severity = nsCLog::getLevelStringAsEnum(level);
    nsCLog::eTarget destination = nsCLog::getTargetStringAsEnum(target);
    applyLineFeedRule(severity, text);
    record = InternalLogObj(destination, severity, text);
    return true;
}

}  // namespace net
}  // namespace logmgr
