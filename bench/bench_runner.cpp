// quillet_bench_runner: the whole-program benchmark against the floor (run
// by scripts/bench). The program runs with --no-backup for the budgets;
// its time with the backup it makes by default is shown beside. Columns:
// the program, the floor, the crash-safe floor (one fdatasync per
// individual), the prefix-safe floor (that, plus the sync of INDIV2.DAT
// that a first note's link needs before the next individual's link when
// individuals are written one at a time; the program commits in groups
// and needs no such sync), the program's ratios to the three, the program with its backup, its peak
// memory. The slow-storage rows preload libquillet_slow_sync.so into the
// program and its floor alike (each fsync and fdatasync 5 ms slower); their
// floor makes a backup durable (two copies and their folder) and syncs
// each file once, and their budget is judged with the backup. Builds seeded databases
// with quillet_bench_database, then times each workload as a whole process through the program's
// normal screens (a pseudo-terminal, every key typed ahead) beside its floor programs, and prints
// the medians, the ratios, the peak memory and a PASS or FAIL per budget.
// A workload of the command line (`quillet add --map`) has the same run
// with one text for everyone in the floor's column, and is held to it.
//
//   quillet_bench_runner PROGRAM TOOL_DIR WORK_DIR [--runs N] [--only NAME]
//
// A single run, for a look with strace or perf (keys with \r for Enter),
// in DIR as it stands:
//
//   quillet_bench_runner --once DIR KEYS PROGRAM [ARG...]
//
// Every run starts from a fresh copy of the workload's database. The
// program and its floors run in turn, round after round, so that they meet
// the same load; a warm-up round is not counted, and the medians of N
// rounds (default 5) are. A ratio is the median of the rounds' ratios.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/pty_run.h"

namespace fs = std::filesystem;
using quillet::bench::run_in_pty;
using quillet::bench::RunResult;

namespace {

struct Database {
  std::string name;
  std::string kind;
  int individuals;
};

const Database kDatabases[] = {
    {"people-1000", "people", 1000},   {"people-4000", "people", 4000},
    {"people-10000", "people", 10000}, {"people-30000", "people", 30000},
    {"people-65535", "people", 65535}, {"dirty-65535", "dirty", 1000},
    {"mapped-1000", "mapped", 1000},   {"full-65535", "full", 65535},
    {"logged-1000", "logged", 1000},
};

// one_text_150: a run of the command line against the same run with one
// text for everyone, which stands in the floor's column.
enum class Budget { none, crash_safe_125, floor_150, floor_200, backed_up_200, one_text_150 };

struct Workload {
  std::string name;
  std::string database;
  std::string keys;
  std::vector<std::string> floor_args;  // quillet_floor_append's, or empty for the check
  Budget budget;
  int individuals;  // individuals written, for the cost per individual
  // A run of the command line in place of the screens: its arguments, and
  // those of the run it is measured against (Budget::one_text_150).
  std::vector<std::string> args = {};
  std::vector<std::string> baseline_args = {};
  bool slow = false;  // on slow storage: 5 ms a sync, the floor backed up and syncing once
};

// From the banner to the target choice, in the database's directory.
std::string locations(const std::string& text) { return "C\r\r" + text + "\rY"; }

std::string spread_rins(int count, int step) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    if (i > 0) list.push_back(',');
    list.append(std::to_string(1 + i * step));
  }
  return list;
}

// A workload's kind of run: its name without the size of its database
// ("A run, 1,000 individuals, 1-line text" and the same at 30,000 are one
// kind).
std::string kind_of(const Workload& w) {
  std::string digits = w.database.substr(w.database.find_last_of('-') + 1);
  for (std::size_t at = digits.size(); at > 3;) digits.insert(at -= 3, ",");
  std::string kind = w.name;
  for (std::size_t at; (at = kind.find(digits)) != std::string::npos;)
    kind.erase(at, digits.size());
  return kind;
}

