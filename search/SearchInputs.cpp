#include "SearchInputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include <sys/resource.h>

#include "BackgroundChain.h"
#include "BackgroundEstimate.h"
#include "BackgroundIO.h"
#include "ControlPieces.h"
#include "Diagnostic.h"
#include "GcMatchedControl.h"
#include "GenomeInput.h"
#include "Log.h"
#include "SequenceLoader.h"

namespace {

// A probability of 0 in the frequencies or transitions the scores use makes window scores
// minus infinity and site weights infinite or not-a-number, which poisons every draw. Such
// a model comes from training sequences lacking a nucleotide; it is refused, with a
// message that says which probability is 0.
bool GivesEveryNucleotideAChance(const BackgroundModel& model) {
    static constexpr char kLetters[] = "ACGT";
    const BackgroundChain chain(model);
    const std::optional<BackgroundChain::Impossible> impossible = chain.FirstImpossibleLetter();
    if (!impossible)
        return true;
    std::string after;
    // The context packs its letters two bits each, the earliest in the highest bits, so the loop
    // runs downwards to print them in reading order. At order 2, context 6 (binary 01 10) gives C,
    // then G: " after CG". At order 0 there is no preceding letter to name and the text stays
    // empty.
    if (impossible->context && chain.Order() > 0) {
        after = " after ";
        for (int i = chain.Order() - 1; i >= 0; --i)
            after.push_back(kLetters[(*impossible->context >> (2 * i)) & 3]);
    }
    std::cerr << "Error: the background model gives probability 0 to nucleotide "
              << kLetters[impossible->letter] << after
              << "; rebuild it from sequences that hold all four nucleotides." << std::endl;
    return false;
}

} // namespace

std::optional<std::vector<std::unique_ptr<SequenceObject>>> LoadSequences(const std::string& path,
                                                                          ReadingLimits limits) {
    limits.quietFailures = true;
    Status failure;
    std::optional<std::vector<std::unique_ptr<SequenceObject>>> sequences =
        SequenceLoader::Load(path, SequenceLoader::Echo::Silent, std::move(limits), failure);
    if (failure)
        Report(*failure);
    return sequences;
}

std::optional<std::vector<std::unique_ptr<SequenceObject>>>
LoadInput(const SearchRequest& request, ReadingLimits limits, bool echo,
          std::vector<GenomeWindow>& windows) {
    windows.clear();
    if (InputFromGenome(request)) {
        std::optional<GenomeSequences> cut =
            CutGenomeWindows(request, *request.peaksFile, limits.fits, echo);
        if (!cut)
            return std::nullopt;
        windows = std::move(cut->windows);
        return std::move(cut->sequences);
    }
    if (echo)
        return SequenceLoader::Load(*request.fastaFile, SequenceLoader::Echo::EachRecord, limits);
    return LoadSequences(*request.fastaFile, std::move(limits));
}

bool HasControlSet(const SearchRequest& request) {
    return request.controlFile.has_value() || InputFromGenome(request);
}

std::optional<ControlSet>
ReadSearchControl(const SearchRequest& request, const std::vector<GenomeWindow>& windows,
                  std::uint64_t seed, ReadingLimits limits,
                  const std::function<bool(const SequenceShape&)>& fitsWhole) {
    ControlSet control;
    if (request.controlFile) {
        std::optional<std::vector<std::unique_ptr<SequenceObject>>> read =
            ReadControlSet(*request.controlFile, std::move(limits), fitsWhole);
        if (!read)
            return std::nullopt;
        control.sequences = std::move(*read);
        control.name = *request.controlFile;
        return control;
    }
    std::optional<GenomeControl> fromGenome = GenomeControlSet(request, windows, seed);
    if (!fromGenome)
        return std::nullopt;
    if (fitsWhole && !fitsWhole(ShapeOf(fromGenome->sequences)))
        return std::nullopt;
    control.sequences = std::move(fromGenome->sequences);
    control.name = std::move(fromGenome->name);
    return control;
}

