// BrellixThreadInitializer: the process-wide hooks every zul::Thread runs when it starts and when
// its body has returned. The player needs no per-thread set-up, so both hooks do nothing; main()
// installs one instance for its whole run. Called on the thread that starts or ends.
#pragma once

#include "statemap/base/Thread.h"

class BrellixThreadInitializer : public zul::Thread::ThreadInitializer
{
public:
    BrellixThreadInitializer() = default;
    ~BrellixThreadInitializer() override = default;

    void threadStarted(int initializerTag) override;
    void threadFinished(int initializerTag) override;
};
