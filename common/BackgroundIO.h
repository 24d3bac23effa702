#pragma once

#include <fstream>
#include <memory>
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

  private:
    bool _ReadLine();

    bool _readOpen = false;
    bool _writeOpen = false;
    std::ifstream _ifs;
    std::ofstream _ofs;
    std::string _line;
    int _lineNumber = 0; // of the current line, from 1
};
