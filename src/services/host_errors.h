#pragma once

#include <cerrno>
#include <functional>

namespace services {

// The classic run-time error numbers that host failures map onto.
namespace err {
constexpr int kIllegalFunctionCall = 5;
constexpr int kOverflow = 6;
constexpr int kOutOfMemory = 7;
constexpr int kSubscriptOutOfRange = 9;
constexpr int kDivisionByZero = 11;
constexpr int kBadFileNameOrNumber = 52;
constexpr int kFileNotFound = 53;
constexpr int kBadFileMode = 54;
constexpr int kDeviceIoError = 57;
constexpr int kDiskFull = 61;
constexpr int kInputPastEnd = 62;
constexpr int kBadRecordNumber = 63;
constexpr int kBadFileName = 64;
constexpr int kPermissionDenied = 70;
constexpr int kPathFileAccessError = 75;
constexpr int kPathNotFound = 76;
}  // namespace err

// A disk that is full and a file that may not grow further (a quota, a
// file-size limit) are both a full disk to the system; anything else that
// stops a write is a device fault.
[[nodiscard]] inline int WriteErrorFromErrno(int error) {
  switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return err::kDiskFull;
    default:
      return err::kDeviceIoError;
  }
}

// Where an elementary host operation reports its failure. The system's error
// handler is installed here: it returns for the recoverable numbers (the
// operation is then abandoned and its caller goes on with its next step) and
// unwinds for every other number.
using ErrorSink = std::function<void(int code)>;

// The terminal hung up, or the program was told to end (SIGHUP, SIGTERM):
// thrown where the front end waits for a key, so that the run unwinds
// through whatever holds unsaved work to the shutdown before it ends.
struct HangUp {
  int signal;
};

}  // namespace services
