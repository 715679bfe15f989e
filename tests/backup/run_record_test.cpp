// The run record's text: what goes in comes out, a part cut short or
// damaged anywhere ends the record there, and a part out of order is no
// part of it. Its file: written where the run's backup is, or beside the
// database, and found again as the latest run's.
#include "backup/record/run_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "backup/backup_folders.h"
#include "backup/database_backup.h"
#include "backup/record/run_record_file.h"
#include "backup/record/run_record_reader.h"
#include "os/file_error.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace quillet::backup {
namespace {

using Kind = RecordedLink::Kind;

RecordedTurn pointer_turn(std::uint32_t pos, std::uint32_t rin, std::uint64_t from,
                          std::uint64_t to) {
  return {pos, rin, from, to, {Kind::notes_pointer, rin + 1, 1, "0", std::to_string(from), {}}};
}

RecordedTurn chain_turn(std::uint32_t pos, std::uint32_t rin, std::uint64_t from, std::uint64_t to,
                        std::vector<std::uint32_t> others = {}) {
  return {pos,
          rin,
          from,
          to,
          {Kind::chain_end, 2 * rin + 7, 2, link_digest({1, 2, std::uint8_t(rin)}),
           link_digest({3, 4, std::uint8_t(rin)}), std::move(others)}};
}

RunStart start() {
  RunStart s;
  s.run = "add TEXT.TXT to RIN 1, 2, 3, 3, 9";
  s.lines = {"AB", "", std::string("\x80\xff\x20 x", 5)};
  s.past_limit = true;
  s.rins = {1, 2, 3, 3, 9};
  return s;
}

RecordedGroup group(std::uint64_t next_free, std::vector<RecordedTurn> turns) {
  RecordedGroup g;
  g.header_before.fill(' ');
  g.header_before[0] = 0x7f;
  paf::put_last_block(g.header_before, static_cast<std::uint32_t>(next_free - 1));
  g.next_free_before = next_free;
  g.length_before = next_free * 256 + 100;
  g.turns = std::move(turns);
  return g;
}

const std::vector<RecordedGroup> kGroups = {
    group(9, {pointer_turn(0, 1, 9, 10), chain_turn(1, 2, 10, 10),
              chain_turn(2, 3, 10, 12, {13, 17})}),
    group(12, {chain_turn(3, 3, 12, 13)}),
};

void ends_at_the_cut(const std::string& text, std::size_t start_end, std::size_t first_end,
                     std::size_t second_end);

// The record of kGroups, as this version writes it (numbered) or as an
// older one did.
std::string whole(RunEnd end, bool numbered = false) {
  std::string text = format_start(start());
  std::uint32_t n = 0;
  for (const RecordedGroup& g : kGroups) text += format_group(g, numbered ? ++n : 0);
  if (end == RunEnd::open) return text;
  return text + (numbered ? format_end(end, 4, n) : format_end(end, 4));
}

TEST(RunRecord, ReadsBackWhatWasWritten) {
  for (const RunEnd end : {RunEnd::open, RunEnd::finished, RunEnd::stopped}) {
    const std::optional<RunRecord> r = parse_run_record(whole(end));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->start, start());
    EXPECT_EQ(r->groups, kGroups);
    EXPECT_EQ(r->end, end);
    EXPECT_EQ(r->stopped_at, end == RunEnd::stopped ? 4u : 0u);
  }
  RunStart one;
  one.rins = {5, 6, 7, 8, 1};
  EXPECT_NE(format_start(one).find("rins: 5-8 1\n"), std::string::npos);
  EXPECT_EQ(parse_run_record(format_start(one))->start, one);
}

