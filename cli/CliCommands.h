#pragma once

#include "CliArguments.h"
#include "TInterruptWatch.h"

#include <cstdio>

// Exit statuses of vellcrest-cli.
enum TCliExit : int { ceOk = 0, ceChipFailure = 1, ceUsage = 2, ceNoProgrammer = 3, ceSeveralChips = 4 };
// list, info and search: nothing matched.
constexpr int ceNothingFound = 1;

// Runs one command; errors it cannot handle itself propagate as exceptions (the caller prints them).
// Ctrl+C stops a chip operation through Interrupts.
[[nodiscard]] int RunCliCommand(const TCliArguments& Arguments, TInterruptWatch& Interrupts);

// The usage text, on stdout when asked for with --help, on stderr after a usage error.
void PrintCliUsage(std::FILE* Stream);
