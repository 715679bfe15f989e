// The command-line tool: `quillet COMMAND ARGS...`. Each command prints its
// results on standard output and its messages on standard error, names in
// UTF-8, and never draws a screen. The program without arguments is the
// interactive program; main.cpp decides which one runs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_io.h"

namespace quillet::cli {

// Runs `args` (the command word first) and returns the exit status.
int run_command(std::span<const std::string> args, CommandIo& io);

// The commands themselves; `args` are the arguments after the word.
int add_command(std::span<const std::string> args, CommandIo& io);
int backups_command(std::span<const std::string> args, CommandIo& io);
int check_command(std::span<const std::string> args, CommandIo& io);
int completion_command(std::span<const std::string> args, CommandIo& io);
int find_command(std::span<const std::string> args, CommandIo& io);
int notes_command(std::span<const std::string> args, CommandIo& io);
int resume_command(std::span<const std::string> args, CommandIo& io);
int undo_command(std::span<const std::string> args, CommandIo& io);
int verify_command(std::span<const std::string> args, CommandIo& io);

// quillet add with what only another command asks: for the run that
// quillet resume starts, which is not told that the run it finishes was
// cut short, the RINs in the order the cut-short run had them, a RIN that
// it took more than once included (the screens' lists repeat a RIN), in
// place of those the command line names.
struct AddOptions {
  bool resuming = false;
  std::vector<std::uint32_t> rins;
};
int run_add(std::span<const std::string> args, CommandIo& io, const AddOptions& options);

}  // namespace quillet::cli
