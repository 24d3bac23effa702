#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "SiteCaller.h"

// The site-calling rules discovery offers, one row each: what the command line needs to offer
// the rule (its option, its line of the usage text, how its value is read and checked) and
// how to make the rule from that value. A new rule is a SiteCaller of its own and one row.
struct SiteCallRule {
    const char* option; // the long option choosing the rule, without "--"
    const char* usage;  // its line of the usage text
    // The value as given on the command line, or nothing when it is not acceptable; the
    // refusal reads "--<option> (<text>) should be <valueExpected>."
    std::optional<double> (*read)(const char* text);
    const char* valueExpected;
    std::unique_ptr<SiteCaller> (*make)(double value);
};

std::span<const SiteCallRule> SiteCallRules();

// The row of a rule by its option; null when there is none.
const SiteCallRule* FindSiteCallRule(std::string_view option);

// A rule and its value, as discovery's settings name them.
struct SiteCallChoice {
    std::string rule; // the option of a row of SiteCallRules()
    double value = 0.0;
};

// Null when the choice names no rule.
std::unique_ptr<SiteCaller> MakeSiteCaller(const SiteCallChoice& choice);
