#pragma once

#include <QString>
#include <exception>

// A failure of one step of a command: a number the program's messages and handlers can
// tell apart, and the one-line description the error report shows first.
class Failure : public std::exception {
public:
    enum Number : int {
        InvalidArgument = 5,
        Overflow = 6,
        TypeMismatch = 13,
        FileNotFound = 53,
        PermissionDenied = 70,
        PathNotFound = 76,
        DeviceError = 57,
        TooManyFiles = 20476,
    };

    Failure(int number, QString description);

    // The failure for a failed system call, from its errno value, naming the path involved.
    static Failure fromErrno(int errnoValue, const QString& what);

    int number() const { return m_number; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    int m_number;
    QString m_description;
    QByteArray m_utf8;
};
