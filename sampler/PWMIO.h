#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "PWM.h"

// Writes (mode 1) motif matrices to a motif matrix file or reads (mode 0) them back.
class PWMIO {
  public:
    PWMIO(const std::string& path, int mode);
    PWMIO(const PWMIO&) = delete;
    PWMIO& operator=(const PWMIO&) = delete;
    ~PWMIO();

    PWMIO& Close();
    bool IsOpen() const { return _readOpen || _writeOpen; }
    // Appends one matrix: 1 on success, -1 when the file is not open for writing.
    int WriteMatrix(PWM& matrix);
    // The next matrix of the file, or null.
    std::unique_ptr<PWM> ReadMatrix();
    // False once a write to the file has failed (a full disk, say), also after Close.
    bool Good() const { return !_writeFailed && (!_writeOpen || _ofs.good()); }

  private:
    bool _readOpen = false;
    bool _writeOpen = false;
    std::ifstream _ifs;
    std::ofstream _ofs;
    std::string _line;
    bool _writeFailed = false; // remembered across Close, for the final report

    // Records a failed write stream before the stream is closed.
    void _NoteWriteState();
};
