#pragma once
// The one exception type of the program. It lives with the lowest layer
// because the operating-system layers (the SQLite wrapper) raise it too; the
// logger and the guard that report it are in core/app_error.h.

#include <QString>
#include <exception>
#include <string>
#include <utility>

struct AppError : std::exception {
    AppError(qint32 number, QString description, QString source = {})
        : number(number), description(std::move(description)), source(std::move(source)),
          what_(this->description.toStdString()) {}
    const char* what() const noexcept override { return what_.c_str(); }

    qint32 number;
    QString description;
    QString source;

private:
    std::string what_;
};
