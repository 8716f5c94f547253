// The log record that travels from a producer through the queue to the
// appenders.
#pragma once

#include <string>

#include "logmgr/export.h"
#include "logmgr/vocabulary.h"

class LOGMGR_API InternalLogObj {
public:
    // Empty message; target and severity are 0 until assigned.
    InternalLogObj();
    InternalLogObj(nsCLog::eTarget target, nsCLog::eSeverity severity, std::string message);
    InternalLogObj(const InternalLogObj& other);
    InternalLogObj(InternalLogObj&& other) noexcept;
    InternalLogObj& operator=(const InternalLogObj& other);
    InternalLogObj& operator=(InternalLogObj&& other) noexcept;
    ~InternalLogObj();

    std::string getMessage() const;
    nsCLog::eTarget getTarget() const;
    nsCLog::eSeverity getSeverity() const;

    std::string message;
    nsCLog::eTarget target;
    nsCLog::eSeverity severity;
};