std::optional<std::vector<std::unique_ptr<SequenceObject>>>
ReadControlSet(const std::string& path, ReadingLimits limits,
               const std::function<bool(const SequenceShape&)>& fitsWhole) {
    std::optional<std::vector<std::unique_ptr<SequenceObject>>> control =
        LoadSequences(path, std::move(limits));
    if (!control)
        return std::nullopt;
    const SequenceShape shape = ShapeOf(*control);
    if (control->empty() || shape.letters == 0) {
        Report(Level::Error, "the control set " +
                                 (path == "-" ? std::string("standard input") : path) +
                                 " holds no sequence.");
        return std::nullopt;
    }
    if (fitsWhole && !fitsWhole(shape))
        return std::nullopt;
    Log::Stream() << "Read " << control->size() << " control sequences (" << shape.letters
                  << " letters)." << std::endl;
    return control;
}

long long WindowsOfWidth(const std::vector<const SequenceObject*>& sequences, int width) {
    long long windows = 0;
    for (const SequenceObject* sequence : sequences)
        windows += std::max(0, sequence->Length() - width + 1);
    return windows;
}

namespace {

std::string Percent(double share) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << 100.0 * share << "%";
    return text.str();
}

} // namespace

FittedControl FitControlToInput(const SearchRequest& request,
                                const std::vector<const SequenceObject*>& input,
                                const std::vector<const SequenceObject*>& control) {
    FittedControl fitted;
    fitted.control = control;
    if (!request.fitControl)
        return fitted;
    ControlPieces cut = CutToInputLength(input, control);
    if (!cut.pieces.empty()) {
        fitted.pieces = std::move(cut.pieces);
        fitted.control.clear();
        for (const auto& piece : fitted.pieces)
            fitted.control.push_back(piece.get());
        Log::Stream() << "Control set: its " << control.size() << " sequences, "
                      << std::llround(cut.meanLength) << " letters long on average, cut into "
                      << fitted.control.size() << " pieces of about " << cut.pieceLetters
                      << ", the input's length (--control-fit as-is keeps them whole)."
                      << std::endl;
        fitted.description = "its " + std::to_string(control.size()) + " sequences cut into " +
                             std::to_string(fitted.control.size()) + " pieces of about " +
                             std::to_string(cut.pieceLetters) + " letters, the input's length";
    }
    const GcMatchedControl match = MatchGcContent(input, fitted.control);
    if (match.thinned) {
        Log::Stream() << "Control set: GC " << Percent(match.controlGc)
                      << " on average against the input's " << Percent(match.inputGc) << "; "
                      << match.kept.size() << " of its " << fitted.control.size()
                      << (fitted.pieces.empty() ? " sequences" : " pieces")
                      << " kept, drawn to follow the input's GC content (" << Percent(match.keptGc)
                      << " on average; --control-fit as-is uses them all)." << std::endl;
        fitted.description +=
            (fitted.description.empty() ? "" : "; ") + std::to_string(match.kept.size()) +
            " of its " + std::to_string(fitted.control.size()) +
            (fitted.pieces.empty() ? " sequences" : " pieces") +
            " kept, drawn to follow the input's GC content (" + Percent(match.keptGc) +
            " on average; the input's " + Percent(match.inputGc) + ", the control's " +
            Percent(match.controlGc) + ")";
        std::vector<const SequenceObject*> kept;
        for (std::size_t k : match.kept)
            kept.push_back(fitted.control[k]);
        fitted.control = std::move(kept);
    }
    return fitted;
}

