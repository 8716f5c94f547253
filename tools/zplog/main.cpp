// zplog: sends log messages to a running logmgr service, in the manner of
// logger(1).
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "message_body.h"
#include "options.h"
#include "platform/tools/broken_pipe.h"
#include "port_lookup.h"
#include "service_connection.h"

using namespace zplog;

namespace {

const int EXIT_USAGE = 2;

void report(const std::string& text) { std::fprintf(stderr, "zplog: %s\n", text.c_str()); }

std::string joinedWords(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// Sends the text; a refused text is reported and counted, not sent in part,
// its report prefixed with `where` (the input line it came from). Returns
// false only when the connection is lost.
bool sendText(ServiceConnection& connection, const ClientOptions& options, const std::string& text,
              int& refused, const std::string& where = std::string()) {
    std::string body, problem;
    if (!buildMessageBody(options.level, options.target, text, body, problem)) {
        report(where + problem + "; not sent");
        ++refused;
        return true;
    }
    if (connection.send(body, problem)) return true;
    report(problem);
    return false;
}

// How a refusal names the line of standard input it is about.
std::string inputLine(long number) { return "line " + std::to_string(number) + ": "; }

bool sendStandardInput(ServiceConnection& connection, const ClientOptions& options, int& refused) {
    std::ios::sync_with_stdio(false);
    std::string line;
    for (long number = 1; std::getline(std::cin, line); ++number)
        if (!sendText(connection, options, line, refused, inputLine(number))) return false;
    return true;
}

int run(const ClientOptions& options, int port) {
    std::string error;
    int refused = 0;
    if (!options.words.empty()) {
        // Check a single message before connecting at all.
        std::string body;
        if (!buildMessageBody(options.level, options.target, joinedWords(options.words), body,
                              error)) {
            report(error + "; not sent");
            return EXIT_FAILURE;
        }
    }
    ServiceConnection connection(options.host, port);
    if (!connection.open(error)) {
        report(error);
        return EXIT_FAILURE;
    }
    bool sent = options.words.empty()
                    ? sendStandardInput(connection, options, refused)
                    : sendText(connection, options, joinedWords(options.words), refused);
    if (!sent) return EXIT_FAILURE;
    if (!connection.finish(error)) {
        report(error);
        return EXIT_FAILURE;
    }
    return refused == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
    ClientOptions options;
    std::string error;
    if (!parseClientOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "zplog: %s\n%s", error.c_str(), clientUsage());
        return EXIT_USAGE;
    }
    if (options.showHelp) {
        std::fputs(clientUsage(), stdout);
        return EXIT_SUCCESS;
    }
    if (options.showVersion) {
        std::printf("zplog %s\n", LOGMGR_VERSION);
        return EXIT_SUCCESS;
    }
    int port = 0;
    if (int status = lookUpPort(options, std::getenv("ZPLOGPORT"), port, error)) {
        report(error);
        return status;
    }
    logmgr::platform::tools::ignoreBrokenPipe();
    return run(options, port);
}
