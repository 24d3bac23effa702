#pragma once

// How a search ended, for the program's exit status.
enum class SearchEnd {
    Completed,    // every output written
    Refused,      // refused (input, settings or an output), with a message
    OutputFailed, // the search ran, but some output could not be written (each says so)
};
