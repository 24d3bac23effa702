// Dunsoral: estimates a Markov background model of a chosen order from the input strand of
// every sequence of a FASTA file and writes it as a background model file.

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "BackgroundEstimate.h"
#include "BackgroundIO.h"
#include "BackgroundModel.h"
#include "BufferedStandardError.h"
#include "Diagnostic.h"
#include "DunsoralProgram.h"
#include "FastaIO.h"
#include "LetterCensus.h"
#include "Log.h"
#include "MemeBackgroundWriter.h"
#include "OligoCounter.h"
#include "OutputFile.h"
#include "ProgramInfo.h"

namespace {

std::unique_ptr<std::string> fastaFile;
std::unique_ptr<std::string> bgFile;
// --meme-bfile: the same model as a Markov background file of the MEME suite.
std::unique_ptr<std::string> memeBackgroundFile;

constexpr int kRefused = 255;

// Long options without a short form.
enum LongOnly { kHelpOption = 256, kVersionOption, kMemeBackgroundOption };

// The usage text; the full form (--help) also describes the options beyond the classic set.
void instructions(bool full = false) {
    std::cout << std::endl;
    std::cout << "Usage:"
              << " Dunsoral <ARGS>" << std::endl;
    std::cout << std::endl;
    std::cout << " Required Arguments" << std::endl;
    std::cout << "  -f <fastaFile>      Sequences in FASTA format" << std::endl;
    std::cout << "  -b <bgFile>         Output file in which the background model will be written."
              << std::endl;
    std::cout << std::string(22, ' ') << std::endl;
    std::cout << std::endl;
    std::cout << " Optional Arguments" << std::endl;
    std::cout << "  -o <value>          Order of the background model. Default = 1;" << std::endl;
    std::cout << "  -n <name>           Name of the organism." << std::endl;
    if (full) {
        std::cout << "  -q, --quiet         No progress lines and no report of the estimates on"
                  << std::endl;
        std::cout << "                      standard error; warnings and errors still appear."
                  << std::endl;
        std::cout << "  --meme-bfile <file> The model also as a Markov background file for scanners"
                  << std::endl;
        std::cout << "                      of the MEME suite (every word of orders 0 to k)."
                  << std::endl;
        std::cout << "  -h, --help          This text (--help: with exit status 0)." << std::endl;
        std::cout << "  -v, --version       The version (--version: with exit status 0)."
                  << std::endl;
        std::cout << std::endl;
        std::cout << " The FASTA file may be compressed with gzip; -f - reads it from standard"
                  << std::endl;
        std::cout << " input." << std::endl;
    }
    PrintUsageClosing();
}

void version() {
    PrintVersionBanner("Dunsoral");
}

void cleanup() {
    fastaFile.reset();
    bgFile.reset();
    memeBackgroundFile.reset();
}

// A line break in the organism name would put a line of its own into the model file (say
// "#Order = 0"), which the sampler would then obey; no control character belongs in a name.
// The position (from 1) of the first such byte, or 0.
std::size_t ControlCharacterAt(const std::string& name) {
    const auto found = std::find_if(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
    return found == name.end() ? 0 : static_cast<std::size_t>(found - name.begin()) + 1;
}

// Contexts that each rest on few letters make a model of the input's chance words rather than
// of its composition, and a search against it misses motifs: said once the model (still the
// one asked for) is written, with the order the same rule would choose.
void WarnOfSparseContexts(int order, long long letters, std::ostream& err) {
    const double perContext = LettersPerContext(letters, order);
    if (order == 0 || perContext >= kLettersPerContextNeeded)
        return;
    char amount[32];
    std::snprintf(amount, sizeof amount, perContext >= 10.0 ? "%.0f" : "%.2g", perContext);
    err << "Dunsoral: warning: order " << order << " leaves about " << amount
        << " letters per context (" << letters << " letters, "
        << static_cast<long long>(BackgroundContexts(order)) << " contexts); order "
        << BackgroundOrderFor(letters) << " suits this input." << std::endl;
}

void ReportOutOfMemory() {
    std::cerr << "Error: out of memory: Dunsoral could not get the memory it needs; no "
                 "background model written. Free memory, raise the limit (ulimit -v), or "
                 "choose a lower order (-o)."
              << std::endl;
}

// What the command line lacks of the required options, for the message; empty: nothing.
std::string MissingOptions() {
    if (!fastaFile && !bgFile)
        return "options -f <fastaFile> (the sequences) and -b <bgFile> (the model file to write)";
    if (!fastaFile)
        return "option -f <fastaFile> (the sequences in FASTA format)";
    if (!bgFile)
        return "option -b <bgFile> (the model file to write)";
    return "";
}

const option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {"quiet", no_argument, nullptr, 'q'},
    {"meme-bfile", required_argument, nullptr, kMemeBackgroundOption},
    {nullptr, 0, nullptr, 0},
};

// The program once the options are read; err is where everything for standard error goes.
int BuildModel(int order, const std::string& organism, bool quiet, std::ostream& err) {
    if (order > kMaxBackgroundOrder) {
        err << "Dunsoral: order " << order
            << " is too large: its tables would not fit in memory; the largest supported "
               "order is "
            << kMaxBackgroundOrder << "." << std::endl;
        return kRefused;
    }
    if (const std::size_t at = ControlCharacterAt(organism)) {
        const auto byte = static_cast<unsigned char>(organism[at - 1]);
        char code[8];
        std::snprintf(code, sizeof code, "0x%02x", byte);
        err << "Dunsoral: the organism name given with -n holds "
            << (byte == '\n' || byte == '\r' ? "a line break" : "a control character") << " ("
            << code << ", character " << at
            << "); it would corrupt the model file. Give the name on one line of printable "
               "characters."
            << std::endl;
        return kRefused;
    }
    // Standard input is no file the model could overwrite.
    if (*fastaFile != ByteSource::kStandardInput && SameFile(*fastaFile, *bgFile)) {
        err << "Dunsoral: the background file " << *bgFile
            << " is the input FASTA file; refusing to overwrite the sequences." << std::endl;
        return kRefused;
    }
    if (memeBackgroundFile &&
        ((*fastaFile != ByteSource::kStandardInput && SameFile(*fastaFile, *memeBackgroundFile)) ||
         SameFile(*bgFile, *memeBackgroundFile))) {
        err << "Dunsoral: the MEME background file " << *memeBackgroundFile
            << " names the input or the model file; give it a name of its own." << std::endl;
        return kRefused;
    }
    // Written in full or not at all, and refused at once when it cannot be created: a full
    // disk or an interruption leaves an earlier model of the same name as it was.
    OutputFile modelOutput(*bgFile);
    {
        std::ofstream probe(modelOutput.WritePath(), std::ios::out | std::ios::app);
        if (!probe) {
            err << "Dunsoral: unable to open " << *bgFile << " for writing." << std::endl;
            return kRefused;
        }
    }
    std::unique_ptr<OutputFile> memeOutput;
    if (memeBackgroundFile) {
        memeOutput = std::make_unique<OutputFile>(*memeBackgroundFile);
        std::ofstream probe(memeOutput->WritePath(), std::ios::out | std::ios::app);
        if (!probe) {
            err << "Dunsoral: unable to open " << *memeBackgroundFile << " for writing."
                << std::endl;
            return kRefused;
        }
    }

    auto reader = std::make_unique<FastaIO>(*fastaFile);
    if (!reader->IsOpen()) {
        err << "Dunsoral: Unable to read sequences from fastaFile:" << *fastaFile << std::endl;
        return kRefused;
    }

    // One line per record: its identifier, a blank, and "done" once it is counted.
    std::ostream& progress = quiet ? Log::Discard() : err;
    OligoCounter counter(order);
    std::string identifier;
    std::string_view letters;
    while (reader->NextRecord(identifier)) {
        progress << identifier << " ";
        counter.BeginSequence();
        while (reader->NextLetters(letters))
            counter.Add(letters);
        counter.EndSequence();
        progress << "done\n";
    }
    const bool complete = !reader->Failed();
    const bool refused = reader->Refused(); // the reason has been written
    const std::string inputName = reader->Name();
    reader->Close();
    reader.reset();
    if (refused)
        return kRefused;
    if (!complete) {
        err << "Dunsoral: the sequences of fastaFile:" << *fastaFile
            << " could not be read to the end; no background model written." << std::endl;
        return kRefused;
    }

    if (!AcceptLetters(counter.Census(), inputName, err))
        return kRefused;
    BackgroundTables tables = TakeTables(counter);
    const long long knownLetters = tables.Letters();
    if (knownLetters == 0) {
        err << "Dunsoral: no known nucleotide (A, C, G or T) in fastaFile:" << *fastaFile
            << "; no background model written." << std::endl;
        return kRefused;
    }
    const std::unique_ptr<BackgroundModel> model =
        EstimateModel(std::move(tables), order, progress);
    model->SetOrganism(organism);
    model->SetSequences(*fastaFile);

    bool written = false;
    {
        BackgroundIO writer(modelOutput.WritePath(), 1);
        written = writer.WriteBackgroundModel(*model) == 1;
        writer.Close();
    }
    if (!written || !modelOutput.Commit()) {
        err << "Dunsoral: the background model could not be written to " << *bgFile << "."
            << std::endl;
        return kRefused;
    }
    if (memeOutput) {
        bool exported;
        {
            std::ofstream out(memeOutput->WritePath(), std::ios::out | std::ios::trunc);
            exported = MemeBackgroundWriter().Write(*model, out);
            out.close();
            exported = exported && !out.fail();
        }
        if (!exported || !memeOutput->Commit()) {
            err << "Dunsoral: the MEME background file " << *memeBackgroundFile
                << " could not be written." << std::endl;
            return kRefused;
        }
    }
    WarnOfSparseContexts(order, knownLetters, err);
    return 0;
}

} // namespace

