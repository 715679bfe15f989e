// Fuzzes the REPEAT.$$$ decoder. Any bytes at all: a file that decodes
// encodes to bytes that decode to the same values. And values: whatever
// the carried values hold (texts with quotes, commas and line ends, any
// finite number), encoding then decoding gives them back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "flow/repeat_file.h"
#include "fuzz_check.h"

namespace {

using quillet::flow::CarriedValues;
using quillet::fuzz::check;

double finite(FuzzedDataProvider& in) {
  const double d = in.ConsumeFloatingPoint<double>();
  return std::isfinite(d) ? d : 0;
}

CarriedValues values_from(FuzzedDataProvider& in) {
  CarriedValues v;
  for (std::string* s : {&v.indiv_path, &v.notes_path, &v.text_path, &v.name_path, &v.marr_path,
                         &v.data_dir, &v.target_kind, &v.text_name}) {
    *s = in.ConsumeRandomLengthString(80);
  }
  for (double* d :
       {&v.current_rin, &v.last_rin, &v.group_stop_rin, &v.group_next, &v.text_line_count}) {
    *d = in.ConsumeBool() ? finite(in) : in.ConsumeIntegralInRange(-5, 70000);
  }
  // The list is carried only while a group is held.
  if (v.group_stop_rin > 0) {
    for (double& d : v.rin_list)
      d = in.ConsumeBool() ? finite(in) : in.ConsumeIntegral<std::uint16_t>();
  }
  // A menu choice; the file does not carry INT_MIN, which no menu gives.
  v.repeat_choice = in.ConsumeIntegralInRange(-1000, 1000);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto decoded = quillet::flow::decode_repeat_file(bytes)) {
    const std::string again = quillet::flow::encode_repeat_file(*decoded);
    const auto redecoded = quillet::flow::decode_repeat_file(again);
    check(redecoded && *redecoded == *decoded, "a decoded file does not encode to itself");
  }

  FuzzedDataProvider in(data, size);
  const CarriedValues v = values_from(in);
  const auto back = quillet::flow::decode_repeat_file(quillet::flow::encode_repeat_file(v));
  check(back.has_value(), "encoded values do not decode");
  check(*back == v, "encoded values decode to other values");
  return 0;
}
