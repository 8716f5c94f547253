// An spdlog sink that sends each message to the log service as one record.
// Header-only, and included only by programs built with spdlog: the library
// itself does not depend on spdlog.
//
//   auto sink = std::make_shared<logmgr::spdlog_sink_mt>();   // to the log file
//   auto logger = std::make_shared<spdlog::logger>("app", sink);
//   logger->warn("disk {} almost full", "/srv");
//
// Where a message goes: to the service running in this process when there is
// one (logText, no connection), otherwise over TCP to the service whose
// number ZPLOGPORT names, on 127.0.0.1 unless another host is given. Levels:
// trace and debug become DEBUG, info INFO, warn WARN, err ERROR, critical
// FATAL. The target (the log file, the journal or both) is chosen at
// construction. The sink renders the message alone ("%v"), since the
// service adds the date, time, source and severity; set_pattern changes
// that.
//
// Over TCP the sink keeps one connection. When a send fails (the service
// was restarted, say) it connects anew once and sends again. A message that
// cannot be delivered, or one holding "<QUIT>" (which the service would take
// as a goodbye), is counted in unsent() and reported through spdlog's error
// handler; the program goes on. A text longer than a frame carries is cut to
// fit, and a zero byte ends the text, as the service would end it. A message
// sent just after the service went away may be lost without notice: TCP
// tells the sender only at the next send. When the sink is destroyed it says
// goodbye and waits for the service's acknowledgement (nsSocket::Socket).
#pragma once

#include <spdlog/details/log_msg.h>
#include <spdlog/details/null_mutex.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "logmgr/api.h"
#include "logmgr/socket.h"
#include "logmgr/socket_primitives.h"

namespace logmgr {

// The outputs of the service a sink's records go to.
enum class spdlog_target { file, syslog, both };

// The number of the service to send to over TCP: ZPLOGPORT's value, or 0
// when it names none. Looked up at each connection.
inline int spdlog_service_port() {
    const char* value = std::getenv("ZPLOGPORT");
    if (!value || *value == '\0') return 0;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(value, &end, 10);
    if (errno != 0 || *end != '\0' || number < 1 || number > INT_MAX ||
        nsSocket::tcpPortOf(static_cast<int>(number)) == 0)
        return 0;
    return static_cast<int>(number);
}

namespace spdlog_detail {

// The in-process level code (ZPLOG_LEVEL_*) of an spdlog level.
inline unsigned int level_code(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::trace:
        case spdlog::level::debug: return ZPLOG_LEVEL_DEBUG;
        case spdlog::level::warn: return ZPLOG_LEVEL_WARN;
        case spdlog::level::err: return ZPLOG_LEVEL_ERROR;
        case spdlog::level::critical: return ZPLOG_LEVEL_FATAL;
        default: return ZPLOG_LEVEL_INFO;
    }
}

// The wire keyword of an in-process level code.
inline const char* level_keyword(unsigned int code) {
    switch (code) {
        case ZPLOG_LEVEL_DEBUG: return "ZPLOG_DEBUG";
        case ZPLOG_LEVEL_WARN: return "ZPLOG_WARN";
        case ZPLOG_LEVEL_ERROR: return "ZPLOG_ERROR";
        case ZPLOG_LEVEL_FATAL: return "ZPLOG_FATAL";
        default: return "ZPLOG_INFO";
    }
}

inline unsigned int target_code(spdlog_target target) {
    switch (target) {
        case spdlog_target::syslog: return ZPLOG_TARGET_SYSLOG;
        case spdlog_target::both: return ZPLOG_TARGET_BOTH;
        default: return ZPLOG_TARGET_FILE;
    }
}

}  // namespace spdlog_detail

template <typename Mutex>
class spdlog_sink final : public spdlog::sinks::base_sink<Mutex> {
public:
    explicit spdlog_sink(spdlog_target target = spdlog_target::file, std::string host = "127.0.0.1")
        : spdlog::sinks::base_sink<Mutex>(std::unique_ptr<spdlog::formatter>(
              new spdlog::pattern_formatter("%v", spdlog::pattern_time_type::local, ""))),
          target_(target),
          host_(std::move(host)) {}

    // Messages that could not be delivered or were refused.
    std::size_t unsent() const { return unsent_.load(); }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t formatted;
        this->formatter_->format(msg, formatted);
        const std::string text = without_line_end(formatted.data(), formatted.size());
        const unsigned int level = spdlog_detail::level_code(msg.level);
        if (logText(level, spdlog_detail::target_code(target_), text.data(), text.size())) return;
        send_remote(spdlog_detail::level_keyword(level), text);
    }

    void flush_() override {}

private:
    // The formatter's line end (a pattern set with set_pattern ends in one)
    // is not part of the record; the text ends at a zero byte, as the
    // service would end it.
    static std::string without_line_end(const char* data, std::size_t size) {
        std::string text(data, size);
        text.resize(std::strlen(text.c_str()));
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (!text.empty() && text.back() == '\r') text.pop_back();
        return text;
    }

    void send_remote(const char* level, const std::string& text) {
        if (text.find(nsSocket::QUIT_BODY) != std::string::npos)
            fail(
                "a message containing <QUIT> is not sent (the service would take it as a goodbye)");
        if (target_ != spdlog_target::syslog) send_frame(level, "ZPLOG_FILE", text);
        if (target_ != spdlog_target::file) send_frame(level, "ZPLOG_SYSLOG", text);
    }

    void send_frame(const char* level, const char* target, const std::string& text) {
        std::string body = std::string(level) + "+" + target + "+" + text;
        if (body.size() > static_cast<std::size_t>(nsSocket::MAX_BODY_LENGTH))
            body.resize(nsSocket::MAX_BODY_LENGTH);
        if (!deliver(body))
            fail("cannot reach the log service at " + host_ +
                 " (ZPLOGPORT=" + std::to_string(spdlog_service_port()) + ")");
    }

    // Sends on the kept connection; when that fails, connects anew once and
    // sends again.
    bool deliver(const std::string& body) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!connection_ && !connect()) return false;
            if (connection_->write(body)) return true;
            connection_.reset();  // the failed write closed it
        }
        return false;
    }

    bool connect() {
        const int port = spdlog_service_port();
        if (port == 0) return false;
        std::unique_ptr<nsSocket::Socket> fresh(new nsSocket::Socket(host_, port));
        if (!fresh->isOpen()) return false;
        connection_ = std::move(fresh);
        return true;
    }

    [[noreturn]] void fail(const std::string& why) {
        ++unsent_;
        throw spdlog::spdlog_ex("logmgr::spdlog_sink: " + why);
    }

    spdlog_target target_;
    std::string host_;
    std::unique_ptr<nsSocket::Socket> connection_;
    std::atomic<std::size_t> unsent_{0};
};

using spdlog_sink_mt = spdlog_sink<std::mutex>;
using spdlog_sink_st = spdlog_sink<spdlog::details::null_mutex>;

}  // namespace logmgr