// A run of own texts: each distinct text once, each position naming its
// own; a start of one text is still written as it always was, and a
// reader of one text, which knows only that title, takes no own texts.
TEST(RunRecord, ReadsBackARunOfOwnTexts) {
  RunStart own;
  own.run = "add the texts of MAP.CSV to 4 individuals of the map";
  own.rins = {4, 2, 7, 3};
  own.texts = {{{"AB", ""}, false}, {{}, true}, {{std::string("\x01z", 2)}, false}};
  own.text_of = {0, 1, 0, 2};
  const std::string text = format_start(own) + format_group(group(9, {chain_turn(0, 4, 9, 9)}));
  EXPECT_TRUE(text.starts_with("quillet run record of own texts\n"));
  const std::optional<RunRecord> r = parse_run_record(text);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->start, own);
  EXPECT_EQ(r->groups.size(), 1u);
  EXPECT_TRUE(format_start(start()).starts_with("quillet run record\nrun: "));
  EXPECT_FALSE(parse_run_record(format_start(start()))->start.own_texts());

  // A position naming a text that is not there, or a position without a
  // text, is no start.
  for (const std::vector<std::uint32_t>& text_of :
       {std::vector<std::uint32_t>{0, 1, 0, 3}, {0, 1, 0}}) {
    RunStart bad = own;
    bad.text_of = text_of;
    EXPECT_FALSE(parse_run_record(format_start(bad)));
  }
}

// A text's name may hold a line break or another control character: the
// record is kept line by line, so its description is written on one line
// with '?' for them, and the start is read back whole, own texts or not.
TEST(RunRecord, ADescriptionWithALineBreakIsReadBackOnOneLine) {
  RunStart one = start();
  one.run = "add A\nrins: 7\x1b[1m.TXT to RIN 1";
  RunStart own;
  own.run = "add the texts of A\nB.CSV to 1 individual of the map";
  own.rins = {4};
  own.texts = {{{"AB"}, false}};
  own.text_of = {0};
  OwnTextsStart streamed(own.run);
  streamed.add(own.texts[0]);
  const std::string streamed_bytes = streamed.take() + streamed.finish(own.rins);
  for (const std::string& text : {format_start(one), format_start(own), streamed_bytes}) {
    const std::optional<RunRecord> r = parse_run_record(text);
    ASSERT_TRUE(r) << text;
    EXPECT_EQ(r->start.run.find_first_of("\n\x1b"), std::string::npos);
  }
  EXPECT_EQ(parse_run_record(format_start(one))->start.run, "add A?rins: 7?[1m.TXT to RIN 1");
  EXPECT_EQ(parse_run_record(format_start(one))->start.rins, one.rins);
}

// A crash may keep any prefix of the appended parts, or a later write
// without an earlier one (a hole of zeros): every whole part before the
// cut is read, nothing from it on.
// Made one position at a time, a start of own texts has the bytes of the
// same start made whole: a text seen again (known by its digest) is named,
// not written, and texts that differ only in their line breaks or their
// limit stay apart.
TEST(RunRecord, AStartOfOwnTextsMadeAsItsTextsAreReadIsTheSame) {
  const std::vector<RecordedText> texts = {
      {{"AB", ""}, false}, {{"AB"}, false}, {{"A", "B"}, false}, {{"AB"}, true}, {{}, false}};
  RunStart whole;
  whole.run = "add the texts of MAP.CSV to 7 individuals of the map";
  whole.rins = {4, 2, 7, 3, 8, 9, 10};
  whole.texts = texts;
  whole.text_of = {0, 1, 0, 2, 3, 4, 1};
  OwnTextsStart streamed(whole.run);
  std::string bytes;
  for (const std::uint32_t t : whole.text_of) {
    streamed.add(texts[t]);
    bytes += streamed.take();
  }
  bytes += streamed.finish(whole.rins);
  EXPECT_EQ(bytes, format_start(whole));
  ASSERT_TRUE(parse_run_record(bytes));
  EXPECT_EQ(parse_run_record(bytes)->start, whole);
}

TEST(RunRecord, EndsAtThePartThatIsCutShortOrDamaged) {
  for (const bool numbered : {false, true}) {
    SCOPED_TRACE(numbered ? "numbered" : "of an older version");
    const std::string text = whole(RunEnd::finished, numbered);
    const std::size_t start_end = format_start(start()).size();
    const std::size_t first_end = start_end + format_group(kGroups[0], numbered ? 1 : 0).size();
    const std::size_t second_end = first_end + format_group(kGroups[1], numbered ? 2 : 0).size();
    ends_at_the_cut(text, start_end, first_end, second_end);
  }
}

