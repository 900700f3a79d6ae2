#include "Include/Exception.h"

namespace NX {

const char* ExceptionBase::What() const noexcept
{
    const std::exception* e = dynamic_cast<const std::exception*>(this);
    return e ? e->what() : "";
}

std::string MakeExceptionText(const char* prefix, const std::string& message, const char* source,
                              int line)
{
    // An empty message leaves the prefix directly followed by the rest: "Out of Range :  : path".
    std::string text(prefix);
    text += message;
    text += message.empty() ? " : " : " :  : ";
    text += source;
    text += " : Line ";
    text += std::to_string(line);
    return text;
}

void ThrowFailedResult(NXRESULT result, const char* source, int line)
{
    ThrowException<FailedResultException>(FormatResultCode(result), source, line);
}

} // namespace NX