std::vector<Workload> workloads() {
  const std::string g10k = spread_rins(200, 50);
  const std::string g65k = spread_rins(200, 327);
  return {
      {"A run, 1,000 individuals, 10-line text",
       "people-1000",
       locations("T10.TXT") + "AY" + "N",
       {"T10.TXT", "all"},
       Budget::crash_safe_125,
       1000},
      {"A run, 10,000 individuals, 10-line text",
       "people-10000",
       locations("T10.TXT") + "AY" + "N",
       {"T10.TXT", "all"},
       Budget::crash_safe_125,
       10000},
      {"A run, 1,000 individuals, 1-line text",
       "people-1000",
       locations("T1.TXT") + "AY" + "N",
       {"T1.TXT", "all"},
       Budget::crash_safe_125,
       1000},
      {"A run, 10,000 individuals, 1-line text",
       "people-10000",
       locations("T1.TXT") + "AY" + "N",
       {"T1.TXT", "all"},
       Budget::crash_safe_125,
       10000},
      {"A run, 30,000 individuals, 1-line text",
       "people-30000",
       locations("T1.TXT") + "AY" + "N",
       {"T1.TXT", "all"},
       Budget::crash_safe_125,
       30000},
      {"G run, 200 RINs of 10,000",
       "people-10000",
       locations("T10.TXT") + "G" + g10k + "\rY" + "N",
       {"T10.TXT", g10k},
       Budget::crash_safe_125,
       200},
      {"G run, 200 RINs of 65,535",
       "people-65535",
       locations("T10.TXT") + "G" + g65k + "\rY" + "N",
       {"T10.TXT", g65k},
       Budget::crash_safe_125,
       200},
      {"slow storage, A run, 1,000 individuals, 1-line text",
       "people-1000",
       locations("T1.TXT") + "AY" + "N",
       {"T1.TXT", "all"},
       Budget::none,
       1000,
       {},
       {},
       true},
      {"slow storage, A run, 4,000 individuals, 1-line text",
       "people-4000",
       locations("T1.TXT") + "AY" + "N",
       {"T1.TXT", "all"},
       Budget::backed_up_200,
       4000,
       {},
       {},
       true},
      {"slow storage, A run, 10,000 individuals, 1-line text",
       "people-10000",
       locations("T1.TXT") + "AY" + "N",
       {"T1.TXT", "all"},
       Budget::none,
       10000,
       {},
       {},
       true},
      {"slow storage, A run, 30,000 individuals, 1-line text",
       "people-30000",
       locations("T1.TXT") + "AY" + "N",
       {"T1.TXT", "all"},
       Budget::backed_up_200,
       30000,
       {},
       {},
       true},
      {"one individual, 704 lines",
       "people-10000",
       locations("T704.TXT") + "P" + "S5000\rY" + "N",
       {"T704.TXT", "5000"},
       Budget::floor_150,
       1},
      {"slow storage, one individual, 704 lines",
       "people-10000",
       locations("T704.TXT") + "P" + "S5000\rY" + "N",
       {"T704.TXT", "5000"},
       Budget::backed_up_200,
       1,
       {},
       {},
       true},
      {"add --map, 1,000 individuals, 1,000 3-line texts",
       "mapped-1000",
       "",
       {},
       Budget::one_text_150,
       1000,
       {"add", ".", "--map", "MAP.CSV", "--yes"},
       {"add", ".", "T3.TXT", "--all", "--yes", "--no-backup"}},
      {"note check, 65,535 blocks, every record to clean",
       "dirty-65535",
       locations("T1.TXT") + "S\r\rQ",
       {},
       Budget::floor_200,
       0},
  };
}

// A command that only reads, timed against its floor (a tool of
// TOOL_DIR with its arguments) and against the peer a user has today (a
// shell command line, PROGRAM standing for the program), when it has them.
// Budget: within 2 x the floor and faster than the peer; peak memory under
// 16 MiB.
struct ReadRow {
  std::string name;
  std::string database;
  std::vector<std::string> args;
  std::vector<std::string> floor = {};
  std::string peer = {};
  bool judged = true;  // false: its ratio is shown, and no budget is judged on it
};

