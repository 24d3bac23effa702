#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PlovaneOptions.h"
#include "SearchEnd.h"
#include "SearchPipeline.h"

// An option a mode brings and parses itself, with a value: its long name ("scan" for --scan) and
// how its value is read into the options (false, with a message, when the value is refused). The
// option reader adds it to its table.
struct ModeOption {
    const char* name;
    bool (*read)(const char* value, PlovaneOptions& options);
};

// One mode of the sampler's program, one row of the table of modes: how the command line asks
// for it, the options it reads, its own rules between options, its usage lines and how it runs.
// The option reader decides the mode once, from these rows, and refuses every option the mode
// would not read with a line the rows make; the program then runs the mode's row. A new mode
// is its own file with its row, and one line in Modes() (ModeTable.cpp).
struct Mode {
    // How messages name the mode ("discovery mode").
    std::string_view name;
    // The option that asks for the mode ("--discover"); empty for the specified search, which
    // runs when no mode is asked for.
    std::string_view option;
    // Further options that ask for the mode on their own ("--restart-range": a shard is
    // always of a discovery search).
    std::vector<std::string_view> askedForBy;
    // Every option the mode reads, as the option table names them ("-w", "--width").
    std::vector<std::string> reads;
    // The options of `reads` that the mode reads on its own and parses itself.
    std::vector<ModeOption> ownOptions;
    // The refusal of an option of this mode given where it is not read (without its prefix;
    // the option in place of {}): "{} is an option of discovery mode: add --discover.".
    std::string_view askFor;
    // The refusal of an option this mode does not read, when the mode says it itself rather
    // than naming the mode that reads it (scanning lists what it reads: {} the option, {list}
    // the options of `reads` after the first). Empty: the owner's askFor.
    std::string_view doesNotApply;
    // The sampler's discovery engine: restarts per motif and motif numbers of discovery.
    bool discovery = false;
    // The background model must be given (-b); the other modes estimate it from the data.
    bool needsBackground = false;
    // The mode's own rules between the options it reads (two options that contradict each
    // other): false, with a message, when the command line is refused.
    bool (*check)(const PlovaneOptions& options) = nullptr;
    // Its section of the usage text, after the classic block; null: none.
    void (*usage)(std::ostream& out) = nullptr;
    // Runs the mode on the checked search.
    SearchEnd (*run)(SearchPipeline& search, const SearchRequest& request, std::int64_t seed,
                     const std::string& commandLine) = nullptr;
};

// Helpers for the rows.
// Every option of a row: the options before, then the more.
std::vector<std::string> Options(std::vector<std::string> before,
                                 std::initializer_list<std::string_view> more);
// Whether the option was given.
bool Given(const PlovaneOptions& options, std::string_view option);
// "a, b and c".
std::string Listed(std::span<const std::string> names);
// A whole number written in decimal, nothing else.
std::optional<int> ParseCount(const char* text);
// A decimal number, nothing else (NaN and infinities are numbers: the option's own check
// refuses them).
std::optional<double> ParseNumber(const char* text);
