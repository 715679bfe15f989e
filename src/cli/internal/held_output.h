// What a command says while it holds the database, kept until it lets go:
// a dry run piped into a pager would otherwise keep every other run out
// for as long as the pager waits. What goes to standard output and to
// standard error is kept in the order it was said; more than kHeldBytes
// goes out as it comes, so that what is held stays small.
#pragma once

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/command_io.h"

namespace quillet::cli {

class HeldOutput {
 public:
  static constexpr std::size_t kHeldBytes = 1024 * 1024;

  explicit HeldOutput(CommandIo& io);
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;

  // The command's io with both output streams held here.
  CommandIo& io() { return held_; }
  // Writes out what is held, in order.
  void release();

 private:
  class Held : public std::streambuf {
   public:
    Held(HeldOutput& to, bool err) : to_(to), err_(err) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

   private:
    HeldOutput& to_;
    bool err_;
  };

  void add(bool err, std::string_view bytes);

  CommandIo& real_;
  Held out_buf_;
  Held err_buf_;
  std::ostream out_;
  std::ostream err_;
  CommandIo held_;
  std::vector<std::pair<bool, std::string>> parts_;  // (to standard error, bytes)
  std::size_t bytes_ = 0;
};

}  // namespace quillet::cli