std::vector<ReadRow> read_rows() {
  const std::string full = "full-65535";
  return {
      {"search a word, 65,535 individuals, notes full",
       full,
       {"search", ".", "Ashford"},
       {"quillet_floor_search", ".", "Ashford"},
       "PROGRAM notes . --all | grep -i Ashford"},
      {"search a regex, 65,535 individuals, notes full",
       full,
       {"search", ".", "--regex", "ash(ford|field)"},
       {"quillet_floor_search", ".", "ash(ford|field)", "regex"},
       "PROGRAM notes . --all | grep -iE 'ash(ford|field)'"},
      {"find a prefix, 65,535 individuals", full, {"find", ".", "SMI*"}},
      {"find by Soundex, 65,535 individuals", full, {"find", ".", "Robert", "--soundex"}},
      {"log over 100 runs", "logged-1000", {"log", "."}},
      // The export against reading the four files and writing as many
      // bytes once to a synced file, its floor, since an export must
      // write what it makes; beside it, for how far it stands from pure
      // reading, against reading them once.
      {"export, 65,535 individuals, notes full",
       full,
       {"export", ".", "--gedcom", "OUT.GED"},
       {"quillet_floor_read", ".", "write"}},
      {"export, against reading only (shown, not judged)",
       full,
       {"export", ".", "--gedcom", "OUT.GED"},
       {"quillet_floor_read", "."},
       "",
       false},
  };
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void copy_database(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

struct Contender {
  std::vector<std::string> argv;
  std::string keys;
  std::vector<std::string> env;
};

struct Timing {
  double seconds = 0;  // median
  long max_rss_kib = 0;
  std::vector<double> times;  // round by round
};

// Runs the contenders in turn, round after round (a warm-up round, then
// `runs` counted ones), each from a fresh copy of the database, so that
// all of them meet the same load on a shared machine. Returns the median
// time and the largest peak memory of each.
std::vector<Timing> time_rounds(const std::vector<Contender>& contenders, const fs::path& pristine,
                                const fs::path& scratch, int runs) {
  std::vector<Timing> timings(contenders.size());
  for (int round = 0; round <= runs; ++round) {
    for (std::size_t c = 0; c < contenders.size(); ++c) {
      copy_database(pristine, scratch);
      const RunResult r =
          run_in_pty(contenders[c].argv, scratch.string(), contenders[c].keys, contenders[c].env);
      if (r.exit_code != 0) {
        throw std::runtime_error(contenders[c].argv[0] + " ended with status " +
                                 std::to_string(r.exit_code) + " in " + scratch.string());
      }
      if (round == 0) continue;  // warm-up
      timings[c].times.push_back(r.seconds);
      timings[c].max_rss_kib = std::max(timings[c].max_rss_kib, r.max_rss_kib);
    }
  }
  for (Timing& t : timings) t.seconds = median(t.times);
  return timings;
}

// The median of the round-by-round ratios of a to b: steadier than the
// ratio of the medians when the machine's load drifts.
double ratio(const Timing& a, const Timing& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < a.times.size(); ++i) r.push_back(a.times[i] / b.times[i]);
  return median(r);
}

const char* verdict(bool pass) { return pass ? "PASS" : "FAIL"; }

// The rows of the commands that only read; false when one fails its budget.
bool time_reads(const std::vector<ReadRow>& rows, const std::string& program, const fs::path& tools,
                const fs::path& work, int runs, const std::string& only) {
  bool all_pass = true;
  bool header = false;
  for (const ReadRow& row : rows) {
    if (!only.empty() && row.name.find(only) == std::string::npos) continue;
    if (!header) {
      std::printf("\n%-50s %8s %8s %8s %6s %6s %8s  %s\n", "read-only command", "program", "floor",
                  "peer", "/floor", "/peer", "peak KiB", "budget");
      header = true;
    }
    std::vector<Contender> contenders = {{{program}, "", {}}};
    contenders[0].argv.insert(contenders[0].argv.end(), row.args.begin(), row.args.end());
    if (!row.floor.empty()) {
      std::vector<std::string> floor = {(tools / row.floor.front()).string()};
      floor.insert(floor.end(), row.floor.begin() + 1, row.floor.end());
      contenders.push_back({floor, "", {}});
    }
    if (!row.peer.empty()) {
      std::string line = row.peer;
      line.replace(line.find("PROGRAM"), 7, "'" + program + "'");
      contenders.push_back({{"/bin/sh", "-c", line}, "", {}});
    }
    const std::vector<Timing> t =
        time_rounds(contenders, work / row.database, work / "scratch", runs);
    const double to_floor = row.floor.empty() ? 0 : ratio(t[0], t[1]);
    const double to_peer = row.peer.empty() ? 0 : ratio(t[0], t.back());
    const bool small = t[0].max_rss_kib < 16 * 1024;
    bool pass = small;
    std::string budget = "< 16 MiB";
    if (!row.floor.empty()) {
      pass = pass && to_floor <= 2.0 && to_peer < 1.0;
      budget = "<= 2 x floor, < peer, < 16 MiB";
    }
    if (!row.judged) budget = "none, shown only";
    all_pass = all_pass && (pass || !row.judged);
    char floor_text[32] = "-";
    char peer_text[32] = "-";
    char to_floor_text[32] = "-";
    char to_peer_text[32] = "-";
    if (!row.floor.empty()) {
      std::snprintf(floor_text, sizeof floor_text, "%.4f", t[1].seconds);
      std::snprintf(to_floor_text, sizeof to_floor_text, "%.2f", to_floor);
    }
    if (!row.peer.empty()) {
      std::snprintf(peer_text, sizeof peer_text, "%.4f", t.back().seconds);
      std::snprintf(to_peer_text, sizeof to_peer_text, "%.2f", to_peer);
    }
    std::printf("%-50s %8.4f %8s %8s %6s %6s %8ld  %s %s\n", row.name.c_str(), t[0].seconds,
                floor_text, peer_text, to_floor_text, to_peer_text, t[0].max_rss_kib,
                budget.c_str(), row.judged ? verdict(pass) : "");
    std::fflush(stdout);
  }
  return all_pass;
}

}  // namespace

