// The body of one log message: "LEVEL+TARGET+text".
#pragma once

#include <string>

namespace zplog {

// Builds the body, or returns false with `problem` set when the text cannot
// travel intact: too long for a frame, holding "<QUIT>" (which the service
// reads as a goodbye), or holding a zero byte (at which it would be cut).
bool buildMessageBody(const std::string& level, const std::string& target, const std::string& text,
                      std::string& body, std::string& problem);

}  // namespace zplog
