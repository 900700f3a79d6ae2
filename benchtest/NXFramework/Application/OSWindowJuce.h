// OSWindow: the top-level JUCE window that shows one root window. It owns the renderer and the
// render context, creates the root window and registers it with the application, turns JUCE's
// mouse, key, paint, resize and close callbacks into root-window calls, and carries out the root
// window's requests (IWindowOSServices). The unit's display layer reports the power key through
// juce::SystemKeyHandler. Message thread (SetWindowRect: any thread).
#pragma once

#include "ControlBase/IWindowOSServices.h"
#include "ControlBase/RootWindow.h"
#include "juce-linuxfb/SystemKeyHandler.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace NX {

class OSWindow : public juce::DocumentWindow,
                 public juce::SystemKeyHandler,
                 public IWindowOSServices
{
public:
    OSWindow();
    ~OSWindow() override;

    virtual NXRESULT Create(int rendererType, void* unused = nullptr);
    virtual NXRESULT AttachRenderer(const RCPtr<LRenderer>& renderer);
    const RCPtr<LRootWindow>& GetRootWindow() const { return mRootWindow; }
    const RCPtr<LRenderContextInfo>& GetRenderContext() const { return mRenderContext; }

    // IWindowOSServices
    NXRESULT SetTitle(const String& title) override;
    void ResizeToClientArea() override;
    NXRESULT SetWindowRect(const RectI& rect) override;
    NXRESULT GetClientRect(RectI& rect) override;
    PointI ScreenToClient(const PointI& point) override;
    PointI ClientToScreen(const PointI& point) override;
    NXRESULT MoveWindow(const RectI& rect) override;
    NXRESULT Show(int command) override;
    NXRESULT Invalidate() override;
    NXRESULT InvalidateRect(const RectI& rect) override;
    NXRESULT Activate() override;
    NXRESULT ToFront(bool takeFocus) override;
    NXRESULT Close(int result) override;
    int RunModal() override;
    bool IsModal() override { return mModal; }
    bool IsActive() override;
    bool HasFocus() override;
    NXRESULT SetFocus() override;
    intptr_t SetCursor(intptr_t cursor) override;
    PointI GetMousePosition() override;
    uint32_t GetMouseButtonState() override;
    void* GetNativeHandle() override;

    int systemPowerKeyPressed() override;

    // JUCE callbacks
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent&) override {}
    void mouseExit(const juce::MouseEvent&) override {}
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    void moved() override {}
    void closeButtonPressed() override;

    // The button bits and modifier flags the framework uses for a JUCE event.
    static int ButtonOf(const juce::ModifierKeys& modifiers);
    static uint32_t ModifierFlagsOf(const juce::ModifierKeys& modifiers);

private:
    bool ShowsMainRootWindow() const;

    RCPtr<LRootWindow> mRootWindow;
    RCPtr<LRenderer> mRenderer;
    RCPtr<LRenderContextInfo> mRenderContext;
    PointI mLastMousePosition;
    uint32_t mPressedButtons = 0;
    bool mModal = false;
};

} // namespace NX