int once(int argc, char** argv) {
  std::string keys;
  for (const char* p = argv[3]; *p != '\0'; ++p) {
    if (p[0] == '\\' && p[1] == 'r') {
      keys += '\r';
      ++p;
    } else {
      keys += *p;
    }
  }
  const std::vector<std::string> args(argv + 4, argv + argc);
  const RunResult r = run_in_pty(args, argv[2], keys);
  std::printf("%.4f s, peak %ld KiB, exit status %d\n", r.seconds, r.max_rss_kib, r.exit_code);
  return r.exit_code == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "--once") return once(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s PROGRAM TOOL_DIR WORK_DIR [--runs N] [--only TEXT]\n", argv[0]);
    return 2;
  }
  const std::string program = fs::absolute(argv[1]).string();
  const fs::path tools = fs::absolute(argv[2]);
  const fs::path work = fs::absolute(argv[3]);
  int runs = 5;
  std::string only;
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (opt == "--only") only = argv[i + 1];
  }

  try {
    const std::vector<Workload> all = workloads();
    const std::vector<ReadRow> reads = read_rows();
    std::map<std::string, bool> needed;
    for (const auto& w : all) {
      if (only.empty() || w.name.find(only) != std::string::npos) needed[w.database] = true;
    }
    for (const auto& r : reads) {
      if (only.empty() || r.name.find(only) != std::string::npos) needed[r.database] = true;
    }
    for (const Database& db : kDatabases) {
      if (!needed[db.name]) continue;
      const fs::path dir = work / db.name;
      if (fs::exists(dir / "INDIV2.DAT")) continue;  // seeded: the same bytes every time
      const std::string cmd = "'" + (tools / "quillet_bench_database").string() + "' '" +
                              dir.string() + "' " + db.kind + " " + std::to_string(db.individuals) +
                              " 1";
      if (std::system(cmd.c_str()) != 0) throw std::runtime_error("cannot build " + db.name);
    }

    const fs::path scratch = work / "scratch";
    const std::string floor_append = (tools / "quillet_floor_append").string();
    const std::string floor_check = (tools / "quillet_floor_check").string();
    const std::string slow_sync = (tools / "libquillet_slow_sync.so").string();
    std::printf("%-50s %8s %8s %8s %8s %6s %6s %7s %9s %8s  %s\n", "workload", "program", "floor",
                "safe", "prefix", "/floor", "/safe", "/prefix", "w/ backup", "peak KiB", "budget");
    bool all_pass = true;
    long rss_min = 1L << 40;
    long rss_max = 0;
    // Peak memory of each kind of run, by database size: it must not grow
    // with the database (the kinds differ by their text and group sizes).
    std::map<std::string, std::pair<long, long>> rss_by_kind;
    std::map<std::string, double> per_individual;
    for (const Workload& w : all) {
      if (!only.empty() && w.name.find(only) == std::string::npos) continue;
      const fs::path pristine = work / w.database;
      // The budgets hold for the note work itself, so the program is
      // measured without its backup; its run with the backup is shown
      // beside it.
      const std::vector<std::string> env;
      const std::vector<std::string> slow_env = {"LD_PRELOAD=" + slow_sync};
      std::vector<Contender> contenders = {{{program, "--no-backup"}, w.keys, env}};
      std::vector<std::string> backed_up_argv = {program};
      if (w.slow) {
        // On slow storage the sync per individual of the crash-safe floor
        // takes minutes: the floor is the least a run with its backup
        // does, the two copies and their folder made durable, then one
        // sync per file.
        for (Contender& c : contenders) c.env = slow_env;
        std::vector<std::string> args = {floor_append, "."};
        args.insert(args.end(), w.floor_args.begin(), w.floor_args.end());
        args.push_back("backed-up");
        contenders.push_back({args, "", slow_env});
      } else if (!w.args.empty()) {
        // A command line: the option goes after the command's arguments.
        contenders[0].argv = {program};
        contenders[0].argv.insert(contenders[0].argv.end(), w.args.begin(), w.args.end());
        backed_up_argv = contenders[0].argv;
        contenders[0].argv.push_back("--no-backup");
        std::vector<std::string> baseline = {program};
        baseline.insert(baseline.end(), w.baseline_args.begin(), w.baseline_args.end());
        contenders.push_back({baseline, "", env});
      } else if (w.floor_args.empty()) {
        contenders.push_back({{floor_check, "."}, "", env});
      } else {
        std::vector<std::string> args = {floor_append, "."};
        args.insert(args.end(), w.floor_args.begin(), w.floor_args.end());
        contenders.push_back({args, "", env});
        args.push_back("sync");
        contenders.push_back({args, "", env});
        args.back() = "prefix";
        contenders.push_back({args, "", env});
      }
      contenders.push_back({backed_up_argv, w.keys, w.slow ? slow_env : env});
      const std::vector<Timing> t = time_rounds(contenders, pristine, scratch, runs);
      const Timing& prog = t[0];
      const Timing& floor = t[1];
      const std::optional<Timing> safe = t.size() > 3 ? std::optional(t[2]) : std::nullopt;
      const std::optional<Timing> prefix = t.size() > 4 ? std::optional(t[3]) : std::nullopt;
      const Timing& backed_up = t.back();
      const double to_floor = ratio(prog, floor);
      const double to_safe = safe ? ratio(prog, *safe) : 0;
      const double to_prefix = prefix ? ratio(prog, *prefix) : 0;
      bool pass = true;
      std::string budget;
      switch (w.budget) {
        case Budget::crash_safe_125:
          pass = to_safe <= 1.25;
          budget = "<= 1.25 x safe";
          break;
        case Budget::floor_150:
          pass = safe && std::min(to_floor, to_safe) <= 1.5;
          budget = "<= 1.5 x floor";
          break;
        case Budget::floor_200:
          pass = to_floor <= 2.0;
          budget = "<= 2 x floor";
          break;
        case Budget::backed_up_200: {
          const double r = ratio(backed_up, floor);
          pass = r <= 2.0;
          char text[64];
          std::snprintf(text, sizeof text, "w/ backup %.2f <= 2 x floor", r);
          budget = text;
          break;
        }
        case Budget::one_text_150:
          pass = to_floor <= 1.5;
          budget = "<= 1.5 x one text";
          break;
        case Budget::none: break;
      }
      all_pass = all_pass && pass;
      const long rss = std::max(prog.max_rss_kib, backed_up.max_rss_kib);
      rss_min = std::min(rss_min, rss);
      rss_max = std::max(rss_max, rss);
      auto [kind_it, fresh] = rss_by_kind.try_emplace(kind_of(w), rss, rss);
      if (!fresh) {
        kind_it->second.first = std::min(kind_it->second.first, rss);
        kind_it->second.second = std::max(kind_it->second.second, rss);
      }
      if (w.individuals > 0) per_individual[w.name] = prog.seconds / w.individuals;
      char safe_text[32] = "-";
      char to_safe_text[32] = "-";
      char prefix_text[32] = "-";
      char to_prefix_text[32] = "-";
      if (safe && prefix) {
        std::snprintf(safe_text, sizeof safe_text, "%.4f", safe->seconds);
        std::snprintf(to_safe_text, sizeof to_safe_text, "%.2f", to_safe);
        std::snprintf(prefix_text, sizeof prefix_text, "%.4f", prefix->seconds);
        std::snprintf(to_prefix_text, sizeof to_prefix_text, "%.2f", to_prefix);
      }
      std::printf("%-50s %8.4f %8.4f %8s %8s %6.2f %6s %7s %9.4f %8ld  %s %s\n", w.name.c_str(),
                  prog.seconds, floor.seconds, safe_text, prefix_text, to_floor, to_safe_text,
                  to_prefix_text, backed_up.seconds, rss, budget.c_str(), verdict(pass));
      std::fflush(stdout);
    }

    all_pass = time_reads(reads, program, tools, work, runs, only) && all_pass;
    if (rss_max > 0) {
      const bool small = rss_max < 8 * 1024;
      long spread = 0;
      for (const auto& [kind, range] : rss_by_kind) {
        spread = std::max(spread, range.second - range.first);
      }
      const bool flat = spread < 1024;
      std::printf(
          "peak memory %ld to %ld KiB: < 8 MiB %s; flat as the database grows (each kind of run "
          "within 1 MiB, at most %ld KiB apart) %s\n",
          rss_min, rss_max, verdict(small), spread, verdict(flat));
      all_pass = all_pass && small && flat;
    }
    const auto a = [&](const char* name) {
      const auto it = per_individual.find(name);
      return it == per_individual.end() ? 0.0 : it->second;
    };
    const double a1 = a("A run, 1,000 individuals, 1-line text");
    const double a10 = a("A run, 10,000 individuals, 1-line text");
    const double a30 = a("A run, 30,000 individuals, 1-line text");
    if (a1 > 0 && a10 > 0 && a30 > 0) {
      // Cost per individual may fall as fixed costs spread; it must not rise
      // beyond noise as the database grows.
      const bool linear = a30 <= 1.25 * a1 && a10 <= 1.25 * a1;
      std::printf(
          "A run per individual (1-line text): 1,000: %.1f us, 10,000: %.1f us, "
          "30,000: %.1f us: grows no faster than the data %s\n",
          a1 * 1e6, a10 * 1e6, a30 * 1e6, verdict(linear));
      all_pass = all_pass && linear;
    }
    std::printf("%s\n", all_pass ? "all budgets PASS" : "some budget FAILS");
    return all_pass ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillet_bench_runner: %s\n", e.what());
    return 2;
  }
}
