// librarian::exception: a library failure that cannot travel as a result code (constructors,
// connection opening, transactions). It carries a library result code (EErrorCode) and a text;
// the code that made the failing object catches it and returns the code. Any thread.
#pragma once

#include <exception>
#include <string>

namespace librarian {

class exception : public std::exception
{
public:
    exception(int code, std::string message);

    const char* what() const noexcept override { return message.c_str(); }

    std::string message;
    int code;
};

} // namespace librarian