// Every part of `text` that a cut at byte n, or a hole there, leaves whole
// is read, nothing from it on.
void ends_at_the_cut(const std::string& text, std::size_t start_end, std::size_t first_end,
                     std::size_t second_end) {
  for (std::size_t n = 0; n <= text.size(); ++n) {
    SCOPED_TRACE(n);
    for (const bool hole : {false, true}) {
      std::string cut = text.substr(0, n);
      if (hole) {
        cut = text;
        if (n == text.size()) continue;
        cut[n] = '\0';
      }
      // A part is whole when it ends at or before byte n.
      const std::optional<RunRecord> r = parse_run_record(cut);
      if (n < start_end) {
        EXPECT_FALSE(r);
        continue;
      }
      ASSERT_TRUE(r);
      EXPECT_EQ(r->groups.size(), n >= second_end ? 2u : n >= first_end ? 1u : 0u);
      EXPECT_EQ(r->end, n >= text.size() ? RunEnd::finished : RunEnd::open);
    }
  }
}

// Numbered parts read back with their numbers, and parts numbered
// otherwise than they stand are refused whole: some were lost, and what
// is left reads as a record that is whole.
TEST(RunRecord, APartLostBetweenWholeOnesIsRefused) {
  const std::optional<RunRecord> r = parse_run_record(whole(RunEnd::finished, true));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->numbered);
  ASSERT_EQ(r->groups.size(), 2u);
  EXPECT_EQ(r->groups[0].number, 1u);
  EXPECT_EQ(r->groups[1].number, 2u);
  const std::optional<RunRecord> older = parse_run_record(whole(RunEnd::finished, false));
  ASSERT_TRUE(older);
  EXPECT_FALSE(older->numbered);
  EXPECT_EQ(older->groups, kGroups);
  EXPECT_EQ(older->end, RunEnd::finished);

  const std::string head = format_start(start());
  const std::string one = format_group(kGroups[0], 1);
  struct Case {
    const char* name;
    std::string parts;  // after the start
    const char* says;
  };
  const Case cases[] = {
      {"the second group lost", one + format_group(kGroups[1], 3),
       "its group 3 comes after group 1"},
      {"the first group lost", format_group(kGroups[0], 2), "its first group is numbered 2"},
      {"the end counts more", one + format_end(RunEnd::finished, 0, 2),
       "its end says that the run recorded 2 groups, and it holds 1"},
      {"a stop counts fewer", one + format_group(kGroups[1], 2) + format_end(RunEnd::stopped, 4, 1),
       "its end says that the run recorded 1 groups, and it holds 2"},
      {"a group without its number", one + format_group(kGroups[1], 0),
       "some of its parts are numbered and some are not"},
      {"an end without the count", one + format_end(RunEnd::finished, 0),
       "some of its parts are numbered and some are not"},
      {"a count after groups without numbers",
       format_group(kGroups[0], 0) + format_end(RunEnd::finished, 0, 1),
       "some of its parts are numbered and some are not"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      parse_run_record(head + c.parts);
      ADD_FAILURE() << "read";
    } catch (const DamagedRunRecord& e) {
      EXPECT_EQ(e.message(),
                std::string("the run record is damaged: ") + c.says + ", so parts of it were lost");
    }
  }
  // A part misnumbered but cut short is where a crash cut the record.
  std::string torn = format_group(kGroups[1], 3);
  torn.resize(torn.size() - 5);
  EXPECT_EQ(parse_run_record(head + one + torn)->groups.size(), 1u);
}

