// The command-line tool: `quillet COMMAND ARGS...`. Each command prints its
// results on standard output and its messages on standard error, names in
// UTF-8, and never draws a screen. The program without arguments is the
// interactive program; main.cpp decides which one runs. The commands, their
// usage and their options are in the table of command_table.h.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "cli/arguments.h"
#include "cli/command_io.h"

namespace quillet::cli {

struct Command;

// Runs `args` (the command word first) and returns the exit status: the
// command's help for -h or --help, a wrong command line refused with
// status 2, else what the command's run function returns.
int run_command(std::span<const std::string> args, CommandIo& io);

// `args` (after the word) as `command` takes them; nothing, after telling
// why, for an unknown option, an option given twice or without its value,
// or operands the command does not take.
std::optional<CommandLine> parse_command_line(const Command& command,
                                              std::span<const std::string> args, CommandIo& io);

// The commands themselves, each on its command line as its entry in the
// table splits it, with as many operands as the entry allows.
int add_command(const CommandLine& line, CommandIo& io);
int backups_command(const CommandLine& line, CommandIo& io);
int check_command(const CommandLine& line, CommandIo& io);
int export_command(const CommandLine& line, CommandIo& io);
int completion_command(const CommandLine& line, CommandIo& io);
int find_command(const CommandLine& line, CommandIo& io);
int log_command(const CommandLine& line, CommandIo& io);
int notes_command(const CommandLine& line, CommandIo& io);
int resume_command(const CommandLine& line, CommandIo& io);
int search_command(const CommandLine& line, CommandIo& io);
int undo_command(const CommandLine& line, CommandIo& io);
int verify_command(const CommandLine& line, CommandIo& io);

}  // namespace quillet::cli
