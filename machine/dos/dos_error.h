// The DOS error codes that the services at the register level answer with,
// in AX with the carry set, and that 59h reports again. The drive services
// (dos_files.h) name the ones they share.
#pragma once

#include <cstdint>

#include "machine/dos/dos_files.h"

namespace machine::dos {

enum KernelError : std::uint16_t {
    kErrInvalidFunction = 0x01,
    kErrFileNotFound = kDosFileNotFound,
    kErrPathNotFound = kDosPathNotFound,
    kErrTooManyOpenFiles = 0x04,
    kErrAccessDenied = kDosAccessDenied,
    kErrInvalidHandle = 0x06,
    kErrBlocksDestroyed = 0x07,
    kErrInsufficientMemory = 0x08,
    kErrInvalidBlock = 0x09,
    kErrBadEnvironment = 0x0A,
    kErrBadFormat = 0x0B,
    kErrInvalidAccess = 0x0C,
    kErrInvalidData = 0x0D,
    kErrInvalidDrive = kDosInvalidDrive,
    kErrRemoveCurrentDirectory = 0x10,
    kErrNotSameDevice = 0x11,
    kErrNoMoreFiles = kDosNoMoreFiles,
    kErrDriveNotReady = kDosDriveNotReady,
    kErrSeek = 0x19,
    kErrWriteFault = 0x1D,
    kErrReadFault = 0x1E,
    kErrFileExists = 0x50,
};

// 59h's class, suggested action and locus for a code, as DOS groups them.
struct ErrorDetail {
    std::uint8_t errorClass;
    std::uint8_t action;
    std::uint8_t locus;
};
ErrorDetail errorDetail(std::uint16_t code);

}  // namespace machine::dos
