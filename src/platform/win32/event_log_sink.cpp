// The Windows Event Log: one registered event source that reports each text
// as the single insertion string of an event.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/event_log.h"

namespace logmgr {
namespace platform {

namespace {

// The event types are handed to ReportEvent as they are.
static_assert(kErrorEvent == EVENTLOG_ERROR_TYPE && kWarningEvent == EVENTLOG_WARNING_TYPE &&
                  kInformationEvent == EVENTLOG_INFORMATION_TYPE,
              "event types differ from the Windows Event Log's");

// The longest insertion string Windows takes; a longer one is cut here
// rather than refused or mangled further down.
const std::size_t kMaxEventText = 31839;

class WindowsEventLogSink final : public EventLogSink {
public:
    explicit WindowsEventLogSink(HANDLE source) : source(source) {}
    ~WindowsEventLogSink() override { DeregisterEventSource(source); }

    // An event holds its one text only: the origin has no place here.
    bool report(unsigned short eventType, unsigned short category, unsigned int eventId,
                const std::string& text, const EventOrigin& /*origin*/) override {
        return reportStrings(eventType, category, eventId, {text});
    }

    // The text is what the message file holds for the event id.
    bool reportMessage(unsigned short eventType, unsigned short category, unsigned int eventId,
                       const std::vector<std::string>& inserts,
                       const std::string& /*text*/) override {
        return reportStrings(eventType, category, eventId, inserts);
    }

private:
    bool reportStrings(unsigned short eventType, unsigned short category, unsigned int eventId,
                       std::vector<std::string> strings) {
        std::vector<const char*> pointers;
        for (std::string& text : strings) {
            if (text.size() > kMaxEventText) text.resize(kMaxEventText);
            pointers.push_back(text.c_str());
        }
        return ReportEventA(source, eventType, category, eventId, nullptr,
                            static_cast<WORD>(pointers.size()), 0, pointers.data(), nullptr) != 0;
    }

    HANDLE source;
};

}  // namespace

std::shared_ptr<EventLogSink> EventLogSink::open(const std::string& identifier) {
    HANDLE source = RegisterEventSourceA(nullptr, identifier.c_str());
    if (source == nullptr) return nullptr;
    return std::make_shared<WindowsEventLogSink>(source);
}

}  // namespace platform
}  // namespace logmgr
