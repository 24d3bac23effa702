/*
 * Writes the finished search report in each extra format the user asked for. The constructor sets
 * up one OutputFile per requested path, Ready tries them before the search, and Write fills and
 * commits them one by one afterwards. Logos go to a folder through LogoWriter and stay outside the
 * list of files that Ready and Paths go through.
 */
#include "Exports.h"

#include <fstream>
#include <iostream>

#include "BedWriter.h"
#include "Gff3Writer.h"
#include "HomerMotifWriter.h"
#include "HtmlReportWriter.h"
#include "JasparWriter.h"
#include "LogoWriter.h"
#include "MemeMotifWriter.h"
#include "TransfacWriter.h"

Exports::Exports(const PlovaneOptions& options) {
    // Pairs each option with its format. The order here is also the order of Paths and of writing;
    // a format whose option is unset gets no entry.
    const std::pair<const std::optional<std::string>*, Kind> wanted[] = {
        {&options.memeFile, Kind::Meme},         {&options.jasparFile, Kind::Jaspar},
        {&options.transfacFile, Kind::Transfac}, {&options.homerFile, Kind::Homer},
        {&options.gff3File, Kind::Gff3},         {&options.bedFile, Kind::Bed},
        {&options.htmlFile, Kind::Html},
    };
    for (const auto& [path, kind] : wanted)
        if (*path)
            _files.push_back({kind, std::make_unique<OutputFile>(**path)});
    _logoFolder = options.logoFolder;
}

bool Exports::Ready() const {
    for (const File& file : _files) {
        // Append mode creates the file without emptying it, and the probe closes at the end of
        // each pass, before Write opens the path again.
        std::ofstream probe(file.output->WritePath(), std::ios::out | std::ios::app);
        if (!probe) {
            std::cerr << "Error: unable to open " << file.output->Path() << " for writing."
                      << std::endl;
            return false;
        }
    }
    return true;
}

std::vector<std::string> Exports::Paths() const {
    std::vector<std::string> paths;
    for (const File& file : _files)
        paths.push_back(file.output->Path());
    return paths;
}

bool Exports::Write(const SearchReport& report) {
    bool allWritten = true;
    // Shared by the HTML report and the logo folder, so both draw against the same background
    // frequencies.
    const LogoWriter logos(LogoWriter::Reference::Background, report.backgroundFrequencies);
    for (File& file : _files) {
        // Set only by the switch below, so a new Kind needs its own case there.
        bool written;
        {
            std::ofstream out(file.output->WritePath(), std::ios::out | std::ios::trunc);
            switch (file.kind) {
            case Kind::Meme:
                written = MemeMotifWriter().Write(report, out);
                break;
            case Kind::Jaspar:
                written = JasparWriter().Write(report, out);
                break;
            case Kind::Transfac:
                written = TransfacWriter().Write(report, out);
                break;
            case Kind::Homer:
                written = HomerMotifWriter().Write(report, out);
                break;
            case Kind::Gff3:
                written = Gff3Writer().Write(report, out);
                break;
            case Kind::Bed:
                written = BedWriter().Write(report, out);
                break;
            case Kind::Html:
                written = HtmlReportWriter(logos).Write(report, out);
                break;
            }
            // Closed before the check, because an error in the last buffered bytes appears only on
            // flushing, and before Commit, which must find the file complete.
            out.close();
            written = written && !out.fail();
        }
        // A failed write skips Commit. The loop then goes on, so one bad export does not cost the
        // user the others.
        if (!written || !file.output->Commit()) {
            std::cerr << "Error: writing " << file.output->Path()
                      << " failed; no file was left there." << std::endl;
            allWritten = false;
        }
    }
    // Runs even if a file above failed; without a logo folder nothing is written here and the
    // result stands.
    if (_logoFolder && !logos.WriteFiles(report, *_logoFolder)) {
        std::cerr << "Error: writing the logos to " << *_logoFolder << " failed." << std::endl;
        allWritten = false;
    }
    return allWritten;
}
