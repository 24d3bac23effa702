#include "SearchOutputs.h"

#include "LogoFolderOutput.h"
#include "MatrixFileOutput.h"
#include "ReportFileOutput.h"
#include "ResultFileOutput.h"
#include "StreamedFileOutput.h"

namespace {

// The output of a row whose path is given (the result file's may be absent).
std::unique_ptr<SearchOutput> OutputOf(const OutputRow& row,
                                       const std::optional<std::string>& path) {
    switch (row.use) {
    case OutputUse::Matrix:
        return std::make_unique<MatrixFileOutput>(*path);
    case OutputUse::Result:
        return std::make_unique<ResultFileOutput>(path);
    case OutputUse::Report:
        if (row.reads == ReportReads::MotifByMotif)
            return std::make_unique<StreamedFileOutput>(*path, row.motifFormat);
        return std::make_unique<ReportFileOutput>(*path, row.format, row.reads);
    case OutputUse::Logos:
        return std::make_unique<LogoFolderOutput>(*path);
    case OutputUse::Shard:
        break;
    }
    return nullptr;
}

} // namespace

SearchOutputs::SearchOutputs(const OutputPaths& paths) {
    for (OutputUse use :
         {OutputUse::Matrix, OutputUse::Result, OutputUse::Report, OutputUse::Logos}) {
        for (const OutputRow& row : OutputRows()) {
            // A row without a path is skipped, except a result row, which is built with the path
            // absent.
            if (row.use != use || (!paths[row] && use != OutputUse::Result))
                continue;
            _outputs.push_back(OutputOf(row, paths[row]));
        }
    }
}

bool SearchOutputs::Open() {
    for (const auto& output : _outputs)
        if (!output->Open())
            return false;
    return true;
}

void SearchOutputs::MotifAdded(const SearchReport& report, const SearchReport::Motif& motif) {
    for (const auto& output : _outputs)
        output->MotifAdded(report, motif);
}

bool SearchOutputs::NeedEveryMotif() const {
    for (const auto& output : _outputs)
        if (output->NeedsEveryMotif())
            return true;
    return false;
}

bool SearchOutputs::NeedEverySite() const {
    for (const auto& output : _outputs)
        if (output->NeedsEverySite())
            return true;
    return false;
}

bool SearchOutputs::Finish(const SearchReport& report) {
    bool allWritten = true;
    // Finish stands to the left of && so that it is still called once allWritten is false.
    for (const auto& output : _outputs)
        allWritten = output->Finish(report) && allWritten;
    return allWritten;
}