TEST(RunRecord, APartOutOfOrderEndsTheRecord) {
  struct Case {
    const char* name;
    RecordedGroup bad;
  };
  const Case cases[] = {
      {"a position already passed", group(12, {chain_turn(1, 2, 12, 13)})},
      {"a RIN not at its position", group(12, {chain_turn(3, 9, 12, 13)})},
      {"a position past the run", group(12, {chain_turn(5, 9, 12, 13)})},
      {"one RIN twice", group(12, {chain_turn(3, 3, 12, 13), chain_turn(4, 3, 13, 13)})},
      {"blocks not after the group's", group(12, {chain_turn(3, 3, 11, 13)})},
      {"blocks not after the turn before",
       group(12, {chain_turn(3, 3, 12, 13), chain_turn(4, 9, 14, 15)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = format_start(start()) + format_group(kGroups[0]) +
                             format_group(c.bad) + format_end(RunEnd::finished, 0);
    const std::optional<RunRecord> r = parse_run_record(text);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->groups.size(), 1u);
    EXPECT_EQ(r->end, RunEnd::open);
  }
  EXPECT_EQ(parse_run_record(format_start(start()) + format_end(RunEnd::stopped, 6))->end,
            RunEnd::open);
}

class RunRecordFile : public ::testing::Test {
 protected:
  std::string dir() const { return db.str() + "/"; }
  testing::TempDir db;
  std::unique_ptr<os::FileSystem> real = os::make_posix_file_system(".");
  testing::FaultyFileSystem fs{*real};
};

TEST_F(RunRecordFile, EachPartIsSyncedBeforeTheWritesItDescribes) {
  const std::string path = run_record_path(dir(), "");
  fs.remember_syncs();
  RunRecordWriter w = RunRecordWriter::create(fs, dir(), path, start());
  EXPECT_EQ(fs.count(os::FileOp::sync), 2);  // the file and its directory
  EXPECT_TRUE(fs.unsynced().empty());
  w.add_group(kGroups[0]);
  EXPECT_TRUE(fs.unsynced().empty());
  const int syncs = fs.count(os::FileOp::sync);
  w.end(RunEnd::stopped, 3);
  EXPECT_EQ(fs.count(os::FileOp::sync), syncs) << "no write waits for the end";
  w.close();
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777u, 0600u);

  const std::optional<FoundRunRecord> found = latest_run_record(fs, dir());
  ASSERT_TRUE(found && found->record);
  EXPECT_EQ(found->path, path);
  EXPECT_EQ(found->record->groups(), 1u);
  EXPECT_TRUE(cut_short(found));
}

// A start of own texts goes out as its texts are read and is synced, with
// its directory, only once whole; a text that cannot be read leaves the
// record before it as it was, and nothing half made.
TEST_F(RunRecordFile, AStartOfOwnTextsIsSyncedWholeOrLeavesNoRecord) {
  const std::string path = run_record_path(dir(), "");
  const std::vector<std::uint32_t> rins = {3, 5, 8};
  const std::vector<RecordedText> texts = {{{"one"}, false}, {{"two"}, true}, {{"one"}, false}};
  const RecordedGroup first = group(9, {chain_turn(0, 3, 9, 9)});
  fs.remember_syncs();
  RunRecordWriter w = RunRecordWriter::create_own(
      fs, dir(), path, "add the texts of MAP.CSV", rins,
      [&](const RunRecordWriter::EachText& each) {
        for (const RecordedText& t : texts) each(t);
      },
      &first);
  EXPECT_EQ(fs.count(os::FileOp::sync), 2);  // the file and its directory
  EXPECT_TRUE(fs.unsynced().empty());
  w.close();
  ASSERT_TRUE(cut_short(latest_run_record(fs, dir())));
  const std::optional<RunRecord> found = parse_run_record(testing::read_file(path));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->start.texts, (std::vector<RecordedText>{texts[0], texts[1]}));
  EXPECT_EQ(found->start.text_of, (std::vector<std::uint32_t>{0, 1, 0}));
  RecordedGroup first_numbered = first;
  first_numbered.number = 1;
  EXPECT_EQ(found->groups, std::vector<RecordedGroup>{first_numbered});

  EXPECT_THROW(RunRecordWriter::create_own(fs, dir(), path, "add the texts of MAP.CSV", rins,
                                           [&](const RunRecordWriter::EachText& each) {
                                             each(texts[0]);
                                             throw os::FileError(os::FileOp::read, "t2.txt", 0,
                                                                 "not text");
                                           }),
               os::FileError);
  EXPECT_NE(fs.find(path + ".new").kind, os::Found::Kind::file);
  const std::optional<RunRecord> kept = parse_run_record(testing::read_file(path));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->start, found->start) << "the earlier record stays as it was";
}

