#include "LogoFolderOutput.h"

#include <iostream>

#include "LogoWriter.h"

bool LogoFolderOutput::Finish(const SearchReport& report) {
    const LogoWriter logos(LogoWriter::Reference::Background, report.backgroundFrequencies);
    if (logos.WriteFiles(report, _folder))
        return true;
    std::cerr << "Error: writing the logos to " << _folder << " failed." << std::endl;
    return false;
}
