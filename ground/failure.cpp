/*
 * Builds Failures, keeping a UTF-8 copy for what(), and maps errno values onto failure numbers.
 */
#include "ground/failure.h"

#include <cerrno>
#include <cstring>

Failure::Failure(int number, QString description)
    : m_number(number), m_description(std::move(description)), m_utf8(m_description.toUtf8()) {}

Failure Failure::fromErrno(int errnoValue, const QString& what) {
    int number = DeviceError;
    // Unlisted errno values, such as EIO, stay DeviceError.
    switch (errnoValue) {
        case EACCES:
        case EPERM:
        case EROFS:
            number = PermissionDenied;
            break;
        case ENOENT:
        case ENOTDIR:
            number = PathNotFound;
            break;
        default:
            break;
    }
    return Failure(number, QStringLiteral("%1: %2").arg(
                               what, QString::fromLocal8Bit(std::strerror(errnoValue))));
}
