#pragma once
// Exceptions raised by the archive and the file classes.

#include <stdexcept>
#include <string>

class CArchiveException : public std::runtime_error {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };

    explicit CArchiveException(Cause cause, const std::string& what = {});
    Cause m_cause;
};

class CFileException : public std::runtime_error {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        accessDenied = 5,
        diskFull = 14,
        endOfFile = 15,
    };

    CFileException(Cause cause, int osError, const std::string& fileName);
    Cause m_cause;
    int m_lOsError;           // errno of the failing call, 0 when none
    std::string m_strFileName;
};

// Throwers keep call sites short.
[[noreturn]] void ThrowArchiveException(CArchiveException::Cause cause, const std::string& what = {});
[[noreturn]] void ThrowFileException(CFileException::Cause cause, int osError, const std::string& fileName);
// The same for a failed system call, the cause taken from its errno.
[[noreturn]] void ThrowFileErrno(int osError, const std::string& fileName);
