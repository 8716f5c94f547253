/*
 * Builds, copies and reads the record that carries a target, a severity and a message, with the
 * code location and the remote flag cleared whenever a record is constructed.
 */
#include "logmgr/internal_log_obj.h"

#include <utility>

// Casts zero into both enums rather than picking a named target or severity.
InternalLogObj::InternalLogObj()
    : target(static_cast<nsCLog::eTarget>(0)),
      severity(static_cast<nsCLog::eSeverity>(0)),
      codeLine(0),
      codeFileLength(0),
      hasCodeLocation(false),
      remote(false) {}

// The message is taken by value and moved in, so a caller passing an rvalue pays for no second
// copy; no code location is set.
InternalLogObj::InternalLogObj(nsCLog::eTarget target, nsCLog::eSeverity severity,
                               std::string message)
    : message(std::move(message)),
      target(target),
      severity(severity),
      codeLine(0),
      codeFileLength(0),
      hasCodeLocation(false),
      remote(false) {}

InternalLogObj::InternalLogObj(const InternalLogObj& other) = default;
InternalLogObj::InternalLogObj(InternalLogObj&& other) noexcept = default;
InternalLogObj& InternalLogObj::operator=(const InternalLogObj& other) = default;
InternalLogObj& InternalLogObj::operator=(InternalLogObj&& other) noexcept = default;
InternalLogObj::~InternalLogObj() = default;

// Returns a copy of the message, not a reference to it.
std::string InternalLogObj::getMessage() const { return message; }
nsCLog::eTarget InternalLogObj::getTarget() const { return target; }
nsCLog::eSeverity InternalLogObj::getSeverity() const { return severity; }
