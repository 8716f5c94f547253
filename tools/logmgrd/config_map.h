// The configuration map that logmgrd hands to LogMgrInit, and what it knows
// about the keys the service reads.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace logmgrd {

using ConfigMap = std::map<std::string, std::string>;

// The keys the service reads, in the order it reads them.
const std::vector<std::string>& knownConfigKeys();
bool isKnownConfigKey(const std::string& key);

// Sets one key; returns a warning text (empty when there is nothing to say)
// for a key the service would ignore. `origin` names where the setting came
// from, e.g. "command line" or "site.conf:3".
std::string applySetting(ConfigMap& config, const std::string& key, const std::string& value,
                         const std::string& origin);

// Warnings about values that the service would quietly replace by a
// fallback (an unknown threshold word, a backup count that is not a number,
// a debug switch that is not "true", a queue bound, policy or wait that
// cannot be read).
std::vector<std::string> valueWarnings(const ConfigMap& config);

// Where the service will write, with the service's own defaults applied.
// The base directory must already be absolute.
std::string effectiveLogDir(const ConfigMap& config, const std::string& baseDir);
std::string effectiveLogFilePath(const ConfigMap& config, const std::string& baseDir);
bool diagnosticLogEnabled(const ConfigMap& config);

}  // namespace logmgrd
