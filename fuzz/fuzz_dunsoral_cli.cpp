// Drives the whole Dunsoral program: the first input line is the command line (words split
// on blanks, "@in" and "@out" standing for the scratch input and output files), the rest is
// the FASTA input.
#include <string>
#include <vector>

#include "DunsoralProgram.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::MuteStreams();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = text.find('\n');
    const std::string commandLine = text.substr(0, newline);
    const std::string fasta = newline == std::string::npos ? "" : text.substr(newline + 1);
    // Every file the program touches must stay inside the scratch folder: no word may name
    // a path elsewhere, and relative names resolve there.
    if (commandLine.size() > 200 || commandLine.find('/') != std::string::npos)
        return 0;
    const std::string in = fuzzsupport::WriteScratch(
        "in.fa", reinterpret_cast<const uint8_t*>(fasta.data()), fasta.size());
    const std::string out = fuzzsupport::ScratchDir() + "/out.bg";

    std::vector<std::string> words{"Dunsoral"};
    std::size_t pos = 0;
    while (pos < commandLine.size()) {
        const std::size_t end = commandLine.find(' ', pos);
        std::string word = commandLine.substr(pos, end - pos);
        if (word == "@in")
            word = in;
        else if (word == "@out")
            word = out;
        if (!word.empty())
            words.push_back(word);
        pos = end == std::string::npos ? commandLine.size() : end + 1;
    }
    // Orders above 8 are valid but slow to fill (seconds per run); the bound itself is
    // tested elsewhere. An order may be glued to its option ("-o12") or sit in a cluster.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        const std::size_t o = word.find('o');
        if (word.size() < 2 || word[0] != '-' || o == std::string::npos)
            continue;
        const std::string value =
            o + 1 < word.size() ? word.substr(o + 1) : (i + 1 < words.size() ? words[i + 1] : "");
        if (std::atoi(value.c_str()) > 8)
            return 0;
    }
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    opterr = 0;
    fuzzsupport::InScratchDir([&] { RunDunsoral(static_cast<int>(words.size()), argv.data()); });
    return 0;
}
