// LGenericExternalCommand: a counted external command that cuts its own output into tokens
// (OnToken, for subclasses) and passes the raw output to a client sink as well. Runs on the
// thread that calls Execute.
#pragma once

#include "Didiro/WM55Common/ExternalCommand.h"
#include "ObjectBase/RefCountedObject.h"

namespace NX {
namespace WM55 {

class LGenericExternalCommand : public virtual LRefCountedObject,
                                public ExternalCommand,
                                public IExternalCommandOutputSink,
                                public IExternalCommandOutputTokenizerSink
{
public:
    LGenericExternalCommand(const String& commandLine, const String& delimiters);
    ~LGenericExternalCommand() override = default;

    void SetClientSink(IExternalCommandOutputSink* sink) { mClient = sink; }
    virtual bool Succeeded() { return GetExitStatus() == 0; }

    // One overrider serves the command's hooks and the sink interface alike. The output is
    // collected (and kept over repeated runs), then given to the client and to the tokenizer.
    void OnCommandStarted() override;
    void OnCommandFinished() override;
    void OnCommandOutput(const String& text) override;
    void OnTokenizingStarted() override {}
    void OnTokenizingFinished() override {}
    void OnToken(const String&) override {}

private:
    IExternalCommandOutputSink* mClient = nullptr;
    ExternalCommandOutputTokenizer mTokenizer;
};

RCPtr<LGenericExternalCommand> CreateGenericExternalCommand(const String& commandLine,
                                                            const String& delimiters);

} // namespace WM55
} // namespace NX
