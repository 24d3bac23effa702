#include "ModeTable.h"

#include <algorithm>
#include <array>

#include "Diagnostic.h"
#include "DiscoveryMode.h"
#include "MergeMode.h"
#include "ScanMode.h"
#include "SpecifiedMode.h"

namespace {

bool Reads(const Mode& mode, std::string_view option) {
    return std::find(mode.reads.begin(), mode.reads.end(), option) != mode.reads.end();
}

bool AskedFor(const Mode& mode, const std::vector<std::string>& given) {
    for (const std::string& option : given) {
        if (!mode.option.empty() && option == mode.option)
            return true;
        if (std::find(mode.askedForBy.begin(), mode.askedForBy.end(), option) !=
            mode.askedForBy.end())
            return true;
    }
    return false;
}

// A refusal of a row with its places filled: {} the option, {list} what the mode reads.
std::string Filled(std::string_view text, std::string_view option, const Mode& mode) {
    std::string filled(text);
    const std::size_t list = filled.find("{list}");
    if (list != std::string::npos) {
        // The first option read is the mode's own.
        const std::span<const std::string> reads(mode.reads);
        filled.replace(list, 6, Listed(reads.subspan(reads.empty() ? 0 : 1)));
    }
    const std::size_t at = filled.find("{}");
    if (at != std::string::npos)
        filled.replace(at, 2, option);
    return filled;
}

// Why the mode does not read the option, in one line.
std::string RefusalOf(const Mode& mode, std::string_view option) {
    for (const Mode* other : Modes())
        if (other != &mode && option == other->option)
            return std::string(mode.option) + " and " + std::string(option) +
                   " are two modes; give one of them.";
    if (!mode.doesNotApply.empty())
        return Filled(mode.doesNotApply, option, mode);
    for (const Mode* owner : Modes())
        if (owner != &mode && Reads(*owner, option) && !owner->askFor.empty())
            return Filled(owner->askFor, option, *owner);
    return std::string(option) + " does not apply to " + std::string(mode.name) + ".";
}

} // namespace

std::span<const Mode* const> Modes() {
    static const std::array<const Mode*, 4> modes = {&SpecifiedMode(), &DiscoveryMode(),
                                                     &MergeMode(), &ScanMode()};
    return modes;
}

const Mode& ModeAskedFor(const std::vector<std::string>& given) {
    const std::span<const Mode* const> modes = Modes();
    for (auto mode = modes.rbegin(); mode != modes.rend(); ++mode)
        if (AskedFor(**mode, given))
            return **mode;
    return *modes.front();
}

bool CheckOptionsOfMode(const Mode& mode, const PlovaneOptions& options) {
    for (const std::string& option : options.given) {
        if (!Reads(mode, option)) {
            Report(Level::Error, RefusalOf(mode, option));
            return false;
        }
    }
    return mode.check == nullptr || mode.check(options);
}