void WarnOfControlLengths(const std::vector<const SequenceObject*>& input,
                          const std::vector<const SequenceObject*>& control,
                          const std::string& name) {
    constexpr double kLengthsApart = 1.5;
    const double inputLength = MeanLength(input);
    const double controlLength = MeanLength(control);
    if (inputLength <= kLengthsApart * controlLength &&
        controlLength <= kLengthsApart * inputLength)
        return;
    std::ostringstream what;
    what << "the input's sequences are " << std::llround(inputLength)
         << " letters long on average, those of the control set " << name << " "
         << std::llround(controlLength);
    Report(Level::Warning, what.str(),
           "motifs are judged by the sequences holding a site, and a longer sequence holds one "
           "by chance more often; give control sequences of like lengths");
}

bool ControlCanTest(const std::vector<const SequenceObject*>& control, const std::string& name,
                    int width, const std::vector<const SequenceObject*>& input) {
    // A control without a window calls nothing, and a search would weigh it as a large control
    // that called nothing: every site of the input would look significant.
    const long long windows = WindowsOfWidth(control, width);
    if (windows == 0) {
        int longest = 0;
        for (const SequenceObject* sequence : control)
            longest = std::max(longest, sequence->Length());
        Report(Level::Error,
               "the control set " + name + " cannot test motifs of " + std::to_string(width) +
                   " letters",
               "its longest sequence has " + std::to_string(longest) +
                   "; give a control of sequences at least as long as the motif");
        return false;
    }
    // Fewer windows than this share of the input's: the control's figures hang on a few chance
    // calls (or none).
    constexpr long long kFewerWindowsThanInput = 10;
    const long long inputWindows = WindowsOfWidth(input, width);
    if (windows * kFewerWindowsThanInput < inputWindows)
        Report(Level::Warning,
               "the control set " + name + " holds " + std::to_string(windows) + " windows of " +
                   std::to_string(width) + " letters against " + std::to_string(inputWindows) +
                   " in the input",
               "its calls and significance are rough; give a larger control");
    return true;
}

void ReportTooFewSequences() {
    std::cerr << "Error\n Too few sequences in fasta file, there should be at least 2 "
                 "sequences."
              << std::endl;
}

bool MotifFits(int motifLength, int longestSequence) {
    if (motifLength <= longestSequence)
        return true;
    std::cerr << "Error: motif length " << motifLength
              << " is longer than every sequence (the longest has " << longestSequence
              << " positions); no motif site can fit." << std::endl;
    return false;
}

long long AvailableMemoryBytes(long long addressSpaceAside) {
    // Stays -1 unless one of the two sources below yields a figure; TablesFitInMemory takes any
    // negative value as unknown and lets the search go on.
    long long available = -1;
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        long long kilobytes = 0;
        // The count is 1 only on the line that begins with this label and carries a number, so the
        // other lines pass without effect.
        if (std::sscanf(line.c_str(), "MemAvailable: %lld kB", &kilobytes) == 1) {
            available = kilobytes * 1024;
            break;
        }
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        long long mapped = 0;
        std::ifstream status("/proc/self/status");
        while (std::getline(status, line)) {
            long long kilobytes = 0;
            if (std::sscanf(line.c_str(), "VmSize: %lld kB", &kilobytes) == 1)
                mapped = kilobytes * 1024;
        }
        // Held at 0 because a negative result would read as "unknown" and let every search
        // through. With a limit of 4 GB, 1 GB mapped and 3.5 GB set aside, the difference is -0.5
        // GB and the result is 0.
        const long long left =
            std::max(0LL, static_cast<long long>(limit.rlim_cur) - mapped - addressSpaceAside);
        // The tighter bound wins: 8 GB from the kernel and 2 GB left under the limit give 2 GB.
        // Without a kernel figure the limit stands alone, since a minimum with -1 would lose it.
        available = available < 0 ? left : std::min(available, left);
    }
    return available;
}

