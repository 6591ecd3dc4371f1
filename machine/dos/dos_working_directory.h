// The host's current directory as the names of its path from "/", found
// even where that path is longer than the host lets getcwd() give (deeper
// than PATH_MAX): then by walking up through ".." from the directory itself,
// naming each step by the entry of its parent that is it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace machine {

// The components from "/" to the current directory (none for "/" itself);
// nullopt when the host cannot tell (a directory removed, one not readable
// on the way up).
std::optional<std::vector<std::string>> hostWorkingDirectoryNames();

}  // namespace machine
