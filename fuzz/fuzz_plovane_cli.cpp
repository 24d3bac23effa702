// Drives the whole Plovane program. The first input line is the command line (words split
// on blanks; "@fa", "@bg", "@out" and "@mat" stand for scratch files); the rest is the FASTA
// input, optionally followed by a line "%%" and a background model file. Without one, a
// valid order-1 model is used.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "PlovaneProgram.h"

namespace {

const char* kModel = "#Veldarine Background Model v1.0\n#\n#Order = 1\n#snf\n0.3\t0.2\t0.2\t0.3\t\n"
                     "#oligo frequency\n0.3\n0.2\n0.2\n0.3\n#transition matrix\n"
                     "0.4\t0.2\t0.1\t0.3\t\n0.3\t0.3\t0.1\t0.3\t\n0.25\t0.25\t0.25\t0.25\t\n"
                     "0.2\t0.2\t0.3\t0.3\t\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::MuteStreams();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = text.find('\n');
    const std::string commandLine = text.substr(0, newline);
    std::string rest = newline == std::string::npos ? "" : text.substr(newline + 1);
    // Every file the program touches stays inside the scratch folder; the inputs stay small
    // so that one execution is a few whole searches.
    if (commandLine.size() > 200 || commandLine.find('/') != std::string::npos ||
        rest.size() > 4000)
        return 0;

    std::string model = kModel;
    const std::size_t separator = rest.find("\n%%\n");
    if (separator != std::string::npos) {
        model = rest.substr(separator + 4);
        rest.resize(separator + 1);
    }
    const auto write = [](const char* name, const std::string& content) {
        return fuzzsupport::WriteScratch(name, reinterpret_cast<const uint8_t*>(content.data()),
                                         content.size());
    };
    const std::string fasta = write("in.fa", rest);
    const std::string background = write("model.bg", model);
    const std::string out = fuzzsupport::ScratchDir() + "/out.gff";
    const std::string matrices = fuzzsupport::ScratchDir() + "/out.mat";

    std::vector<std::string> words{"Plovane"};
    bool seeded = false;
    std::size_t pos = 0;
    while (pos < commandLine.size()) {
        const std::size_t end = commandLine.find(' ', pos);
        std::string word = commandLine.substr(pos, end - pos);
        if (word == "@fa")
            word = fasta;
        else if (word == "@bg")
            word = background;
        else if (word == "@out")
            word = out;
        else if (word == "@mat")
            word = matrices;
        if (!word.empty())
            words.push_back(word);
        pos = end == std::string::npos ? commandLine.size() : end + 1;
    }
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.size() < 2 || word[0] != '-')
            continue;
        seeded = seeded || word.find('S') != std::string::npos;
        // More runs or motifs only repeat the same work and slow the fuzzer down.
        for (char option : {'n', 'r'}) {
            const std::size_t at = word.find(option);
            if (at == std::string::npos)
                continue;
            const std::string value = at + 1 < word.size()
                                          ? word.substr(at + 1)
                                          : (i + 1 < words.size() ? words[i + 1] : "");
            if (std::atoi(value.c_str()) > 2)
                return 0;
        }
    }
    // A fixed seed keeps every execution repeatable.
    if (!seeded) {
        words.push_back("-S");
        words.push_back("7");
    }
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    opterr = 0;
    fuzzsupport::InScratchDir([&] { RunPlovane(static_cast<int>(words.size()), argv.data()); });
    return 0;
}
