/*
 * Keeps the table that links each command-line option to its value check and its SiteCaller
 * factory; lookups by option go through it, and so does building a caller from a choice.
 */
#include "SiteCallRules.h"

#include <array>
#include <cstdlib>

#include "PosteriorSiteCaller.h"
#include "QValueSiteCaller.h"

namespace {

// A number strictly between 0 and 1, written in full.
std::optional<double> ReadFraction(const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // Written as a negated range test so that NaN, which fails every comparison, is refused along
    // with 0 and 1.
    if (end == text || *end != '\0' || !(value > 0.0 && value < 1.0))
        return std::nullopt;
    return value;
}

constexpr const char* kFraction = "a number between 0 and 1";

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of a
// row.
const std::array<SiteCallRule, 2> kRules = {{
    {"posterior", "  --posterior <t>     Posterior a site must reach to be called (default 0.7).",
     ReadFraction, kFraction,
     [](double threshold) -> std::unique_ptr<SiteCaller> {
         return std::make_unique<PosteriorSiteCaller>(threshold);
     }},
    {"fdr", "  --fdr <q>           Call sites by q-value at this false-discovery rate instead.",
     ReadFraction, kFraction,
     [](double level) -> std::unique_ptr<SiteCaller> {
         return std::make_unique<QValueSiteCaller>(level);
     }},
}};

} // namespace

std::span<const SiteCallRule> SiteCallRules() {
    return kRules;
}

const SiteCallRule* FindSiteCallRule(std::string_view option) {
    for (const SiteCallRule& rule : kRules)
        if (option == rule.option)
            return &rule;
    return nullptr;
}

// The value goes to the factory unchecked, so it should have passed the rule's read function
// first.
std::unique_ptr<SiteCaller> MakeSiteCaller(const SiteCallChoice& choice) {
    const SiteCallRule* rule = FindSiteCallRule(choice.rule);
    return rule == nullptr ? nullptr : rule->make(choice.value);
}