bool TablesFitInMemory(long long letters, long long needed, long long available, int threads,
                       bool readSoFar, long long reservedBytes) {
    if (available < 0 || needed <= available)
        return true;
    constexpr double kMegabyte = 1024.0 * 1024.0;
    std::ostringstream message;
    message.setf(std::ios::fixed);
    message.precision(0);
    // What is needed rounded up and what is left rounded down, so that the two figures
    // differ whenever the one is above the other.
    message << "Error: the search needs about " << std::ceil(needed / kMegabyte)
            << " MB of memory for " << (readSoFar ? "at least " : "") << letters
            << " letters, but only " << std::floor(available / kMegabyte) << " MB are available";
    if (reservedBytes > 0)
        message << " beside the " << reservedBytes / kMegabyte
                << " MB of address space its threads reserve under the address-space limit";
    message << "; search fewer or shorter sequences, "
            << (threads > 1 ? "use fewer threads (--threads), " : "")
            << "or run it on a machine with more memory.";
    std::cerr << message.str() << std::endl;
    return false;
}

bool SearchFitsInMemory(const SearchShape& shape, long long available, bool verbose,
                        long long reservedBytes) {
    const long long needed = SearchMemoryBytes(shape);
    const long long letters = shape.input.letters + shape.control.letters;
    if (verbose)
        Log::Stream() << "Memory: about " << needed << " bytes for " << letters
                      << " letters (estimate)." << std::endl;
    // Outside discovery mode the thread count is passed as 1, which keeps the advice to use fewer
    // threads out of the message.
    return TablesFitInMemory(letters, needed, available, shape.discovery ? shape.threads : 1, false,
                             reservedBytes);
}

bool SearchFitsInMemory(const SearchShape& shape, bool verbose) {
    rlimit limit{};
    const bool addressSpaceLimited =
        getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    // Thread reservations count only against an address-space limit. Without one this is 0, and
    // the message then leaves out its clause about reserved space.
    const long long reserved = addressSpaceLimited ? ThreadAddressSpaceBytes(shape) : 0;
    return SearchFitsInMemory(shape, AvailableMemoryBytes(reserved), verbose, reserved);
}

void NoteLongSearch(const SearchShape& shape, bool verbose) {
    // Shorter searches say nothing: their progress shows soon enough.
    constexpr double kNotedMinutes = 5.0;
    const double minutes = SearchMinutes(shape);
    if (verbose) {
        // Formatted in a stream of its own, so that the precision of 9 does not stay set on the
        // shared log stream.
        std::ostringstream figure;
        figure.precision(9);
        figure << minutes;
        Log::Stream() << "Time: about " << figure.str() << " minutes (estimate)." << std::endl;
    }
    // Comes after the verbose line, so short searches still log their estimate. An estimate of
    // exactly 5 minutes is announced.
    if (minutes < kNotedMinutes)
        return;
    Log::Errors() << "Note: this search covers " << shape.input.letters << " letters at width "
                  << shape.width << "; expect it to take about " << std::llround(minutes)
                  << " minutes." << std::endl;
}

SearchRequest EffectiveSettings(const SearchRequest& request, int longestSequence) {
    SearchRequest settings = request;
    // For a motif of length 16, an overlap of 1000 becomes 17, while one of 5 is kept.
    settings.overlap = std::min(request.overlap, request.motifLength + 1);
    // An absent maximum stays absent; only a given one is lowered to the longest sequence's
    // length.
    if (settings.maxSites)
        settings.maxSites = std::min(*settings.maxSites, longestSequence);
    return settings;
}

