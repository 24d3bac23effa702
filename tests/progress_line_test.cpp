// The terminal's status line: built from the search's progress events, never from the words
// of its log, which it shows only where a person must read them (warnings, errors, the line
// that concludes a motif).

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "ProgressLine.h"

namespace {

// The status line as last drawn: the last text between carriage returns that is not blank
// (the line is wiped at the end).
std::string LastStatus(const std::string& terminal) {
    std::string last;
    std::istringstream parts(terminal);
    std::string part;
    while (std::getline(parts, part, '\r')) {
        while (!part.empty() && (part.back() == '\n' || part.back() == ' '))
            part.pop_back();
        if (!part.empty())
            last = part.substr(part.rfind('\n') == std::string::npos ? 0 : part.rfind('\n') + 1);
    }
    return last;
}

// At the end the line is wiped: nothing of the status stays on screen after the run.
TEST(ProgressLine, NothingStaysOnScreenAfterTheRun) {
    std::ostringstream terminal;
    {
        ProgressLine line(terminal);
        line.RunStarted(1, 1);
        line.MotifConcluded("Motif 1: restart 5, 20 sites in 18 sequences");
    }
    const std::string text = terminal.str();
    const std::size_t wiped = text.rfind('\r', text.size() - 2);
    ASSERT_NE(wiped, std::string::npos);
    EXPECT_EQ(text.back(), '\r');
    EXPECT_EQ(text.substr(wiped + 1, text.size() - wiped - 2).find_first_not_of(' '),
              std::string::npos)
        << text;
}

// Lines shown in full: those that end with a newline before the closing one.
std::string ShownInFull(const std::string& terminal) {
    std::string shown;
    std::istringstream lines(terminal);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t cut = line.rfind('\r');
        const std::string tail = cut == std::string::npos ? line : line.substr(cut + 1);
        if (!tail.empty() && tail.find(", 0:0") == std::string::npos)
            shown += tail + "\n";
    }
    return shown;
}

TEST(ProgressLine, TheStatusComesFromTheEvents) {
    struct Case {
        const char* name;
        void (*events)(SearchProgress&);
        const char* status;
    };
    const Case cases[] = {
        {"plain search",
         [](SearchProgress& p) {
             p.RunStarted(2, 3);
             p.MotifStarted(1);
             p.PhaseStarted(SearchProgress::Phase::CoreSampling);
             p.IterationDone(41);
         },
         "run 2 of 3, motif 1, core sampling, iteration 41, 0:00"},
        {"a new phase clears the iteration",
         [](SearchProgress& p) {
             p.RunStarted(1, 1);
             p.MotifStarted(2);
             p.PhaseStarted(SearchProgress::Phase::CoreSampling);
             p.IterationDone(69);
             p.PhaseStarted(SearchProgress::Phase::Convergence);
         },
         "run 1 of 1, motif 2, convergence, 0:00"},
        {"discovery",
         [](SearchProgress& p) {
             p.MotifStarted(1);
             p.PhaseStarted(SearchProgress::Phase::Discovery);
             p.WordDone("GTGTGA");
             p.RestartDone(5, 8);
         },
         "motif 1, discovery, restart 5 of 8 done, 0:00"},
    };
    for (const Case& c : cases) {
        std::ostringstream terminal;
        {
            ProgressLine line(terminal);
            c.events(line);
        }
        EXPECT_EQ(LastStatus(terminal.str()), c.status) << c.name;
    }
}

TEST(ProgressLine, WarningsAndConclusionsAreShownInFullAndTheRestOfTheLogIsNot) {
    std::ostringstream terminal;
    {
        ProgressLine line(terminal);
        std::ostream log(&line);
        line.RunStarted(1, 1);
        // Log lines that once drove the status; now they are only words.
        log << "---- run: 7" << std::endl;
        log << "Searching for motif number: 7.9" << std::endl;
        log << "12\tTGTGAnnnnnnTCACA\t18\t20\tscore: 1.2" << std::endl;
        log << "Warning: 0 or 1 instance found => stopping iteration" << std::endl;
        log << "--Error-- PlovaneRun::SetMotifLength(): Trying to set motif length" << std::endl;
        line.MotifConcluded("Motif 1: restart 5, 20 sites in 18 sequences");
        log << "an unfinished line";
    }
    EXPECT_EQ(ShownInFull(terminal.str()),
              "Warning: 0 or 1 instance found => stopping iteration\n"
              "--Error-- PlovaneRun::SetMotifLength(): Trying to set motif length\n"
              "Motif 1: restart 5, 20 sites in 18 sequences\n");
    EXPECT_EQ(LastStatus(terminal.str()), "run 1 of 1, 0:00");
}

TEST(ProgressLine, EventsReachTheListenerOfTheCallingThreadOnly) {
    std::ostringstream terminal;
    {
        ProgressLine line(terminal);
        {
            SearchProgress::Listen listening(line);
            SearchProgress::Current().MotifStarted(3);
        }
        // Nobody listens any more: the event is dropped.
        SearchProgress::Current().MotifStarted(4);
    }
    EXPECT_EQ(LastStatus(terminal.str()), "motif 3, 0:00");
}

} // namespace
