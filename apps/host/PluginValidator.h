#pragma once
// quarnel-host --validate: puts a plug-in through what hosts do to one, in the forms they do it
// (block sizes, rates, arrangements, activation cycles, state and parameters from other threads,
// many instances, reloading the library, hostile input) and prints a line for each check. Every
// block's output must be finite, within the ceiling and honest about its silence flags.

#include <string>

struct SValidateOptions {
    double ceilingDb = 12.0;
};

// The tool's exit code: 0 when every check passed, 5 when one failed, or the loader's codes (1, 2,
// 3 as for rendering).
int ValidatePlugin(const std::string& binary, const std::string& shownName, const SValidateOptions& options);
