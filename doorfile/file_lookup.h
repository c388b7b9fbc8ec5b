#pragma once
// Door files are found whatever the case of their names, so files copied from DOS in
// upper case, or a sysop's own spelling, still open.
#include <optional>
#include <string>
#include <string_view>

namespace doorfile {

// The entry of `directory` (ending in "/") whose name equals `name` ignoring
// the case of ASCII letters; an exact spelling wins over the others. Any kind of
// entry counts, a subdirectory too.
std::optional<std::string> findEntry(const std::string& directory, std::string_view name);

// The existing entry's path, or directory + name spelled as given for a new file.
std::string lookupPath(const std::string& directory, std::string_view name);

// The program directory: the directory of the path the program was started by
// (argv[0]), made absolute without resolving symlinks, ending in "/". A bare name
// found on PATH falls back to the executable's own location.
std::string programDirectory(const char* argv0);

}  // namespace doorfile
