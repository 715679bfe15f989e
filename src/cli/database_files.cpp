/*
 * Checks a PAF folder before a command works on it, and tells the user in words why it cannot be
 * used. find_database turns the folder into paths and looks for the files the command names;
 * individuals_in then counts the records of an INDIV2.DAT the caller has already opened. Both
 * complain under the command's word and return nothing on refusal, so the caller need only stop.
 */
#include "cli/internal/database_files.h"

#include <cerrno>

#include "os/file_error.h"
#include "paf/dos_path.h"

namespace quillet::cli {
namespace {

// "INDIV2.DAT" for "indiv2.dat": the names as PAF users know them.
std::string upper(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Why `dir`, whose files cannot be looked for, is no folder to look in.
std::string no_folder(CommandIo& io, const std::string& dir) {
  const std::string named = paf::without_trailing_slashes(dir);
  try {
    // The open is a probe: success means a file stands where the folder should be, and the error
    // code of a failure tells the other cases apart.
    io.fs.open(paf::host_path(named), os::OpenMode::read_only)->close();
    return dir + " is a file, not a folder; name the folder that holds the PAF files";
  } catch (const os::FileError& e) {
    // Without a system code the reason is in the detail, cut at its first comma, or taken whole
    // when it has none.
    if (e.code() == 0 && !e.detail().empty()) {
      return dir + " is " + e.detail().substr(0, e.detail().find(',')) + ", not a folder";
    }
    if (e.code() == ENOENT || e.code() == ENOTDIR) return "there is no folder " + dir;
    if (e.code() == EISDIR) return "the folder " + dir + " cannot be read";
    throw;
  }
}

std::string bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

std::optional<DatabasePaths> find_database(CommandIo& io, std::string_view word,
                                           const std::string& dir,
                                           std::initializer_list<std::string_view> files) {
  DatabasePaths paths = database_paths(dir);
  for (std::string_view name : files) {
    // The search ends at the first file not found, so one complaint is printed at most.
    const os::Found found = io.fs.find(paf::host_path(paths.data_dir + std::string(name)));
    if (found.kind == os::Found::Kind::no_directory) {
      complain(io, word, no_folder(io, dir));
      return std::nullopt;
    }
    if (found.kind == os::Found::Kind::no_file) {
      complain(io, word, "the folder " + dir + " holds no " + upper(name));
      return std::nullopt;
    }
  }
  return paths;
}

std::optional<std::uint32_t> individuals_in(CommandIo& io, std::string_view word,
                                            const std::string& dir, paf::IndividualFile& indiv) {
  const std::uint64_t length = indiv.records.length();
  // The division drops an incomplete record at the end.
  const std::uint64_t records = length / paf::IndividualRecord::kSize;
  // The first record is the header: 1 record means no individuals, 2 mean one. This also keeps
  // `records - 1` below from wrapping round.
  if (records < 2) {
    complain(io, word,
             "the database in " + dir + " holds no individuals: its INDIV2.DAT is " +
                 bytes(length) + ", " +
                 (records == 0 ? "not even a header record" : "a header only"));
    return std::nullopt;
  }
  // Compared in 64 bits, before the count is narrowed for the return.
  if (records - 1 > kMostIndividuals) {
    complain(io, word,
             "the INDIV2.DAT of " + dir + " is " + bytes(length) + ", " +
                 std::to_string(records - 1) + " individuals, more than the " +
                 std::to_string(kMostIndividuals) + " RINs can number; it is not used");
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(records - 1);
}

}  // namespace quillet::cli
