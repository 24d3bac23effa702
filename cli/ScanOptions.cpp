#include "ScanOptions.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <string>
#include <string_view>

#include "Diagnostic.h"
#include "MotifCollections.h"
#include "ScanCalls.h"

namespace {

// Has the same value as the status RunPlovane returns for a refused command line, so both kinds of
// refusal look alike to a calling script.
constexpr int kRefused = 255;

// What scanning reads, as the option table names them.
constexpr std::array<std::string_view, 15> kScanOptions = {"--scan",
                                                           "-f",
                                                           "-b",
                                                           "-s",
                                                           "--control",
                                                           "--pvalue",
                                                           "--fdr",
                                                           "-o",
                                                           "--gff3",
                                                           "--bed",
                                                           "--no-genome-coordinates",
                                                           "--html",
                                                           "--enrichment",
                                                           "-q",
                                                           "--quiet"};

} // namespace

void PrintScanUsage(std::ostream& out) {
    out << " Scanning known motifs (the sites of given matrices, with p- and q-values)"
        << std::endl;
    out << "  --scan <motifFile>  Call the sites of the motifs of a MEME, JASPAR, TRANSFAC or"
        << std::endl;
    out << "                      HOMER file in the sequences (-f); -b is optional, --control"
        << std::endl;
    out << "                      and -s read as above; -o, --gff3, --bed, --html." << std::endl;
    out << "  --fdr <q>           Call sites at this q-value (default " << kDefaultScanFdr << "),"
        << std::endl;
    out << "  --pvalue <p>        or at this p-value alone." << std::endl;
    PrintOutputUsage(UsageSection::Scanning, out);
    // The collections shipped with the programs, which --scan and --compare take by name.
    out << "  Motif collections --scan and --compare take by name:" << std::endl;
    std::string line;
    for (const MotifCollection& collection : MotifCollections()) {
        const std::string name = std::string(collection.name) + ",";
        if (!line.empty() && 22 + line.size() + 1 + name.size() > 88) {
            out << std::string(22, ' ') << line << std::endl;
            line.clear();
        }
        line += (line.empty() ? "" : " ") + name;
    }
    line.back() = '.';
    out << std::string(22, ' ') << line << std::endl;
}

std::optional<int> CheckScanOptions(const PlovaneOptions& options) {
    if (!options.scanFile) {
        if (std::find(options.given.begin(), options.given.end(), "--enrichment") !=
            options.given.end()) {
            Report(Level::Error, "--enrichment ranks the motifs of a database by their enrichment",
                   "add --scan <motifFile>");
            return kRefused;
        }
        if (options.scanPValue) {
            std::cerr << "Error: --pvalue calls the sites of known motifs: add --scan <motifFile>."
                      << std::endl;
            return kRefused;
        }
        return std::nullopt;
    }
    for (const std::string& given : options.given) {
        if (given == "--discover") {
            std::cerr << "Error: --scan and --discover are two modes; give one of them."
                      << std::endl;
            return kRefused;
        }
        if (std::find(kScanOptions.begin(), kScanOptions.end(), given) == kScanOptions.end()) {
            std::cerr << "Error: " << given
                      << " does not apply to --scan; scanning reads -f, -b, -s, --control, "
                         "--fdr or --pvalue, -o, --gff3, --bed, --html, --enrichment, "
                         "--no-genome-coordinates and -q."
                      << std::endl;
            return kRefused;
        }
    }
    if (options.scanPValue && options.calls) {
        std::cerr << "Error: --pvalue and --fdr are two ways of calling the sites; give one."
                  << std::endl;
        return kRefused;
    }
    const int onStandardInput = (options.fastaFile && *options.fastaFile == "-") +
                                (*options.scanFile == "-") +
                                (options.controlFile && *options.controlFile == "-");
    if (onStandardInput > 1) {
        std::cerr << "Error: only one of the sequences (-f), the motif file (--scan) and the "
                     "control set (--control) can be read from standard input."
                  << std::endl;
        return kRefused;
    }
    return std::nullopt;
}
