// MainContext: what main() owns for the whole run besides the garbage collector and the
// single-instance guard: the thread initializer, the application object and the command-line
// parser. run() is the run step: it builds the player (BrellixApp), runs the main loop and tears
// everything down again. Main thread.
#pragma once

#include "app/CommandLineArgumentParser.h"
#include "statemap/base/refptr.h"

class BrellixApplication;
class BrellixThreadInitializer;

class MainContext
{
public:
    MainContext(int& argc, char** argv);
    ~MainContext();

    MainContext(const MainContext&) = delete;
    MainContext& operator=(const MainContext&) = delete;

    // The run step: names the main thread, registers the QML types, sets the player up, runs the
    // main loop and shuts down. Returns the main loop's result.
    int run();

    zul::refptr<BrellixThreadInitializer> threadInitializer;
    BrellixApplication* application = nullptr;
    int& argc;
    char** argv;
    CommandLineArgumentParser parser;
};
