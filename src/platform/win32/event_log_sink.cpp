// The Windows Event Log: one registered event source that reports each text
// as the single insertion string of an event.
#include "platform/event_log.h"

#include <windows.h>

namespace logmgr {
namespace platform {

namespace {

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
        std::string cut;
        const char* strings[] = {text.c_str()};
        if (text.size() > kMaxEventText) {
            cut.assign(text, 0, kMaxEventText);
            strings[0] = cut.c_str();
        }
        return ReportEventA(source, eventType, category, eventId, nullptr, 1, 0, strings,
                            nullptr) != 0;
    }

private:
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
