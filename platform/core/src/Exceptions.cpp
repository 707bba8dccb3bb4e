/*
 * Builds and throws the archive and file exceptions, each storing its cause. An archive exception
 * without text gets its numeric cause as the message, while a file exception composes one from
 * cause, system error and file name.
 */
#include "core/Exceptions.h"

CArchiveException::CArchiveException(Cause cause, const std::string& what)
    : std::runtime_error(what.empty() ? "archive exception " + std::to_string(cause) : what),
      m_cause(cause) {}

CFileException::CFileException(Cause cause, int osError, const std::string& fileName)
    : std::runtime_error("file exception " + std::to_string(cause) + " (" + std::to_string(osError) +
                         ") on '" + fileName + "'"),
      m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

void ThrowArchiveException(CArchiveException::Cause cause, const std::string& what)
{
    throw CArchiveException(cause, what);
}

void ThrowFileException(CFileException::Cause cause, int osError, const std::string& fileName)
{
    throw CFileException(cause, osError, fileName);
}
