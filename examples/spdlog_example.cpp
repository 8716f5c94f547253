// A program that logs through spdlog into the log service.
//
//   spdlog_example --host LOGDIR   hosts the service itself (LogMgrInit): the
//                                  lines go in-process into LOGDIR/Zephra.log
//   spdlog_example                 sends to the running service that
//                                  ZPLOGPORT names (start it under logmgrd)
//
// Options: --lines N sends N numbered lines (default 3) whose levels go round
// spdlog's six, --name NAME puts NAME into each line, --target
// file|syslog|both chooses the outputs (default file).
#include <logmgr/api.h>
#include <logmgr/spdlog_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Options {
    std::string hostDir;  // empty: send to the running service
    int lines = 3;
    std::string name = "spdlog";
    logmgr::spdlog_target target = logmgr::spdlog_target::file;
};

bool readTarget(const std::string& word, logmgr::spdlog_target& target) {
    if (word == "file")
        target = logmgr::spdlog_target::file;
    else if (word == "syslog")
        target = logmgr::spdlog_target::syslog;
    else if (word == "both")
        target = logmgr::spdlog_target::both;
    else
        return false;
    return true;
}

bool readOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--host")
            options.hostDir = value;
        else if (option == "--lines")
            options.lines = std::atoi(value.c_str());
        else if (option == "--name")
            options.name = value;
        else if (option != "--target" || !readTarget(value, options.target))
            return false;
    }
    return argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!readOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: spdlog_example [--host LOGDIR] [--lines N] [--name NAME] "
                     "[--target file|syslog|both]\n");
        return 2;
    }
    if (!options.hostDir.empty() &&
        !LogMgrInit({{"logDir", options.hostDir}, {"source", "SpdlogHost"}}, options.hostDir)) {
        std::fprintf(stderr, "spdlog_example: the log service did not start\n");
        return 1;
    }
    auto sink = std::make_shared<logmgr::spdlog_sink_mt>(options.target);
    {
        spdlog::logger logger(options.name, sink);
        logger.set_level(spdlog::level::trace);
        const spdlog::level::level_enum levels[] = {spdlog::level::trace, spdlog::level::debug,
                                                    spdlog::level::info,  spdlog::level::warn,
                                                    spdlog::level::err,   spdlog::level::critical};
        for (int i = 0; i < options.lines; ++i)
            logger.log(levels[i % 6], "{} line {} from spdlog", options.name, i);
    }
    const std::size_t unsent = sink->unsent();
    sink.reset();  // over TCP: the goodbye, answered once every line is taken
    if (!options.hostDir.empty()) LogMgrFini();
    return unsent == 0 ? 0 : 1;
}
