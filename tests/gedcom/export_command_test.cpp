// quillet export: damaged parts left out and said, the GEDCOM file put in
// place only whole, never through a planted link nor under a PAF file's
// name, and never from a database that changed while it was read.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "cli/command_run.h"
#include "gedcom/note_text_files.h"
#include "paf/note_block.h"
#include "support/faulty_file_system.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

namespace fs = std::filesystem;

bool holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

void two_with_notes(const std::string& dir) {
  PafFixture db;
  db.individual("SMITH", "John").male().notes({"John's note"});
  db.individual("JONES", "Mary").female().notes({"Mary's note"});
  db.marriage(1, 2);
  db.write(dir);
}

// The names in `dir` other than the database's own files.
std::vector<std::string> others_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (!n.ends_with(".DAT")) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ExportCommand, DamagedNotesAreLeftOutAndSaidAndTheRestIsExported) {
  TempDir dir;
  PafFixture db;
  db.individual("SMITH", "John").notes_ref(1);  // a chain that loops on itself
  db.raw_block(1, linked(1, std::string("\0Looping", 8)));
  db.individual("JONES", "Mary").notes({"Mary's note"});
  db.write(dir.str());
  const CommandResult r =
      run_cli({"export", dir.str(), "--gedcom", dir.file("out.ged"), "--text-dir", dir.file("t")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(holds(r.err, "quillet export: RIN 1: the notes are damaged and were left out"))
      << r.err;
  const std::string ged = read_file(dir.file("out.ged"));
  EXPECT_FALSE(holds(ged, "Looping"));
  EXPECT_TRUE(holds(ged, "0 @I1@ INDI\n1 NAME John /SMITH/\n1 SEX M\n1 RIN 1\n")) << ged;
  EXPECT_TRUE(holds(ged, "1 NOTE Mary's note\n"));
  EXPECT_EQ(others_in(dir.file("t")), std::vector<std::string>{"2-JONES-Mary.txt"});
  EXPECT_EQ(read_file(dir.file("t/2-JONES-Mary.txt")), "Mary's note\n");
}

TEST(ExportCommand, ReferencesToWhatIsNotThereAreLeftOutAndSaid) {
  TempDir dir;
  two_with_notes(dir.str());
  // RIN 1's parents' marriage 9, past the end of MARR2.DAT.
  std::string indiv = read_file(dir.file("INDIV2.DAT"));
  indiv[92 + 78] = 9;
  write_file(dir.file("INDIV2.DAT"), indiv);
  const CommandResult r = run_cli({"export", dir.str(), "--gedcom", "-"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(holds(r.err, "RIN 1: its parents' marriage 9 is not in MARR2.DAT; left out"))
      << r.err;
  EXPECT_FALSE(holds(r.out, "FAMC"));
  EXPECT_TRUE(holds(r.out, "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n0 TRLR\n")) << r.out;
}

TEST(ExportCommand, AFolderThatIsNotThereIsNamedWithTheFileAsGiven) {
  TempDir dir;
  two_with_notes(dir.str());
  const CommandResult r = run_cli({"export", dir.str(), "--gedcom", dir.file("no/out.ged")});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(holds(r.err, "could not open " + dir.file("no/out.ged") + ": No such file")) << r.err;
}

TEST(ExportCommand, RefusesToWriteUnderTheNameOfAPafFile) {
  TempDir dir;
  two_with_notes(dir.str());
  for (const char* name : {"NOTES2.DAT", "indiv2.dat", "Marr2.Dat"}) {
    const CommandResult r = run_cli({"export", dir.str(), "--gedcom", dir.file(name)});
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_TRUE(holds(r.err, "bears the name of a PAF data file")) << r.err;
  }
  EXPECT_TRUE(others_in(dir.str()).empty());
}

TEST(ExportCommand, AFailureLeavesTheFileAsItWasAndNoTemporaryFile) {
  struct Failure {
    paf::FileOp op;
    int nth;
  };
  // The temporary file's write, sync and close, and its rename.
  for (const Failure f : {Failure{paf::FileOp::write, 1}, Failure{paf::FileOp::sync, 1},
                          Failure{paf::FileOp::close, 1}, Failure{paf::FileOp::rename, 1}}) {
    TempDir dir;
    two_with_notes(dir.str());
    write_file(dir.file("out.ged"), "old");
    const auto real = paf::make_posix_file_system();
    FaultyFileSystem faulty(*real);
    faulty.fail(f.op, f.nth, ENOSPC);
    const CommandResult r = run_cli(faulty, {"export", dir.str(), "--gedcom", dir.file("out.ged")});
    const std::string op(paf::op_name(f.op));
    EXPECT_EQ(r.status, 2) << op;
    EXPECT_TRUE(holds(r.err, "No space left on device; no GEDCOM file was written")) << r.err;
    EXPECT_EQ(read_file(dir.file("out.ged")), "old") << op;
    EXPECT_EQ(others_in(dir.str()), std::vector<std::string>{"out.ged"}) << op;
  }
}

TEST(ExportCommand, AFolderSyncThatFailsSaysTheFileMayNotLast) {
  TempDir dir;
  two_with_notes(dir.str());
  const auto real = paf::make_posix_file_system();
  FaultyFileSystem faulty(*real);
  faulty.fail(paf::FileOp::sync, 2, EIO);
  const CommandResult r = run_cli(faulty, {"export", dir.str(), "--gedcom", dir.file("out.ged")});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(holds(
      r.err, dir.file("out.ged") + " was written whole, but a power loss could still take it back"))
      << r.err;
}

TEST(ExportCommand, ALinkPlantedAtTheFilesNameIsReplacedNeverFollowed) {
  TempDir dir;
  two_with_notes(dir.str());
  write_file(dir.file("victim"), "precious");
  fs::create_symlink(dir.file("victim"), dir.file("out.ged"));
  const CommandResult r = run_cli({"export", dir.str(), "--gedcom", dir.file("out.ged")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("victim")), "precious");
  EXPECT_FALSE(fs::is_symlink(dir.file("out.ged")));
  EXPECT_TRUE(read_file(dir.file("out.ged")).starts_with("0 HEAD\n"));
}

// Another program's write to NOTES2.DAT as soon as the export writes.
class WriterMeanwhile : public paf::ForwardingFileSystem {
 public:
  WriterMeanwhile(paf::FileSystem& real, std::string notes)
      : ForwardingFileSystem(real), real_(real), notes_(std::move(notes)) {}
  std::unique_ptr<paf::File> open(const std::string& path, paf::OpenMode mode) override {
    if (mode == paf::OpenMode::create_new) {
      auto other = real_.open(notes_, paf::OpenMode::read_write);
      const std::uint8_t zeros[256] = {};
      other->write_at(other->length(), zeros);
      other->close();
    }
    return ForwardingFileSystem::open(path, mode);
  }

 private:
  paf::FileSystem& real_;
  std::string notes_;
};

TEST(ExportCommand, ADatabaseChangedWhileItIsReadExportsNothing) {
  TempDir dir;
  two_with_notes(dir.str());
  const auto real = paf::make_posix_file_system();
  WriterMeanwhile meanwhile(*real, dir.file("NOTES2.DAT"));
  const CommandResult r =
      run_cli(meanwhile, {"export", dir.str(), "--gedcom", dir.file("out.ged")});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(holds(r.err, "another program changed the database in " + dir.str() +
                               " while it was read; nothing was exported: " + dir.file("out.ged") +
                               " was left as it was"))
      << r.err;
  EXPECT_TRUE(others_in(dir.str()).empty());
}

TEST(ExportCommand, ADatabaseAnotherProgramWritesIsNotRead) {
  TempDir dir;
  two_with_notes(dir.str());
  const auto real = paf::make_posix_file_system();
  const auto writer = real->open(dir.file("NOTES2.DAT"), paf::OpenMode::read_write);
  ASSERT_TRUE(writer->try_lock());
  const CommandResult r = run_cli({"export", dir.str(), "--gedcom", dir.file("out.ged")});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(holds(r.err, "is being written by another program; nothing was read")) << r.err;
  EXPECT_TRUE(others_in(dir.str()).empty());
}

TEST(ExportCommand, TextFileNamesAreSafe) {
  EXPECT_EQ(gedcom::note_file_name(12, "Smith", "John"), "12-SMITH-John.txt");
  EXPECT_EQ(gedcom::note_file_name(3, "O/Br\\ien", "..\x01x"), "3-O_BR_IEN-.._x.txt");
  EXPECT_EQ(gedcom::note_file_name(7, "", "M\xC3\xA4rta"), "7--M\xC3\xA4rta.txt");
}

}  // namespace
}  // namespace quillet::testing
