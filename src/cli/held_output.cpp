/*
 * Two stream buffers without a put area pass each write straight to one shared list, which
 * release() replays to the real streams; destruction writes nothing, so release() must come last.
 */
#include "cli/internal/held_output.h"

namespace quillet::cli {

HeldOutput::HeldOutput(CommandIo& io)
    : real_(io),
      out_buf_(*this, false),
      err_buf_(*this, true),
      out_(&out_buf_),
      err_(&err_buf_),
      held_{out_, err_, io.in, io.fs, io.in_is_terminal, io.out_is_terminal, io.out_columns} {}

HeldOutput::Held::int_type HeldOutput::Held::overflow(int_type c) {
  // An eof here carries no byte; returning eof would mark the stream bad.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  to_.add(err_, std::string_view(&ch, 1));
  return c;
}

std::streamsize HeldOutput::Held::xsputn(const char* s, std::streamsize n) {
  to_.add(err_, std::string_view(s, static_cast<std::size_t>(n)));
  return n;
}

void HeldOutput::add(bool err, std::string_view bytes) {
  // A part ends only when the stream changes: "a", "b" to out, then "c" to err, make two parts.
  if (parts_.empty() || parts_.back().first != err) parts_.emplace_back(err, std::string());
  parts_.back().second.append(bytes);
  bytes_ += bytes.size();
  if (bytes_ > kHeldBytes) release();
}

void HeldOutput::release() {
  for (const auto& [err, bytes] : parts_) {
    (err ? real_.err : real_.out) << bytes;
  }
  real_.out.flush();
  parts_.clear();
  bytes_ = 0;
}

}  // namespace quillet::cli
