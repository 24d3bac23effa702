#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <sstream>
#include <string>

#include "Diagnostic.h"
#include "RestartCandidate.h"
#include "RestartJob.h"

// Jobs and their candidates as text, so that they can cross to another process or machine
// and back unchanged: versioned, line by line, every number written exactly (hexadecimal
// floating point). A candidate is written as a block of a shard file (ShardFile), which is
// read with the same code.
//
//   #Veldarine restart job 1
//   input <16 hex digits: fingerprint of the input the job is for>
//   job <restart|word> <motif> <search> <fold> <width> <restart> <seed>
//   word <the word, or - for a restart>
//   start <W> then W rows of A C G T probabilities (a word seed's; 0 rows for a restart)
//   closed <n> then n quadruples: <sequence> <strand + or -> <start> <width>
//   #end
//
//   #Veldarine restart result 1
//   <the candidate's block of a shard file: lines restart, refined, sites, matrix, counts>
//   word <the word, or - for a restart>
//   log <n> then the sampler's n bytes of log and a line break
//   #end
//
// or, when the job could not be computed (another input, no memory left):
//
//   #Veldarine restart result 1
//   failed <what could not be done>
//   why <the cause>
//   #end
class RestartCodec {
  public:
    static std::string EncodeJob(const RestartJob& job, std::uint64_t input);
    // The job, and the fingerprint of the input it is for; a Diagnostic saying what is wrong
    // with a damaged text.
    static Status DecodeJob(const std::string& text, RestartJob& job, std::uint64_t& input);

    static std::string EncodeResult(const RestartCandidate& candidate);
    // Why a job gave no candidate, in place of its result.
    static std::string EncodeFailure(const Diagnostic& failure);
    // The candidate of `job`; a Diagnostic for a damaged text or the result of another job,
    // or the failure the text carries.
    static Status DecodeResult(const std::string& text, const RestartJob& job,
                               RestartCandidate& candidate);

    // The block of a candidate, as a shard file holds it (no word, no log, no group).
    static void WriteBlock(std::ostream& out, const RestartCandidate& candidate);

    // Reads text line by line, knowing which line it is at; every failure goes to `failed`
    // with that line's number.
    class Reader {
      public:
        using Failed = std::function<void(int line, const std::string& why)>;
        Reader(std::istream& in, Failed failed) : _in(in), _failed(std::move(failed)) {}

        bool Line(std::istringstream& words);
        bool Expect(std::istringstream& words, const char* key);
        bool Fail(const std::string& why);
        std::istream& In() { return _in; }

      private:
        std::istream& _in;
        Failed _failed;
        int _number = 0;
    };
    // The block of the candidate numbered `number` (0: a word seed) into `candidate`.
    static bool ReadBlock(Reader& reader, int number, RestartCandidate& candidate);
};
