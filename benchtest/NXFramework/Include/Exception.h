// The framework's exceptions: Exception<E> over the standard exception classes and
// FailedResultException, all reachable as ExceptionBase. Their texts are the kind's prefix, the
// message, " :  : ", the source path, " : Line " and the line number. Any thread may throw.
#pragma once

#include "Include/NXResult.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace NX {

class ExceptionBase
{
public:
    virtual ~ExceptionBase() = default;
    // The text of the exception (the what() of its standard part).
    const char* What() const noexcept;
};

template <class E>
class Exception : public E, public ExceptionBase
{
public:
    explicit Exception(const char* text) : E(text) {}
    explicit Exception(const std::string& text) : E(text) {}
};

class FailedResultException : public std::exception
{
public:
    explicit FailedResultException(const char* text) : mText(text) {}
    explicit FailedResultException(const std::string& text) : mText(text) {}
    const char* what() const noexcept override { return mText.c_str(); }

private:
    std::string mText;
};

template <class E>
struct ExceptionPrefix;
template <>
struct ExceptionPrefix<std::logic_error>
{
    static constexpr const char* text = "Logic Error : ";
};
template <>
struct ExceptionPrefix<std::runtime_error>
{
    static constexpr const char* text = "Runtime Error : ";
};
template <>
struct ExceptionPrefix<std::out_of_range>
{
    static constexpr const char* text = "Out of Range : ";
};
template <>
struct ExceptionPrefix<std::invalid_argument>
{
    static constexpr const char* text = "Invalid Argument : ";
};
template <>
struct ExceptionPrefix<std::domain_error>
{
    static constexpr const char* text = "Domain Error : ";
};
template <>
struct ExceptionPrefix<FailedResultException>
{
    static constexpr const char* text = "Failed Result : ";
};

// prefix + message + " :  : " + source + " : Line " + line; an empty message gives
// prefix + " : " + source + ... ("Out of Range :  : <source> : Line <line>").
std::string MakeExceptionText(const char* prefix, const std::string& message, const char* source,
                              int line);

template <class E>
[[noreturn]] void ThrowException(const std::string& message, const char* source, int line)
{
    throw Exception<E>(MakeExceptionText(ExceptionPrefix<E>::text, message, source, line));
}

[[noreturn]] void ThrowFailedResult(NXRESULT result, const char* source, int line);

} // namespace NX

// NX_THROW(kind, message, source, line): throws Exception<kind> with the framework's text.
#define NX_THROW(kind, message, source, line) ::NX::ThrowException<kind>(message, source, line)

// NX_THROW_IF_NULL(pointer, message, source, line): a null pointer throws the runtime error
// "Runtime Error : Null Pointer : <message> :  : <source> : Line <line>".
#define NX_THROW_IF_NULL(pointer, message, source, line)                                           \
    do {                                                                                           \
        if (!(pointer))                                                                            \
            ::NX::ThrowException<std::runtime_error>(std::string("Null Pointer : ") + (message),   \
                                                     source, line);                                \
    } while (false)

// NX_THROW_IF_FAILED(result, source, line): a negative result throws
// Exception<FailedResultException> "Failed Result : NXRESULT = <hex> :  : <source> : Line <n>".
#define NX_THROW_IF_FAILED(result, source, line)                                                   \
    do {                                                                                           \
        const ::NX::NXRESULT nxThrowIfFailedResult = (result);                                     \
        if (nxThrowIfFailedResult < 0)                                                             \
            ::NX::ThrowFailedResult(nxThrowIfFailedResult, source, line);                          \
    } while (false)
