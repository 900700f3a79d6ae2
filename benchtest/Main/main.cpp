// benchtest's entry: JUCE comes up, the JUCE application loads the skins and builds the
// framework application and its main window, the framework's message loop runs until the exit
// request, and everything is taken down again. The command line is not used; the result is 0.
#include "Main/Application.h"

#include <memory>

namespace {

juce::JUCEApplicationBase* CreateApplicationInstance()
{
    return new NX::JuceFrameworkApp<NX::LApplication>;
}

int BootstrapApplication()
{
    juce::JUCEApplicationBase::createInstance = &CreateApplicationInstance;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<juce::JUCEApplicationBase> application(CreateApplicationInstance());
    // False for a second instance (nothing shown) and after a failed start-up (its error box has
    // been shown and closed).
    if (application->initialiseApp()) {
        if (NX::LFrameworkApp* framework = NX::LFrameworkApp::GetCurrent())
            framework->Run();
        else
            NX::ReportAssertion("Application/ApplicationBaseJuce", 354);
    }
    application->shutdownApp();
    application.reset();
    return 0;
}

} // namespace

int main()
{
    return BootstrapApplication();
}