std::optional<SearchSequences> ReadSearchSequences(const SearchRequest& request, SearchMode mode) {
    const bool specified = mode == SearchMode::Specified;
    SearchSequences input;
    // Refused while it is read as soon as the letters so far would not fit, before they have
    // taken the memory; the memory the sequences themselves take (2 bytes a letter) is far
    // below the tables', so the memory available when reading starts is what counts.
    const long long available = AvailableMemoryBytes();
    ReadingLimits limits;
    limits.fits = [&](long long letters, long long longest) {
        const SearchShape shape =
            ShapeOfSearch(request, !specified, ShapeReadSoFar(letters, longest));
        return TablesFitInMemory(letters, LeastSearchMemoryBytes(shape), available,
                                 shape.discovery ? shape.threads : 1, true);
    };
    std::optional<std::vector<std::unique_ptr<SequenceObject>>> sequences =
        LoadInput(request, limits, specified, input.windows);
    if (!sequences)
        return std::nullopt;
    input.sequences = std::move(*sequences);
    long long letters = 0;
    int longest = 0;
    for (const auto& sequence : input.sequences) {
        letters += sequence->Length();
        longest = std::max(longest, sequence->Length());
    }
    if (!specified)
        Log::Stream() << "Read " << input.sequences.size() << " sequences (" << letters
                      << " letters)." << std::endl;
    if (input.sequences.size() <= 1) {
        ReportTooFewSequences();
        return std::nullopt;
    }
    // A site must fit inside a sequence; a longer motif can never be placed, and its count
    // table and mask arithmetic would only waste memory or overflow.
    if (!MotifFits(request.motifLength, longest))
        return std::nullopt;
    const SearchShape shape = ShapeOfSearch(request, !specified, ShapeOf(input.sequences));
    if (!SearchFitsInMemory(shape, request.verbose))
        return std::nullopt;
    input.settings = EffectiveSettings(request, longest);
    return input;
}

std::unique_ptr<BackgroundModel> LoadSearchBackground(const std::string& path) {
    Log::Stream() << "Load the background model." << std::endl;
    std::unique_ptr<BackgroundModel> background;
    {
        // The reader lives only in this block and is gone before the checks below; the model
        // outlives it, owned by the outer pointer.
        BackgroundIO reader(path, 0);
        background = reader.ReadBackgroundModel();
    }
    Log::Stream() << "Initialize background model scores." << std::endl;
    // A file declaring a negative order yields a model without tables: no use for scoring.
    if (!background || background->IsEmpty() || !GivesEveryNucleotideAChance(*background)) {
        // Printed for all three failures. After a zero probability it follows the more specific
        // message; the order of the tests keeps a null or empty model from reaching that check.
        std::cerr << "Error: Problems with the background models." << std::endl;
        return nullptr;
    }
    return background;
}

EstimatedBackground EstimateSearchBackground(const std::vector<const SequenceObject*>& sequences,
                                             const std::string& source) {
    long long known = 0;
    for (const SequenceObject* sequence : sequences)
        for (int p = 0; p < sequence->Length(); ++p) {
            const int code = sequence->GetNucleotideAt(plus_strand, p);
            known += code >= 0 && code <= 3;
        }
    const int order = BackgroundOrderFor(known);
    EstimatedBackground estimated;
    estimated.model = EstimateBackground(sequences, order);
    if (!estimated.model) {
        std::cerr << "Error: no background model can be estimated from " << source
                  << "; give one with -b." << std::endl;
        return estimated;
    }
    // Below this an order-0 model rests on chance counts: say so rather than score with it
    // silently.
    if (known < static_cast<long long>(kLettersPerContextNeeded))
        Report(Level::Warning,
               "the background is estimated from " + source + " of only " + std::to_string(known) +
                   " letters",
               "its frequencies are rough; give a model with -b");
    std::ostringstream description;
    description << "estimated from " << source << " at order " << order << " (" << known
                << " letters, about " << static_cast<long long>(LettersPerContext(known, order))
                << " per context)";
    estimated.description = description.str();
    Log::Stream() << "Background: " << estimated.description << "." << std::endl;
    return estimated;
}

SearchBackground PrepareBackground(const SearchRequest& request,
                                   const std::vector<const SequenceObject*>& input,
                                   const std::vector<const SequenceObject*>& control) {
    SearchBackground background;
    if (request.bgFile) {
        background.model = LoadSearchBackground(*request.bgFile);
        return background;
    }
    const bool fromControl = !control.empty();
    EstimatedBackground estimated = EstimateSearchBackground(
        fromControl ? control : input, fromControl ? "the control set" : "the input");
    background.model = std::move(estimated.model);
    background.source = std::move(estimated.description);
    return background;
}