int RunDunsoral(int argc, char** argv) {
    int order = 1;
    bool quiet = false;
    optind = 0; // a fresh option scan on every call (the fuzz target calls this repeatedly)
    std::unique_ptr<std::string> organism;

    // Options are read left to right; help and version end the program where they stand.
    int option;
    while ((option = getopt_long(argc, argv, "hf:b:o:n:vq", kLongOptions, nullptr)) != -1) {
        switch (option) {
        case 'f':
            fastaFile = std::make_unique<std::string>(optarg);
            break;
        case 'b':
            bgFile = std::make_unique<std::string>(optarg);
            break;
        case 'o': {
            // Only a whole number is an order: "-o crp.bg" would otherwise be order 0.
            char* end = nullptr;
            errno = 0;
            const long value = std::strtol(optarg, &end, 10);
            if (end == optarg || *end != '\0' || errno != 0 || value < INT32_MIN ||
                value > INT32_MAX) {
                std::cerr << "Dunsoral: the order (-o " << optarg << ") should be a whole number."
                          << std::endl;
                cleanup();
                return kRefused;
            }
            order = static_cast<int>(value);
            break;
        }
        case 'n':
            organism = std::make_unique<std::string>(optarg);
            break;
        case 'q':
            quiet = true;
            break;
        case kMemeBackgroundOption:
            memeBackgroundFile = std::make_unique<std::string>(optarg);
            break;
        case kHelpOption:
            instructions(true);
            cleanup();
            return 0;
        case kVersionOption:
            version();
            cleanup();
            return 0;
        case 'v':
            version();
            cleanup();
            return kRefused;
        case 'h':
        default:
            instructions();
            cleanup();
            return kRefused;
        }
    }

    if (!fastaFile || !bgFile || order < 0) {
        if (!fastaFile || !bgFile)
            std::cerr << "Dunsoral: missing required " << MissingOptions() << "." << std::endl;
        instructions();
        cleanup();
        return kRefused;
    }

    // An empty name is no file: refused before anything is read or written, rather than
    // after the model is built, when the finished file has nowhere to go.
    for (const auto& [name, option] :
         {std::pair{bgFile.get(), "-b"}, std::pair{memeBackgroundFile.get(), "--meme-bfile"}})
        if (name != nullptr && name->empty()) {
            Report(Level::Error, std::string("the file name given with ") + option + " is empty",
                   "give the name of the file to write");
            cleanup();
            return kRefused;
        }

    int status = kRefused;
    try {
        // Progress, report, warnings and errors in large writes, in the order written.
        BufferedStandardError buffered;
        status = BuildModel(order, organism ? *organism : std::string("unknown"), quiet, std::cerr);
    } catch (const std::bad_alloc&) {
        // Unwinding has removed the unfinished model files and flushed what was written.
        ReportOutOfMemory();
    } catch (const std::length_error&) {
        ReportOutOfMemory();
    }
    cleanup();
    return status;
}
