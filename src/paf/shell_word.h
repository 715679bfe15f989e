// A word as a POSIX shell must be given it to see it unchanged, for the
// advice that names a data directory ("quillet resume 'My Family'"): as
// it is when it holds only characters no shell minds, else between single
// quotes, each single quote in it written '\''.
#pragma once

#include <string>
#include <string_view>

namespace quillet::paf {

std::string shell_word(std::string_view word);

}  // namespace quillet::paf
