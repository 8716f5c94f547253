// The tags at the start of diagnostic lines that no longer name the code
// that writes them: a class renamed since, one function's name kept for all
// the steps of its successors. Hosts and operators grep the diagnostic log
// (and logmgrd's output) for them, so they stay as they are. The code that
// writes them and the tests that look for them share these, so that neither
// can change a tag alone: a test that picks lines by a tag the code no
// longer writes would find none, and could pass on nothing.
//
// String literals, so that a tag joins the rest of its format string.
#pragma once

// A write to the file or the event log that failed.
#define LOGMGR_TAG_FAILED_WRITE "QueueMgr::processLogMsg()"
// A record queued (push, pushText, pushAll).
#define LOGMGR_TAG_QUEUED "QueueMgr::push()"
// What the server meets while it serves: connections, limits, backlog.
#define LOGMGR_TAG_SERVING "ServerSocket::acceptC()"
// A line the file appender could not write.
#define LOGMGR_TAG_FILE_WRITE "FileAppender::writeLog()"
// The steps of a rollover of the live file.
#define LOGMGR_TAG_ROLLOVER "FileAppender::rollover()"
// The shift of the numbered backups.
#define LOGMGR_TAG_BACKUP_SHIFT "FileLogAppender::rolloverFiles()"
// What LogMgrInit says on standard output before a manager exists.
#define LOGMGR_TAG_INIT_OUTPUT "LogMgr-Wrapper::LogMgrIniti()"