// The writer of a start of own texts tells where each text lies in the
// record as its reader finds it again, texts that go out in writes of
// their own included, so that a run can take its texts from its record.
TEST_F(RunRecordFile, AStartOfOwnTextsSaysWhereItsTextsLieAsTheReaderFindsThem) {
  const std::string path = run_record_path(dir(), "");
  const std::vector<std::uint32_t> rins = {3, 5, 8, 2, 1};
  const RecordedText large{std::vector<std::string>(700, std::string(200, 'L')), true};
  const std::vector<RecordedText> texts = {
      {{"one"}, false}, large, {{"one"}, false}, {{"two", ""}, false}, large};
  const RecordedGroup first = group(9, {chain_turn(0, 3, 9, 9)});
  RunOutline outline;
  RunRecordWriter w = RunRecordWriter::create_own(
      fs, dir(), path, "add the texts of MAP.CSV", rins,
      [&](const RunRecordWriter::EachText& each) {
        for (const RecordedText& t : texts) each(t);
      },
      &first, &outline);
  const std::optional<RunOutline> read = read_run_outline(*w.file());
  ASSERT_TRUE(read);
  EXPECT_EQ(outline.run, read->run);
  EXPECT_EQ(outline.rins, read->rins);
  EXPECT_EQ(outline.text_of, (std::vector<std::uint32_t>{0, 1, 0, 2, 1}));
  EXPECT_EQ(outline.text_of, read->text_of);
  EXPECT_EQ(outline.text_at, read->text_at);
  for (std::size_t p = 0; p < rins.size(); ++p) {
    EXPECT_EQ(read_recorded_text(*w.file(), outline, outline.text_of[p]), texts[p]) << p;
  }
  w.close();
}

// The manifest that makes `folder` a backup of this program's, whose
// record is read.
void write_manifest(const std::string& folder) {
  Manifest m;
  m.run = "run";
  m.started = "2026-12-23 19:40:12";
  for (const char* name : kBackedUpFiles) m.before[name] = {0, std::string(64, '0')};
  testing::write_file(folder + kManifestName, format_manifest(m));
  ::chmod((folder + kManifestName).c_str(), 0600);
}

// A backup folder as the program makes it (0700, in a 0700
// quillet-backups, with its manifest), numbered `sequence`; its host path.
std::string backup_folder(const testing::TempDir& db, std::uint64_t sequence, bool undone = false) {
  const std::string top = db.file(kBackupsFolder);
  std::filesystem::create_directories(top);
  ::chmod(top.c_str(), 0700);
  const std::string name =
      folder_name(sequence, 1766518812) + (undone ? std::string(kUndoneSuffix) : std::string());
  const std::string folder = top + "/" + name;
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0700);
  write_manifest(folder + "/");
  return folder + "/";
}

TEST_F(RunRecordFile, TheLatestRunIsTheLooseRecordElseTheLatestBackupsThatWasNotUndone) {
  EXPECT_FALSE(latest_run_record(fs, dir()));
  const std::string in_folder = backup_folder(db, 1);
  backup_folder(db, 2, true);
  EXPECT_FALSE(latest_run_record(fs, dir())) << "no run left a record";

  EXPECT_EQ(run_record_path(dir(), in_folder), in_folder + kRunRecordName);
  RunRecordWriter::create(fs, dir(), run_record_path(dir(), in_folder), start()).close();
  ASSERT_TRUE(latest_run_record(fs, dir()));
  EXPECT_EQ(latest_run_record(fs, dir())->path, in_folder + kRunRecordName);

  RunRecordWriter loose = RunRecordWriter::create(fs, dir(), run_record_path(dir(), ""), start());
  loose.end(RunEnd::finished);
  loose.close();
  const std::optional<FoundRunRecord> found = latest_run_record(fs, dir());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, dir() + kLooseRunRecordName);
  EXPECT_FALSE(cut_short(found));
  // A second run without a backup starts its record afresh.
  RunRecordWriter::create(fs, dir(), run_record_path(dir(), ""), start()).close();
  EXPECT_TRUE(cut_short(latest_run_record(fs, dir())));

  // A run with a backup takes the place of the loose record; a later
  // backup whose run wrote no notes leaves it the latest.
  const std::string later = backup_folder(db, 3);
  RunRecordWriter::create(fs, dir(), run_record_path(dir(), later), start()).close();
  EXPECT_FALSE(std::filesystem::exists(dir() + kLooseRunRecordName));
  backup_folder(db, 4);
  ASSERT_TRUE(latest_run_record(fs, dir()));
  EXPECT_EQ(latest_run_record(fs, dir())->path, later + kRunRecordName);
}

