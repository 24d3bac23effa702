#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "BackgroundModel.h"
#include "Discovery.h"
#include "PWM.h"
#include "PlovaneRun.h"
#include "SearchReport.h"
#include "SequenceObject.h"

// Gathers what a search reports into plain data for the other formats and the HTML report.
class ReportCollector {
  public:
    ReportCollector(std::string commandLine, std::int64_t seed);

    // The searched sequences (in load order) and the background they were scored against.
    void DescribeInput(const std::vector<const SequenceObject*>& sequences,
                       const BackgroundModel& background, bool bothStrands);
    // A motif of the specified search: the run's final alignment and the matrix built from
    // it, as the result file reports them.
    void AddSpecifiedMotif(PlovaneRun& run, PWM& matrix, const std::string& identifier,
                           double logLikelihood, const double* frequencies);
    // A motif of discovery mode, its sites the calls.
    void AddDiscoveredMotif(const DiscoveredMotif& motif, PWM& matrix,
                            const std::string& identifier, const double* frequencies, int width);

    const SearchReport& Report() const { return _report; }

  private:
    SearchReport::Motif _Figures(PWM& matrix, const std::string& identifier,
                                 const double* frequencies) const;
    std::string _Letters(int sequence, bool forward, int start, int width) const;

    SearchReport _report;
    std::vector<const SequenceObject*> _sequences;
    std::unordered_map<const SequenceObject*, int> _indexOf;
};
