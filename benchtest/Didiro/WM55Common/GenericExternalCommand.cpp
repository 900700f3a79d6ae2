#include "Didiro/WM55Common/GenericExternalCommand.h"

namespace NX {
namespace WM55 {

LGenericExternalCommand::LGenericExternalCommand(const String& commandLine,
                                                 const String& delimiters)
    : ExternalCommand(commandLine), mTokenizer(delimiters)
{
    mTokenizer.SetSink(this);
}

void LGenericExternalCommand::OnCommandStarted()
{
    if (mClient)
        mClient->OnCommandStarted();
    mTokenizer.OnCommandStarted();
}

void LGenericExternalCommand::OnCommandFinished()
{
    mTokenizer.OnCommandFinished();
    if (mClient)
        mClient->OnCommandFinished();
}

void LGenericExternalCommand::OnCommandOutput(const String& text)
{
    mOutput += text;
    if (mClient)
        mClient->OnCommandOutput(text);
    mTokenizer.OnCommandOutput(text);
}

RCPtr<LGenericExternalCommand> CreateGenericExternalCommand(const String& commandLine,
                                                            const String& delimiters)
{
    return RCPtr<LGenericExternalCommand>(new LGenericExternalCommand(commandLine, delimiters));
}

} // namespace WM55
} // namespace NX
