// Locations as the user types them, DOS-style, mapped onto the host: both
// '\\' and '/' separate directories. Drive letters have no meaning on the
// host and are left as typed (so "C:" names a directory called "C:"). A
// location that starts with "~" followed by a separator or nothing starts
// in the user's home directory, as in a shell. Every other byte is used as
// typed, so a name in UTF-8 reaches the file it names.
#pragma once

#include <string>
#include <string_view>

namespace quillet::paf {

inline bool is_separator(char c) { return c == '\\' || c == '/'; }

// The home directory "~" stands for: $HOME, else the account's home
// directory from the password database; empty when neither is known, and
// "~" then names a directory called "~".
std::string home_directory();

// The host path for a typed DOS-style path: a leading "~" becomes the home
// directory and every '\\' becomes '/'.
std::string host_path(std::string_view typed);

// `path` without the slashes at its end ("db//" is "db"), as a folder is
// named in messages and commands; "/" stays "/".
std::string without_trailing_slashes(std::string_view path);

}  // namespace quillet::paf
