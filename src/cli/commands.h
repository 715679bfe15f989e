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
int log_command(std::span<const std::string> args, CommandIo& io);
int notes_command(std::span<const std::string> args, CommandIo& io);
int resume_command(std::span<const std::string> args, CommandIo& io);
int search_command(std::span<const std::string> args, CommandIo& io);
int undo_command(std::span<const std::string> args, CommandIo& io);
int verify_command(std::span<const std::string> args, CommandIo& io);

}  // namespace quillet::cli
