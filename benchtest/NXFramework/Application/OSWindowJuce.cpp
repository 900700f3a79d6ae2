#include "Application/OSWindowJuce.h"

#include "Application/FrameworkApp.h"
#include "ControlBase/KeyParam.h"
#include "Diagnostics/DebugTracer.h"
#include "Include/Assert.h"
#include "Renderer/JUCE/JUCERenderContextInfo.h"

namespace NX {

namespace os_window {

const char* const kOSWindowUnit = "Application/OSWindowJuce";

juce::MouseCursor& SavedCursor()
{
    static juce::MouseCursor* cursor = new juce::MouseCursor();
    return *cursor;
}

juce::MouseCursor& ArrowCursor()
{
    static juce::MouseCursor* cursor = new juce::MouseCursor(juce::MouseCursor::NormalCursor);
    return *cursor;
}

} // namespace os_window

OSWindow::OSWindow()
    : juce::DocumentWindow("Root window", juce::Colour(211, 211, 211),
                           juce::DocumentWindow::allButtons, true)
{
    setRepaintsOnMouseActivity(false);
    setWantsKeyboardFocus(true);
    centreWithSize(getWidth(), getHeight());
    setUsingNativeTitleBar(true);
}

OSWindow::~OSWindow()
{
    if (LFrameworkApp* app = LFrameworkApp::GetCurrent())
        if (mRootWindow)
            app->RemoveRootWindow(mRootWindow);
    // The root window may outlive this window: it must not reach it any more.
    if (mRootWindow)
        mRootWindow->DetachOSServices();
    setMenuBar(nullptr);
    clearContentComponent();
    mRenderContext = nullptr;
    mRenderer = nullptr;
    mRootWindow = nullptr;
}

NXRESULT OSWindow::Create(int rendererType, void*)
{
    RectI client;
    GetClientRect(client);
    const NXRESULT result =
        AttachRenderer(LRenderer::Create(rendererType, client, GetNativeHandle()));
    if (!ShowsMainRootWindow())
        ReportAssertion(os_window::kOSWindowUnit, 125);
    return result;
}

NXRESULT OSWindow::AttachRenderer(const RCPtr<LRenderer>& renderer)
{
    mRenderer = renderer;
    RectI client;
    GetClientRect(client);
    mRenderer->CreateRenderContext(client, GetNativeHandle(), mRenderContext);
    mRootWindow = new LRootWindow(mRenderer, this);
    mRootWindow->AttachQueueToSelf();
    if (LFrameworkApp* app = LFrameworkApp::GetCurrent())
        app->AddRootWindow(mRootWindow);
    return NX_OK;
}

bool OSWindow::ShowsMainRootWindow() const
{
    LFrameworkApp* app = LFrameworkApp::GetCurrent();
    return app && mRootWindow && app->GetRootWindow(0) == mRootWindow;
}

// ---------------------------------------------------------------------------------------------
// IWindowOSServices

NXRESULT OSWindow::SetTitle(const String& title)
{
    if (juce::ComponentPeer* peer = getPeer())
        peer->setTitle(juce::String::fromUTF8(title.GetString()));
    return NX_OK;
}

void OSWindow::ResizeToClientArea()
{
    RectI client;
    GetClientRect(client);
    SetWindowRect(client);
}

NXRESULT OSWindow::SetWindowRect(const RectI& rect)
{
    const juce::MessageManagerLock lock;
    setBounds(rect.x, rect.y, rect.width, rect.height);
    return NX_OK;
}

NXRESULT OSWindow::GetClientRect(RectI& rect)
{
    const juce::BorderSize<int> border = getBorderThickness();
    rect = RectI(0, 0, getWidth() - border.getLeft() - border.getRight(),
                 getHeight() - getTitleBarHeight() - border.getTop() - border.getBottom());
    return NX_OK;
}

PointI OSWindow::ScreenToClient(const PointI& point)
{
    const juce::Point<int> p = getLocalPoint(nullptr, juce::Point<int>(point.x, point.y));
    return PointI(p.x, p.y);
}

PointI OSWindow::ClientToScreen(const PointI& point)
{
    const juce::Point<int> p = localPointToGlobal(juce::Point<int>(point.x, point.y));
    return PointI(p.x, p.y);
}

NXRESULT OSWindow::MoveWindow(const RectI& rect)
{
    setBounds(rect.x, rect.y, rect.width, rect.height);
    return NX_OK;
}

NXRESULT OSWindow::Show(int command)
{
    switch (command) {
    case 0: setVisible(false); break;
    case 1: setFullScreen(false); break;
    case 2:
    case 7:
    case 11: setMinimised(true); break;
    case 3: setFullScreen(true); break;
    case 4:
    case 8: toFront(false); break;
    case 5:
    case 10: setVisible(true); break;
    case 9:
        if (isMinimised())
            setMinimised(false);
        else if (isFullScreen())
            setFullScreen(false);
        else
            setVisible(true);
        break;
    default: break;
    }
    return NX_OK;
}

NXRESULT OSWindow::Invalidate()
{
    repaint();
    return NX_OK;
}

NXRESULT OSWindow::InvalidateRect(const RectI& rect)
{
    repaint(rect.x, rect.y, rect.width, rect.height);
    return NX_OK;
}

NXRESULT OSWindow::Activate()
{
    toFront(true);
    grabKeyboardFocus();
    return NX_OK;
}

NXRESULT OSWindow::ToFront(bool takeFocus)
{
    toFront(takeFocus);
    return NX_OK;
}

NXRESULT OSWindow::Close(int result)
{
    if (mModal)
        exitModalState(result);
    delete this;
    return NX_OK;
}

int OSWindow::RunModal()
{
    mModal = true;
    const int result = runModalLoop();
    mModal = false;
    return result;
}

bool OSWindow::IsActive()
{
    return isActiveWindow();
}

bool OSWindow::HasFocus()
{
    return hasKeyboardFocus(true);
}

NXRESULT OSWindow::SetFocus()
{
    grabKeyboardFocus();
    return NX_OK;
}

intptr_t OSWindow::SetCursor(intptr_t)
{
    os_window::SavedCursor() = getMouseCursor();
    setMouseCursor(os_window::ArrowCursor());
    return reinterpret_cast<intptr_t>(&os_window::SavedCursor());
}

PointI OSWindow::GetMousePosition()
{
    const juce::Point<float> screen =
        juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    const juce::Point<float> local = getLocalPoint(nullptr, screen);
    mLastMousePosition = PointI(static_cast<int>(local.x), static_cast<int>(local.y));
    return mLastMousePosition;
}

uint32_t OSWindow::GetMouseButtonState()
{
    if (!isActiveWindow())
        ReportAssertion(os_window::kOSWindowUnit, 419);
    bool over = false;
    for (const juce::MouseInputSource& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging() && source.getComponentUnderMouse() &&
            (source.getComponentUnderMouse() == this ||
             isParentOf(source.getComponentUnderMouse())))
            over = true;
    if (!over)
        return mPressedButtons;
    const juce::ModifierKeys modifiers =
        juce::Desktop::getInstance().getMainMouseSource().getCurrentModifiers();
    mPressedButtons = (modifiers.isLeftButtonDown() ? 1u : 0u) |
                      (modifiers.isMiddleButtonDown() ? 2u : 0u) |
                      (modifiers.isRightButtonDown() ? 4u : 0u);
    return mPressedButtons;
}

void* OSWindow::GetNativeHandle()
{
    return getWindowHandle();
}

int OSWindow::systemPowerKeyPressed()
{
    DebugTracer::GetInstance().TraceLine(-1, "OSWindow::systemPowerKeyPressed");
    if (ShowsMainRootWindow())
        if (LFrameworkApp* app = LFrameworkApp::GetCurrent())
            return app->OnPowerButtonPressed();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// JUCE callbacks

int OSWindow::ButtonOf(const juce::ModifierKeys& modifiers)
{
    if (modifiers.isLeftButtonDown())
        return 1;
    if (modifiers.isRightButtonDown())
        return 4;
    if (modifiers.isMiddleButtonDown())
        return 2;
    return 0;
}

uint32_t OSWindow::ModifierFlagsOf(const juce::ModifierKeys& modifiers)
{
    return (modifiers.isCtrlDown() ? 0x01u : 0u) | (modifiers.isShiftDown() ? 0x08u : 0u) |
           (modifiers.isAltDown() ? 0x40u : 0u);
}

void OSWindow::mouseMove(const juce::MouseEvent& e)
{
    mLastMousePosition = PointI(e.x, e.y);
    if (RCPtr<LRootWindow> root = mRootWindow)
        root->OnMouseMove(mLastMousePosition, ModifierFlagsOf(e.mods), e.source.getIndex());
}

void OSWindow::mouseDrag(const juce::MouseEvent& e)
{
    mouseMove(e);
}

void OSWindow::mouseDown(const juce::MouseEvent& e)
{
    const int button = ButtonOf(e.mods);
    mPressedButtons |= static_cast<uint32_t>(button);
    mLastMousePosition = PointI(e.x, e.y);
    if (RCPtr<LRootWindow> root = mRootWindow) {
        if (!root->GetFocusedControl())
            setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
        root->OnMouseButton(0, button, ModifierFlagsOf(e.mods), mLastMousePosition,
                            e.source.getIndex());
    }
}

void OSWindow::mouseUp(const juce::MouseEvent& e)
{
    // The event's modifiers still hold the released button; the pressed bits stand in when not.
    int button = ButtonOf(e.mods);
    if (button == 0)
        button = (mPressedButtons & 1)   ? 1
                 : (mPressedButtons & 4) ? 4
                 : (mPressedButtons & 2) ? 2
                                         : 0;
    // JUCE ignores presses and releases of further buttons while one is held and sends its one
    // release when the last button goes up, with whatever button is still held then: nothing is
    // pressed afterwards, whichever bit the event names (else a first button's bit would stick).
    mPressedButtons = 0;
    mLastMousePosition = PointI(e.x, e.y);
    if (RCPtr<LRootWindow> root = mRootWindow)
        root->OnMouseButton(1, button, ModifierFlagsOf(e.mods), mLastMousePosition,
                            e.source.getIndex());
}

void OSWindow::mouseDoubleClick(const juce::MouseEvent& e)
{
    mLastMousePosition = PointI(e.x, e.y);
    if (RCPtr<LRootWindow> root = mRootWindow)
        root->OnMouseButton(2, ButtonOf(e.mods), ModifierFlagsOf(e.mods), mLastMousePosition,
                            e.source.getIndex());
}

void OSWindow::paint(juce::Graphics& g)
{
    RCPtr<LRootWindow> root = mRootWindow;
    if (!root || !mRenderer || !mRenderContext)
        return;
    RgnLight region;
    root->TakeDirtyRegion(region);
    RCPtr<LJUCERenderContextInfo> context(mRenderContext);
    const juce::Rectangle<int> clip = g.getClipBounds();
    if (context) {
        context->GetRegionList() = region;
        context->GetRegionList().AddRect(clip.getX(), clip.getY(), clip.getRight(),
                                         clip.getBottom());
        context->SetGraphics(&g);
    }
    try {
        if (mRenderer->RenderStart(mRenderContext) < 0)
            ReportAssertion(os_window::kOSWindowUnit, 740);
    } catch (const std::exception&) {
        ReportAssertion(os_window::kOSWindowUnit, 740);
        if (context)
            context->SetGraphics(nullptr);
        return;
    }
    const RgnLight& list = context ? context->GetRegionList() : region;
    const bool whole =
        context && list.GetCount() == 1 && list.GetRect(0).left == context->GetFullRect().x &&
        list.GetRect(0).top == context->GetFullRect().y &&
        list.GetRect(0).right == context->GetFullRect().x + context->GetFullRect().width &&
        list.GetRect(0).bottom == context->GetFullRect().y + context->GetFullRect().height;
    // What JUCE asks to repaint is painted, whether or not the framework marked it dirty. A
    // drawing error ends this paint only: it is reported, and the context is still finished.
    try {
        root->Paint(whole || region.IsEmpty() ? list : region);
    } catch (const std::exception& e) {
        DebugTracer::GetInstance().TraceLine(1, "Paint failed: %s", e.what());
        ReportAssertion(os_window::kOSWindowUnit, 748);
    }
    try {
        if (mRenderer->RenderFinish(mRenderContext) < 0)
            ReportAssertion(os_window::kOSWindowUnit, 755);
    } catch (const std::exception&) {
        ReportAssertion(os_window::kOSWindowUnit, 755);
    }
    if (context)
        context->SetGraphics(nullptr);
}

bool OSWindow::keyPressed(const juce::KeyPress& key)
{
    // Under X11 (desktops and tests) F12 stands in for the unit's power key.
    if (key.getKeyCode() == juce::KeyPress::F12Key && key.getModifiers().getRawFlags() == 0) {
        systemPowerKeyPressed();
        return true;
    }
    RCPtr<LRootWindow> root = mRootWindow;
    if (!root)
        return false;
    const juce::ModifierKeys mods = key.getModifiers();
    int mask = 0;
    if (mods.isShiftDown())
        mask |= 0x08;
    if (mods.isCtrlDown())
        mask |= 0x201;
    if (mods.isAltDown())
        mask |= 0x40;
    const KeyCode first = KeyCode::FromVirtualKey(key.getKeyCode() & 0xFF, mask);
    root->DispatchKey(RCPtr<LKeyParam>(new LKeyParam(first, 1)));
    const KeyCode second =
        KeyCode::FromCode(static_cast<int>(key.getTextCharacter()) & 0xFFFF, mask);
    root->DispatchKey(RCPtr<LKeyParam>(new LKeyParam(second, 1)));
    return false;
}

void OSWindow::resized()
{
    RectI client;
    GetClientRect(client);
    int width = client.width;
    int height = client.height;
    if (RCPtr<LRootWindow> root = mRootWindow) {
        root->ConstrainClientSize(width, height);
        if (RCPtr<LJUCERenderContextInfo> context = RCPtr<LJUCERenderContextInfo>(mRenderContext))
            context->SetFullRect(RectI(0, 0, width, height));
        root->OnHostWindowResized();
    }
    juce::ResizableWindow::resized();
}

void OSWindow::closeButtonPressed()
{
    if (ShowsMainRootWindow()) {
        if (LFrameworkApp* app = LFrameworkApp::GetCurrent())
            PostToCenter("NID_APP_EXIT_REQ", RCPtr<LRefCountedObject>(),
                         app->GetApplicationCenter());
        return;
    }
    if (RCPtr<LRootWindow> root = mRootWindow)
        root->OnCloseRequested();
}

} // namespace NX
