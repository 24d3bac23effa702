#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "BackgroundModel.h"

// Reads (mode 0) or writes (mode 1) a background model file.
class BackgroundIO {
  public:
    BackgroundIO(const std::string& path, int mode);
    BackgroundIO(const BackgroundIO&) = delete;
    BackgroundIO& operator=(const BackgroundIO&) = delete;
    ~BackgroundIO();

    void Close();
    int IsOpen() const { return _readOpen || _writeOpen ? 1 : 0; }
    // The model of the file, or null (with a message) when it cannot be read.
    std::unique_ptr<BackgroundModel> ReadBackgroundModel();
    // 1 when written, 0 when not.
    int WriteBackgroundModel(const BackgroundModel& model);
    // False once a write to the file has failed (a full disk, say).
    bool Good() const { return !_writeOpen || _ofs.good(); }

    // The whole text WriteBackgroundModel would put in a file, in memory.
    static std::string ModelText(const BackgroundModel& model);
    // The model of a model file's text, read exactly as ReadBackgroundModel reads the file:
    // a model passed through ModelText and back equals the one a file would give, value for
    // value. Null (with a message) when the text is no model.
    static std::unique_ptr<BackgroundModel> ReadModelText(std::string text);

  private:
    struct FromText {};
    BackgroundIO(FromText, std::string text);
    // Checks the first line of the input, naming it name in the message when it is wrong.
    void _OpenForReading(const std::string& name);
    bool _ReadLine();

    bool _readOpen = false;
    bool _writeOpen = false;
    std::ifstream _ifs;
    std::istringstream _text;
    std::istream* _input = &_ifs; // _ifs, or _text for a model read from memory
    std::ofstream _ofs;
    std::string _line;
    int _lineNumber = 0; // of the current line, from 1
};