// A record is named only once its start is synced whole, so a start that
// does not read under its name was damaged since: it is said, never taken
// for a run that wrote nothing (which would leave a run cut short with
// nothing to resume it, or name the run before it as the latest).
TEST_F(RunRecordFile, ARecordWhoseStartWasDamagedIsSaidNotPassedOver) {
  const std::string earlier = backup_folder(db, 1);
  RunRecordWriter::create(fs, dir(), run_record_path(dir(), earlier), start()).close();
  const std::string later = backup_folder(db, 2);
  for (const std::string& path : {later + kRunRecordName, dir() + kLooseRunRecordName}) {
    SCOPED_TRACE(path);
    RunRecordWriter::create(fs, dir(), path, start(), &kGroups[0]).close();
    std::string bytes = testing::read_file(path);
    bytes[bytes.find("rins: ") + 6] ^= 1;
    testing::write_file(path, bytes);
    EXPECT_THROW(latest_run_record(fs, dir()), DamagedRunRecord);
  }
}

TEST_F(RunRecordFile, ALooseRecordSomeoneElseCouldHaveWrittenIsRefused) {
  // Beside the database, where others may be able to write: a record is
  // read only when it is the user's own (or root's) and nobody else's to
  // change, so that a planted one can never decide what resume writes.
  const std::string path = run_record_path(dir(), "");
  struct Case {
    const char* what;
    std::function<void()> make;
    bool needs_root;
  };
  const std::vector<Case> cases = {
      {"is writable by others", [&] { ::chmod(path.c_str(), 0666); }, false},
      {"is writable by others", [&] { ::chmod(path.c_str(), 0620); }, false},
      {"is a symbolic link",
       [&] {
         std::filesystem::rename(path, dir() + "elsewhere.txt");
         std::filesystem::create_symlink("elsewhere.txt", path);
       },
       false},
      {"belongs to another user", [&] { ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && ::geteuid() != 0) continue;
    std::filesystem::remove(path);
    std::filesystem::remove(dir() + "elsewhere.txt");
    RunRecordWriter::create(fs, dir(), path, start()).close();
    ASSERT_TRUE(cut_short(latest_run_record(fs, dir())));
    c.make();
    try {
      latest_run_record(fs, dir());
      ADD_FAILURE() << "the record was read";
    } catch (const UntrustedBackups& e) {
      EXPECT_EQ(e.message(),
                path + " " + c.what + ": it is no run record of this program's, and is not read");
    }
  }
}

// A record is read only in a backup folder of this program's, with its
// trusted manifest, at the folder's descriptor: a link planted among the
// folders (to another database's backup), a folder without a manifest or
// with one anybody could have written are passed over, and a record that
// is a link is refused, so that no other run's record can decide what a
// resume writes.
TEST_F(RunRecordFile, ARecordIsReadOnlyInABackupFolderOfThisProgramsAndNeverThroughALink) {
  testing::TempDir other;  // another database, whose latest backup holds a record
  const std::string theirs = backup_folder(other, 7);
  RunRecordWriter::create(fs, other.str() + "/", run_record_path(other.str() + "/", theirs),
                          start())
      .close();
  struct Case {
    const char* what;
    std::function<void(const std::string& top)> plant;
    bool refused;
  };
  const std::string newest = folder_name(999999, 4070908800);
  const auto copy_theirs = [&](const std::string& to) {
    std::filesystem::copy(theirs, to);
    ::chmod(to.c_str(), 0700);
    for (const char* name : {kManifestName, kRunRecordName}) {
      ::chmod((to + "/" + name).c_str(), 0600);
    }
  };
  const std::vector<Case> cases = {
      {"a link to another database's backup folder",
       [&](const std::string& top) {
         std::filesystem::create_directory_symlink(theirs, top + newest);
       },
       false},
      {"a folder without a manifest",
       [&](const std::string& top) {
         copy_theirs(top + newest);
         std::filesystem::remove(top + newest + "/" + kManifestName);
       },
       false},
      // A manifest there that is not to be trusted leaves the run of that
      // folder unknown: no earlier run is taken for the latest.
      {"a folder whose manifest others may write",
       [&](const std::string& top) {
         copy_theirs(top + newest);
         ::chmod((top + newest + "/" + kManifestName).c_str(), 0666);
       },
       true},
      {"a folder whose manifest does not read",
       [&](const std::string& top) {
         copy_theirs(top + newest);
         testing::write_file(top + newest + "/" + kManifestName, "quillet backup\nrun: x\n");
       },
       true},
      {"a record that is a link to another database's",
       [&](const std::string& top) {
         copy_theirs(top + newest);
         std::filesystem::remove(top + newest + "/" + kRunRecordName);
         std::filesystem::create_symlink(theirs + kRunRecordName,
                                         top + newest + "/" + kRunRecordName);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(db.file(kBackupsFolder));
    const std::string mine = backup_folder(db, 1);
    RunRecordWriter::create(fs, dir(), run_record_path(dir(), mine), start()).close();
    c.plant(db.file(kBackupsFolder) + "/");
    if (c.refused) {
      EXPECT_THROW(latest_run_record(fs, dir()), UntrustedBackups);
      continue;
    }
    const std::optional<FoundRunRecord> found = latest_run_record(fs, dir());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, mine + kRunRecordName);
  }
}

TEST_F(RunRecordFile, AnEndAppendedAfterACrashIsReadOverWhatTheCrashLeft) {
  const std::string path = run_record_path(dir(), "");
  RunRecordWriter::create(fs, dir(), path, start()).close();
  testing::write_file(path, testing::read_file(path) + format_group(kGroups[0]).substr(0, 40));
  const std::optional<RunOutline> torn = latest_run_record(fs, dir())->record;
  ASSERT_TRUE(torn);
  EXPECT_EQ(torn->whole_bytes, format_start(start()).size());
  RunRecordWriter w = RunRecordWriter::reopen(fs, path, torn->whole_bytes);
  w.end(RunEnd::finished);
  w.close();
  EXPECT_FALSE(cut_short(latest_run_record(fs, dir())));
}

// The writer numbers each group and counts them at the end, going on
// after a reopen from where the record's whole groups end; a record of an
// older version goes on unnumbered, as it began.
TEST_F(RunRecordFile, GroupsAreNumberedAndCountedAcrossAReopen) {
  const std::string path = run_record_path(dir(), "");
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "of an older version" : "numbered");
    if (older) {
      testing::write_file(path, format_start(start()) + format_group(kGroups[0]));
    } else {
      RunRecordWriter::create(fs, dir(), path, start(), &kGroups[0]).close();
    }
    const std::optional<RunOutline> o = latest_run_record(fs, dir())->record;
    ASSERT_TRUE(o);
    RunRecordWriter w = RunRecordWriter::reopen(fs, path, *o);
    w.add_group(kGroups[1]);
    w.end(RunEnd::finished);
    w.close();
    const std::string text = testing::read_file(path);
    EXPECT_EQ(text, whole(RunEnd::finished, !older));
    EXPECT_NE(text.find(older ? "\nfinished\n" : "\nfinished: 2\n"), std::string::npos);
    EXPECT_FALSE(cut_short(latest_run_record(fs, dir())));
  }
}

TEST_F(RunRecordFile, GoesWithItsBackupWhenThatIsPruned) {
  testing::write_file(db.file("INDIV2.DAT"), "individuals");
  testing::write_file(db.file("NOTES2.DAT"), "notes");
  const std::string oldest = RunBackup::make(fs, dir(), "run", 1766518812).folder();
  RunRecordWriter::create(fs, dir(), run_record_path(dir(), oldest), start()).close();
  for (std::size_t t = 1; t <= kKeptBackups; ++t) {
    RunBackup::make(fs, dir(), "run", 1766518812 + static_cast<std::time_t>(t));
  }
  EXPECT_FALSE(std::filesystem::exists(oldest));
}

}  // namespace
}  // namespace quillet::backup
