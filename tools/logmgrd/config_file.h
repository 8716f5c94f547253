// Reading a configuration file of KEY=VALUE lines.
#pragma once

#include <string>
#include <vector>

#include "config_map.h"

namespace logmgrd {

// Applies every KEY=VALUE line of the file to the map, in file order.
// Blank lines and lines starting with '#' are skipped; blanks around the key
// and the value are dropped (a value keeps its inner blanks). Warnings about
// unknown keys are appended to `warnings`. Returns false with `error` set
// when the file cannot be read or a line is not KEY=VALUE.
bool readConfigFile(const std::string& path, ConfigMap& config, std::vector<std::string>& warnings,
                    std::string& error);

}  // namespace logmgrd
