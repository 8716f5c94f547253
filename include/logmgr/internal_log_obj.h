// The log record that travels from a producer through the queue to the
// appenders.
//
// What it promises:
//  - threads: a plain value: one thread at a time per record, copies are
//    independent;
//  - ownership: a record owns its text; the queue takes records by moving
//    them in;
//  - errors: none; an unknown target or severity is kept as given and
//    decided where the record is routed.
#pragma once

#include <cstdint>
#include <string>

#include "logmgr/export.h"
#include "logmgr/vocabulary.h"

class LOGMGR_API InternalLogObj {
public:
    // Empty message; target and severity are 0 until assigned.
    InternalLogObj();
    // A record of the text, with no origin.
    InternalLogObj(nsCLog::eTarget target, nsCLog::eSeverity severity, std::string message);
    // Copies and moves carry every field.
    InternalLogObj(const InternalLogObj& other);
    InternalLogObj(InternalLogObj&& other) noexcept;
    InternalLogObj& operator=(const InternalLogObj& other);
    InternalLogObj& operator=(InternalLogObj&& other) noexcept;
    ~InternalLogObj();

    // Copies of the fields below.
    std::string getMessage() const;
    nsCLog::eTarget getTarget() const;
    nsCLog::eSeverity getSeverity() const;

    // The text, where the record goes (file, event log or both) and how
    // severe it is.
    std::string message;
    nsCLog::eTarget target;
    nsCLog::eSeverity severity;

    // Where the record came from, for an output that can say so (the
    // journal's CODE_FILE, CODE_LINE and ZPLOG_REMOTE fields). Every
    // constructor leaves them zero, as a plain in-process record has them.
    // A logDebugMessage record has its caller's location: the message's
    // first codeFileLength bytes are the file name, codeLine is the line.
    // A record that a client sent over TCP has remote set.
    std::uint32_t codeLine;
    std::uint16_t codeFileLength;
    bool hasCodeLocation;
    bool remote;
};
