// The dry run's preview: the lines as the planner stores them, split
// where the run would split them (which depends on what the chain's last
// record holds already), empty-line markers as empty lines, and the cut
// at the line limit.
#include <gtest/gtest.h>

#include "cli/internal/add_preview.h"
#include "run/plan_only.h"

namespace quillet::cli {
namespace {

paf::NoteRecord header_at(std::uint32_t last_block) {
  paf::NoteRecord h{};
  paf::put_last_block(h, last_block);
  return h;
}

// A chain of block 1 holding a line of 125 w's that ends in its second
// half, and a line of 97 x's after it: the next line starts 100 bytes into
// the second half.
notes::ChainEnd chain_ending_in_text() {
  notes::ChainEnd chain;
  paf::NoteRecord first{};
  for (std::size_t i = 3; i < first.size(); ++i) first[i] = 'w';
  chain.blocks.push_back({1, first});
  for (std::size_t i = 2; i <= 98; ++i) chain.last_second[i] = 'x';
  return chain;
}  // namespace

TEST(AddPreview, ShowsTheLinesAsTheyWouldBeStored) {
  const std::string e200(200, 'e');
  const std::string e80(80, 'e');
  const std::string e120(120, 'e');
  struct Case {
    const char* what;
    bool existing_chain;
    std::vector<std::string> lines;
    bool cut;
    std::string shown;
  } cases[] = {
      {"a new chain keeps a 200-character line whole",
       false,
       {"AB", "", "CD", e200},
       false,
       "RIN 1  SMITH, John: would be added\n\n  AB\n\n  CD\n  " + e200 + "\n"},
      {"after 100 bytes of old text the same line is split after 80",
       true,
       {e200},
       false,
       "RIN 1  SMITH, John: would be added\n\n  " + e80 + "\n  " + e120 + "\n"},
      {"a text cut at the limit says where",
       false,
       {"AB"},
       true,
       "RIN 1  SMITH, John: would be added, its first 704 lines only (the limit)\n\n  AB\n"
       "*** The limit of 704 lines: line 705 and those after it would not be added.\n"},
      {"no line at all stores nothing", false, {}, false, "RIN 1  SMITH, John: would be added\n"},
  };
  for (const Case& c : cases) {
    const notes::AppendPlanner planner =
        c.existing_chain ? notes::AppendPlanner(2, header_at(1), chain_ending_in_text())
                         : notes::AppendPlanner(2, header_at(1));
    const run::TurnPreview p = run::preview_turn(planner, c.lines);
    EXPECT_FALSE(p.plan.notes_full) << c.what;
    EXPECT_EQ(preview_text("RIN 1  SMITH, John", p.stored, c.cut), c.shown) << c.what;
  }
}

TEST(AddPreview, PlansTheSameWritesAsTheEngine) {
  const std::vector<std::string> lines = {"AB", "", std::string(300, 'q')};
  notes::AppendPlanner engine(2, header_at(1), chain_ending_in_text());
  for (const std::string& l : lines) engine.add_line(l);
  const notes::AppendPlan expected = engine.finish();
  const run::TurnPreview p =
      run::preview_turn(notes::AppendPlanner(2, header_at(1), chain_ending_in_text()), lines);
  EXPECT_EQ(p.plan.new_blocks.size(), expected.new_blocks.size());
  EXPECT_EQ(p.plan.header, expected.header);
  ASSERT_EQ(p.plan.chain.size(), expected.chain.size());
  for (std::size_t i = 0; i < p.plan.chain.size(); ++i) {
    EXPECT_EQ(p.plan.chain[i].bytes, expected.chain[i].bytes);
  }
}

TEST(AddPreview, TellsANotesFileThatIsFull) {
  const run::TurnPreview p = run::preview_turn(notes::AppendPlanner(65536, header_at(65535)),
                                               std::vector<std::string>{"AB"});
  EXPECT_TRUE(p.plan.notes_full);
}

}  // namespace
}  // namespace quillet::cli
